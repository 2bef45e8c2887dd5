#include "tasks/staves/staffmerge.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "model/entrylayers.h"
#include "model/measures.h"
#include "model/region.h"
#include "model/staves.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"
#include "shell/tasksettings.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layertoolkit.h"

namespace {

constexpr const char* MergeCaption = "Merge Error";
constexpr const char* AddingEntriesFailed = "Internal error while adding new entries.";
constexpr const char* DifferentLengths =
    "Internal error when trying to copy measures of different lengths.";
constexpr const char* PositionMismatch =
    "Internal failure when trying to tie-merge layers (GetMeasurePos mismatch).";
constexpr const char* GraceMismatch =
    "Internal grace note failure when trying to tie-merge layers.";
constexpr const char* DestinationCutFailed =
    "Internal error while trying to split destination entry.";
constexpr const char* SourceCutFailed =
    "Internal error while trying to split source entry during tie-merge.";
constexpr const char* NoDestinationMusic = "No destination layer with music found!";
// A write the host refused, where no step of the merge names the failure.
constexpr const char* WriteFailed = "Internal error while reading or writing the merged music.";
constexpr const char* LayersFull =
    "All layers becomes full. Please implode a smaller or less complex section.";

// The host's command that tidies the ties of the merged music.
constexpr std::int32_t TieMergeCommand = 12122;
// The note flag the merge clears on the destination once a measure is done.
constexpr int MergeNoteBit = 29;
// Rests left behind by the partial-layer consolidation carry this entry flag.
constexpr int ConsolidatedRestBit = 15;
// Older hosts need a note flag on tied notes that a placed layer brings.
constexpr std::uint32_t LastTieMarkHost = 0x11000000;
// Stands for the average of a layer without notes. It lies far below real averages, so
// SortLayersByPitch ranks such a layer under one that has notes.
constexpr double NoPitch = -10000.0;

bool IsLayerShown(const FCNoteEntryLayer* layer) {
    return fx::GetShowLayer(static_cast<std::int16_t>(layer->GetLayerIndex())) != 0;
}

// A layer the merge may write music into: a shown one, as music put into a hidden layer would
// vanish from view, and a writable one, as the host keeps a read-only frame as it was and the
// notes given to it would be lost with the removed sources.
bool TakesMusic(const FCNoteEntryLayer* layer) {
    return IsLayerShown(layer) && !layer->HasReadOnlyFrame();
}

// One frame in the layer's measures is enough; the layer need not have one in each of them.
bool HasFrames(const FCNoteEntryLayer* layer) {
    for (int measure = layer->GetStartMeasure(); measure <= layer->GetEndMeasure(); ++measure) {
        if (layer->GetFrame(measure) != nullptr) return true;
    }
    return false;
}

// The notated length of a stretch of a source entry: the entry's own, or, for a part the walk
// cut off, its actual length (cuts are made only where the two agree).
std::int32_t NotatedLength(const FCNoteEntry* entry, std::int32_t position, std::int32_t length) {
    bool whole = position == entry->GetMeasurePos() && length == entry->GetActualDuration();
    return whole ? entry->GetDuration() : length;
}

bool IsPlainLength(const FCNoteEntry* entry) {
    return entry->GetDuration() == entry->GetActualDuration();
}

// Whether a chord's and a source's pitch fields count from one key. Each cell's key is read once
// into the cells the handler keeps, the measure's record once for all its cells, and the last
// pair's answer is remembered: reading a key costs more than joining two entries.
class KeyMatch {
public:
    KeyMatch(std::vector<std::unique_ptr<FCCell>>& cells, FCMeasure& measure)
        : cells_(cells), measure_(measure) {}

    bool Shared(const FCNoteEntry* chord, const FCNoteEntry* source) {
        if (chord->GetCount() == 0 || source->GetCount() == 0) return true;
        CellPair pair{chord->GetMeasure(), chord->GetStaff(), source->GetMeasure(),
                      source->GetStaff()};
        if (!known_ || pair != pair_) {
            shared_ = SameKey(pair);
            pair_ = pair;
            known_ = true;
        }
        return shared_;
    }

private:
    struct CellPair {
        std::int32_t firstMeasure;
        std::int32_t firstStaff;
        std::int32_t secondMeasure;
        std::int32_t secondStaff;
        bool operator==(const CellPair&) const = default;
    };

    // A cell whose key does not load shares none, as a note comparison finds.
    bool SameKey(const CellPair& pair) {
        if (pair.firstMeasure == pair.secondMeasure && pair.firstStaff == pair.secondStaff) {
            return true;
        }
        FCKeySignature* mine =
            CellAt(pair.firstMeasure, pair.firstStaff)->GetKeySignature(measure_);
        FCKeySignature* theirs =
            CellAt(pair.secondMeasure, pair.secondStaff)->GetKeySignature(measure_);
        return mine != nullptr && mine->IsSameKey(theirs);
    }

    FCCell* CellAt(std::int32_t measure, std::int32_t staffID) {
        for (const std::unique_ptr<FCCell>& cell : cells_) {
            if (cell->GetMeasure() == measure && cell->GetStaff() == staffID) return cell.get();
        }
        cells_.push_back(std::make_unique<FCCell>(measure, staffID));
        return cells_.back().get();
    }

    std::vector<std::unique_ptr<FCCell>>& cells_;
    FCMeasure& measure_;
    CellPair pair_{};
    bool known_ = false;
    bool shared_ = false;
};

// Two notes that count from one key have the same pitch exactly when these agree.
std::uint32_t PitchFields(const FCNote* note) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(note->GetDisplacement())) << 16 |
           static_cast<std::uint16_t>(note->GetRaiseLower());
}

// Whether a chord holds the pitches of a source entry's notes. When the two count from one key
// the source's pitch fields are compared with the chord's all at once, for the count of lacking
// pitches and the join alike; otherwise each note is compared by its sound. The chord's own
// fields are read once and kept with the pitches it takes, as one chord meets the sources of
// many staves in turn.
class ChordPitches {
public:
    ChordPitches(FCNoteEntry* chord, KeyMatch& keys) : chord_(chord), keys_(&keys) {}

    FCNoteEntry* Chord() const { return chord_; }

    // The next source layer's entries may sit where the last one's did.
    void NextSource() { fieldsOf_ = nullptr; }

    // The chord's notes changed otherwise than by taking a compared pitch.
    void ForgetChordFields() {
        chordFieldCount_ = Unread;
        fieldsOf_ = nullptr;
    }

