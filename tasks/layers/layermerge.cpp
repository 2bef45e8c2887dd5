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
void CopyModification(FCNote* from, FCNote* to) {
    Modification modification;
    if (!modification.LoadForNote(from)) return;
    if (modification.SaveForNote(to)) modification.SetNoteFlag(to, true);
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

bool HasWritableFrames(const FCNoteEntryLayer* layer) {
    for (int measure = layer->GetStartMeasure(); measure <= layer->GetEndMeasure(); ++measure) {
        const fx::Frame* frame = layer->GetFrame(measure);
        if (frame != nullptr && frame->readOnly != 0) return false;
    }
    return true;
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
        MergeLayersOfStaff(staffID, merged);
        // Once anything merged, every later staff of the region is tidied as well.
        if (merged && centerOneLayerRests_) CenterRestsOfStaff(staffID);
    }
    return merged;
}

void FCMergeLayersProcessor::MergeLayersOfStaff(int staffID, bool& merged) {
    std::vector<std::unique_ptr<FCNoteEntryLayer>> layers;
    for (int index = 0; index < fx::GetMaxLayers(); ++index) {
        layers.push_back(std::make_unique<FCNoteEntryLayer>(
            index, staffID, region_->GetStartMeasure(), region_->GetEndMeasure()));
        // A layer that does not load holds no entries and so matches nothing.
        layers.back()->Load();
    }
    for (std::size_t earlier = 0; earlier < layers.size(); ++earlier) {
        for (std::size_t later = earlier + 1; later < layers.size(); ++later) {
            if (MergeLayerPair(layers[earlier].get(), layers[later].get())) merged = true;
        }
    }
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
    return !HasWritableFrames(earlier) || !HasWritableFrames(later) ||
           HasAttachedSmartShape(later);
}

bool FCMergeLayersProcessor::MergeLayerPair(FCNoteEntryLayer* earlier, FCNoteEntryLayer* later) {
    if (!HaveSameRhythm(earlier, later) || WouldLoseMusic(earlier, later)) return false;
    std::vector<ChordPlan> plan;
    if (!PlanLayerPair(earlier, later, plan)) return false;
    for (int index = 0; index < earlier->GetCount(); ++index) {
        FCNoteEntry* chord = earlier->GetItemAt(index);
        FCNoteEntry* source = later->GetItemAt(index);
        if (chord->IsNote()) AddNotes(chord, plan[static_cast<std::size_t>(index)]);
        // The later layer's articulations would go with it; the chord takes those it lacks.
        if (source->GetFlagBit(FCNoteEntry::ArticulationBit)) chord->MergeArticulationsFrom(source);
    }
    ClearLayer(later);
    earlier->Save();
    later->Save();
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
    FCCurrentStaffSpec spec;
    bool loaded = spec.LoadForEntry(later);
    plan.percussion = loaded && spec.IsPercussion();
    bool pitchUnisons = !plan.percussion && !(loaded && spec.HasFlag(FCStaff::LeftAloneFlag));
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

FCNote* FCMergeLayersProcessor::FindUnisonInChord(FCNoteEntry* chord, FCNote* note,
                                                  bool percussion, bool pitchUnisons) const {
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

void FCMergeLayersProcessor::AddNotes(FCNoteEntry* earlier, const ChordPlan& plan) {
    for (FCNote* note : plan.notes) {
        FCNote* added = earlier->AddNewNote();
        // The plan leaves room for every note; a refusal adds nothing and copies nothing.
        if (added == nullptr) break;
        added->SetDisplacement(note->GetDisplacement());
        added->SetRaiseLower(note->GetRaiseLower());
        added->SetTie(note->GetTie());
        CopyNoteDetails(note, added, plan.percussion);
    }
    earlier->MarkForUpdate();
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

void FCMergeLayersProcessor::CopyNoteDetails(FCNote* from, FCNote* to, bool percussion) {
    if (from == nullptr || to == nullptr) return;
    if (percussion) CopyModification<FCPercussionNoteMod>(from, to);
    CopyModification<FCNoteheadMod>(from, to);
}

// The later layer's entries go; what is attached to them goes first.
void FCMergeLayersProcessor::ClearLayer(FCNoteEntryLayer* layer) {
    layer->DeleteEntryAttachments();
    for (int measure = layer->GetStartMeasure(); measure <= layer->GetEndMeasure(); ++measure) {
        fx::Frame* frame = layer->GetFrame(measure);
        if (frame == nullptr || frame->entryCount == 0) continue;
        NormalizeEntryFrame(frame);
        fx::DeleteEXENTRY(frame, 0, frame->entryCount);
    }
    layer->ClearAll();
}

bool FCMergeLayersProcessor::HasSeveralLayers(const FCNoteEntryCell* cell) {
    if (cell->GetCount() < 2) return false;
    std::uint16_t firstLayer = cell->GetItemAt(0)->GetFrame()->layerIndex;
    for (int index = 1; index < cell->GetCount(); ++index) {
        if (cell->GetItemAt(index)->GetFrame()->layerIndex != firstLayer) return true;
    }
    return false;
}

void FCMergeLayersProcessor::CenterRestsOfStaff(int staffID) {
    for (int measure = region_->GetStartMeasure(); measure <= region_->GetEndMeasure();
         ++measure) {
        FCNoteEntryCell cell(measure, staffID);
        cell.SetLayerSelection(FCNoteEntryCell::AllLayers);
        if (!cell.Load() || HasSeveralLayers(&cell)) continue;
        if (CenterRestsOfCell(&cell)) cell.Save();
    }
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
