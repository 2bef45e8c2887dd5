// The seven functions through which Finale registers, invokes and unloads the plug-in.
#pragma once

#include <cstdint>

#include "platform/win32.h"

extern "C" {

std::uint32_t WINAPI FinaleExtensionVersion(std::uint32_t hostVersion);
std::uint32_t WINAPI FinaleExtensionInit(std::uint32_t ignored, std::uint32_t* flags);
std::uint32_t WINAPI FinaleExtensionEnumerate(std::uint32_t ignored, std::int16_t index,
                                              void* menuItem);
std::uint32_t WINAPI FinaleExtensionEnumerate_UTF16(std::uint32_t ignored, std::int16_t index,
                                                    void* menuItem);
std::uint32_t WINAPI FinaleExtensionGetMenuStatus(std::uint32_t ignored);
std::uint32_t WINAPI FinaleExtensionInvoke(HWND hostWindow, std::uint32_t ignored1,
                                           std::uint32_t ignored2, std::uint32_t ignored3);
void WINAPI FinaleExtensionTerminate(std::uint32_t ignored);
}

namespace fx {

// Byte layouts of the two menu item records.
constexpr int MenuItemFieldSize = 64;
constexpr int MenuItemRecordSize = 3 * MenuItemFieldSize + 4;
constexpr int MenuItemFieldSizeUTF16 = 256;
constexpr int MenuItemRecordSizeUTF16 = 3 * MenuItemFieldSizeUTF16 + 4;

}  // namespace fx
