// The plug-in as the stand-in program sees it: its seven exports. On Windows they come from
// zklamello.fxt through LoadLibrary; the native build links the plug-in and takes them directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace host {

struct PluginExports {
    std::uint32_t(WINAPI* Version)(std::uint32_t hostVersion) = nullptr;
    std::uint32_t(WINAPI* Init)(std::uint32_t ignored, std::uint32_t* flags) = nullptr;
    std::uint32_t(WINAPI* Enumerate)(std::uint32_t ignored, std::int16_t index,
                                     void* menuItem) = nullptr;
    std::uint32_t(WINAPI* EnumerateUTF16)(std::uint32_t ignored, std::int16_t index,
                                          void* menuItem) = nullptr;
    std::uint32_t(WINAPI* GetMenuStatus)(std::uint32_t ignored) = nullptr;
    std::uint32_t(WINAPI* Invoke)(HWND hostWindow, std::uint32_t, std::uint32_t,
                                  std::uint32_t) = nullptr;
    void(WINAPI* Terminate)(std::uint32_t ignored) = nullptr;
};

// Fills every export or reports in `error` what is missing.
bool LoadPlugin(const std::string& modulePath, PluginExports& exports, std::string& error);

}  // namespace host
