// Texts at the host's edges. The plug-in's 8-bit texts carry one byte per UTF-16 unit, so the
// host reads and writes 8-bit text as Latin-1 (a character that does not fit becomes one "?",
// as the Windows conversion's default character); log lines are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace host {

std::u16string FromEightBit(const std::string& text);
std::string ToEightBit(const std::u16string& text);
std::string ToUtf8(const std::u16string& text);

// A path buffer of 520 bytes as the host version fills it: 8-bit text before FirstUnicodeHost,
// UTF-16 from it, terminated. A path that does not fit leaves an empty text and gives false.
bool WritePathBuffer(std::uint32_t hostVersion, const std::u16string& path, void* buffer);

}  // namespace host
