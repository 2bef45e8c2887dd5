#include "tasks/layers/layermerge.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "model/staves.h"
#include "shell/hostinterface.h"

namespace {

// The staff position that centres a rest on a five-line staff.
constexpr std::int16_t CenteredRestPosition = -4;

std::optional<std::uint16_t> PercussionNoteType(FCNote* note) {
    FCPercussionNoteMod modification;
    if (!modification.LoadForNote(note)) return std::nullopt;
    return modification.GetNoteType();
}

// How the merge sees a note of the later layer against one the chord holds.
bool SoundsAsUnison(FCNote* held, FCNote* note, bool percussion) {
    // Only the new note's record decides which comparison is used. If it has a type and the held
    // note has none, the empty optional differs from the filled one, so they are no unison even at
    // equal pitch.
    if (percussion) {
        if (std::optional<std::uint16_t> noteType = PercussionNoteType(note)) {
            return PercussionNoteType(held) == noteType;
        }
    }
    return held->IsSamePitch(note);
}

// Saves the detail kept for one note under another note, and marks that note's entry so that
// the host looks for it.
template <typename Modification>
Outcome CopyModification(FCNote* from, FCNote* to) {
    Modification modification;
    if (!modification.LoadForNote(from)) return Outcome::Unchanged;
    if (!modification.SaveForNote(to)) return Outcome::Failed;
    modification.SetNoteFlag(to, true);
    return Outcome::Changed;
}

bool IsSamePlace(const FCNoteEntry* first, const FCNoteEntry* second) {
    return first->GetMeasure() == second->GetMeasure() &&
           first->GetMeasurePos() == second->GetMeasurePos();
}

bool IsSameRhythmicEntry(const FCNoteEntry* first, const FCNoteEntry* second) {
    return first->IsNote() == second->IsNote() && first->GetDuration() == second->GetDuration() &&
           first->IsGrace() == second->IsGrace() && first->IsInTuplet() == second->IsInTuplet() &&
           IsSamePlace(first, second);
}

}  // namespace

bool FCMergeLayersProcessor::Run() {
    if (region_ == nullptr || region_->IsEmpty()) return false;
    bool merged = false;
    for (int slot = region_->GetStartSlot(); slot <= region_->GetEndSlot(); ++slot) {
        std::int16_t staffID = region_->CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        SharedMeasures shared;
        if (!Absorb(MergeLayersOfStaff(staffID, shared), merged)) return false;
        // Once anything merged, every later staff of the region is tidied as well.
        if (merged && centerOneLayerRests_ &&
            CenterRestsOfStaff(staffID, shared) == Outcome::Failed) {
            return false;
        }
    }
    return merged;
}

// Each layer is loaded when the merge first reaches it, so that the first pairs merge without
// the later layers taking room in memory; nothing a merge writes is in a layer not yet reached.
Outcome FCMergeLayersProcessor::MergeLayersOfStaff(int staffID, SharedMeasures& shared) {
    auto count = static_cast<std::size_t>(std::max<int>(fx::GetMaxLayers(), 0));
    std::vector<StaffLayer> layers;
    layers.reserve(count);
    if (count > 0) layers.emplace_back(LoadLayer(0, staffID));
    bool merged = false;
    for (std::size_t earlier = 0; earlier < count; ++earlier) {
        for (std::size_t later = earlier + 1; later < count; ++later) {
            if (later == layers.size()) layers.emplace_back(LoadLayer(later, staffID));
            if (!Absorb(MergeStaffLayers(layers[earlier], layers[later]), merged)) {
                return Outcome::Failed;
            }
        }
    }
    if (centerOneLayerRests_) shared = MeasuresInSeveralLayers(layers);
    return merged ? Outcome::Changed : Outcome::Unchanged;
}

Outcome FCMergeLayersProcessor::MergeStaffLayers(StaffLayer& earlier, StaffLayer& later) {
    if (earlier.CountEntries() == 0 || earlier.CountEntries() != later.CountEntries()) {
        return Outcome::Unchanged;
    }
    return MergePair(earlier.Built(), later.Built());
}

