// The selection of the current part, and the calls that the host only records for tests to see:
// redraws and menu commands.
//
// FX_GetCurERegions gives the selection as region A and, as region B, the whole of the current
// part (every slot, every measure, whole measures); B is empty only when the part has no staff
// or the document no measure.
#include "host/functions.h"
#include "host/score.h"
#include "host/session.h"

namespace host {
namespace {

Region WholePart(const HostState& state) {
    int staves = StaffCount(state.document, state.currentPart);
    int measures = MeasureCount(state.document);
    if (staves == 0 || measures == 0) return {};
    return Region::Measures(1, staves, 1, measures);
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" fx::Result16 FXAPI FX_GetCurERegions(std::uint32_t* unused, void* regionA, void* regionB,
                                                fx::Stamp stamp) {
    constexpr const char* function = "FX_GetCurERegions";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (unused == nullptr || regionA == nullptr || regionB == nullptr) {
        return Refuse(state, function, "an output is missing");
    }
    *unused = 0;
    SelectionOf(state.document, state.currentPart).ToRecord(regionA);
    WholePart(state).ToRecord(regionB);
    return 1;
}

// An empty region clears the selection.
extern "C" fx::Result16 FXAPI FX_SetCurERegion(const void* region, fx::Stamp stamp) {
    constexpr const char* function = "FX_SetCurERegion";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (region == nullptr) return Refuse(state, function, "no region");
    Region selection = Region::FromRecord(region);
    if (auto fault = RegionFault(state.document, state.currentPart, selection)) {
        return Refuse(state, function, "a region outside the part: " + *fault);
    }
    Piece piece = SelectionPiece(state.currentPart);
    if (selection == Region{}) {
        ChangeSelection(state, piece, std::nullopt);
    } else {
        Bytes record(RegionRecordSize);
        selection.ToRecord(record.data());
        ChangeSelection(state, piece, std::move(record));
    }
    return 1;
}

extern "C" fx::Result16 FXAPI FX_RedrawMusic(const void* region, fx::Stamp stamp) {
    constexpr const char* function = "FX_RedrawMusic";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (region == nullptr) return Refuse(state, function, "no region");
    Region redraw = Region::FromRecord(region);
    if (auto fault = RegionFault(state.document, state.currentPart, redraw)) {
        return Refuse(state, function, "a region outside the part: " + *fault);
    }
    state.redraws.push_back(redraw);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_ExecuteMenuItem(std::int32_t command, fx::Stamp stamp) {
    constexpr const char* function = "FX_ExecuteMenuItem";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (command != RespaceCommand && command != TieMergeCommand) {
        return Refuse(state, function,
                      "menu command " + std::to_string(command) + " is none the host knows");
    }
    state.menuCommands.push_back(
        {command, state.currentPart, SelectionOf(state.document, state.currentPart)});
    return 1;
}
