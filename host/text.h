// Texts at the host's edges. The plug-in's 8-bit texts carry one byte per UTF-16 unit, so the
// host reads and writes 8-bit text as Latin-1 (a character that does not fit becomes one "?",
// as the Windows conversion's default character); log lines are UTF-8.
#pragma once

#include <string>

namespace host {

std::u16string FromEightBit(const std::string& text);
std::string ToEightBit(const std::u16string& text);
std::string ToUtf8(const std::u16string& text);

}  // namespace host
