/*
 * Spreads one staff over neighbouring empty staves, with one staff for each layer or one for each
 * of the two voices in the first layer. Both handlers follow the same path: CheckStaves examines
 * the source and the destinations, CopyStaffTo pastes whole copies of the source, and the staves
 * are then cut down to their own share and passed to ResetMovedEntries. CheckStaves must run
 * before the copying, because it also sets the count that the layer split loops over. A refusal
 * through Fail leaves a text and a caption in the handler for the caller to show.
 */
#include "tasks/staves/stavesfromlayers.h"

#include <algorithm>
#include <cstring>

#include "model/entrylayers.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/staves/splitcleanup.h"

namespace {

constexpr const char* LayersCaption = "Layer to Staves Error";
constexpr const char* VoicesCaption = "Voices to Staves Error";
constexpr const char* NotEnoughAbove =
    "There are not enough destination staves above the selected source staff.";
constexpr const char* NotEnoughBelow =
    "There are not enough destination staves below the selected source staff.";
constexpr const char* DestinationsNotEmpty = "Destination staves are not empty.";
constexpr const char* SourceUnreadable = "The source staff could not be read.";
constexpr const char* CopyFailed =
    "The music could not be copied onto the destination staves. Nothing was changed.";

int MaximumLayers() { return std::max<int>(fx::GetMaxLayers(), 1); }

int SourceStaff(const FCMusicRegion& region) {
    return region.CalcStaffInSlot(region.GetStartSlot());
}

int LastSlotOfScore(const FCMusicRegion& region) {
    FCMusicRegion all = region;
    // If the staves cannot be set, the last slot counts as 0, so the callers' comparison with it
    // refuses the split.
    if (!all.SetAllStaves()) return 0;
    return all.GetEndSlot();
}

bool HasNoteEntry(const FCNoteEntryLayer& layer) {
    for (int position = 0; position < layer.GetCount(); ++position) {
        if (layer.GetItemAt(position)->IsNote()) return true;
    }
    return false;
}

// The clipboard carries every layer, shown or not, so a hidden layer with music would reach
// each destination staff and stay there unreduced.
bool HasHiddenMusic(const FCMusicRegion& region, int staffID, int firstLayerIndex) {
    for (int index = firstLayerIndex; index < MaximumLayers(); ++index) {
        if (fx::GetShowLayer(static_cast<std::int16_t>(index)) != 0) continue;
        FCNoteEntryLayer layer(index, staffID, region.GetStartMeasure(), region.GetEndMeasure());
        layer.SetVisibleOnly(false);
        if (layer.Load() && layer.GetCount() > 0) return true;
    }
    return false;
}

bool DestinationsAreEmpty(const FCMusicRegion& region, int first, int last, int sourceStaffID) {
    for (int slot = first; slot <= last; ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        // The source staff lies inside the range and holds the music to be split, so it is exempt
        // from the test.
        if (staffID != sourceStaffID && !IsStaffEmpty(region, staffID)) return false;
    }
    return true;
}

void ReselectIfCurrent(const FCMusicRegion& region) {
    if (region.IsInCurrentDocument()) region.MakeCurrentSelection();
}

// Erased entries take their slurs with them; on the other staff of the pair the copies stay.
bool EraseZeroDurationEntriesWithShapes(FCNoteEntryLayer* layer) {
    // A duration of 0 is the mark for deletion set by the callers. Shapes are dealt with while
    // their entries still exist, and a failure there returns before the layer is asked to erase
    // anything.
    for (int position = 0; position < layer->GetCount(); ++position) {
        FCNoteEntry* entry = layer->GetItemAt(position);
        if (entry->GetDuration() == 0 && !RehomeEntryShapes(entry, nullptr)) return false;
    }
    return layer->EraseZeroDurationEntries();
}

// The time of the voice-2 entries that follow a voice-1 entry.
std::int32_t PassageLength(const FCNoteEntryLayer& layer, int launch) {
    std::int32_t length = 0;
    for (int position = launch + 1; position < layer.GetCount(); ++position) {
        const FCNoteEntry* entry = layer.GetItemAt(position);
        // The first entry without the flag ends the passage: two flagged entries of 512 followed
        // by a voice-1 entry give 1024.
        if (!entry->GetFlagBit(FCNoteEntry::Voice2Bit)) break;
        length += entry->GetActualDuration();
    }
    return length;
}

// A voice-1 entry that sounds against a passage ends with it; what reaches past the passage is
// kept as a rest. In a tuplet the written and sounding lengths differ, so it is left as it is.
void KeepRemainderAfter(FCNoteEntry* entry, std::int32_t passageEnd) {
    // With passageEnd at 2048, an entry at 1024 lasting 512 ends at 1536 and is marked for
    // deletion; one lasting 2048 ends at 3072 and becomes a rest of 1024.
    std::int32_t entryEnd = entry->GetMeasurePos() + entry->GetActualDuration();
    if (entryEnd <= passageEnd) {
        entry->SetDuration(0);
    } else if (!entry->IsInTuplet()) {
        entry->MakeRest();
        entry->SetDuration(entryEnd - passageEnd);
    }
}

}  // namespace

