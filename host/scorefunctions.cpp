// Staves, layers and parts. Slots count from 1 in the current part's order of staves; the only
// staff list the host hands out is 0, so any other is a protocol violation. Every part shows
// its own staves; the music of a staff is the same in every part that shows it.
#include "host/functions.h"
#include "host/score.h"
#include "host/session.h"

namespace host {
namespace {

bool CheckStaffList(HostState& state, const char* function, std::int32_t staffList) {
    if (staffList == ScoreStaffList) return true;
    Refuse(state, function, "staff list " + std::to_string(staffList));
    return false;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" std::int16_t FXAPI FX_SlotToInst(std::int16_t slot, std::int32_t staffList,
                                            fx::Stamp stamp) {
    constexpr const char* function = "FX_SlotToInst";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp) || !CheckStaffList(state, function, staffList)) {
        return 0;
    }
    return static_cast<std::int16_t>(StaffInSlot(state.document, state.currentPart, slot));
}

extern "C" std::int16_t FXAPI FX_InstToSlot(std::int16_t staffID, std::int32_t staffList,
                                            fx::Stamp stamp) {
    constexpr const char* function = "FX_InstToSlot";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp) || !CheckStaffList(state, function, staffList)) {
        return 0;
    }
    if (staffID < 1) return 0;
    return static_cast<std::int16_t>(
        SlotOf(state.document, state.currentPart, static_cast<std::uint16_t>(staffID)));
}

extern "C" std::int16_t FXAPI FX_GetMaxLayers(fx::Stamp stamp) {
    constexpr const char* function = "FX_GetMaxLayers";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    return MaximumLayers;
}

extern "C" std::int16_t FXAPI FX_GetShowLayer(std::int16_t layerIndex, fx::Stamp stamp) {
    constexpr const char* function = "FX_GetShowLayer";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (layerIndex < 0 || layerIndex >= MaximumLayers) {
        return Refuse(state, function, "layer index " + std::to_string(layerIndex));
    }
    return state.layerShown[static_cast<std::size_t>(layerIndex)] ? 1 : 0;
}

extern "C" std::int32_t FXAPI FX_GetCurrentPartID(fx::Stamp stamp) {
    constexpr const char* function = "FX_GetCurrentPartID";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return -1;
    return state.currentPart;
}

extern "C" fx::Result16 FXAPI FX_SetCurrentPartID(std::int32_t partID, fx::Stamp stamp) {
    constexpr const char* function = "FX_SetCurrentPartID";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (!PartExists(state.document, partID)) {
        return Refuse(state, function, "no part " + std::to_string(partID));
    }
    state.currentPart = partID;
    return 1;
}

// The score is part 0; the linked parts follow in the order of their IDs.
extern "C" std::int32_t FXAPI FX_GetNextPartID(std::int32_t partID, fx::Stamp stamp) {
    constexpr const char* function = "FX_GetNextPartID";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return NoMorePart;
    const auto& parts = state.document.Pieces(Space::Parts);
    auto next = partID < 0 ? parts.begin() : parts.upper_bound(static_cast<KeyOrder>(partID));
    return next == parts.end() ? NoMorePart : static_cast<std::int32_t>(next->first);
}
