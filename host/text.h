// The host's 8-bit texts are UTF-8, the code page the plug-in converts with.
#pragma once

#include <string>

namespace host {

std::u16string FromEightBit(const std::string& text);
std::string ToEightBit(const std::u16string& text);

}  // namespace host
