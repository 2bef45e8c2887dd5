// Distributing layer 1 of each staff of a region over several layers: the notes of its chords
// (Split) or its two voices (Split from Voices). Only staves whose other layers are empty in the
// region's measures take part.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "core/base.h"
#include "tasks/layers/outcome.h"

class FCMusicRegion;
class FCNote;
class FCNoteEntry;
class FCNoteEntryLayer;
class FCRestFormatter;

// What the split asks of layer 1's entries, read once per staff for all the layers it makes:
// in a large score, walking layer 1 again for each costs more than what the walk does.
struct LayerOnePlaces {
    // By position: whether the region includes the entry.
    std::vector<bool> included;
    // The positions outside the region or with articulations or smart shapes, in order: the
    // only ones whose copies take more than their notes.
    std::vector<int> withAttachments;
    // By position: whether the entry's markers promise details of its notes or an alteration,
    // which the notes taken from it keep.
    std::vector<bool> withNoteDetails;
    // Whether some entry starts a tuplet.
    bool anyTuplet = false;
};

LayerOnePlaces ReadLayerOnePlaces(const FCNoteEntryLayer* layerOne, const FCMusicRegion* region);

// Copies onto a layer made from layer 1 what the host keeps beside layer 1's entries: the
// tuplets of every entry, and for each note entry that the copy keeps as a note the
// articulations and the entry-attached smart shapes whose both ends it keeps. A copied entry
// whose layer-1 entry lies outside the region becomes a rest. With voiceTwoOnly the copy keeps
// only the voice-2 entries, so only they are given articulations and shapes. The copy, saved
// before, is saved again when it changed since (copyChanged) or here.
bool TransferSplitAttachments(FCNoteEntryLayer* layerOne, FCNoteEntryLayer* copy,
                              const FCMusicRegion* region, const LayerOnePlaces& places,
                              bool voiceTwoOnly, bool copyChanged);

class FCSplitLayerProcessor : public __FCBase {
public:
    // Larger chords are left as they are.
    static constexpr int LargestSplitChord = 4;

    explicit FCSplitLayerProcessor(FCMusicRegion* region) : region_(region) {}

    const char* ClassName() const override { return "FCSplitLayerProcessor"; }

    // The task's options, as the stored task settings hold them.
    void SetDuplicateUnisons(bool on) { duplicateUnisons_ = on; }
    void SetCenterRests(bool on) { centerRests_ = on; }
    void SetSimplifyRests(bool on) { simplifyRests_ = on; }

    // True when some staff was split and no write failed; false lets the edit cancel.
    bool Run();
    // True when the staff was split.
    bool ProcessStaff(int staffID);
    // Places the rests of a layer that the region includes, or that the split made outside it;
    // the measures, in order, whose rests it placed.
    std::vector<int> CenterSplitRests(FCNoteEntryLayer* layer);

