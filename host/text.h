// The host's 8-bit texts are UTF-8, the code page the plug-in converts with.
#pragma once

#include <cstdint>
#include <string>

namespace host {

std::u16string FromEightBit(const std::string& text);
std::string ToEightBit(const std::u16string& text);

// A path buffer of 520 bytes as the host version fills it: 8-bit text before 0x11000000,
// UTF-16 from it, terminated. A path that does not fit leaves an empty text and gives false.
bool WritePathBuffer(std::uint32_t hostVersion, const std::u16string& path, void* buffer);

}  // namespace host
