/*
 * Turns the descriptions given by TaskDialog() and Version() into resource script text.
 * ResourceScript passes one stream first to WriteDialog and then to WriteVersion, which append to
 * it in order, while small helpers format numbers, quoted texts and control styles. No state is
 * kept between calls, so the same description gives the same text, down to the spacing.
 */
#include "resources/resourcescript.h"

#include <cstdio>
#include <sstream>

#include "resources/taskdialog.h"

namespace resources {
namespace {

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// A quote inside a script string is written twice, so a"b becomes "a""b". An empty text still
// yields "", which holds its place in a CONTROL line.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char character : text) {
        quoted += character;
        if (character == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The resource compiler gives every CONTROL WS_CHILD and WS_VISIBLE unless told NOT to.
std::string ControlStyle(DWORD style) {
    std::string text = Hex(style);
    // Item 121, with style 0x40820000, lacks WS_VISIBLE and becomes 0x40820000 | NOT 0x10000000; a
    // style with both bits set stays a plain number.
    for (DWORD implied : {WS_CHILD, WS_VISIBLE}) {
        if ((style & implied) == 0) text += " | NOT " + Hex(implied);
    }
    return text;
}

std::string VersionNumbers(const std::array<WORD, 4>& version) {
    std::ostringstream text;
    text << version[0] << ", " << version[1] << ", " << version[2] << ", " << version[3];
    return text.str();
}

void WriteDialog(std::ostringstream& script, const Dialog& dialog) {
    // Italic and charset are BYTE, which a stream would print as a character; int{} makes charset
    // 1 come out as the digit 1.
    script << dialog.id << " DIALOGEX " << dialog.x << ", " << dialog.y << ", " << dialog.cx << ", "
           << dialog.cy << "\n"
           << "STYLE " << Hex(dialog.style) << "\n"
           << "EXSTYLE " << Hex(dialog.exStyle) << "\n"
           << "CAPTION " << Quoted(dialog.caption) << "\n"
           << "FONT " << dialog.font.pointSize << ", " << Quoted(dialog.font.typeface) << ", "
           << dialog.font.weight << ", " << int{dialog.font.italic} << ", "
           << int{dialog.font.charset} << "\n"
           << "BEGIN\n";
    for (const DialogItem& item : dialog.items) {
        script << "    CONTROL " << Quoted(item.text) << ", " << item.id << ", "
               << Quoted(item.className) << ", " << ControlStyle(item.style) << ", " << item.x
               << ", " << item.y << ", " << item.cx << ", " << item.cy << ", " << Hex(item.exStyle)
               << "\n";
    }
    script << "END\n";
}

void WriteVersion(std::ostringstream& script, const VersionBlock& version) {
    // The block name is the language and then the code page, both in hex: 0x0409 gives 040904B0,
    // where 04B0 is the 1200 written under Translation below. The two must agree, or a reader
    // going from Translation to the string table finds no block.
    char translation[16];
    std::snprintf(translation, sizeof translation, "%04X04B0",
                  static_cast<unsigned>(version.language));
    script << VersionBlockID << " VERSIONINFO\n"
           << "FILEVERSION " << VersionNumbers(version.fileVersion) << "\n"
           << "PRODUCTVERSION " << VersionNumbers(version.productVersion) << "\n"
           << "FILEOS " << Hex(version.fileOS) << "\n"
           << "FILETYPE " << Hex(version.fileType) << "\n"
           << "BEGIN\n"
           << "    BLOCK \"StringFileInfo\"\n"
           << "    BEGIN\n"
           << "        BLOCK \"" << translation << "\"\n"
           << "        BEGIN\n";
    for (const VersionString& entry : version.strings) {
        script << "            VALUE " << Quoted(entry.key) << ", " << Quoted(entry.value) << "\n";
    }
    script << "        END\n"
           << "    END\n"
           << "    BLOCK \"VarFileInfo\"\n"
           << "    BEGIN\n"
           << "        VALUE \"Translation\", " << Hex(version.language) << ", 1200\n"
           << "    END\n"
           << "END\n";
}

}  // namespace

std::string ResourceScript() {
    std::ostringstream script;
    script << "// Written from resources/taskdialog.cpp by the resource-script build target;\n"
           << "// change the description there, not this file.\n\n";
    WriteDialog(script, TaskDialog());
    script << "\n";
    WriteVersion(script, Version());
    return script.str();
}

}  // namespace resources