    // Whether the chord, with the notes it took since its pitches were compared, holds the pitch
    // of the source's note at index.
    bool Holds(const FCNoteEntry* source, int index) {
        if (!CompareFields(source)) return HoldsNote(source->GetItemAt(index));
        if ((held_ >> index & 1) != 0) return true;
        std::uint32_t fields = sourceFields_[static_cast<std::size_t>(index)];
        auto begin = chordFields_.begin() + comparedCount_;
        auto end = chordFields_.begin() + chordFieldCount_;
        return std::find(begin, end, fields) != end;
    }

    // The chord has just taken a note with the pitch of the source's note at index.
    void Took(const FCNoteEntry* source, int index) {
        if (source != fieldsOf_) return;
        chordFields_[static_cast<std::size_t>(chordFieldCount_++)] =
            sourceFields_[static_cast<std::size_t>(index)];
    }

private:
    static constexpr int Unread = -1;

    // An empty chord shares every key until it takes a note, so it is compared note by note.
    bool CompareFields(const FCNoteEntry* source) {
        if (source == fieldsOf_) return true;
        if (chord_->GetCount() == 0 || !chord_->IsNote() || !keys_->Shared(chord_, source) ||
            chord_->GetCount() > FCNoteEntry::MaximumNotes ||
            source->GetCount() > FCNoteEntry::MaximumNotes) {
            return false;
        }
        int sourceCount = source->GetCount();
        for (int index = 0; index < sourceCount; ++index) {
            sourceFields_[static_cast<std::size_t>(index)] = PitchFields(source->GetItemAt(index));
        }
        if (chordFieldCount_ != chord_->GetCount()) ReadChordFields();
        auto chordEnd = chordFields_.begin() + chordFieldCount_;
        std::uint32_t held = 0;
        for (int note = 0; note < sourceCount; ++note) {
            std::uint32_t fields = sourceFields_[static_cast<std::size_t>(note)];
            if (std::find(chordFields_.begin(), chordEnd, fields) != chordEnd) held |= 1u << note;
        }
        held_ = held;
        fieldsOf_ = source;
        comparedCount_ = chordFieldCount_;
        return true;
    }

    void ReadChordFields() {
        chordFieldCount_ = chord_->GetCount();
        for (int index = 0; index < chordFieldCount_; ++index) {
            chordFields_[static_cast<std::size_t>(index)] = PitchFields(chord_->GetItemAt(index));
        }
    }

    bool HoldsNote(FCNote* note) const {
        if (!chord_->IsNote() || note->GetEntry() == nullptr ||
            !keys_->Shared(chord_, note->GetEntry())) {
            return chord_->FindSamePitchNote(note) != nullptr;
        }
        for (int index = 0; index < chord_->GetCount(); ++index) {
            if (chord_->GetItemAt(index)->HasSamePitchFields(note)) return true;
        }
        return false;
    }

    FCNoteEntry* chord_;
    KeyMatch* keys_;
    // The chord's pitch fields as last read, then the pitches it took from compared sources:
    // no more than a full chord and a full source.
    std::array<std::uint32_t, 2 * FCNoteEntry::MaximumNotes> chordFields_{};
    int chordFieldCount_ = Unread;
    // The source whose fields were compared, the notes of it the chord held then, and how many
    // of the chord's fields that comparison saw.
    const FCNoteEntry* fieldsOf_ = nullptr;
    std::array<std::uint32_t, FCNoteEntry::MaximumNotes> sourceFields_{};
    std::uint32_t held_ = 0;
    int comparedCount_ = 0;
};

// The notes of the source that the chord lacks, counting a pitch that the source holds twice
// once.
int NewPitchCount(ChordPitches& pitches, const FCNoteEntry* source) {
    int count = 0;
    for (int index = 0; index < source->GetCount(); ++index) {
        FCNote* note = source->GetItemAt(index);
        if (pitches.Holds(source, index)) continue;
        bool repeated = false;
        for (int earlier = 0; earlier < index && !repeated; ++earlier) {
            repeated = source->GetItemAt(earlier)->IsSamePitch(note);
        }
        if (!repeated) ++count;
    }
    return count;
}

bool ChordCanTake(ChordPitches& pitches, const FCNoteEntry* source) {
    const FCNoteEntry* chord = pitches.Chord();
    if (!source->IsNote() || chord->IsRest()) return true;
    // Room for every source note needs no pitch compared.
    if (chord->GetCount() + source->GetCount() <= FCNoteEntry::MaximumNotes) return true;
    return chord->GetCount() + NewPitchCount(pitches, source) <= FCNoteEntry::MaximumNotes;
}

// A rest target takes the source's notes as they are; a chord takes the pitches it lacks, each
// with its tie.
void JoinNotes(ChordPitches& pitches, FCNoteEntry* source, bool tiedOn) {
    if (!source->IsNote()) return;
    FCNoteEntry* target = pitches.Chord();
    if (target->IsRest()) {
        target->MakeNote();
        target->CopyNotesFrom(source);
        if (tiedOn) target->SetTieFlags(true);
        pitches.ForgetChordFields();
    } else {
        for (int index = 0; index < source->GetCount(); ++index) {
            if (pitches.Holds(source, index)) continue;
            FCNote* note = source->GetItemAt(index);
            FCNote* added = target->AddNewNote();
            if (added == nullptr) break;
            added->SetDisplacement(note->GetDisplacement());
            added->SetRaiseLower(note->GetRaiseLower());
            added->SetTie(tiedOn || note->GetTie());
            pitches.Took(source, index);
        }
    }
    target->MarkForUpdate();
}

// The chords of a layer, for a source layer of the same timing to look its pitches up in, entry
// by entry.
std::vector<ChordPitches> ChordsOf(FCNoteEntryLayer* layer, KeyMatch& keys) {
    std::vector<ChordPitches> chords;
    chords.reserve(static_cast<std::size_t>(layer->GetCount()));
    for (int index = 0; index < layer->GetCount(); ++index) {
        chords.emplace_back(layer->GetItemAt(index), keys);
    }
    return chords;
}

bool CanTakeNotes(const FCNoteEntryLayer* source, std::vector<ChordPitches>& chords) {
    for (int index = 0; index < source->GetCount(); ++index) {
        if (!ChordCanTake(chords[static_cast<std::size_t>(index)], source->GetItemAt(index))) {
            return false;
        }
    }
    return true;
}