FCMergeLayersProcessor::StaffLayer::StaffLayer(std::unique_ptr<FCNoteEntryLayer> layer)
    : layer_(std::move(layer)) {}

int FCMergeLayersProcessor::StaffLayer::CountEntries() const {
    return built_ ? layer_->GetCount() : layer_->CountRecords();
}

FCNoteEntryLayer* FCMergeLayersProcessor::StaffLayer::Built() {
    if (!built_) layer_->BuildEntriesOfFrames();
    built_ = true;
    return layer_.get();
}

// A layer that did not load, or the host hides, counts as empty. A layer never built is as it
// was loaded, so its frames tell.
void FCMergeLayersProcessor::StaffLayer::CountMeasuresHolding(
    int firstMeasure, std::vector<int>& layersHolding) const {
    auto measures = static_cast<int>(layersHolding.size());
    if (!built_) {
        for (int slot = 0; slot < measures; ++slot) {
            const fx::Frame* frame = layer_->GetFrame(firstMeasure + slot);
            if (frame != nullptr && frame->entryCount > 0)
                ++layersHolding[static_cast<std::size_t>(slot)];
        }
        return;
    }
    int lastCounted = -1;
    for (int index = 0; index < layer_->GetCount(); ++index) {
        int slot = layer_->GetItemAt(index)->GetMeasure() - firstMeasure;
        if (slot == lastCounted || slot < 0 || slot >= measures) continue;
        lastCounted = slot;
        ++layersHolding[static_cast<std::size_t>(slot)];
    }
}

// Read from the layers already in memory, so that the centring need not load those cells again.
// A cell of a layer that did not load, or the host hides, is loaded and looked at as before.
FCMergeLayersProcessor::SharedMeasures FCMergeLayersProcessor::MeasuresInSeveralLayers(
    const std::vector<StaffLayer>& layers) const {
    int firstMeasure = region_->GetStartMeasure();
    auto measures = static_cast<std::size_t>(region_->GetEndMeasure() - firstMeasure + 1);
    std::vector<int> layersHolding(measures, 0);
    for (const StaffLayer& layer : layers) layer.CountMeasuresHolding(firstMeasure, layersHolding);
    SharedMeasures shared(measures, false);
    for (std::size_t at = 0; at < measures; ++at) shared[at] = layersHolding[at] > 1;
    return shared;
}

std::unique_ptr<FCNoteEntryLayer> FCMergeLayersProcessor::LoadLayer(std::size_t layerIndex,
                                                                    int staffID) const {
    auto layer =
        std::make_unique<FCNoteEntryLayer>(static_cast<int>(layerIndex), staffID,
                                           region_->GetStartMeasure(), region_->GetEndMeasure());
    // A layer that does not load holds no entries and so matches nothing.
    static_cast<void>(layer->LoadFrames());
    return layer;
}

bool FCMergeLayersProcessor::HaveSameRhythm(const FCNoteEntryLayer* first,
                                            const FCNoteEntryLayer* second) {
    // Two empty layers would get through the loop without a single comparison, so a count of zero
    // is ruled out first. Equal counts also keep the shared index in range for both layers.
    if (first->GetCount() == 0 || first->GetCount() != second->GetCount()) return false;
    for (int index = 0; index < first->GetCount(); ++index) {
        if (!IsSameRhythmicEntry(first->GetItemAt(index), second->GetItemAt(index))) return false;
    }
    return true;
}

bool FCMergeLayersProcessor::MergeLayerPair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later) {
    return MergePair(earlier, later) == Outcome::Changed;
}

// The earlier layer is written whole before the later one is emptied, so that a refused write
// never leaves the later layer's music in neither.
// A frame that cannot be written would keep the later layer's music from being cleared.
Outcome FCMergeLayersProcessor::MergePair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later) {
    if (earlier->GetCount() == 0 || earlier->GetCount() != later->GetCount() ||
        earlier->HasReadOnlyFrame() || later->HasReadOnlyFrame()) {
        return Outcome::Unchanged;
    }
    LayerPlan plan;
    if (!PlanLayerPair(earlier, later, plan)) return Outcome::Unchanged;
    return ChangedIf(AddLaterLayer(earlier, later, plan) && earlier->Save() && ClearLayer(later) &&
                     later->Save());
}