FCMusicRegion NarrowToStaff(const FCMusicRegion& region, int staffID) {
    FCMusicRegion narrowed = region;
    // The token stands for music copied through the original region, so the narrowed copy must not
    // carry it along.
    narrowed.ForgetClipboardToken();
    auto staff = static_cast<std::int16_t>(staffID);
    // The slot is looked up separately in the staff lists of the start and the end, since a staff
    // can stand in different slots there.
    narrowed.SetStartSlot(fx::InstToSlot(staff, region.GetStartStaffList()));
    narrowed.SetEndSlot(fx::InstToSlot(staff, region.GetEndStaffList()));
    return narrowed;
}

bool IsStaffEmpty(const FCMusicRegion& region, int staffID) {
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        FCNoteEntryCell cell(measure, staffID);
        cell.SetLayerSelection(FCNoteEntryCell::AllLayers);
        // What cannot be read cannot be known to be empty.
        if (!cell.Load() || cell.GetCount() > 0) return false;
    }
    return true;
}

bool CopyStaffTo(const FCMusicRegion& region, int staffID, int offset, bool downwards) {
    if (offset == 0) return true;
    FCMusicRegion clip = NarrowToStaff(region, staffID);
    if (!clip.CopyMusic()) return false;
    // The music is already on the clipboard, so the region can now be aimed at its target: from
    // slot 4 an offset of 2 leads to slot 6 downwards and to slot 2 upwards.
    int slot = clip.GetStartSlot() + (downwards ? offset : -offset);
    clip.SetStartSlot(static_cast<std::int16_t>(slot));
    clip.SetEndSlot(static_cast<std::int16_t>(slot));
    bool pasted = clip.PasteMusic();
    // Release stands first in the expression so that it also runs after a failed paste.
    return clip.ReleaseMusic() && pasted;
}

bool ResetMovedEntries(const FCMusicRegion& region) {
    // The flags are cleared and saved for the whole region before the second pass loads the layers
    // again and resets the host's layout field. Only the first layer is handled, so the music to
    // be reset must already have been moved there.
    for (int pass = 0; pass < 2; ++pass) {
        for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
            int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
            FCNoteEntryLayer layer(0, staffID, region.GetStartMeasure(), region.GetEndMeasure());
            if (!layer.Load() || !HasNoteEntry(layer)) continue;
            for (int position = 0; position < layer.GetCount(); ++position) {
                FCNoteEntry* entry = layer.GetItemAt(position);
                if (!entry->IsNote()) continue;
                if (pass == 0) {
                    entry->SetFlagBit(FCNoteEntry::FreezeStemBit, false);
                    entry->SetFlagBit(FCNoteEntry::StaffLayoutClearedBit, false);
                } else {
                    entry->ResetHostLayoutField();
                }
            }
            if (!layer.Save()) return false;
        }
    }
    return true;
}

// ---- FCStavesFromLayersHandler ----

bool FCStavesFromLayersHandler::Fail(const char* text) {
    errorText_.SetCString(text);
    errorCaption_.SetCString(LayersCaption);
    return false;
}