// A source of rests only has nothing to add and still counts as merged. The chords take the
// articulations they lack, which would otherwise go when the sources are removed. True when a
// chord changed; none when the host refused an articulation's save.
std::optional<bool> JoinLayerNotes(FCNoteEntryLayer* source, std::vector<ChordPitches>& chords) {
    bool changed = false;
    for (int index = 0; index < source->GetCount(); ++index) {
        FCNoteEntry* entry = source->GetItemAt(index);
        ChordPitches& chord = chords[static_cast<std::size_t>(index)];
        if (entry->GetFlagBit(FCNoteEntry::ArticulationBit)) {
            std::optional<int> added = chord.Chord()->MergeArticulationsFrom(entry);
            if (!added) return std::nullopt;
            if (*added > 0) changed = true;
        }
        if (!entry->IsNote()) continue;
        JoinNotes(chord, entry, false);
        changed = true;
    }
    return changed;
}

// The flags a copied entry takes from its source besides its contents: grace, the beam break,
// and the voice-2 bits that keep a second voice where it sounds.
void CopyPlacingFlags(FCNoteEntry* target, const FCNoteEntry* source) {
    for (int bit : {FCNoteEntry::GraceBit, FCNoteEntry::BeamBreakBit, FCNoteEntry::Voice2Bit,
                    FCNoteEntry::Voice2LaunchBit}) {
        target->SetFlagBit(bit, source->GetFlagBit(bit));
    }
}

void MarkTiedNotesForOlderHosts(FCNoteEntry* entry) {
    // The mark is set on hosts up to and including LastTieMarkHost; from one above it nothing is
    // changed.
    if (fx::HostIsAtLeast(LastTieMarkHost + 1) || !entry->IsNote()) return;
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCNote* note = entry->GetItemAt(index);
        if (note->GetFlagBit(24) && note->GetFlagBit(FCNote::TieBit) && !note->GetFlagBit(29)) {
            note->SetFlagBit(1, true);
        }
    }
}

// An entry whose records would be left behind if it turned into a rest.
bool CarriesAttachments(const FCNoteEntry* entry) {
    return entry->GetFlagBit(FCNoteEntry::ArticulationBit) ||
           entry->GetFlagBit(FCNoteEntry::NoteDetailBit) ||
           entry->GetFlagBit(FCNoteEntry::DotTieModBit) ||
           entry->GetFlagBit(FCNoteEntry::PerformanceModBit) ||
           entry->GetFlagBit(FCNoteEntry::TupletStartBit) || entry->GetSmartShapeFlag() ||
           entry->IsInTuplet();
}

// Returns the first reference entry with the same position, actual length and grace state, or null
// when there is none.
FCNoteEntry* FindPartner(const FCNoteEntryLayer* reference, const FCNoteEntry* entry) {
    for (int index = 0; index < reference->GetCount(); ++index) {
        FCNoteEntry* candidate = reference->GetItemAt(index);
        if (candidate->GetMeasurePos() != entry->GetMeasurePos() ||
            candidate->GetActualDuration() != entry->GetActualDuration() ||
            candidate->IsGrace() != entry->IsGrace()) {
            continue;
        }
        // Several grace notes can share one position, so their place within the group has to agree
        // as well.
        if (entry->IsGrace() && candidate->GetGraceIndex() != entry->GetGraceIndex()) continue;
        return candidate;
    }
    return nullptr;
}

// Over the shown layers, as a cell of shown layers loads them.
bool HasMergeFlags(const FCNoteEntryLayers* layers) {
    for (int index = 0; index < layers->GetCount(); ++index) {
        const FCNoteEntryLayer* layer = layers->GetItemAt(index);
        if (!IsLayerShown(layer)) continue;
        for (int position = 0; position < layer->GetCount(); ++position) {
            const FCNoteEntry* entry = layer->GetItemAt(position);
            if (!entry->IsNote()) continue;
            for (int note = 0; note < entry->GetCount(); ++note) {
                if (entry->GetItemAt(note)->GetFlagBit(MergeNoteBit)) return true;
            }
        }
    }
    return false;
}

// Averages the staff displacement over notes, not entries, so a chord weighs more than a single
// note; accidentals and rests do not count. Displacements 2, 4 and 9 give 15 / 3 = 5.
double AveragePitch(const FCNoteEntryLayer* layer) {
    double sum = 0;
    int count = 0;
    for (int index = 0; index < layer->GetCount(); ++index) {
        const FCNoteEntry* entry = layer->GetItemAt(index);
        if (!entry->IsNote()) continue;
        for (int note = 0; note < entry->GetCount(); ++note) {
            sum += entry->GetItemAt(note)->GetDisplacement();
            ++count;
        }
    }
    return count == 0 ? NoPitch : sum / count;
}

// The tuplets are loaded from the source, then the same collection is pointed at the target and
// saved there. The order matters: LoadAll has to run while the source is still the set entry. A
// start flag without any loaded tuplet counts as success.
bool CopyTuplets(FCNoteEntry* source, FCNoteEntry* target) {
    if (!source->GetFlagBit(FCNoteEntry::TupletStartBit)) return true;
    FCTuplets tuplets;
    tuplets.SetNoteEntry(source);
    if (tuplets.LoadAll() == 0) return true;
    tuplets.SetNoteEntry(target);
    return tuplets.SaveAll();
}

struct LayerPitch {
    int layerIndex;
    double average;
    bool hasEntries;
    bool eligible;
};

// Hidden layers have no frames and empty layers nothing to place: only shown layers with music
// take part.
std::vector<LayerPitch> PitchesOf(const FCNoteEntryLayers* layers) {
    std::vector<LayerPitch> pitches;
    for (int index = 0; index < layers->GetCount(); ++index) {
        const FCNoteEntryLayer* layer = layers->GetItemAt(index);
        pitches.push_back({layer->GetLayerIndex(), AveragePitch(layer), layer->GetCount() > 0,
                           IsLayerShown(layer) && HasFrames(layer) && !layer->HasReadOnlyFrame()});
    }
    return pitches;
}

// Higher music belongs in the lower layer number.
bool AreOutOfOrder(const LayerPitch& a, const LayerPitch& b) {
    if (!b.hasEntries || !a.eligible || !b.eligible) return false;
    return (a.average > b.average) != (a.layerIndex < b.layerIndex);
}

