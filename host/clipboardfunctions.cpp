// The clipboard: FX_CopyCutMusic copies a region's music into a clip behind a token (see
// host/clipboard.h for what a clip carries), FX_InsertMergeMusic pastes it onto the region of
// a request, and FX_DisposeFinClipFileToken lets the clip go. A request is the 20-byte region
// record followed by the 32-bit values 1 and 1; mode 1 is the only one the plug-in uses.
#include "host/bytes.h"
#include "host/clipboard.h"
#include "host/functions.h"
#include "host/score.h"
#include "host/session.h"

namespace host {
namespace {

constexpr int RequestSize = RegionRecordSize + 8;

std::optional<Region> CheckRequest(HostState& state, const char* function, const void* request,
                                   std::int32_t mode) {
    if (request == nullptr) {
        Refuse(state, function, "no request");
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(request);
    Region region = Region::FromRecord(bytes);
    std::string what;
    if (mode != 1) {
        what = "mode " + std::to_string(mode);
    } else if (Read32(bytes + RegionRecordSize) != 1 || Read32(bytes + RequestSize - 4) != 1) {
        what = "the request's values after the region are not 1 and 1";
    } else if (region.IsEmpty()) {
        what = "an empty region";
    } else if (auto fault = RegionFault(state.document, state.currentPart, region)) {
        what = "a region outside the part: " + *fault;
    } else {
        return region;
    }
    Refuse(state, function, what);
    return std::nullopt;
}

// Counts a checked call; true when it is the one set to fail.
bool FailsNow(HostState& state, const char* function) {
    auto failure = state.clipboardFailures.find(function);
    if (failure == state.clipboardFailures.end()) return false;
    if (--failure->second > 0) return false;
    state.clipboardFailures.erase(failure);
    return true;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" std::uint32_t FXAPI FX_CopyCutMusic(const void* request, std::int32_t mode,
                                               fx::Stamp stamp) {
    constexpr const char* function = "FX_CopyCutMusic";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    auto region = CheckRequest(state, function, request, mode);
    if (!region || state.clipFailure == Finale::ClipFailure::Copy || FailsNow(state, function)) {
        return 0;
    }
    std::uint32_t token = ++state.lastClipToken;
    state.clips.emplace(token, CopyMusic(state.document, state.currentPart, *region));
    return token;
}

extern "C" fx::Result16 FXAPI FX_InsertMergeMusic(std::uint32_t token, const void* request,
                                                  std::int32_t mode, fx::Stamp stamp) {
    constexpr const char* function = "FX_InsertMergeMusic";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    auto clip = state.clips.find(token);
    if (clip == state.clips.end()) {
        return Refuse(state, function, "token " + std::to_string(token) + " holds no music");
    }
    auto region = CheckRequest(state, function, request, mode);
    if (!region || state.clipFailure == Finale::ClipFailure::Paste) return 0;
    if (!CheckEditOpen(state, function) || FailsNow(state, function)) return 0;
    bool pasted = PasteMusic(
        state.document, clip->second, state.currentPart, *region,
        [&state, function](const Piece& piece, PieceState after) {
            Change(state, function, piece, std::move(after));
        },
        [&state] { return ++state.lastEntryNumber; });
    return pasted ? 1 : 0;
}

extern "C" fx::Result16 FXAPI FX_DisposeFinClipFileToken(std::uint32_t token, fx::Stamp stamp) {
    constexpr const char* function = "FX_DisposeFinClipFileToken";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (state.clips.erase(token) == 0) {
        return Refuse(state, function, "token " + std::to_string(token) + " holds no music");
    }
    return 1;
}
