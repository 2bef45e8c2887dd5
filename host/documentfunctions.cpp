// The current document and Finale's folders.
#include "host/functions.h"
#include "host/session.h"
#include "host/text.h"

using namespace host;

extern "C" std::int16_t FXAPI FX_GetCurrentEnigmaDocument(fx::Stamp stamp) {
    constexpr const char* function = "FX_GetCurrentEnigmaDocument";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    return state.document.Number();
}

// 8-bit text for hosts before FirstUnicodeHost, UTF-16 from it; an unset kind gives an empty path.
extern "C" fx::Result16 FXAPI FX_GetFinalePath(std::int32_t pathKind, void* buffer,
                                               fx::Stamp stamp) {
    constexpr const char* function = "FX_GetFinalePath";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (buffer == nullptr) return Refuse(state, function, "no buffer");
    auto folder = state.folders.find(pathKind);
    std::u16string path = folder == state.folders.end() ? std::u16string() : folder->second;
    bool written = WritePathBuffer(state.hostVersion, path, buffer);
    return written && folder != state.folders.end() ? 1 : 0;
}
