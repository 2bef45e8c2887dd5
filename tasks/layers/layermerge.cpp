#include "tasks/layers/layermerge.h"

#include <cstdint>
#include <memory>
#include <optional>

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

bool HasAttachedSmartShape(const FCNoteEntryLayer* layer) {
    for (int index = 0; index < layer->GetCount(); ++index) {
        if (layer->GetItemAt(index)->GetSmartShapeFlag()) return true;
    }
    return false;
}

}  // namespace

bool FCMergeLayersProcessor::Run() {
    if (region_ == nullptr || region_->IsEmpty()) return false;
    bool merged = false;
    for (int slot = region_->GetStartSlot(); slot <= region_->GetEndSlot(); ++slot) {
        std::int16_t staffID = region_->CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        if (!Absorb(MergeLayersOfStaff(staffID), merged)) return false;
        // Once anything merged, every later staff of the region is tidied as well.
        if (merged && centerOneLayerRests_ && CenterRestsOfStaff(staffID) == Outcome::Failed) {
            return false;
        }
    }
    return merged;
}

Outcome FCMergeLayersProcessor::MergeLayersOfStaff(int staffID) {
    std::vector<std::unique_ptr<FCNoteEntryLayer>> layers;
    for (int index = 0; index < fx::GetMaxLayers(); ++index) {
        layers.push_back(std::make_unique<FCNoteEntryLayer>(
            index, staffID, region_->GetStartMeasure(), region_->GetEndMeasure()));
        // A layer that does not load holds no entries and so matches nothing.
        static_cast<void>(layers.back()->Load());
    }
    bool merged = false;
    for (std::size_t earlier = 0; earlier < layers.size(); ++earlier) {
        for (std::size_t later = earlier + 1; later < layers.size(); ++later) {
            if (!Absorb(MergePair(layers[earlier].get(), layers[later].get()), merged)) {
                return Outcome::Failed;
            }
        }
    }
    return merged ? Outcome::Changed : Outcome::Unchanged;
}

bool FCMergeLayersProcessor::HaveSameRhythm(const FCNoteEntryLayer* first,
                                            const FCNoteEntryLayer* second) {
    if (first->GetCount() == 0 || first->GetCount() != second->GetCount()) return false;
    for (int index = 0; index < first->GetCount(); ++index) {
        if (!IsSameRhythmicEntry(first->GetItemAt(index), second->GetItemAt(index))) return false;
    }
    return true;
}

bool FCMergeLayersProcessor::WouldLoseMusic(const FCNoteEntryLayer* earlier,
                                            const FCNoteEntryLayer* later) {
    return earlier->HasReadOnlyFrame() || later->HasReadOnlyFrame() || HasAttachedSmartShape(later);
}

bool FCMergeLayersProcessor::MergeLayerPair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later) {
    return MergePair(earlier, later) == Outcome::Changed;
}

// The earlier layer is written whole before the later one is emptied, so that a refused write
// never leaves the later layer's music in neither.
Outcome FCMergeLayersProcessor::MergePair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later) {
    if (!HaveSameRhythm(earlier, later) || WouldLoseMusic(earlier, later)) {
        return Outcome::Unchanged;
    }
    std::vector<ChordPlan> plan;
    if (!PlanLayerPair(earlier, later, plan)) return Outcome::Unchanged;
    return ChangedIf(AddLaterLayer(earlier, later, plan) && earlier->Save() && ClearLayer(later) &&
                     later->Save());
}

