#include "tasks/layers/layersplit.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "model/staves.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"
#include "tasks/layers/layermerge.h"
#include "tasks/layers/outcome.h"
#include "tasks/layers/restformatter.h"
#include "tasks/layers/stemdirections.h"

namespace {

constexpr std::int16_t CenteredRestPosition = -4;
constexpr std::int16_t OutsideRestPosition = 4;
constexpr std::uint32_t DocumentOptionHostVersion = 0x12000000;
constexpr std::uint32_t StartTieTag = 0x45035473;
constexpr std::uint32_t EndTieTag = 0x45035465;

bool IsLayerIndexShown(int layerIndex) {
    return fx::GetShowLayer(static_cast<std::int16_t>(layerIndex)) != 0;
}

bool HasReadOnlyFrame(const FCNoteEntryLayer* layer) {
    for (int measure = layer->GetStartMeasure(); measure <= layer->GetEndMeasure(); ++measure) {
        const fx::Frame* frame = layer->GetFrame(measure);
        if (frame != nullptr && frame->readOnly != 0) return true;
    }
    return false;
}

bool HasVoiceTwoEntry(const FCNoteEntryLayer* layer) {
    for (int index = 0; index < layer->GetCount(); ++index) {
        if (layer->GetItemAt(index)->GetFlagBit(FCNoteEntry::Voice2Bit)) return true;
    }
    return false;
}

bool HasSplitChord(const FCNoteEntryLayer* layer) {
    int chord = FCSplitLayerProcessor::LargestChord(layer);
    return chord >= 2 && chord <= FCSplitLayerProcessor::LargestSplitChord;
}

// The layers of the staff over the region's measures, by layer index, when layer 1 holds entries
// that can be written and that the task splits, and the other layers hold none there; none
// otherwise. The empty layers stay loaded, so that the copies made at their places take their
// frames.
std::vector<std::unique_ptr<FCNoteEntryLayer>> LoadLayerOneAlone(
    const FCMusicRegion* region, int staffID, bool (*splits)(const FCNoteEntryLayer*)) {
    int first = region->GetStartMeasure();
    int last = region->GetEndMeasure();
    std::vector<std::unique_ptr<FCNoteEntryLayer>> layers;
    layers.push_back(std::make_unique<FCNoteEntryLayer>(0, staffID, first, last));
    FCNoteEntryLayer* layerOne = layers.front().get();
    layerOne->SetKeepLoadedRecords(true);
    if (!layerOne->Load() || layerOne->GetCount() == 0 || HasReadOnlyFrame(layerOne) ||
        !splits(layerOne)) {
        return {};
    }
    for (int layerIndex = 1; layerIndex < fx::GetMaxLayers(); ++layerIndex) {
        auto other = std::make_unique<FCNoteEntryLayer>(layerIndex, staffID, first, last);
        // A layer that does not load cannot be shown to be empty.
        if (!other->Load() || other->GetCount() > 0) return {};
        layers.push_back(std::move(other));
    }
    return layers;
}

// A hidden layer reads as empty whatever it holds, and a copy onto it is refused; splitting
// towards it would take notes out of layer 1 that arrive nowhere.
bool AreLayersShownUpTo(int layerIndex) {
    for (int index = 0; index <= layerIndex; ++index) {
        if (!IsLayerIndexShown(index)) return false;
    }
    return true;
}

bool IsOnPercussionStaff(const FCNoteEntry* entry) {
    FCCurrentStaffSpec staffSpec;
    return staffSpec.LoadForEntry(entry) && staffSpec.IsPercussion();
}

// Changed when the entry had an alteration and its copy was saved.
Outcome CopyEntryAlteration(FCNoteEntry* from, FCNoteEntry* to) {
    if (!FCEntryAlterMod::Markers.AreAllOn(from)) return Outcome::Unchanged;
    FCEntryAlterMod alteration;
    if (!alteration.Load(from->GetEntryNumber(), 0)) return Outcome::Unchanged;
    alteration.SetNoteEntry(to);
    return ChangedIf(alteration.SaveNew());
}

// Saves the detail kept for one note under another note and marks that note.
template <typename Modification>
Outcome CopyModification(FCNote* from, FCNote* to, std::uint32_t tag = 0) {
    Modification modification;
    if (tag != 0) modification.SetCustomTag(tag);
    if (!modification.LoadForNote(from)) return Outcome::Unchanged;
    if (!modification.SaveForNote(to)) return Outcome::Failed;
    // The host shows a note's detail only on an entry that carries both of its markers, and the
    // kinds whose note flag is another bit do not set the entry's.
    modification.SetEntryFlag(to->GetEntry(), true);
    modification.SetNoteFlag(to, true);
    return Outcome::Changed;
}

// The flags through which each kind of note detail that a split copies is found: an entry
// without any of them gives none of those details, and most chords carry none.
constexpr std::uint32_t NoteDetailFlags =
    std::uint32_t{1} << FCNoteheadMod::NoteFlagBit |
    std::uint32_t{1} << FCPercussionNoteMod::NoteFlagBit |
    std::uint32_t{1} << FCAccidentalMod::NoteFlagBit | std::uint32_t{1} << FCDotMod::NoteFlagBit |
    std::uint32_t{1} << FCTieMod::NoteFlagBit | std::uint32_t{1} << FCPerformanceMod::NoteFlagBit;

bool MayHaveNoteDetails(const FCNoteEntry* entry) {
    return (EntryMarkers::CarriedBy(entry).flags & NoteDetailFlags) != 0;
}

// Besides its notehead and percussion sound, a note taken into a layer of its own keeps how its
// accidental, dots and ties are drawn and how it plays.
bool CopyMovedNoteDetails(FCNote* from, FCNote* to, bool percussion, bool& changed) {
    return Absorb(FCMergeLayersProcessor::CopyNoteDetails(from, to, percussion), changed) &&
           Absorb(CopyModification<FCAccidentalMod>(from, to), changed) &&
           Absorb(CopyModification<FCDotMod>(from, to), changed) &&
           Absorb(CopyModification<FCPerformanceMod>(from, to), changed) &&
           Absorb(CopyModification<FCTieMod>(from, to, StartTieTag), changed) &&
           Absorb(CopyModification<FCTieMod>(from, to, EndTieTag), changed);
}

int PositionInLayer(const FCNoteEntryLayer* layer, const FCNoteEntry* entry) {
    for (int position = 0; position < layer->GetCount(); ++position) {
        if (layer->GetItemAt(position) == entry) return position;
    }
    return -1;
}

// Whether the copied entry stays a note of the new layer, so that marks of the music belong on
// it; a rest carries no accent and no slur.
bool KeepsAsNote(bool included, FCNoteEntry* original, FCNoteEntry* copied, bool voiceTwoOnly) {
    if (!included || !copied->IsNote()) return false;
    return !voiceTwoOnly || original->GetFlagBit(FCNoteEntry::Voice2Bit);
}

// Slurs drawn in a layer of their own get the types that the host keeps for such slurs.
std::int16_t SplitShapeType(std::int16_t type) {
    switch (type) {
        case 0:
        case 1:
            return 15;
        case 8:
        case 9:
            return 16;
        default:
            return type;
    }
}

// Changed when a shape was saved, which marks its entries.
Outcome CopySplitShapes(const FCMusicRegion* region, FCNoteEntryLayer* layerOne,
                        FCNoteEntryLayer* copy, int position, bool voiceTwoOnly) {
    FCNoteEntry* original = layerOne->GetItemAt(position);
    FCSmartShapeMeasureMarks marks;
    marks.LoadAllForItem(static_cast<std::uint16_t>(original->GetMeasure()));
    std::set<std::uint16_t> seen;
    bool changed = false;
    for (int index = 0; index < marks.GetCount(); ++index) {
        std::uint16_t shapeNumber = marks.GetItemAt(index)->GetShapeNumber();
        if (shapeNumber == 0 || !seen.insert(shapeNumber).second) continue;
        FCSmartShape shape;
        if (!shape.Load(shapeNumber) || !shape.IsEntryAttached()) continue;
        if (shape.GetLeftSegment()->GetEntryNumber() != original->GetEntryNumber()) continue;
        FCNoteEntry* right = layerOne->FindEntryByNumber(shape.GetRightSegment()->GetEntryNumber());
        if (right == nullptr) continue;
        FCNoteEntry* rightCopy = copy->GetItemAt(PositionInLayer(layerOne, right));
        if (!KeepsAsNote(region->IsEntryIncluded(right), right, rightCopy, voiceTwoOnly)) continue;
        shape.SetShapeType(SplitShapeType(shape.GetShapeType()));
        if (!shape.SaveNewAttached(copy->GetItemAt(position), rightCopy)) return Outcome::Failed;
        changed = true;
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

bool DocumentCentersRests() {
    if (!fx::HostIsAtLeast(DocumentOptionHostVersion)) return false;
    FCMiscDocPrefs preferences;
    return preferences.Load(1) && preferences.GetDocumentOption();
}

bool HasRestOnlyMeasure(const FCNoteEntryLayer* layer) {
    std::set<int> measuresWithNotes;
    std::set<int> measures;
    for (int index = 0; index < layer->GetCount(); ++index) {
        const FCNoteEntry* entry = layer->GetItemAt(index);
        measures.insert(entry->GetMeasure());
        if (entry->IsNote()) measuresWithNotes.insert(entry->GetMeasure());
    }
    return measures.size() > measuresWithNotes.size();
}

bool ApplyStemDirections(FCStemDirections& directions, int layerIndex, int staffID, int first,
                         int last) {
    FCNoteEntryLayer layer(layerIndex, staffID, first, last);
    return layer.Load() && directions.Apply(&layer);
}

}  // namespace

LayerOnePlaces ReadLayerOnePlaces(const FCNoteEntryLayer* layerOne, const FCMusicRegion* region) {
    LayerOnePlaces places;
    places.included.reserve(static_cast<std::size_t>(layerOne->GetCount()));
    for (int position = 0; position < layerOne->GetCount(); ++position) {
        const FCNoteEntry* entry = layerOne->GetItemAt(position);
        bool included = region->IsEntryIncluded(entry);
        places.included.push_back(included);
        if (entry->GetFlagBit(FCNoteEntry::TupletStartBit)) places.anyTuplet = true;
        places.withNoteDetails.push_back(FCEntryAlterMod::Markers.AreAllOn(entry) ||
                                         MayHaveNoteDetails(entry));
        if (!included || entry->GetFlagBit(FCNoteEntry::ArticulationBit) ||
            entry->GetSmartShapeFlag()) {
            places.withAttachments.push_back(position);
        }
    }
    return places;
}

bool TransferSplitAttachments(FCNoteEntryLayer* layerOne, FCNoteEntryLayer* copy,
                              const FCMusicRegion* region, const LayerOnePlaces& places,
                              bool voiceTwoOnly, bool copyChanged) {
    if (layerOne->GetCount() != copy->GetCount() ||
        static_cast<int>(places.included.size()) != layerOne->GetCount() ||
        (places.anyTuplet && !copy->SaveCopiedTuplets(layerOne))) {
        return false;
    }
    bool changed = copyChanged;
    for (int position : places.withAttachments) {
        FCNoteEntry* original = layerOne->GetItemAt(position);
        FCNoteEntry* copied = copy->GetItemAt(position);
        if (!places.included[static_cast<std::size_t>(position)]) {
            copied->MakeRest();
            copied->SetFlagBit(FCNoteEntry::RestPlacementBit, true);
            changed = true;
            continue;
        }
        if (!KeepsAsNote(true, original, copied, voiceTwoOnly)) continue;
        if (original->GetFlagBit(FCNoteEntry::ArticulationBit)) {
            std::optional<int> added = copied->MergeArticulationsFrom(original);
            if (!added) return false;
            if (*added > 0) changed = true;
        }
        if (original->GetSmartShapeFlag() &&
            !Absorb(CopySplitShapes(region, layerOne, copy, position, voiceTwoOnly), changed)) {
            return false;
        }
    }
    return !changed || copy->Save();
}

// ---- FCSplitLayerProcessor ----

bool FCSplitLayerProcessor::Run() {
    if (region_ == nullptr || region_->IsEmpty()) return false;
    failed_ = false;
    bool changed = false;
    for (int slot = region_->GetStartSlot(); slot <= region_->GetEndSlot(); ++slot) {
        std::int16_t staffID = region_->CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        if (ProcessStaff(staffID)) changed = true;
        if (failed_) return false;
    }
    return changed;
}

int FCSplitLayerProcessor::LargestChord(const FCNoteEntryLayer* layer) {
    int largest = 0;
    for (int index = 0; index < layer->GetCount(); ++index) {
        const FCNoteEntry* entry = layer->GetItemAt(index);
        if (entry->IsNote()) largest = std::max(largest, entry->GetCount());
    }
    return largest;
}

// The copies come from layer 1 as stored, their notes from layer 1 as reduced so far: the
// highest new layer takes the lowest notes, and layer 1 keeps the top ones.
bool FCSplitLayerProcessor::ProcessStaff(int staffID) {
    std::vector<std::unique_ptr<FCNoteEntryLayer>> layers =
        LoadLayerOneAlone(region_, staffID, HasSplitChord);
    if (layers.empty()) return false;
    int chord = LargestChord(layers.front().get());
    if (chord > static_cast<int>(layers.size())) return false;
    if (!AreLayersShownUpTo(chord - 1)) return false;
    layers.resize(static_cast<std::size_t>(chord));

    layerOne_ = layers.front().get();
    places_ = ReadLayerOnePlaces(layerOne_, region_);
    percussion_.clear();
    notesUpward_.clear();
    restDisplacements_.clear();
    // One for all the staff's layers: they share its measures' beats.
    FCRestFormatter formatter(true);
    for (int layerIndex = chord - 1; layerIndex >= 1 && !failed_; --layerIndex) {
        if (!SplitOffLayer(layers[static_cast<std::size_t>(layerIndex)].get(), formatter)) {
            failed_ = true;
        }
    }
    if (!failed_) KeepTopNotesOfChords();
    if (!failed_ && centerRests_) CenterSplitRests(layerOne_);
    if (!failed_ && !layerOne_->Save()) failed_ = true;
    layerOne_ = nullptr;
    return !failed_;
}

// Each new layer is finished, its centred rests placed and saved too, before the next is made:
// a layer of a large score is out of the cache once the next has been walked. The copies do not
// depend on each other, since each comes from layer 1 as stored.
bool FCSplitLayerProcessor::SplitOffLayer(FCNoteEntryLayer* emptyLayer,
                                          FCRestFormatter& formatter) {
    std::unique_ptr<FCNoteEntryLayer> copy(layerOne_->CreateCopyInto(emptyLayer));
    if (!copy || copy->GetCount() != layerOne_->GetCount()) return false;
    std::vector<TakenNote> taken = TakeChordNotes(copy.get());
    if (IsDoneWhenSaved(copy.get(), taken)) {
        // Placed before the only save, which then writes each frame once.
        if (centerRests_) static_cast<void>(CenterSplitRests(copy.get()));
        return copy->SaveAndFreeFrames();
    }
    Outcome distributed = SaveTakenNotes(copy.get(), taken);
    if (distributed == Outcome::Failed ||
        !TransferSplitAttachments(layerOne_, copy.get(), region_, places_, false,
                                  distributed == Outcome::Changed)) {
        return false;
    }
    if (!simplifyRests_) return !centerRests_ || SaveCenteredRests(copy.get());
    // The rests are placed with the formatter's last erase, which saves most of their frames.
    FCRestFormatter::Finish centerRests;
    if (centerRests_) {
        centerRests = [this](FCNoteEntryLayer* layer) { return CenterRests(layer, true); };
    }
    static_cast<void>(formatter.SimplifyRests(copy.get(), region_, centerRests));
    return !formatter.HasFailed();
}

// The layer was saved as it was made; only the frames of its centred rests changed since.
bool FCSplitLayerProcessor::SaveCenteredRests(FCNoteEntryLayer* layer) {
    for (int measure : CenterSplitRests(layer)) {
        if (!layer->SaveMeasure(measure)) return false;
    }
    return true;
}

// Without details, tuplets or marks, nothing reads the copy's entry numbers, so it need not learn
// them; nor is it saved again unless the formatter is to rewrite its rests.
bool FCSplitLayerProcessor::IsDoneWhenSaved(const FCNoteEntryLayer* copy,
                                            const std::vector<TakenNote>& taken) const {
    if (!taken.empty() || places_.anyTuplet || !places_.withAttachments.empty()) return false;
    if (!simplifyRests_) return true;
    for (int position = 0; position < copy->GetCount(); ++position) {
        if (copy->GetItemAt(position)->IsRest()) return false;
    }
    return true;
}

// The copy is saved once its notes are distributed: the details' records need the entry numbers
// that its first save gives.
Outcome FCSplitLayerProcessor::SaveTakenNotes(FCNoteEntryLayer* copy,
                                              const std::vector<TakenNote>& taken) {
    if (!copy->Save()) return Outcome::Failed;
    return CopyTakenNoteDetails(copy, taken);
}

// A note taken from a chord of several leaves it; a unison is duplicated and stays. A chord whose
// markers promise no details is read from the copy, itself a copy of the chord as stored: the
// copy drops the notes the layers above took, and layer 1 gives them up only once every layer
// is made, so that it is not walked again for each layer. A chord with details gives up its note
// to each layer in turn, once its details are copied. The walk runs from the end, where the copy,
// just built from its first measure on, is still in the cache; the details still go in the
// layer's order.
std::vector<FCSplitLayerProcessor::TakenNote> FCSplitLayerProcessor::TakeChordNotes(
    FCNoteEntryLayer* copy) {
    int layerIndex = copy->GetLayerIndex();
    std::vector<TakenNote> withDetails;
    for (int position = copy->GetCount() - 1; position >= 0; --position) {
        FCNoteEntry* copied = copy->GetItemAt(position);
        if (!copied->IsNote() || !IsIncludedAt(position)) continue;
        if (places_.withNoteDetails[static_cast<std::size_t>(position)]) {
            bool moved = false;
            FCNote* taken = TakeNoteWithDetails(copied, layerIndex, position, moved);
            if (taken != nullptr) withDetails.push_back(TakenNote{position, taken, moved});
            continue;
        }
        int stored = copied->GetCount();
        if (layerIndex < stored) {
            TakeNoteFromCopy(copied, position, stored - 1 - layerIndex);
        } else if (!duplicateUnisons_ || stored != 1) {
            // A rest left in the new layer shows no alteration: its markers are cleared.
            copied->MakeRest();
        }
    }
    std::reverse(withDetails.begin(), withDetails.end());
    return withDetails;
}

FCNote* FCSplitLayerProcessor::TakeNoteWithDetails(FCNoteEntry* copied, int layerIndex,
                                                   int position, bool& moved) {
    FCNoteEntry* chord = layerOne_->GetItemAt(position);
    int notes = chord->GetCount();
    moved = layerIndex < notes;
    if (moved) {
        FCNote* taken = LowestNoteAt(chord, position);
        if (taken != nullptr) copied->SetToSingleNote(taken);
        return taken;
    }
    if (duplicateUnisons_ && notes == 1) {
        copied->CopyNotesFrom(chord);
        return chord->GetItemAt(0);
    }
    copied->MakeRest();
    return nullptr;
}

// The layers above took the lowest notes, one each: by pitch, twins in their order, as the
// chord's walk from the bottom gives them, or on a percussion staff as drawn.
void FCSplitLayerProcessor::TakeNoteFromCopy(FCNoteEntry* copied, int position,
                                             int notesTakenAbove) {
    if (IsPercussionAt(position)) {
        for (int dropped = 0; dropped < notesTakenAbove; ++dropped) {
            if (!copied->DeleteNote(copied->FindLowestStaffNote())) return;
        }
        FCNote* lowest = copied->FindLowestStaffNote();
        if (lowest != nullptr) copied->SetToSingleNote(lowest);
        return;
    }
    copied->SetToSingleNote(copied->GetItemAt(NoteIndexUpward(copied, position, notesTakenAbove)));
}

// Every layer up to the largest chord's was made, so each chord gave up all but its top note.
void FCSplitLayerProcessor::KeepTopNotesOfChords() {
    for (int position = 0; position < layerOne_->GetCount(); ++position) {
        FCNoteEntry* chord = layerOne_->GetItemAt(position);
        if (!chord->IsNote() || !IsIncludedAt(position) || chord->GetCount() < 2 ||
            places_.withNoteDetails[static_cast<std::size_t>(position)]) {
            continue;
        }
        if (IsPercussionAt(position)) {
            while (chord->GetCount() > 1) {
                if (!chord->DeleteNote(chord->FindLowestStaffNote())) break;
            }
            continue;
        }
        FCNote* top = chord->GetItemAt(NoteIndexUpward(chord, position, chord->GetCount() - 1));
        for (int index = 0; index < chord->GetCount(); ++index) {
            if (chord->GetItemAt(index) != top) chord->GetItemAt(index)->MarkForDeletion(true);
        }
        chord->RemoveMarkedNotes();
    }
}

int FCSplitLayerProcessor::NoteIndexUpward(const FCNoteEntry* asStored, int position, int steps) {
    if (notesUpward_.empty()) {
        std::array<std::int8_t, LargestSplitChord> unknown;
        unknown.fill(Unknown);
        notesUpward_.assign(static_cast<std::size_t>(layerOne_->GetCount()), unknown);
    }
    std::array<std::int8_t, LargestSplitChord>& upward =
        notesUpward_[static_cast<std::size_t>(position)];
    if (upward[0] == Unknown) {
        int step = 0;
        for (const FCNote* note = asStored->FindNextHigherNote(nullptr);
             note != nullptr && step < LargestSplitChord;
             note = asStored->FindNextHigherNote(note)) {
            upward[static_cast<std::size_t>(step++)] = static_cast<std::int8_t>(note->GetIndex());
        }
    }
    return upward[static_cast<std::size_t>(steps)];
}

FCNote* FCSplitLayerProcessor::LowestNoteAt(FCNoteEntry* entry, int position) {
    return IsPercussionAt(position) ? entry->FindLowestStaffNote()
                                    : entry->FindNextHigherNote(nullptr);
}

Outcome FCSplitLayerProcessor::CopyTakenNoteDetails(FCNoteEntryLayer* copy,
                                                    const std::vector<TakenNote>& taken) {
    bool changed = false;
    for (const TakenNote& note : taken) {
        FCNoteEntry* chord = layerOne_->GetItemAt(note.position);
        FCNoteEntry* copied = copy->GetItemAt(note.position);
        if (!Absorb(CopyEntryAlteration(chord, copied), changed)) return Outcome::Failed;
        if (MayHaveNoteDetails(chord) &&
            !CopyNoteDetailsOf(note.note, copied, note.position, note.moved, changed)) {
            return Outcome::Failed;
        }
        if (note.moved) chord->DeleteNote(note.note);
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

// A note moved out of its chord keeps more of its details than a duplicated unison.
bool FCSplitLayerProcessor::CopyNoteDetailsOf(FCNote* note, FCNoteEntry* copied, int position,
                                              bool moved, bool& changed) {
    bool percussion = IsPercussionAt(position);
    if (moved) return CopyMovedNoteDetails(note, copied->GetItemAt(0), percussion, changed);
    return Absorb(FCMergeLayersProcessor::CopyNoteDetails(note, copied->GetItemAt(0), percussion),
                  changed);
}

bool FCSplitLayerProcessor::IsIncludedAt(int position) const {
    return places_.included[static_cast<std::size_t>(position)];
}

bool FCSplitLayerProcessor::IsPercussionAt(int position) {
    if (percussion_.empty()) {
        percussion_.assign(static_cast<std::size_t>(layerOne_->GetCount()), Unknown);
    }
    std::int8_t& percussion = percussion_[static_cast<std::size_t>(position)];
    if (percussion == Unknown) {
        percussion = IsOnPercussionStaff(layerOne_->GetItemAt(position)) ? 1 : 0;
    }
    return percussion == 1;
}

// Rests of layer 1 outside the region are music the task was not asked to touch; the rests the
// split made there sit above the staff, out of the way of the other layers' notes.
std::vector<int> FCSplitLayerProcessor::CenterSplitRests(FCNoteEntryLayer* layer) {
    return CenterRests(layer, false);
}

std::vector<int> FCSplitLayerProcessor::CenterRests(FCNoteEntryLayer* layer, bool beforeErase) {
    bool documentCentersRests = DocumentCentersRests();
    std::vector<int> measures;
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        if (!entry->IsRest() || (beforeErase && entry->GetDuration() == 0) ||
            !CenterRest(entry, layer != layerOne_, documentCentersRests)) {
            continue;
        }
        if (measures.empty() || measures.back() != entry->GetMeasure()) {
            measures.push_back(entry->GetMeasure());
        }
    }
    return measures;
}

bool FCSplitLayerProcessor::CenterRest(FCNoteEntry* rest, bool madeBySplit,
                                       bool documentCentersRests) {
    bool included = region_->IsEntryIncluded(rest);
    bool madeOutside = madeBySplit && !included && rest->GetFlagBit(FCNoteEntry::RestPlacementBit);
    if (!included && !madeOutside) return false;
    if (documentCentersRests) {
        rest->SetFlagBit(FCNoteEntry::RestPlacementClearedBit, false);
        return true;
    }
    std::int16_t target = madeOutside ? OutsideRestPosition : CenteredRestPosition;
    rest->ResetRestNote();
    rest->GetItemAt(0)->SetDisplacement(RestDisplacement(rest, target));
    return true;
}

std::size_t FCSplitLayerProcessor::RestPlaceHash::operator()(const RestPlace& place) const {
    std::uint64_t cell = std::uint64_t{static_cast<std::uint16_t>(place.staff)} << 48 |
                         std::uint64_t{static_cast<std::uint16_t>(place.measure)} << 32 |
                         static_cast<std::uint32_t>(place.measurePosition);
    std::uint64_t rest =
        std::uint64_t{place.clef} << 16 | static_cast<std::uint16_t>(place.staffPosition);
    return std::hash<std::uint64_t>{}(cell ^ rest * 0x9E3779B97F4A7C15ULL);
}

// The clef and key decide where a displacement lands; correct by the difference. A reset rest
// note lands alike wherever the clef, key and staff style are the same.
std::int16_t FCSplitLayerProcessor::RestDisplacement(FCNoteEntry* rest,
                                                     std::int16_t staffPosition) {
    RestPlace place{rest->GetStaff(), rest->GetMeasure(), rest->GetMeasurePos(),
                    rest->GetClefIndex(), staffPosition};
    auto known = restDisplacements_.find(place);
    if (known != restDisplacements_.end()) return known->second;
    FCNote* note = rest->GetItemAt(0);
    note->SetDisplacement(staffPosition);
    std::int16_t position = note->CalcStaffPosition();
    std::int16_t displacement = position == staffPosition
                                    ? staffPosition
                                    : static_cast<std::int16_t>(2 * staffPosition - position);
    restDisplacements_.emplace(place, displacement);
    return displacement;
}

// ---- FCSplitVoicesProcessor ----

bool FCSplitVoicesProcessor::Run() {
    if (region_ == nullptr || region_->IsEmpty() || !region_->IsFullMeasures()) return false;
    failed_ = false;
    bool changed = false;
    for (int slot = region_->GetStartSlot(); slot <= region_->GetEndSlot(); ++slot) {
        std::int16_t staffID = region_->CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        if (ProcessStaff(staffID)) changed = true;
        if (failed_) return false;
    }
    return changed;
}

bool FCSplitVoicesProcessor::ProcessStaff(int staffID) {
    std::vector<std::unique_ptr<FCNoteEntryLayer>> layers =
        LoadLayerOneAlone(region_, staffID, HasVoiceTwoEntry);
    if (layers.empty() || !AreLayersShownUpTo(1)) return false;
    layers.resize(std::min<std::size_t>(layers.size(), 2));
    FCNoteEntryLayer* layerOne = layers.front().get();
    int first = layerOne->GetStartMeasure();
    int last = layerOne->GetEndMeasure();
    FCStemDirections voiceOne;
    FCStemDirections voiceTwo;
    if (keepStemDirection_) {
        voiceOne.Collect(layerOne, true);
        voiceTwo.Collect(layerOne, false);
    }

    layerOne_ = layerOne;
    // A host of a single layer lent no frames of layer 2.
    std::unique_ptr<FCNoteEntryLayer> copy(layers.size() > 1
                                               ? layerOne->CreateCopyInto(layers[1].get())
                                               : layerOne->CreateCopyAt(1, staffID, first));
    failed_ = !copy || copy->GetCount() != layerOne->GetCount() || !copy->Save() ||
              !TransferSplitAttachments(layerOne_, copy.get(), region_,
                                        ReadLayerOnePlaces(layerOne_, region_), true, false) ||
              !KeepVoiceOne(layerOne_) || !KeepVoiceTwo(copy.get());
    layerOne_ = nullptr;
    if (failed_) return false;
    FCRestFormatter formatter(true);
    // The removal reports false both for nothing to remove and for a refused erase.
    if (!RemoveRestMeasures(copy.get()) && HasRestOnlyMeasure(copy.get())) {
        failed_ = true;
        return false;
    }
    // Saved before the formatter, which saves only what it changes.
    if (!copy->Save()) {
        failed_ = true;
        return false;
    }
    static_cast<void>(formatter.SimplifyRests(copy.get(), region_));
    // Layer 1 was saved whole by its erase and has not changed since.
    failed_ = formatter.HasFailed();
    if (!failed_ && keepStemDirection_) {
        failed_ = !ApplyStemDirections(voiceOne, 0, staffID, first, last) ||
                  !ApplyStemDirections(voiceTwo, 1, staffID, first, last);
    }
    return !failed_;
}

// The launches go before the erase, so that its saves of the frames it erases from take them.
bool FCSplitVoicesProcessor::KeepVoiceOne(FCNoteEntryLayer* layerOne) {
    for (int index = 0; index < layerOne->GetCount(); ++index) {
        FCNoteEntry* entry = layerOne->GetItemAt(index);
        if (entry->GetFlagBit(FCNoteEntry::Voice2Bit)) entry->SetDuration(0);
        entry->SetFlagBit(FCNoteEntry::Voice2LaunchBit, false);
    }
    return layerOne->EraseZeroDurationEntriesAndSave();
}

// Voice 2 sounds from the entry that launches it; voice-1 entries under a passage go, those
// where voice 1 played alone become the new layer's rests. The kept entries lose their voice-2
// flag: their launches are gone, and in a layer of their own they are its first voice.
bool FCSplitVoicesProcessor::KeepVoiceTwo(FCNoteEntryLayer* copy) {
    std::int16_t passageMeasure = 0;
    std::int32_t passageEnd = 0;
    for (int index = 0; index < copy->GetCount(); ++index) {
        FCNoteEntry* entry = copy->GetItemAt(index);
        if (entry->GetFlagBit(FCNoteEntry::Voice2Bit)) {
            passageMeasure = entry->GetMeasure();
            passageEnd = entry->GetMeasurePos() + entry->GetActualDuration();
            entry->SetFlagBit(FCNoteEntry::Voice2Bit, false);
        } else if (entry->GetFlagBit(FCNoteEntry::Voice2LaunchBit) || entry->IsGrace()) {
            // A voice-1 grace note takes no time for a rest to fill.
            entry->SetDuration(0);
        } else if (entry->GetMeasure() != passageMeasure || entry->GetMeasurePos() >= passageEnd) {
            entry->MakeRest();
            entry->SetFlagBit(FCNoteEntry::RestPlacementBit, true);
        } else {
            entry->SetDuration(0);
        }
    }
    return copy->EraseZeroDurationEntries();
}

bool FCSplitVoicesProcessor::RemoveRestMeasures(FCNoteEntryLayer* layer) {
    return layer->RemoveRestMeasures();
}