bool FCStavesFromLayersHandler::CheckStaves(const FCMusicRegion& region) {
    int sourceStaffID = SourceStaff(region);
    highestUsedLayer_ = 0;
    for (int index = 0; index < MaximumLayers(); ++index) {
        FCNoteEntryLayer layer(index, sourceStaffID, region.GetStartMeasure(),
                               region.GetEndMeasure());
        if (!layer.Load()) return Fail(SourceUnreadable);
        // The highest layer in use sets the count, not the number of used layers: music in layers
        // 1 and 3 gives 3 staves, and the one for layer 2 ends up empty.
        if (layer.GetCount() > 0) highestUsedLayer_ = index + 1;
    }
    if (HasHiddenMusic(region, sourceStaffID, 0)) {
        return Fail(
            "Hidden layers of the source staff contain note entries. Show them before "
            "splitting.");
    }
    int start = region.GetStartSlot();
    // Layer 1 goes to the topmost staff in either direction. With three layers and the source in
    // slot 5, down covers slots 5 to 7 and up covers slots 3 to 5.
    int first = Downwards() ? start : start - highestUsedLayer_ + 1;
    int last = Downwards() ? start + highestUsedLayer_ - 1 : start;
    if (first < 1) return Fail(NotEnoughAbove);
    if (last > LastSlotOfScore(region)) return Fail(NotEnoughBelow);
    if (!DestinationsAreEmpty(region, first, last, sourceStaffID))
        return Fail(DestinationsNotEmpty);
    return true;
}

// Every copy is made before any staff is reduced: a copy that failed leaves the source whole.
bool FCStavesFromLayersHandler::Split(const FCMusicRegion& region) {
    if (!CheckStaves(region)) return false;
    int sourceStaffID = SourceStaff(region);
    // The source already holds the full music, so one copy fewer than the layer count is needed:
    // three layers give offsets 1 and 2.
    for (int k = 2; k <= highestUsedLayer_; ++k) {
        if (!CopyStaffTo(region, sourceStaffID, k - 1, Downwards())) return Fail(CopyFailed);
    }
    int start = region.GetStartSlot();
    int first = Downwards() ? start : start - highestUsedLayer_ + 1;
    for (int j = 1; j <= highestUsedLayer_; ++j) {
        if (!ReduceToLayer(region, first + j - 1, j, sourceStaffID)) return false;
    }
    ReselectIfCurrent(region);
    return true;
}

// A staff that is kept as it was is left alone altogether, its layer order included.
bool FCStavesFromLayersHandler::ReduceToLayer(const FCMusicRegion& region, int slot, int layer,
                                              int sourceStaffID) {
    int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
    if (staffID == sourceStaffID && KeepsOriginal()) return true;
    FCMusicRegion staff = NarrowToStaff(region, staffID);
    // With four layers allLayers is 15. For layer 3 the mask to remove is 11, and the swap mask 5
    // then brings layer 3 into layer 1. The swap has to come before ResetMovedEntries, which loads
    // the first layer only.
    int allLayers = (1 << MaximumLayers()) - 1;
    RemoveLayers(staff, allLayers & ~(1 << (layer - 1)), true);
    if (layer != 1) SwapLayers(staff, 1 | 1 << (layer - 1));
    return ResetMovedEntries(staff);
}

// ---- FCStavesFromVoicesHandler ----

bool FCStavesFromVoicesHandler::Fail(const char* text) {
    errorText_.SetCString(text);
    errorCaption_.SetCString(VoicesCaption);
    return false;
}

bool FCStavesFromVoicesHandler::CheckStaves(const FCMusicRegion& region) {
    int sourceStaffID = SourceStaff(region);
    // 0 means no entry was seen, 1 only voice-1 entries, and 2 that voice 2 was found, which ends
    // the scan.
    voiceState_ = 0;
    for (int index = 0; index < MaximumLayers(); ++index) {
        FCNoteEntryLayer layer(index, sourceStaffID, region.GetStartMeasure(),
                               region.GetEndMeasure());
        if (!layer.Load()) return Fail(SourceUnreadable);
        if (index >= 1) {
            if (layer.GetCount() > 0)
                return Fail("Source layers above layer 2 contain note entries.");
            continue;
        }
        for (int position = 0; position < layer.GetCount() && voiceState_ < 2; ++position) {
            voiceState_ = layer.GetItemAt(position)->GetFlagBit(FCNoteEntry::Voice2Bit) ? 2 : 1;
        }
    }
    if (HasHiddenMusic(region, sourceStaffID, 1)) {
        return Fail("Source layers above layer 2 contain note entries.");
    }
    if (voiceState_ < 2) return Fail("Source staff doesn't contain voices.");
    int start = region.GetStartSlot();
    int first = Downwards() ? start : start - 1;
    int last = Downwards() ? start + 1 : start;
    if (first < 1) return Fail(NotEnoughAbove);
    if (last > LastSlotOfScore(region)) return Fail(NotEnoughBelow);
    if (!DestinationsAreEmpty(region, first, last, sourceStaffID))
        return Fail(DestinationsNotEmpty);
    return true;
}

