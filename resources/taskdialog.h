// The plug-in module's resources described once: dialog template 20128 (the task window) and the
// version block. The resource script that windres compiles into zklamello.fxt is written from
// this description, and the native build serialises the same description into the stand-in's
// in-memory resources, so the two builds cannot show different dialogs.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/win32.h"

namespace resources {

constexpr WORD TaskDialogID = 20128;
constexpr WORD VersionBlockID = 1;

// Texts are ASCII, so that the resource script and the UTF-16 template spell them alike.
struct DialogItem {
    WORD id;
    std::string_view className;
    DWORD style;  // WS_CHILD and WS_VISIBLE included where the item has them
    DWORD exStyle;
    SHORT x, y, cx, cy;  // dialog units
    std::string_view text;
};

struct DialogFont {
    WORD pointSize;
    WORD weight;
    BYTE italic;
    BYTE charset;
    std::string_view typeface;
};

struct Dialog {
    WORD id;
    DWORD style;
    DWORD exStyle;
    SHORT x, y, cx, cy;
    std::string_view caption;
    DialogFont font;
    std::span<const DialogItem> items;
};

struct VersionString {
    std::string_view key;
    std::string_view value;
};

struct VersionBlock {
    std::array<WORD, 4> fileVersion;
    std::array<WORD, 4> productVersion;
    DWORD fileOS;
    DWORD fileType;
    WORD language;  // of the one string table, with the UTF-16 code page 1200
    std::span<const VersionString> strings;
};

const Dialog& TaskDialog();
const VersionBlock& Version();

}  // namespace resources
