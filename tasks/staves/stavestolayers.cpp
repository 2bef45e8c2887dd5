#include "tasks/staves/stavestolayers.h"

#include <algorithm>
#include <vector>

#include "model/entrylayers.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "shell/tasksettings.h"

namespace {

constexpr const char* CheckCaption = "Staves to Layers Error";
constexpr const char* OtherLayersInUse = "Note/rest entries exist in other layers than layer 1.";
constexpr const char* NotMoved =
    "Some staves could not be merged to layers: a destination layer is hidden or cannot be "
    "changed.";

int HostLayerCount() { return fx::GetMaxLayers(); }

// The selection narrowed to one staff.
FCMusicRegion StaffRegion(const FCMusicRegion& selection, int staffID) {
    FCMusicRegion region = selection;
    std::int16_t slot = selection.CalcSlotOfStaff(static_cast<std::int16_t>(staffID));
    region.SetStartSlot(slot);
    region.SetEndSlot(slot);
    return region;
}

}  // namespace

FCStavesToLayersHandler::FCStavesToLayersHandler()
    : destinationBottom_(TaskSettings.stavesToLayersDestination != 0) {}

bool FCStavesToLayersHandler::CheckStaves() {
    FCMusicRegion region;
    if (!region.SetCurrentSelection() || region.IsEmpty()) return false;
    int layers = HostLayerCount();
    int staves = region.GetEndSlot() - region.GetStartSlot() + 1;
    if (staves > layers) {
        FCString text("No more than ");
        text.AppendInteger(layers);
        text.AppendCString(" staves can be selected for this task.");
        SetCheckError(text);
        return false;
    }
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1 || !HasMusicBeyondLayer1(region, staffID, layers)) continue;
        FCString text(OtherLayersInUse);
        SetCheckError(text);
        return false;
    }
    return true;
}

// Hidden layers count: the moves would write over them.
bool FCStavesToLayersHandler::HasMusicBeyondLayer1(const FCMusicRegion& region, int staffID,
                                                   int layers) const {
    for (int layerIndex = 1; layerIndex < layers; ++layerIndex) {
        FCNoteEntryLayer layer(layerIndex, staffID, region.GetStartMeasure(),
                               region.GetEndMeasure());
        layer.SetVisibleOnly(false);
        // A layer that cannot be read may hold music; it is not written over.
        if (!layer.Load() || layer.GetCount() > 0) return true;
    }
    return false;
}

// The destination's own music leaves layer 1 first, so that the first staff's music can arrive
// there. The second pass does not overwrite: should a first move not have happened, the
// destination keeps what it holds, and the check at the end reports the music left behind.
bool FCStavesToLayersHandler::Merge() {
    if (!CheckStaves()) return false;
    FCMusicRegion selection;
    if (!selection.SetCurrentSelection()) return false;
    int destinationSlot = destinationBottom_ ? selection.GetEndSlot() : selection.GetStartSlot();
    int destination = selection.CalcStaffInSlot(static_cast<std::int16_t>(destinationSlot));
    std::vector<int> staves(static_cast<std::size_t>(HostLayerCount()), 0);
    for (std::size_t k = 0; k < staves.size(); ++k) {
        int slot = selection.GetStartSlot() + static_cast<int>(k);
        if (slot <= selection.GetEndSlot()) {
            staves[k] =
                std::max<int>(selection.CalcStaffInSlot(static_cast<std::int16_t>(slot)), 0);
        }
    }
    for (std::size_t k = 1; k < staves.size(); ++k) {
        if (staves[k] != destination || destination == 0) continue;
        LayerCopy move{1, static_cast<int>(k) + 1, true, true, true, 0};
        static_cast<void>(toolkit_.CopyLayer(StaffRegion(selection, destination), move));
    }
    for (std::size_t k = 0; k < staves.size(); ++k) {
        if (staves[k] == 0 || staves[k] == destination) continue;
        LayerCopy move{1, static_cast<int>(k) + 1, true, false, true, destination};
        static_cast<void>(toolkit_.CopyLayer(StaffRegion(selection, staves[k]), move));
    }
    return EveryStaffMoved(selection, staves, destination);
}

// A move the toolkit could not make (a hidden or read-only layer, a refused write) leaves music
// in layer 1 of a staff that should have given it away.
bool FCStavesToLayersHandler::EveryStaffMoved(const FCMusicRegion& selection,
                                              const std::vector<int>& staves, int destination) {
    for (int staffID : staves) {
        if (staffID == 0 || staffID == destination) continue;
        FCNoteEntryLayer layer(0, staffID, selection.GetStartMeasure(), selection.GetEndMeasure());
        layer.SetVisibleOnly(false);
        if (layer.Load() && layer.GetCount() == 0) continue;
        FCString text(NotMoved);
        SetCheckError(text);
        return false;
    }
    return true;
}

void FCStavesToLayersHandler::SetCheckError(const FCString& text) {
    errorText_ = text;
    errorCaption_.SetCString(CheckCaption);
}
