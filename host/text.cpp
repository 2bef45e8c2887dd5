/*
 * Converts text between UTF-16 and its 8-bit and UTF-8 forms, and fills path buffers of a fixed
 * size. WritePathBuffer picks the unit width by host version, and one template checks the length
 * and copies for both widths.
 */
#include "host/text.h"

#include <cstring>

#include "host/versions.h"
#include "platform/win32.h"

namespace host {
namespace {

constexpr std::size_t PathBufferSize = 520;

template <typename Unit>
bool WriteTerminated(const std::basic_string<Unit>& path, void* buffer) {
    auto* units = static_cast<Unit*>(buffer);
    // Counted in bytes with the terminator: 520 bytes hold a path of 519 8-bit characters but only
    // 259 UTF-16 units.
    std::size_t bytes = (path.size() + 1) * sizeof(Unit);
    if (bytes > PathBufferSize) {
        units[0] = 0;
        return false;
    }
    std::memcpy(units, path.c_str(), bytes);
    return true;
}

}  // namespace

std::u16string FromEightBit(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    // Without the cast a signed char holding 0xE9 would sign-extend to 0xFFE9.
    for (char byte : text) wide.push_back(static_cast<unsigned char>(byte));
    return wide;
}

std::string ToEightBit(const std::u16string& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char16_t unit = text[at];
        bool pairStart = unit >= 0xD800 && unit < 0xDC00 && at + 1 < text.size() &&
                         text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000;
        // Skipping the second half makes a surrogate pair one "?", not two.
        if (pairStart) ++at;
        narrow.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    }
    return narrow;
}

std::string ToUtf8(const std::u16string& text) {
    if (text.empty()) return {};
    int length = static_cast<int>(text.size());
    // This call has no buffer and only measures. The length is passed explicitly, so no terminator
    // is counted or written.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

bool WritePathBuffer(std::uint32_t hostVersion, const std::u16string& path, void* buffer) {
    return hostVersion < FirstUnicodeHost ? WriteTerminated(ToEightBit(path), buffer)
                                          : WriteTerminated(path, buffer);
}

}  // namespace host
