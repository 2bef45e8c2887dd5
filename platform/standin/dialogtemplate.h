// Extended dialog templates (DLGTEMPLATEEX followed by DLGITEMTEMPLATEEX items) as Windows lays
// them out in a resource: little-endian words, strings as 0-terminated UTF-16, each item on a
// 4-byte boundary. The reader serves CreateDialogIndirectParamW; the writer lets tests and the
// native build make templates in memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace win32standin {

struct DialogItemTemplate {
    DWORD helpID = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    DWORD id = 0;
    std::u16string className;  // predefined classes by their ordinals are read as names
    std::u16string text;
};

struct DialogTemplate {
    DWORD helpID = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    std::u16string menu;
    std::u16string className;
    std::u16string caption;
    WORD pointSize = 0;  // with DS_SETFONT only
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};

// Empty for a template that is not an extended one or whose item count runs past its end.
std::optional<DialogTemplate> ReadDialogTemplate(const void* bytes, std::size_t size);
// The template's words; the data's address is what CreateDialogIndirectParamW takes.
std::vector<WORD> WriteDialogTemplate(const DialogTemplate& dialog);

}  // namespace win32standin