// Whether the sort would exchange any two layers: it exchanges at the first pair out of order.
// Only a later layer with music can be out of order, so without one no pitch is averaged.
bool IsOutOfPitchOrder(const FCNoteEntryLayers* layers) {
    bool laterMusic = false;
    for (int index = 1; index < layers->GetCount() && !laterMusic; ++index) {
        laterMusic = layers->GetItemAt(index)->GetCount() > 0;
    }
    if (!laterMusic) return false;
    std::vector<LayerPitch> pitches = PitchesOf(layers);
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        for (std::size_t j = i + 1; j < pitches.size(); ++j) {
            if (AreOutOfOrder(pitches[i], pitches[j])) return true;
        }
    }
    return false;
}

// The source's shown layers that hold music: an empty one has nothing to merge, and with the
// load flag clear the host hands out no frame for it.
bool LoadSourceLayers(FCNoteEntryLayers* sources) {
    sources->SetLoadFlag(false);
    return sources->LoadLayersWithEntries();
}

}  // namespace

struct FCMergeStavesHandler::Joins {
    Joins(std::vector<std::unique_ptr<FCCell>>& cells, FCMeasure& measure) : keys(cells, measure) {}

    KeyMatch keys;
    const FCNoteEntryLayer* layer = nullptr;
    std::vector<ChordPitches> chords;
};

FCMergeStavesHandler::FCMergeStavesHandler()
    : mode_(TaskSettings.stavesMergeMode),
      removeSources_(TaskSettings.stavesMergeRemoveSources),
      layer1Only_(TaskSettings.stavesMergeLayer1Sources),
      destinationBottom_(TaskSettings.stavesMergeDestination != 0),
      sortLayers_(TaskSettings.stavesMergeSortLayers) {}

FCMergeStavesHandler::~FCMergeStavesHandler() = default;

// The selection is given back whether or not the merge succeeded, while the document is still
// the one it was made in.
bool FCMergeStavesHandler::Merge() {
    errorText_.Clear();
    errorCaption_.Clear();
    FCMusicRegion region;
    if (!region.SetCurrentSelection() || region.IsEmpty()) return false;
    bool merged = MergeRegion(region);
    LetGoOfDestination();
    if (fx::GetCurrentEnigmaDocument() == region.GetDocument()) region.MakeCurrentSelection();
    return merged;
}

// Each source slot, from the one next to the destination outwards. The merge changes no staff's
// slot, so the slots' staves are read once for every measure.
bool FCMergeStavesHandler::MergeRegion(const FCMusicRegion& region) {
    int destinationSlot = destinationBottom_ ? region.GetEndSlot() : region.GetStartSlot();
    int destinationStaffID = region.CalcStaffInSlot(static_cast<std::int16_t>(destinationSlot));
    int step = destinationBottom_ ? -1 : 1;
    std::vector<int> sourceStaves;
    for (int slot = destinationSlot + step;
         slot >= 1 && slot >= region.GetStartSlot() && slot <= region.GetEndSlot(); slot += step) {
        int sourceStaffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (sourceStaffID >= 1 && sourceStaffID != destinationStaffID) {
            sourceStaves.push_back(sourceStaffID);
        }
    }
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        for (int sourceStaffID : sourceStaves) {
            if (!MergeStaffPair(measure, sourceStaffID, destinationStaffID) ||
                !SortMeasureLayers(measure, destinationStaffID)) {
                return false;
            }
        }
        if (!ClearMergeFlags(measure, destinationStaffID)) return false;
    }
    return true;
}

FCNoteEntryLayers* FCMergeStavesHandler::DestinationLayers(int measure, int destinationStaffID) {
    if (destination_) return destination_.get();
    auto layers = std::make_unique<FCNoteEntryLayers>(destinationStaffID, measure, measure);
    layers->SetVisibleOnly(false);
    if (!layers->LoadLayers()) {
        SetMergeError(WriteFailed, __LINE__);
        return nullptr;
    }
    destination_ = std::move(layers);
    return destination_.get();
}

void FCMergeStavesHandler::LetGoOfDestination() {
    joins_.reset();
    destination_.reset();
    cells_.clear();
    keyMeasure_.reset();
}

FCMeasure& FCMergeStavesHandler::KeyMeasure() {
    if (!keyMeasure_) keyMeasure_ = std::make_unique<FCMeasure>();
    return *keyMeasure_;
}

// Hidden layers count: a paste replaces every layer of the cell, so a measure whose music is
// only hidden is merged rather than overwritten.
bool FCMergeStavesHandler::MergeStaffPair(int measure, int sourceStaffID, int destinationStaffID) {
    FCNoteEntryLayers* destination = DestinationLayers(measure, destinationStaffID);
    if (destination == nullptr) return false;
    bool empty = true;
    for (int index = 0; index < destination->GetCount() && empty; ++index) {
        empty = destination->GetItemAt(index)->GetCount() == 0;
    }
    if (!empty) return MergeMeasure(measure, sourceStaffID, destinationStaffID);
    LetGoOfDestination();
    return CopyMeasureByClip(measure, sourceStaffID, destinationStaffID);
}