bool FCMergeLayersProcessor::AddLaterLayer(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later,
                                           const std::vector<ChordPlan>& plan) {
    for (int index = 0; index < earlier->GetCount(); ++index) {
        FCNoteEntry* chord = earlier->GetItemAt(index);
        FCNoteEntry* source = later->GetItemAt(index);
        if (chord->IsNote() && !AddNotes(chord, plan[static_cast<std::size_t>(index)])) {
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
                                           const FCNoteEntryLayer* later,
                                           std::vector<ChordPlan>& plan) const {
    plan.assign(static_cast<std::size_t>(earlier->GetCount()), ChordPlan{});
    for (int index = 0; index < earlier->GetCount(); ++index) {
        FCNoteEntry* chord = earlier->GetItemAt(index);
        if (!chord->IsNote()) continue;
        ChordPlan& chordPlan = plan[static_cast<std::size_t>(index)];
        chordPlan = PlanChord(chord, later->GetItemAt(index));
        // A chord that cannot take every note would drop some of them with the later layer.
        int notes = chord->GetCount() + static_cast<int>(chordPlan.notes.size());
        if (notes > FCNoteEntry::MaximumNotes) return false;
    }
    return true;
}

FCMergeLayersProcessor::ChordPlan FCMergeLayersProcessor::PlanChord(FCNoteEntry* earlier,
                                                                    FCNoteEntry* later) const {
    ChordPlan plan;
    FCCurrentStaffSpec staffSpec;
    bool loaded = staffSpec.LoadForEntry(later);
    plan.percussion = loaded && staffSpec.IsPercussion();
    bool pitchUnisons = !plan.percussion && !(loaded && staffSpec.HasFlag(FCStaff::LeftAloneFlag));
    for (int index = 0; index < later->GetCount(); ++index) {
        FCNote* note = later->GetItemAt(index);
        // The chord grows as notes join it, so a note is also measured against those that
        // joined before it.
        bool unison = removeUnisons_ &&
                      (FindUnisonInChord(earlier, note, plan.percussion, pitchUnisons) != nullptr ||
                       ((plan.percussion || pitchUnisons) &&
                        IsUnisonOfKept(note, plan.notes, plan.percussion)));
        if (!unison) plan.notes.push_back(note);
    }
    return plan;
}

FCNote* FCMergeLayersProcessor::FindUnisonInChord(FCNoteEntry* chord, FCNote* note, bool percussion,
                                                  bool pitchUnisons) const {
    if (percussion) return FindPercussionUnison(chord, note);
    if (pitchUnisons) return chord->FindSamePitchNote(note);
    return nullptr;
}

bool FCMergeLayersProcessor::IsUnisonOfKept(FCNote* note, const std::vector<FCNote*>& kept,
                                            bool percussion) const {
    for (FCNote* held : kept) {
        if (SoundsAsUnison(held, note, percussion)) return true;
    }
    return false;
}

bool FCMergeLayersProcessor::AddNotes(FCNoteEntry* earlier, const ChordPlan& plan) {
    for (FCNote* note : plan.notes) {
        FCNote* added = earlier->AddNewNote();
        // The plan leaves room for every note; a refusal adds nothing and copies nothing.
        if (added == nullptr) break;
        added->SetDisplacement(note->GetDisplacement());
        added->SetRaiseLower(note->GetRaiseLower());
        added->SetTie(note->GetTie());
        if (CopyNoteDetails(note, added, plan.percussion) == Outcome::Failed) return false;
    }
    earlier->MarkForUpdate();
    return true;
}

FCNote* FCMergeLayersProcessor::FindPercussionUnison(FCNoteEntry* entry, FCNote* note) {
    if (entry == nullptr || note == nullptr) return nullptr;
    std::optional<std::uint16_t> noteType = PercussionNoteType(note);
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
    for (int index = 1; index < cell->GetCount(); ++index) {
        if (cell->GetItemAt(index)->GetLayerIndex() != firstLayer) return true;
    }
    return false;
}

Outcome FCMergeLayersProcessor::CenterRestsOfStaff(int staffID) {
    bool changed = false;
    for (int measure = region_->GetStartMeasure(); measure <= region_->GetEndMeasure(); ++measure) {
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
        if (!entry->IsRest() || !region_->IsEntryIncluded(entry)) continue;
        entry->ResetRestNote();
        FCNote* note = entry->GetItemAt(0);
        note->SetDisplacement(CenteredRestPosition);
        // The clef and key decide where a displacement lands; correct by the difference.
        std::int16_t position = note->CalcStaffPosition();
        if (position != CenteredRestPosition) {
            note->SetDisplacement(static_cast<std::int16_t>(2 * CenteredRestPosition - position));
        }
        changed = true;
    }
    return changed;
}
