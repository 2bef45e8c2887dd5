/*
 * Builds a path from a folder and a file name and reads or writes that file line by line, one byte
 * per character. The folder comes either as text or as a raw buffer, which is decoded according to
 * the host's version when a path is needed. Opening closes a file that is still open, and reading
 * and writing fail when none is open. The destructor also closes the file, but a caller who must
 * know whether the data was written has to call Close and check its result.
 */
#include "core/textfiles.h"

#include <cstring>
#include <string>

#include "platform/win32.h"
#include "shell/hostversion.h"

namespace {

constexpr char16_t Backslash = u'\\';

std::u16string EightBitFolder(const FolderBuffer& buffer) {
    std::u16string units;
    for (std::uint8_t byte : buffer) {
        // The text ends at the first zero byte or, if there is none, at the buffer's end.
        if (byte == 0) break;
        units.push_back(byte);
    }
    return units;
}

// The buffer's bytes need not be aligned for 16-bit units, so each unit is copied out.
std::u16string UnicodeFolder(const FolderBuffer& buffer) {
    std::u16string units;
    for (std::size_t offset = 0; offset + sizeof(char16_t) <= buffer.size();
         offset += sizeof(char16_t)) {
        char16_t unit;
        std::memcpy(&unit, buffer.data() + offset, sizeof unit);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return units;
}

}  // namespace

FCFileStream::FCFileStream(const char* folder, const char* fileName)
    : folderPath_(folder == nullptr ? "" : folder),
      fileName_(fileName == nullptr ? "" : fileName) {}

FCFileStream::FCFileStream(const FolderBuffer& folder, const char* fileName)
    : folderBuffer_(folder), fileName_(fileName == nullptr ? "" : fileName) {}

FCFileStream::FCFileStream(const FCString& folder, const FCString& fileName)
    : folderPath_(folder), fileName_(fileName) {}

FCFileStream::~FCFileStream() { Close(); }

FCString FCFileStream::FolderText() const {
    // A folder given as text takes precedence; the raw buffer is decoded only when that text is
    // empty.
    if (folderPath_.GetLength() > 0) return folderPath_;
    FCString folder;
    std::u16string units = fx::HostIsAtLeast(fx::FirstUnicodeHost) ? UnicodeFolder(folderBuffer_)
                                                                   : EightBitFolder(folderBuffer_);
    folder.SetUnicodeString(units.c_str());
    return folder;
}

bool FCFileStream::GetFullPath(FCString* path) const {
    FCString folder = FolderText();
    std::uint32_t length = folder.GetLength();
    // The empty folder is refused before the last character is looked at, since length - 1 would
    // wrap around for a length of 0.
    if (path == nullptr || length == 0) return false;
    *path = folder;
    if (folder.GetUnicodeString()[length - 1] != Backslash) path->AppendCString("\\");
    path->AppendString(&fileName_);
    return true;
}

bool FCFileStream::Open(const char16_t* mode) {
    Close();
    FCString path;
    if (!GetFullPath(&path)) return false;
    // _SH_DENYNO lets others open the file for reading and writing while it is open here.
    file_ = _wfsopen(path.GetUnicodeString(), mode, _SH_DENYNO);
    return file_ != nullptr;
}

bool FCFileStream::Exists() const {
    FCString path;
    if (!GetFullPath(&path)) return false;
    // Attributes exist for directories too, so a directory with this name also counts as existing.
    return GetFileAttributesW(path.GetUnicodeString()) != INVALID_FILE_ATTRIBUTES;
}

bool FCFileStream::Close() {
    if (file_ == nullptr) return true;
    bool written = std::ferror(file_) == 0;
    // fclose stands on the left so that it runs even after an earlier error. It flushes buffered
    // data, so a write failure may show up only here.
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    return written;
}

bool FCTextFileStream::OpenForReading() { return Open(u"r"); }

// This mode creates the file or empties an existing one.
bool FCTextFileStream::OpenForWriting() { return Open(u"w+"); }

FCString* FCTextFileStream::ReadLine() {
    if (file_ == nullptr) return nullptr;
    int byte = std::fgetc(file_);
    // The end of the file before any byte means there is no further line; an empty line instead
    // gives an empty string, which the caller owns.
    if (byte == EOF) return nullptr;
    std::u16string units;
    while (byte != EOF && byte != '\n' && byte != '\r') {
        units.push_back(static_cast<char16_t>(byte));
        byte = std::fgetc(file_);
    }
    auto* line = new FCString;
    line->SetUnicodeString(units.c_str());
    return line;
}

FCStrings* FCTextFileStream::ReadAllLines() {
    if (file_ == nullptr) return nullptr;
    auto* lines = new FCStrings;
    // Reads from the current position, so lines already taken are not repeated. An empty file
    // gives an empty list, a closed one null.
    while (FCString* line = ReadLine()) {
        line->TrimLineBreaks();
        lines->Add(line);
    }
    return lines;
}

bool FCTextFileStream::WriteLine(const FCString* line) {
    if (file_ == nullptr || line == nullptr) return false;
    std::string bytes;
    const char16_t* units = line->GetUnicodeString();
    for (std::uint32_t index = 0; index < line->GetLength(); ++index) {
        // Keeps the low byte, which matches how ReadLine turns each byte into one unit.
        bytes.push_back(static_cast<char>(units[index] & 0xFF));
    }
    bytes.push_back('\n');
    // Written with its length: a unit whose low byte is 0 must not end the line early.
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}
