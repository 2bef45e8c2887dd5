// Merges every other staff of the selection into its top or bottom staff, measure by measure and
// layer by layer: a source layer of the destination's timing joins that layer's chords; another
// goes to a free layer of the destination or is tie-merged into its music.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base.h"
#include "core/strings.h"
#include "tasks/layers/outcome.h"

class FCCell;
class FCMeasure;
class FCMusicRegion;
class FCNoteEntry;
class FCNoteEntryLayer;
class FCNoteEntryLayers;

class FCMergeStavesHandler : public __FCBase {
public:
    // What happens to a source layer whose timing matches no destination layer.
    enum Mode : std::int32_t { FullMeasureLayers = 0, PartialLayers = 1, TiedNotes = 2 };

    // Takes the task's options from the stored task settings.
    FCMergeStavesHandler();
    ~FCMergeStavesHandler() override;

    const char* ClassName() const override { return "FCMergeStavesHandler"; }

    // The options for this object's runs, in place of the stored ones.
    void SetMode(std::int32_t mode) { mode_ = mode; }
    void SetRemoveSources(bool on) { removeSources_ = on; }
    void SetSourcesFromLayer1Only(bool on) { layer1Only_ = on; }
    // 0 for the top selected staff, any other value for the bottom one.
    void SetDestination(std::int32_t destination) { destinationBottom_ = destination != 0; }
    void SetSortLayers(bool on) { sortLayers_ = on; }

    // True when the whole selection was merged; otherwise the error text and caption say why,
    // and what was merged before the failure is left for the edit to cancel.
    bool Merge();
    FCString* GetErrorText() { return &errorText_; }
    FCString* GetErrorCaption() { return &errorCaption_; }

    // The destination measure is empty: the source measure is copied whole through the clip.
    bool CopyMeasureByClip(int measure, int sourceStaffID, int destinationStaffID);
    bool MergeMeasure(int measure, int sourceStaffID, int destinationStaffID);
    // The same entry count, and at every index the same measure position, actual duration and
    // grace flag.
    static bool HaveSameTiming(const FCNoteEntryLayer* first, const FCNoteEntryLayer* second);
    // Gives the source's notes to the destination's chords; false, with nothing changed, when
    // some chord could not hold them all, and false when the host refused a write.
    bool AddSourceNotes(FCNoteEntryLayer* source, FCNoteEntryLayer* destination);
    bool PlaceInFreeLayer(FCNoteEntryLayer* source, FCNoteEntryLayers* destination);
    bool ConsolidatePartialLayers(FCNoteEntryLayers* destination);
    bool TieMergeLayer(FCNoteEntryLayer* source, FCNoteEntryLayers* destination);
    // Renumbers the layers of a measure so that higher music sits in lower layer numbers,
    // changed when any two layers exchanged their numbers. The loaded layers are let go first.
    static Outcome SortLayersByPitch(FCNoteEntryLayers* layers);

private:
    // A stretch of a source entry as the tie merge walks it: the whole entry, or a part of it
    // once the walk has cut it against the destination's rhythm. The source itself is not
    // changed, so that it keeps its music when it is not removed.
    struct SourcePart {
        FCNoteEntry* entry;
        std::int32_t position;
        std::int32_t duration;
        // A part that a later part continues: its notes are tied on.
        bool tiedOn;
    };

    // The destination chords that the source layers of a measure join, with what each chord's
    // pitches were found to be.
    struct Joins;

    bool MergeRegion(const FCMusicRegion& region);
    Joins& JoinsFor(FCNoteEntryLayer* target);
    // The destination's layers of the measure, hidden ones too, loaded once and kept from one
    // source staff to the next; null, with the error set, when none loaded.
    FCNoteEntryLayers* DestinationLayers(int measure, int destinationStaffID);
    // The host changed the destination measure itself: the kept layers no longer show it, and
    // a paste may have brought the source's key.
    void LetGoOfDestination();
    FCMeasure& KeyMeasure();
    bool MergeStaffPair(int measure, int sourceStaffID, int destinationStaffID);
    // Merges the source layer and, when the sources go, erases it.
    bool TakeSourceLayer(FCNoteEntryLayer* source, FCNoteEntryLayers* destination);
    bool MergeSourceLayer(FCNoteEntryLayer* source, FCNoteEntryLayers* destination);
    bool KeepSourceShapes(FCNoteEntryLayer* source, FCNoteEntryLayer* destination);
    bool SortMeasureLayers(int measure, int destinationStaffID);
    bool ClearMergeFlags(int measure, int destinationStaffID);
    bool PasteMeasure(int measure, int sourceStaffID, int destinationStaffID);
    bool KeepDestinationClefs(const FCMusicRegion* pasted, std::uint8_t clef);
    bool EraseSourceMeasure(int measure, int sourceStaffID);
    bool EraseLayer(FCNoteEntryLayer* layer);
    bool EraseCellEntries(int measure, int staffID, bool keepLayer1);

    bool TieMergeWalk(std::vector<SourcePart>& parts, FCNoteEntryLayer* target);
    bool AppendParts(const std::vector<SourcePart>& parts, std::size_t first,
                     FCNoteEntryLayer* target);
    bool CutTargetAtOneLength(FCNoteEntryLayer* target, FCNoteEntry* entry, const SourcePart& by);
    bool CutTargetInTwo(FCNoteEntryLayer* target, FCNoteEntry* entry, const SourcePart& first,
                        const SourcePart& second);
    bool AddPartNotes(const SourcePart& part, FCNoteEntry* target);

    // The texts of an internal failure, with the place in the engine that reports it.
    void SetMergeError(const char* message, int number);
    void SetFullLayersError();
    bool IgnoresLayerOptions() const { return mode_ == TiedNotes; }

    std::unique_ptr<FCNoteEntryLayers> destination_;
    std::unique_ptr<Joins> joins_;
    // The cells of the measure whose keys the pitch comparisons read, each read once.
    std::vector<std::unique_ptr<FCCell>> cells_;
    // The record of their measure, read once for all of them.
    std::unique_ptr<FCMeasure> keyMeasure_;
    FCString errorText_;
    FCString errorCaption_;
    std::int32_t mode_;
    bool removeSources_;
    bool layer1Only_;
    bool destinationBottom_;
    bool sortLayers_;
};