// A measure already in pitch order keeps its layers loaded; an exchange goes through the host.
bool FCMergeStavesHandler::SortMeasureLayers(int measure, int destinationStaffID) {
    if (IgnoresLayerOptions() || !sortLayers_) return true;
    FCNoteEntryLayers* layers = DestinationLayers(measure, destinationStaffID);
    if (layers == nullptr) return false;
    if (!IsOutOfPitchOrder(layers)) return true;
    Outcome sorted = SortLayersByPitch(layers);
    LetGoOfDestination();
    if (sorted != Outcome::Failed) return true;
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// The kept layers show the measure as the host holds it, so a measure none of whose shown notes
// carries the flag is not loaded again.
bool FCMergeStavesHandler::ClearMergeFlags(int measure, int destinationStaffID) {
    bool flagged = destination_ == nullptr || HasMergeFlags(destination_.get());
    LetGoOfDestination();
    if (!flagged) return true;
    FCNoteEntryCell cell(measure, destinationStaffID);
    if (!cell.Load()) {
        SetMergeError(WriteFailed, __LINE__);
        return false;
    }
    bool changed = false;
    for (int index = 0; index < cell.GetCount(); ++index) {
        FCNoteEntry* entry = cell.GetItemAt(index);
        if (!entry->IsNote()) continue;
        for (int note = 0; note < entry->GetCount(); ++note) {
            if (!entry->GetItemAt(note)->GetFlagBit(MergeNoteBit)) continue;
            entry->GetItemAt(note)->SetFlagBit(MergeNoteBit, false);
            changed = true;
        }
    }
    if (!changed || cell.Save()) return true;
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// Nothing of the source is erased unless the paste arrived.
bool FCMergeStavesHandler::CopyMeasureByClip(int measure, int sourceStaffID,
                                             int destinationStaffID) {
    if (!PasteMeasure(measure, sourceStaffID, destinationStaffID)) return false;
    // The paste brings every source layer, so for a merge of layer 1 only the others are erased
    // again afterwards. None of the destination's own music can be lost by that, because this path
    // is taken only when its measure held no entries.
    if (layer1Only_ && !IgnoresLayerOptions() &&
        !EraseCellEntries(measure, destinationStaffID, true)) {
        return false;
    }
    return !removeSources_ || EraseSourceMeasure(measure, sourceStaffID);
}

// Copies one full measure through a clip region. The region starts as the current selection, is
// narrowed to the source slot for the copy and then moved to the destination slot for the paste.
bool FCMergeStavesHandler::PasteMeasure(int measure, int sourceStaffID, int destinationStaffID) {
    FCMusicRegion clip;
    if (!clip.SetCurrentSelection()) {
        SetMergeError(AddingEntriesFailed, 241);
        return false;
    }
    std::int16_t sourceSlot = clip.CalcSlotOfStaff(static_cast<std::int16_t>(sourceStaffID));
    std::int16_t destinationSlot =
        clip.CalcSlotOfStaff(static_cast<std::int16_t>(destinationStaffID));
    clip.SetStartMeasure(static_cast<std::int16_t>(measure));
    clip.SetEndMeasure(static_cast<std::int16_t>(measure));
    clip.SetStartMeasurePos(0);
    clip.SetEndMeasurePos(FCMusicRegion::EndOfMeasure);
    clip.SetStartSlot(sourceSlot);
    clip.SetEndSlot(sourceSlot);
    FCCurrentStaffSpec destinationSpec;
    // The destination's staff settings are read before the paste, because afterwards the measure
    // may show the source's clef and the clef to restore could no longer be found.
    if (!destinationSpec.LoadFor(static_cast<std::uint16_t>(destinationStaffID),
                                 static_cast<std::uint16_t>(measure), 0) ||
        !clip.CopyMusic()) {
        SetMergeError(AddingEntriesFailed, 241);
        return false;
    }
    clip.SetStartSlot(destinationSlot);
    clip.SetEndSlot(destinationSlot);
    bool pasted = clip.PasteMusic();
    // The clip is disposed of before the paste result is looked at, so that this happens on
    // failure too. The region forgets its token only when the host reports the disposal done;
    // otherwise it still holds it.
    if (fx::DisposeFinClipFileToken(clip.GetClipboardToken()) != 0) clip.ForgetClipboardToken();
    if (!pasted) {
        SetMergeError(AddingEntriesFailed, 241);
        return false;
    }
    return KeepDestinationClefs(&clip, destinationSpec.GetFirstClef());
}

// Puts the clef read before the paste back on the pasted measure. Holds whose clef is reported as
// fixed are left as they are.
bool FCMergeStavesHandler::KeepDestinationClefs(const FCMusicRegion* pasted, std::uint8_t clef) {
    FCCellFrameHolds holds;
    holds.LoadAllInRegion(pasted);
    for (int index = 0; index < holds.GetCount(); ++index) {
        FCCellFrameHold* hold = holds.GetItemAt(index);
        if (hold->IsClefFixed()) continue;
        hold->SetClef(clef);
        if (!hold->Save()) {
            SetMergeError(WriteFailed, __LINE__);
            return false;
        }
    }
    return true;
}

bool FCMergeStavesHandler::EraseSourceMeasure(int measure, int sourceStaffID) {
    if (layer1Only_ && !IgnoresLayerOptions()) {
        FCNoteEntryLayer layer(0, sourceStaffID, measure, measure);
        // Layer 1 is loaded even when hidden, since the clipboard copy takes hidden music along
        // too.
        layer.SetVisibleOnly(false);
        if (layer.Load()) return EraseLayer(&layer);
        SetMergeError(WriteFailed, __LINE__);
        return false;
    }
    return EraseCellEntries(measure, sourceStaffID, false);
}

// Entries are erased in two steps: a duration of zero marks them, then one call deletes everything
// marked. Skipping an entry in the first step is therefore all it takes to keep it. Layer 1 has
// index 0. A cell with nothing marked is not written at all.
bool FCMergeStavesHandler::EraseCellEntries(int measure, int staffID, bool keepLayer1) {
    FCNoteEntryCell cell(measure, staffID);
    cell.SetLayerSelection(FCNoteEntryCell::AllLayers);
    if (!cell.Load()) {
        SetMergeError(WriteFailed, __LINE__);
        return false;
    }
    bool marked = false;
    for (int index = 0; index < cell.GetCount(); ++index) {
        FCNoteEntry* entry = cell.GetItemAt(index);
        if (keepLayer1 && entry->GetFrame()->layerIndex == 0) continue;
        entry->SetDuration(0);
        marked = true;
    }
    if (!marked || cell.EraseZeroDurationEntries()) return true;
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// Every entry of the layer goes, so its records are deleted all at once rather than found
// again one by one.
bool FCMergeStavesHandler::EraseLayer(FCNoteEntryLayer* layer) {
    if (layer->GetCount() == 0) return true;
    if (layer->DeleteAllEntries() && layer->Save()) return true;
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// The tie command rewrites the destination measure in the host. "Layer 1 only" reads no other
// layer of the source.
bool FCMergeStavesHandler::MergeMeasure(int measure, int sourceStaffID, int destinationStaffID) {
    FCNoteEntryLayers* destination = DestinationLayers(measure, destinationStaffID);
    if (destination == nullptr) return false;
    if (layer1Only_ && !IgnoresLayerOptions()) {
        FCNoteEntryLayer source(0, sourceStaffID, measure, measure);
        if (!source.Load()) {
            SetMergeError(WriteFailed, __LINE__);
            return false;
        }
        return TakeSourceLayer(&source, destination);
    }
    FCNoteEntryLayers sources(sourceStaffID, measure, measure);
    if (!LoadSourceLayers(&sources)) {
        SetMergeError(WriteFailed, __LINE__);
        return false;
    }
    for (int index = 0; index < sources.GetCount(); ++index) {
        if (!TakeSourceLayer(sources.GetItemAt(index), destination)) return false;
    }
    if (mode_ == TiedNotes) {
        LetGoOfDestination();
        fx::ExecuteMenuItem(TieMergeCommand);
    }
    return true;
}

bool FCMergeStavesHandler::TakeSourceLayer(FCNoteEntryLayer* source,
                                           FCNoteEntryLayers* destination) {
    if (source->GetCount() == 0) return true;
    return MergeSourceLayer(source, destination) && (!removeSources_ || EraseLayer(source));
}

bool FCMergeStavesHandler::MergeSourceLayer(FCNoteEntryLayer* source,
                                            FCNoteEntryLayers* destination) {
    bool merged = false;
    for (int index = 0; index < destination->GetCount() && !merged; ++index) {
        FCNoteEntryLayer* target = destination->GetItemAt(index);
        if (!TakesMusic(target) || !HaveSameTiming(source, target)) continue;
        std::vector<ChordPitches>& chords = JoinsFor(target).chords;
        if (!CanTakeNotes(source, chords)) continue;
        std::optional<bool> joined = JoinLayerNotes(source, chords);
        bool saved = joined && (!*joined || target->Save());
        if (!saved || !KeepSourceShapes(source, target)) {
            SetMergeError(WriteFailed, __LINE__);
            return false;
        }
        merged = true;
    }
    switch (mode_) {
        case PartialLayers:
            if (!merged && !PlaceInFreeLayer(source, destination)) return false;
            return ConsolidatePartialLayers(destination);
        case TiedNotes:
            return merged || TieMergeLayer(source, destination);
        default:
            return merged || PlaceInFreeLayer(source, destination);
    }
}

// The chords stay the same entries while the destination stays loaded and only joins change
// them; the other ways of merging forget them.
FCMergeStavesHandler::Joins& FCMergeStavesHandler::JoinsFor(FCNoteEntryLayer* target) {
    if (!joins_) joins_ = std::make_unique<Joins>(cells_, KeyMeasure());
    Joins& joins = *joins_;
    bool kept = joins.layer == target &&
                joins.chords.size() == static_cast<std::size_t>(target->GetCount());
    for (int index = 0; kept && index < target->GetCount(); ++index) {
        kept = joins.chords[static_cast<std::size_t>(index)].Chord() == target->GetItemAt(index);
    }
    if (kept) {
        for (ChordPitches& chord : joins.chords) chord.NextSource();
    } else {
        joins.chords = ChordsOf(target, joins.keys);
        joins.layer = target;
    }
    return joins;
}

// Removed sources would take their slurs with them; the chords that took their notes take
// them instead.
bool FCMergeStavesHandler::KeepSourceShapes(FCNoteEntryLayer* source,
                                            FCNoteEntryLayer* destination) {
    if (!removeSources_) return true;
    bool anyShape = false;
    for (int index = 0; index < source->GetCount() && !anyShape; ++index) {
        anyShape = source->GetItemAt(index)->GetSmartShapeFlag();
    }
    return !anyShape || CopyEntrySmartShapes(source, destination);
}

// Entries are compared by index, so both layers need the same number of them, rests included.
// Actual lengths are compared, not written ones: a triplet eighth and a plain eighth do not match.
bool FCMergeStavesHandler::HaveSameTiming(const FCNoteEntryLayer* first,
                                          const FCNoteEntryLayer* second) {
    if (first->GetCount() != second->GetCount()) return false;
    for (int index = 0; index < first->GetCount(); ++index) {
        const FCNoteEntry* a = first->GetItemAt(index);
        const FCNoteEntry* b = second->GetItemAt(index);
        if (a->GetMeasurePos() != b->GetMeasurePos() ||
            a->GetActualDuration() != b->GetActualDuration() || a->IsGrace() != b->IsGrace()) {
            return false;
        }
    }
    return true;
}

bool FCMergeStavesHandler::AddSourceNotes(FCNoteEntryLayer* source, FCNoteEntryLayer* destination) {
    joins_.reset();
    if (!HaveSameTiming(source, destination)) return false;
    KeyMatch keys(cells_, KeyMeasure());
    std::vector<ChordPitches> chords = ChordsOf(destination, keys);
    if (!CanTakeNotes(source, chords)) return false;
    std::optional<bool> joined = JoinLayerNotes(source, chords);
    return joined && (!*joined || destination->Save());
}

bool FCMergeStavesHandler::PlaceInFreeLayer(FCNoteEntryLayer* source,
                                            FCNoteEntryLayers* destination) {
    joins_.reset();
    FCNoteEntryLayer* free = nullptr;
    for (int index = 0; index < destination->GetCount() && free == nullptr; ++index) {
        FCNoteEntryLayer* layer = destination->GetItemAt(index);
        if (layer->GetCount() == 0 && TakesMusic(layer)) free = layer;
    }
    if (free == nullptr) {
        SetFullLayersError();
        return false;
    }
    if (source->GetCount() == 0 ||
        free->InsertEntriesAfter(nullptr, source->GetCount()) == nullptr) {
        SetMergeError(AddingEntriesFailed, 241);
        return false;
    }
    for (int index = 0; index < source->GetCount(); ++index) {
        FCNoteEntry* original = source->GetItemAt(index);
        FCNoteEntry* copy = free->GetItemAt(index);
        copy->CopyContentsFrom(original);
        CopyPlacingFlags(copy, original);
        copy->MarkForUpdate();
        MarkTiedNotesForOlderHosts(copy);
    }
    if (!free->Save()) {
        SetMergeError(WriteFailed, __LINE__);
        return false;
    }
    if (CopyEntryDetails(source, free) && CopyEntrySmartShapes(source, free) && free->Save()) {
        return true;
    }
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// Only layers that take music take part, and an entry whose notes the reference chord cannot
// all hold, or that carries records of its own, stays where it is.
bool FCMergeStavesHandler::ConsolidatePartialLayers(FCNoteEntryLayers* destination) {
    joins_.reset();
    FCNoteEntryLayer* reference = nullptr;
    bool changed = false;
    for (int index = 0; index < destination->GetCount(); ++index) {
        FCNoteEntryLayer* layer = destination->GetItemAt(index);
        if (layer->GetCount() == 0 || !TakesMusic(layer)) continue;
        if (reference == nullptr) {
            reference = layer;
            continue;
        }
        bool layerChanged = false;
        KeyMatch keys(cells_, KeyMeasure());
        for (int position = 0; position < layer->GetCount(); ++position) {
            FCNoteEntry* entry = layer->GetItemAt(position);
            FCNoteEntry* partner = FindPartner(reference, entry);
            if (partner == nullptr || CarriesAttachments(entry)) continue;
            ChordPitches pitches(partner, keys);
            if (!ChordCanTake(pitches, entry)) continue;
            JoinNotes(pitches, entry, false);
            entry->MakeRest();
            entry->SetFlagBit(ConsolidatedRestBit, true);
            layerChanged = true;
        }
        if (layerChanged && !layer->Save()) {
            SetMergeError(WriteFailed, __LINE__);
            return false;
        }
        changed = changed || layerChanged;
    }
    if (!changed || reference->Save()) return true;
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// The source is walked as parts and never cut in place: it keeps its music unless "Remove
// sources" erases it afterwards.
bool FCMergeStavesHandler::TieMergeLayer(FCNoteEntryLayer* source, FCNoteEntryLayers* destination) {
    joins_.reset();
    FCNoteEntryLayer* target = nullptr;
    for (int index = 0; index < destination->GetCount() && target == nullptr; ++index) {
        FCNoteEntryLayer* layer = destination->GetItemAt(index);
        if (layer->GetCount() > 0 && TakesMusic(layer)) target = layer;
    }
    if (target == nullptr) {
        SetMergeError(NoDestinationMusic, 712);
        return false;
    }
    std::vector<SourcePart> parts;
    for (int index = 0; index < source->GetCount(); ++index) {
        FCNoteEntry* entry = source->GetItemAt(index);
        parts.push_back({entry, entry->GetMeasurePos(), entry->GetActualDuration(), false});
    }
    if (!TieMergeWalk(parts, target)) return false;
    if (target->Save()) return true;
    SetMergeError(WriteFailed, __LINE__);
    return false;
}

// Walks parts and target entries side by side. At the head of each round both must start at the
// same position; each branch adds notes and then advances so that this holds again. If the parts
// run out first, the remaining target entries stay as they are.
bool FCMergeStavesHandler::TieMergeWalk(std::vector<SourcePart>& parts, FCNoteEntryLayer* target) {
    std::size_t part = 0;
    int index = 0;
    while (part < parts.size()) {
        // The target ended early, so what is left of the source, including a part already
        // shortened, follows it as new entries.
        if (index >= target->GetCount()) return AppendParts(parts, part, target);
        SourcePart& s = parts[part];
        FCNoteEntry* t = target->GetItemAt(index);
        if (s.position != t->GetMeasurePos()) {
            SetMergeError(PositionMismatch, 602);
            return false;
        }
        if (s.entry->IsGrace() != t->IsGrace()) {
            SetMergeError(GraceMismatch, 607);
            return false;
        }
        std::int32_t length = t->GetActualDuration();
        if (s.duration == length) {
            if (!AddPartNotes(s, t)) return false;
            ++part;
            ++index;
        } else if (s.duration < length) {
            // Only two parts are tried together; longer rows resolve step by step. Parts of 1024,
            // 1024 and 2048 against a target of 4096 fail the test at first, so the target is cut
            // into 1024 and 3072. In the next round 1024 + 2048 equals 3072, and the rest is cut
            // as a pair.
            bool pair = part + 1 < parts.size() && s.duration + parts[part + 1].duration == length;
            if (pair) {
                if (!CutTargetInTwo(target, t, s, parts[part + 1])) {
                    SetMergeError(DestinationCutFailed, 651);
                    return false;
                }
                // The entries are fetched again by index, since the cut has inserted one and saved
                // the layer.
                if (!AddPartNotes(s, target->GetItemAt(index)) ||
                    !AddPartNotes(parts[part + 1], target->GetItemAt(index + 1))) {
                    return false;
                }
                part += 2;
                index += 2;
            } else {
                if (!CutTargetAtOneLength(target, t, s)) {
                    SetMergeError(DestinationCutFailed, 641);
                    return false;
                }
                if (!AddPartNotes(s, target->GetItemAt(index))) return false;
                ++part;
                ++index;
            }
        } else {
            FCNoteEntry* next =
                index + 1 < target->GetCount() ? target->GetItemAt(index + 1) : nullptr;
            // The part covers exactly two target entries, so nothing has to be cut and tuplet
            // lengths are fine here. A part of 2048 over two entries of 1024 adds its notes to
            // both, tied from the first to the second; only the second keeps the part's own tie
            // state.
            if (next != nullptr && length + next->GetActualDuration() == s.duration) {
                SourcePart first{s.entry, s.position, length, true};
                SourcePart second{s.entry, s.position + length, next->GetActualDuration(),
                                  s.tiedOn};
                if (!AddPartNotes(first, t) || !AddPartNotes(second, next)) return false;
                ++part;
                index += 2;
            } else {
                // Splitting off a remainder subtracts lengths, which is only right where written
                // and actual lengths agree, so tuplet members are refused.
                if (!IsPlainLength(s.entry) || !IsPlainLength(t)) {
                    SetMergeError(SourceCutFailed, 682);
                    return false;
                }
                SourcePart first{s.entry, s.position, length, true};
                if (!AddPartNotes(first, t)) return false;
                // The same part is kept with what is left of it, so only the target index moves
                // on. A part of 3072 at 0 over an entry of 1024 becomes 2048 at 1024 and meets the
                // next target entry there.
                s = SourcePart{s.entry, s.position + length, s.duration - length, s.tiedOn};
                ++index;
            }
        }
    }
    return true;
}

// Every remaining part is appended, the last one too.
bool FCMergeStavesHandler::AppendParts(const std::vector<SourcePart>& parts, std::size_t first,
                                       FCNoteEntryLayer* target) {
    int count = static_cast<int>(parts.size() - first);
    int start = target->GetCount();
    FCNoteEntry* last = start > 0 ? target->GetItemAt(start - 1) : nullptr;
    if (last == nullptr || target->InsertEntriesAfter(last, count) == nullptr) {
        SetMergeError(DifferentLengths, 591);
        return false;
    }
    for (int k = 0; k < count; ++k) {
        const SourcePart& part = parts[first + static_cast<std::size_t>(k)];
        FCNoteEntry* copy = target->GetItemAt(start + k);
        copy->CopyContentsFrom(part.entry);
        // The copied contents bring the full length of the source entry, so the length is set
        // again for a part that was cut: 3072 reduced to 2048 must arrive as 2048.
        copy->SetDuration(NotatedLength(part.entry, part.position, part.duration));
        CopyPlacingFlags(copy, part.entry);
        if (part.tiedOn) copy->SetTieFlags(true);
        copy->MarkForUpdate();
    }
    if (!target->Save()) {
        SetMergeError(DifferentLengths, 591);
        return false;
    }
    for (int k = 0; k < count; ++k) {
        const SourcePart& part = parts[first + static_cast<std::size_t>(k)];
        // Tuplets go only with parts that are still whole entries. A remainder starts later than
        // its entry and gets none. TieMergeLayer saves the layer once more after these records are
        // added.
        if (NotatedLength(part.entry, part.position, part.duration) == part.entry->GetDuration() &&
            part.position == part.entry->GetMeasurePos()) {
            if (!CopyTuplets(part.entry, target->GetItemAt(start + k))) {
                SetMergeError(DifferentLengths, 591);
                return false;
            }
        }
    }
    return true;
}

// The host lays the frame out on the save, so the walk reads both parts' real places next.
bool FCMergeStavesHandler::CutTargetAtOneLength(FCNoteEntryLayer* target, FCNoteEntry* entry,
                                                const SourcePart& by) {
    if (!IsPlainLength(entry) || NotatedLength(by.entry, by.position, by.duration) != by.duration) {
        return false;
    }
    std::int32_t length = entry->GetDuration();
    FCNoteEntry* remainder = target->InsertEntriesAfter(entry, 1);
    if (remainder == nullptr) return false;
    // The part that follows keeps the ties the entry had; the first part ties into it.
    remainder->CopyContentsFrom(entry);
    CopyPlacingFlags(remainder, entry);
    // This has to follow the copy above; set earlier, the tie would also reach the remainder and
    // run on into whatever comes after it.
    entry->SetTieFlags(true);
    entry->SetDuration(by.duration);
    entry->SetMeasurePos(by.position);
    remainder->SetDuration(length - by.duration);
    remainder->SetMeasurePos(by.position + by.duration);
    entry->MarkForUpdate();
    remainder->MarkForUpdate();
    return target->Save();
}

// Only the target entry must be plain; the parts may form a tuplet. A target of 1024 against
// triplet parts lasting 683 and 341 passes, since they add up to 1024. The halves then get the
// written lengths 1024 and 512, and the tuplet copied below makes them fit the old space.
bool FCMergeStavesHandler::CutTargetInTwo(FCNoteEntryLayer* target, FCNoteEntry* entry,
                                          const SourcePart& first, const SourcePart& second) {
    if (!IsPlainLength(entry)) return false;
    FCNoteEntry* added = target->InsertEntriesAfter(entry, 1);
    if (added == nullptr) return false;
    added->CopyContentsFrom(entry);
    CopyPlacingFlags(added, entry);
    entry->SetTieFlags(true);
    entry->SetDuration(NotatedLength(first.entry, first.position, first.duration));
    entry->SetMeasurePos(first.position);
    added->SetDuration(NotatedLength(second.entry, second.position, second.duration));
    added->SetMeasurePos(second.position);
    entry->MarkForUpdate();
    added->MarkForUpdate();
    if (!target->Save()) return false;
    bool tupletsAdded = false;
    for (auto [part, cut] : {std::pair{&first, entry}, std::pair{&second, added}}) {
        bool whole = part->position == part->entry->GetMeasurePos() &&
                     part->duration == part->entry->GetActualDuration();
        // A half that already starts a tuplet does not get a second one, and a part that is only a
        // piece of its entry passes none on.
        if (!whole || cut->GetFlagBit(FCNoteEntry::TupletStartBit) ||
            !part->entry->GetFlagBit(FCNoteEntry::TupletStartBit)) {
            continue;
        }
        if (!CopyTuplets(part->entry, cut)) return false;
        tupletsAdded = true;
    }
    // The tuplets change how long the halves last, so the layer is saved again for the walk to
    // read the right positions.
    return !tupletsAdded || target->Save();
}

bool FCMergeStavesHandler::AddPartNotes(const SourcePart& part, FCNoteEntry* target) {
    KeyMatch keys(cells_, KeyMeasure());
    ChordPitches pitches(target, keys);
    if (ChordCanTake(pitches, part.entry)) {
        JoinNotes(pitches, part.entry, part.tiedOn);
        return true;
    }
    SetMergeError(AddingEntriesFailed, 241);
    return false;
}

// Each exchange moves the music through the layer swap, so that the entries' records go with
// them.
Outcome FCMergeStavesHandler::SortLayersByPitch(FCNoteEntryLayers* layers) {
    std::vector<LayerPitch> sorted = PitchesOf(layers);
    int staffID = layers->GetCount() > 0 ? layers->GetItemAt(0)->GetStaff() : 0;
    int measure = layers->GetCount() > 0 ? layers->GetItemAt(0)->GetStartMeasure() : 0;
    int lastMeasure = layers->GetCount() > 0 ? layers->GetItemAt(0)->GetEndMeasure() : 0;
    layers->ClearAll();
    FCMusicRegion region;
    if (sorted.empty()) return Outcome::Unchanged;
    if (!region.SetCurrentSelection()) return Outcome::Failed;
    std::int16_t slot = region.CalcSlotOfStaff(static_cast<std::int16_t>(staffID));
    region.SetStartSlot(slot);
    region.SetEndSlot(slot);
    region.SetStartMeasure(static_cast<std::int16_t>(measure));
    region.SetEndMeasure(static_cast<std::int16_t>(lastMeasure));
    bool exchanged = false;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = i + 1; j < sorted.size(); ++j) {
            LayerPitch& a = sorted[i];
            LayerPitch& b = sorted[j];
            if (!AreOutOfOrder(a, b)) continue;
            // Both layers can be exchanged, so a refusal is a write the host refused.
            if (!SwapLayers(region, 1 << a.layerIndex | 1 << b.layerIndex)) return Outcome::Failed;
            std::swap(a.layerIndex, b.layerIndex);
            exchanged = true;
        }
    }
    return exchanged ? Outcome::Changed : Outcome::Unchanged;
}

// WriteFailed is shared by many steps, so its callers pass the place of the call to tell them
// apart. The other messages come with fixed numbers, such as 241 for AddingEntriesFailed. A later
// call replaces the message of an earlier one.
void FCMergeStavesHandler::SetMergeError(const char* message, int number) {
    errorCaption_.SetCString(MergeCaption);
    errorText_.SetCString(message);
    errorText_.AppendCString("\n\nLine number: ");
    errorText_.AppendInteger(number);
    errorText_.AppendCString("\n(Please report this file and message to Quorbin!)");
}

// Carries no number, since full layers are a limit of the selected music that the user can work
// around, not an internal failure.
void FCMergeStavesHandler::SetFullLayersError() {
    errorCaption_.SetCString(MergeCaption);
    errorText_.SetCString(LayersFull);
}