std::span<FCNote* const> FCMergeLayersProcessor::LayerPlan::NotesOf(std::size_t chord) const {
    std::size_t first = chord == 0 ? 0 : chords[chord - 1].end;
    return std::span<FCNote* const>(notes).subspan(first, chords[chord].end - first);
}

bool FCMergeLayersProcessor::AddLaterLayer(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later,
                                           const LayerPlan& plan) {
    for (int index = 0; index < earlier->GetCount(); ++index) {
        FCNoteEntry* chord = earlier->GetItemAt(index);
        FCNoteEntry* source = later->GetItemAt(index);
        auto at = static_cast<std::size_t>(index);
        if (chord->IsNote() && !AddNotes(chord, plan.NotesOf(at), plan.chords[at].percussion)) {
            return false;
        }
        // The later layer's articulations would go with it; the chord takes those it lacks.
        if (source->GetFlagBit(FCNoteEntry::ArticulationBit) &&
            !chord->MergeArticulationsFrom(source)) {
            return false;
        }
    }
    return true;
}

bool FCMergeLayersProcessor::PlanLayerPair(const FCNoteEntryLayer* earlier,
                                           const FCNoteEntryLayer* later, LayerPlan& plan) const {
    plan.chords.reserve(static_cast<std::size_t>(earlier->GetCount()));
    for (int index = 0; index < earlier->GetCount(); ++index) {
        FCNoteEntry* chord = earlier->GetItemAt(index);
        FCNoteEntry* source = later->GetItemAt(index);
        if (!IsSameRhythmicEntry(chord, source) || source->GetSmartShapeFlag()) return false;
        if (!chord->IsNote()) {
            plan.chords.push_back(ChordPlan{plan.notes.size(), false});
            continue;
        }
        PlanChord(chord, source, plan);
        // A chord that cannot take every note would drop some of them with the later layer.
        std::size_t joining = plan.NotesOf(plan.chords.size() - 1).size();
        if (chord->GetCount() + static_cast<int>(joining) > FCNoteEntry::MaximumNotes) {
            return false;
        }
    }
    return true;
}

void FCMergeLayersProcessor::PlanChord(FCNoteEntry* earlier, FCNoteEntry* later,
                                       LayerPlan& plan) const {
    FCCurrentStaffSpec staffSpec;
    bool loaded = staffSpec.LoadForEntry(later);
    bool percussion = loaded && staffSpec.IsPercussion();
    bool pitchUnisons = !percussion && !(loaded && staffSpec.HasFlag(FCStaff::LeftAloneFlag));
    std::size_t first = plan.notes.size();
    for (int index = 0; index < later->GetCount(); ++index) {
        FCNote* note = later->GetItemAt(index);
        // The chord grows as notes join it, so a note is also measured against those that
        // joined before it.
        auto kept = std::span<FCNote* const>(plan.notes).subspan(first);
        bool unison = removeUnisons_ &&
                      (FindUnisonInChord(earlier, note, percussion, pitchUnisons) != nullptr ||
                       ((percussion || pitchUnisons) && IsUnisonOfKept(note, kept, percussion)));
        if (!unison) plan.notes.push_back(note);
    }
    plan.chords.push_back(ChordPlan{plan.notes.size(), percussion});
}

FCNote* FCMergeLayersProcessor::FindUnisonInChord(FCNoteEntry* chord, FCNote* note, bool percussion,
                                                  bool pitchUnisons) const {
    if (percussion) return FindPercussionUnison(chord, note);
    if (pitchUnisons) return chord->FindSamePitchNote(note);
    return nullptr;
}

bool FCMergeLayersProcessor::IsUnisonOfKept(FCNote* note, std::span<FCNote* const> kept,
                                            bool percussion) const {
    for (FCNote* held : kept) {
        if (SoundsAsUnison(held, note, percussion)) return true;
    }
    return false;
}

