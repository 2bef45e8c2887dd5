/*
 * Answers the host's start-up and menu queries. FinaleExtensionVersion passes the host's version
 * on to SetHostVersion, and the two Enumerate functions write the same three texts into a record
 * the caller owns, one as bytes and the other as UTF-16, returning 1 for a filled record and 0 for
 * none.
 */
#include "shell/exports.h"

#include <cstring>

#include "shell/hostversion.h"

namespace {

constexpr const char* MenuItemTexts[3] = {
    "ZK Lamello...",
    "Tasks related to layers, voices and music lines.",
    "Lamello",
};

// As a bounded copy of 64 bytes: the text, then zeros to the end of the field.
void FillField(unsigned char* field, const char* text) {
    // A text of 64 bytes or more fills the field with no terminating zero; the longest here has
    // 48, leaving 16 zeros.
    std::size_t length = std::strlen(text);
    std::memset(field, 0, fx::MenuItemFieldSize);
    std::memcpy(field, text, length < fx::MenuItemFieldSize ? length : fx::MenuItemFieldSize);
}

// Each byte becomes one unit; at most 63 units and one terminating 0; the rest is Finale's.
void FillFieldUTF16(unsigned char* field, const char* text) {
    std::size_t units = 0;
    // Stopping at 63 leaves room for the 0, so at most 128 of the field's 256 bytes are written.
    for (; text[units] != 0 && units < 63; ++units) {
        field[2 * units] = static_cast<unsigned char>(text[units]);
        field[2 * units + 1] = 0;
    }
    field[2 * units] = 0;
    field[2 * units + 1] = 0;
}

void WriteZeroWord(unsigned char* at) { std::memset(at, 0, 4); }

}  // namespace

extern "C" {

std::uint32_t WINAPI FinaleExtensionVersion(std::uint32_t hostVersion) {
    fx::SetHostVersion(hostVersion);
    return fx::OldestHost;
}

std::uint32_t WINAPI FinaleExtensionInit(std::uint32_t, std::uint32_t* flags) {
    // Sets bit 0 and keeps the other flags as the host passed them.
    if (flags != nullptr) *flags |= 1;
    return 1;
}

std::uint32_t WINAPI FinaleExtensionEnumerate(std::uint32_t, std::int16_t index, void* menuItem) {
    if (index >= 1 || menuItem == nullptr) return 0;
    auto* record = static_cast<unsigned char*>(menuItem);
    for (int field = 0; field < 3; ++field) {
        FillField(record + field * fx::MenuItemFieldSize, MenuItemTexts[field]);
    }
    WriteZeroWord(record + 3 * fx::MenuItemFieldSize);
    return 1;
}

std::uint32_t WINAPI FinaleExtensionEnumerate_UTF16(std::uint32_t, std::int16_t index,
                                                    void* menuItem) {
    if (index != 0 || menuItem == nullptr) return 0;
    auto* record = static_cast<unsigned char*>(menuItem);
    for (int field = 0; field < 3; ++field) {
        FillFieldUTF16(record + field * fx::MenuItemFieldSizeUTF16, MenuItemTexts[field]);
    }
    // Three fields of 256 bytes put this word at offset 768, where it ends the 772-byte record.
    WriteZeroWord(record + 3 * fx::MenuItemFieldSizeUTF16);
    return 1;
}

std::uint32_t WINAPI FinaleExtensionGetMenuStatus(std::uint32_t) { return 1; }

}  // extern "C"