bool FCStavesFromVoicesHandler::Split(const FCMusicRegion& region) {
    if (!CheckStaves(region)) return false;
    // One copy is enough for two voices; after it both staves hold both of them, and each staff is
    // reduced in turn.
    if (!CopyStaffTo(region, SourceStaff(region), 1, Downwards())) return Fail(CopyFailed);
    if (!KeepVoiceOneStaff(region) || !KeepVoiceTwoStaff(region)) return false;
    ReselectIfCurrent(region);
    return true;
}

int FCStavesFromVoicesHandler::PairStaff(const FCMusicRegion& region, bool upper) const {
    int start = region.GetStartSlot();
    // From slot 4, downwards gives 4 as the upper and 5 as the lower staff, upwards gives 3 and 4.
    // The source is thus the upper staff in the first case and the lower one in the second.
    int slot = Downwards() ? (upper ? start : start + 1) : (upper ? start - 1 : start);
    return region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
}

bool FCStavesFromVoicesHandler::KeepVoiceOneStaff(const FCMusicRegion& region) {
    FCMusicRegion staff = NarrowToStaff(region, PairStaff(region, true));
    FCNoteEntryLayer layer(0, PairStaff(region, true), staff.GetStartMeasure(),
                           staff.GetEndMeasure());
    if (!layer.Load()) return false;
    for (int position = 0; position < layer.GetCount(); ++position) {
        FCNoteEntry* entry = layer.GetItemAt(position);
        // Entries are only marked here and erased after the loop, so the positions do not shift
        // while it runs.
        if (entry->GetFlagBit(FCNoteEntry::Voice2Bit)) entry->SetDuration(0);
    }
    if (!EraseZeroDurationEntriesWithShapes(&layer)) return false;
    // With voice 2 erased, no remaining entry may still be flagged as launching it.
    for (int position = 0; position < layer.GetCount(); ++position) {
        layer.GetItemAt(position)->SetFlagBit(FCNoteEntry::Voice2LaunchBit, false);
    }
    return layer.Save() && ResetMovedEntries(staff);
}

// Voice 2 becomes the staff's only voice. Each of its passages takes the time of the voice-1
// entries it sounds against: those go (one that reaches past the passage keeps its remainder as
// a rest), so the measure holds its time once. The other voice-1 entries become rests, or stay
// as unisons.
bool FCStavesFromVoicesHandler::KeepVoiceTwoStaff(const FCMusicRegion& region) {
    FCMusicRegion staff = NarrowToStaff(region, PairStaff(region, false));
    FCNoteEntryLayer layer(0, PairStaff(region, false), staff.GetStartMeasure(),
                           staff.GetEndMeasure());
    if (!layer.Load()) return false;
    // -1 stands for no passage met so far. The measure is kept along with the end because a
    // position only has meaning within its own measure.
    int passageMeasure = -1;
    std::int32_t passageEnd = 0;
    for (int position = 0; position < layer.GetCount(); ++position) {
        FCNoteEntry* entry = layer.GetItemAt(position);
        if (entry->GetFlagBit(FCNoteEntry::Voice2Bit)) {
            // The flag is cleared only when the loop reaches the entry. PassageLength looks ahead
            // from a launching entry and relies on the flags after it being still set.
            entry->SetFlagBit(FCNoteEntry::Voice2Bit, false);
            continue;
        }
        if (entry->GetFlagBit(FCNoteEntry::Voice2LaunchBit)) {
            passageMeasure = entry->GetMeasure();
            passageEnd = entry->GetMeasurePos() + PassageLength(layer, position);
            entry->SetDuration(0);
            continue;
        }
        // After a launch at 0 with 2048 of voice 2, an entry at 1024 in the same measure falls
        // inside the passage, while one at 2048 does not and is treated as a single note.
        if (entry->GetMeasure() == passageMeasure && entry->GetMeasurePos() < passageEnd) {
            KeepRemainderAfter(entry, passageEnd);
        } else if (!singleNotesAsUnisons_) {
            entry->MakeRest();
        }
    }
    if (!EraseZeroDurationEntriesWithShapes(&layer)) return false;
    return layer.Save() && ResetMovedEntries(staff);
}
