// The current document and Finale's folders.
#include <cstring>

#include "host/functions.h"
#include "host/session.h"
#include "host/text.h"

namespace host {
namespace {

constexpr std::size_t PathBufferSize = 520;

// Writes the text and its terminator when both fit the buffer, else an empty text.
template <typename Unit>
bool WritePath(const std::basic_string<Unit>& path, void* buffer) {
    auto* units = static_cast<Unit*>(buffer);
    std::size_t bytes = (path.size() + 1) * sizeof(Unit);
    if (bytes > PathBufferSize) {
        units[0] = 0;
        return false;
    }
    std::memcpy(units, path.c_str(), bytes);
    return true;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" std::int16_t FXAPI FX_GetCurrentEnigmaDocument(fx::Stamp stamp) {
    constexpr const char* function = "FX_GetCurrentEnigmaDocument";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    return state.document.Number();
}

// 8-bit text for hosts before 0x11000000, UTF-16 from it; an unset kind gives an empty path.
extern "C" fx::Result16 FXAPI FX_GetFinalePath(std::int32_t pathKind, void* buffer,
                                               fx::Stamp stamp) {
    constexpr const char* function = "FX_GetFinalePath";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (buffer == nullptr) return Refuse(state, function, "no buffer");
    auto folder = state.folders.find(pathKind);
    std::u16string path = folder == state.folders.end() ? std::u16string() : folder->second;
    bool written = state.hostVersion < FirstUnicodeHost ? WritePath(ToEightBit(path), buffer)
                                                        : WritePath(path, buffer);
    return written && folder != state.folders.end() ? 1 : 0;
}
