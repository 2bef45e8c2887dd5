// Folds the layers of each staff of a region into one: a later layer of exactly the same rhythm
// as an earlier one gives its notes to the earlier layer's chords and is emptied.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "core/base.h"
#include "tasks/layers/outcome.h"

class FCMusicRegion;
class FCNote;
class FCNoteEntry;
class FCNoteEntryCell;
class FCNoteEntryLayer;

class FCMergeLayersProcessor : public __FCBase {
public:
    explicit FCMergeLayersProcessor(FCMusicRegion* region) : region_(region) {}

    const char* ClassName() const override { return "FCMergeLayersProcessor"; }

    // The task's two options, as the stored task settings hold them.
    void SetRemoveUnisons(bool on) { removeUnisons_ = on; }
    void SetCenterOneLayerRests(bool on) { centerOneLayerRests_ = on; }

    // True when some pair of layers of some staff was merged; false also when the host refused
    // a write, which ends the merge.
    bool Run();
    // Merges the later layer into the earlier one of the same staff; false, with nothing
    // changed, when their rhythms differ or the merge would lose music of the later layer, and
    // false when the host refused a write.
    bool MergeLayerPair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later);
    // The same entries in the same places: notes facing notes and rests facing rests, of equal
    // durations, grace and tuplet membership, over the whole region at once.
    static bool HaveSameRhythm(const FCNoteEntryLayer* first, const FCNoteEntryLayer* second);
    // Erases every entry of the layer from its frames; the frames go back to the host when the
    // layer is saved. False when the host refused.
    [[nodiscard]] static bool ClearLayer(FCNoteEntryLayer* layer);
    // The note of the entry that sounds the same percussion note type, or the same pitch when
    // the note has no percussion note type.
    static FCNote* FindPercussionUnison(FCNoteEntry* entry, FCNote* note);
    // Changed when some detail was copied, which marks the note, so that its entry must be
    // saved; failed when the host refused a write.
    [[nodiscard]] static Outcome CopyNoteDetails(FCNote* from, FCNote* to, bool percussion);
    static bool HasSeveralLayers(const FCNoteEntryCell* cell);

private:
    // The later layer's notes that join the earlier layer's chords, in order: each entry's
    // notes follow those of the entry before it in one list, so that planning a layer does not
    // allocate per entry.
    struct ChordPlan {
        std::size_t end = 0;
        bool percussion = false;
    };
    struct LayerPlan {
        std::vector<FCNote*> notes;
        std::vector<ChordPlan> chords;

        std::span<FCNote* const> NotesOf(std::size_t chord) const;
    };

    // The measures of the region, from its first, that held entries in more than one layer
    // once the staff was merged: the rest centring leaves those alone.
    using SharedMeasures = std::vector<bool>;

    // A layer of the staff loaded as frames; its entry objects are built only once it has as
    // many entries as a layer it may merge with, so that a layer of another rhythm is never
    // walked.
    class StaffLayer {
    public:
        explicit StaffLayer(std::unique_ptr<FCNoteEntryLayer> layer);
        int CountEntries() const;
        FCNoteEntryLayer* Built();
        // Adds one for each measure, from the first, in which the layer holds entries.
        void CountMeasuresHolding(int firstMeasure, std::vector<int>& layersHolding) const;

    private:
        std::unique_ptr<FCNoteEntryLayer> layer_;
        bool built_ = false;
    };

    Outcome MergeLayersOfStaff(int staffID, SharedMeasures& shared);
    std::unique_ptr<FCNoteEntryLayer> LoadLayer(std::size_t layerIndex, int staffID) const;
    Outcome MergeStaffLayers(StaffLayer& earlier, StaffLayer& later);
    Outcome MergePair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later);
    // The chords of the earlier layer take the later layer's notes and articulations.
    bool AddLaterLayer(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later, const LayerPlan& plan);
    SharedMeasures MeasuresInSeveralLayers(const std::vector<StaffLayer>& layers) const;
    Outcome CenterRestsOfStaff(int staffID, const SharedMeasures& shared);
    bool CenterRestsOfCell(FCNoteEntryCell* cell);
    // Adds the later entry's notes that join the earlier chord to the plan.
    void PlanChord(FCNoteEntry* earlier, FCNoteEntry* later, LayerPlan& plan) const;
    // In one walk over both layers, as each walk over a large layer costs its load from memory:
    // false when the rhythms differ, when clearing the later layer would take a smart shape
    // attached to one of its entries with it, or when some chord would grow beyond the notes an
    // entry can hold.
    bool PlanLayerPair(const FCNoteEntryLayer* earlier, const FCNoteEntryLayer* later,
                       LayerPlan& plan) const;
    bool IsUnisonOfKept(FCNote* note, std::span<FCNote* const> kept, bool percussion) const;
    FCNote* FindUnisonInChord(FCNoteEntry* chord, FCNote* note, bool percussion,
                              bool pitchUnisons) const;
    [[nodiscard]] static bool AddNotes(FCNoteEntry* earlier, std::span<FCNote* const> notes,
                                       bool percussion);

    FCMusicRegion* region_;
    bool removeUnisons_ = false;
    bool centerOneLayerRests_ = false;
};