bool FCMergeLayersProcessor::AddNotes(FCNoteEntry* earlier, std::span<FCNote* const> notes,
                                      bool percussion) {
    for (FCNote* note : notes) {
        FCNote* added = earlier->AddNewNote();
        // The plan leaves room for every note; a refusal adds nothing and copies nothing.
        if (added == nullptr) break;
        added->SetDisplacement(note->GetDisplacement());
        added->SetRaiseLower(note->GetRaiseLower());
        added->SetTie(note->GetTie());
        if (CopyNoteDetails(note, added, percussion) == Outcome::Failed) return false;
    }
    earlier->MarkForUpdate();
    return true;
}

FCNote* FCMergeLayersProcessor::FindPercussionUnison(FCNoteEntry* entry, FCNote* note) {
    if (entry == nullptr || note == nullptr) return nullptr;
    std::optional<std::uint16_t> noteType = PercussionNoteType(note);
    // Without a type there is nothing to match on but pitch. With one, the loop does not fall
    // back: held notes of equal pitch but with another type, or none, are passed over.
    if (!noteType) return entry->FindSamePitchNote(note);
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCNote* held = entry->GetItemAt(index);
        if (PercussionNoteType(held) == noteType) return held;
    }
    return nullptr;
}

Outcome FCMergeLayersProcessor::CopyNoteDetails(FCNote* from, FCNote* to, bool percussion) {
    if (from == nullptr || to == nullptr) return Outcome::Unchanged;
    bool changed = false;
    if (percussion && !Absorb(CopyModification<FCPercussionNoteMod>(from, to), changed)) {
        return Outcome::Failed;
    }
    if (!Absorb(CopyModification<FCNoteheadMod>(from, to), changed)) return Outcome::Failed;
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

bool FCMergeLayersProcessor::ClearLayer(FCNoteEntryLayer* layer) {
    return layer->DeleteAllEntries();
}

bool FCMergeLayersProcessor::HasSeveralLayers(const FCNoteEntryCell* cell) {
    if (cell->GetCount() < 2) return false;
    int firstLayer = cell->GetItemAt(0)->GetLayerIndex();
    // Comparing each entry with the first is enough: layers 0, 0, 1 differ at the third entry,
    // while 1, 1, 1 count as a single layer.
    for (int index = 1; index < cell->GetCount(); ++index) {
        if (cell->GetItemAt(index)->GetLayerIndex() != firstLayer) return true;
    }
    return false;
}

Outcome FCMergeLayersProcessor::CenterRestsOfStaff(int staffID, const SharedMeasures& shared) {
    bool changed = false;
    int firstMeasure = region_->GetStartMeasure();
    for (int measure = firstMeasure; measure <= region_->GetEndMeasure(); ++measure) {
        auto slot = static_cast<std::size_t>(measure - firstMeasure);
        if (slot < shared.size() && shared[slot]) continue;
        FCNoteEntryCell cell(measure, staffID);
        cell.SetLayerSelection(FCNoteEntryCell::AllLayers);
        if (!cell.Load() || HasSeveralLayers(&cell) || !CenterRestsOfCell(&cell)) continue;
        if (!cell.Save()) return Outcome::Failed;
        changed = true;
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

bool FCMergeLayersProcessor::CenterRestsOfCell(FCNoteEntryCell* cell) {
    bool changed = false;
    for (int index = 0; index < cell->GetCount(); ++index) {
        FCNoteEntry* entry = cell->GetItemAt(index);
        // The cell covers a whole measure, the region perhaps only part of it, so each rest is
        // checked before it is altered.
        if (!entry->IsRest() || !region_->IsEntryIncluded(entry)) continue;
        entry->ResetRestNote();
        FCNote* note = entry->GetItemAt(0);
        note->SetDisplacement(CenteredRestPosition);
        // The clef and key decide where a displacement lands; correct by the difference.
        std::int16_t position = note->CalcStaffPosition();
        if (position != CenteredRestPosition) {
            // Suppose displacement -4 lands at position -6, two steps too low. The new value is 2
            // * -4 - (-6) = -2, two steps higher, which brings the rest to -4.
            note->SetDisplacement(static_cast<std::int16_t>(2 * CenteredRestPosition - position));
        }
        changed = true;
    }
    return changed;
}