    // The most notes of a note entry of the layer.
    static int LargestChord(const FCNoteEntryLayer* layer);

private:
    // Makes, fills and saves a layer from layer 1 at the place of an empty one; false when a
    // write failed.
    bool SplitOffLayer(FCNoteEntryLayer* emptyLayer, FCRestFormatter& formatter);
    bool SaveCenteredRests(FCNoteEntryLayer* layer);
    // Before an erase of the zero-duration entries, those are left as they are.
    std::vector<int> CenterRests(FCNoteEntryLayer* layer, bool beforeErase);
    // False when the rest is not the task's to place.
    bool CenterRest(FCNoteEntry* rest, bool madeBySplit, bool documentCentersRests);
    // The displacement at which the rest's reset note sits at the staff position.
    std::int16_t RestDisplacement(FCNoteEntry* rest, std::int16_t staffPosition);
    // A note the copy took at a position of layer 1 whose details are still to be copied; a
    // moved note leaves its chord once they are.
    struct TakenNote {
        int position;
        FCNote* note;
        bool moved;
    };
    // Takes the lowest note of each chord of layer 1 that has more notes than the copy's layer
    // index into the copy; the copy's other entries become rests, or with "Duplicate Unisons"
    // repeat a single note.
    std::vector<TakenNote> TakeChordNotes(FCNoteEntryLayer* copy);
    // When the copy needs nothing after its save but its rests placed.
    bool IsDoneWhenSaved(const FCNoteEntryLayer* copy, const std::vector<TakenNote>& taken) const;
    // Saves the copy and copies the taken notes' details; changed when they left it with more
    // to save.
    Outcome SaveTakenNotes(FCNoteEntryLayer* copy, const std::vector<TakenNote>& taken);
    // Null when the chord's note is not to be taken.
    FCNote* TakeNoteWithDetails(FCNoteEntry* copied, int layerIndex, int position, bool& moved);
    void TakeNoteFromCopy(FCNoteEntry* copied, int position, int notesTakenAbove);
    // Layer 1 gives up the notes the layers took from their copies once all are made.
    void KeepTopNotesOfChords();
    FCNote* LowestNoteAt(FCNoteEntry* entry, int position);
    // The index of the chord's note that many steps up from its lowest, by pitch and twins in
    // their order; read once from an entry that holds the chord as stored.
    int NoteIndexUpward(const FCNoteEntry* asStored, int position, int steps);
    Outcome CopyTakenNoteDetails(FCNoteEntryLayer* copy, const std::vector<TakenNote>& taken);
    // False when a write failed.
    bool CopyNoteDetailsOf(FCNote* note, FCNoteEntry* copied, int position, bool moved,
                           bool& changed);
    // Of the entry of layer 1 at the position; asked once per staff, not once per layer made.
    bool IsIncludedAt(int position) const;
    bool IsPercussionAt(int position);

    static constexpr std::int8_t Unknown = -1;

    FCMusicRegion* region_;
    // Valid only while a staff is processed.
    FCNoteEntryLayer* layerOne_ = nullptr;
    LayerOnePlaces places_;
    std::vector<std::int8_t> percussion_;
    std::vector<std::array<std::int8_t, LargestSplitChord>> notesUpward_;
    // By staff, measure, place in it, clef and staff position: every layer made has rests at
    // the same places, and the clef, key and staff style there are read once. Hashed: a rest
    // costs one lookup rather than a tree's walk.
    struct RestPlace {
        int staff;
        int measure;
        std::int32_t measurePosition;
        std::uint16_t clef;
        std::int16_t staffPosition;
        bool operator==(const RestPlace&) const = default;
    };
    struct RestPlaceHash {
        std::size_t operator()(const RestPlace& place) const;
    };
    std::unordered_map<RestPlace, std::int16_t, RestPlaceHash> restDisplacements_;
    bool duplicateUnisons_ = false;
    bool centerRests_ = false;
    bool simplifyRests_ = false;
    bool failed_ = false;
};

class FCSplitVoicesProcessor : public __FCBase {
public:
    explicit FCSplitVoicesProcessor(FCMusicRegion* region) : region_(region) {}

    const char* ClassName() const override { return "FCSplitVoicesProcessor"; }

    void SetKeepStemDirection(bool on) { keepStemDirection_ = on; }

    // Whole measures only. True when some staff was split and no write failed.
    bool Run();
    bool ProcessStaff(int staffID);
    // Layer 1 keeps its voice-1 entries.
    bool KeepVoiceOne(FCNoteEntryLayer* layerOne);
    // The copy keeps the voice-2 entries, as entries of a layer of their own, and rests where
    // voice 1 played alone.
    bool KeepVoiceTwo(FCNoteEntryLayer* copy);
    // Measures in which the layer holds only rests lose them; true when any went.
    bool RemoveRestMeasures(FCNoteEntryLayer* layer);

private:
    FCMusicRegion* region_;
    FCNoteEntryLayer* layerOne_ = nullptr;
    bool keepStemDirection_ = false;
    bool failed_ = false;
};
