// Files as the Windows C run-time and kernel32 open, move and delete them. Paths arrive in
// UTF-16 with backslashes, as the plug-in builds them, and become UTF-8 paths with slashes. A
// text-mode stream translates line breaks the way Windows does, so that a file written here has
// the bytes it would have on Windows.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32.h"

namespace {

constexpr int CarriageReturn = '\r';
constexpr int LineFeed = '\n';
// Windows ends a text-mode read at Ctrl-Z.
constexpr int EndOfText = 0x1A;

std::string NativePath(LPCWSTR path) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, converted.data(), bytes, nullptr, nullptr);
    converted.pop_back();
    for (char& unit : converted) {
        if (unit == '\\') unit = '/';
    }
    return converted;
}

// Modes are ASCII; a unit beyond it cannot be a mode letter.
std::string ModeText(LPCWSTR mode) {
    std::string text;
    for (; *mode != 0; ++mode) text.push_back(*mode < 0x80 ? static_cast<char>(*mode) : '?');
    return text;
}

// Windows opens no directory as a stream; fopen here would.
bool IsDirectory(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// A file whose owner may not read it is refused to everyone, as a Windows file whose access list
// denies reading is refused to administrators too; root here would read it regardless.
bool MayBeRead(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 || (status.st_mode & S_IRUSR) != 0;
}

struct TextStream {
    std::FILE* bytes;
    bool ended = false;
};

// One character of text: CR LF becomes a line feed, a lone CR stays; -1 at the end.
int ReadTextCharacter(TextStream& stream) {
    if (stream.ended) return -1;
    int byte = std::fgetc(stream.bytes);
    if (byte == EndOfText) stream.ended = true;
    if (byte == EOF || byte == EndOfText) return -1;
    if (byte != CarriageReturn) return byte;
    int next = std::fgetc(stream.bytes);
    if (next == LineFeed) return LineFeed;
    if (next != EOF) std::ungetc(next, stream.bytes);
    return CarriageReturn;
}

ssize_t ReadText(void* cookie, char* buffer, std::size_t size) {
    auto& stream = *static_cast<TextStream*>(cookie);
    std::size_t count = 0;
    while (count < size) {
        int character = ReadTextCharacter(stream);
        if (character < 0) break;
        buffer[count++] = static_cast<char>(character);
    }
    if (count == 0 && std::ferror(stream.bytes)) return -1;
    return static_cast<ssize_t>(count);
}

// All or nothing: a stream that reports a short write has failed.
ssize_t WriteText(void* cookie, const char* buffer, std::size_t size) {
    auto& stream = *static_cast<TextStream*>(cookie);
    for (std::size_t index = 0; index < size; ++index) {
        if (buffer[index] == LineFeed && std::fputc(CarriageReturn, stream.bytes) == EOF) return 0;
        if (std::fputc(buffer[index], stream.bytes) == EOF) return 0;
    }
    return static_cast<ssize_t>(size);
}

int CloseText(void* cookie) {
    auto* stream = static_cast<TextStream*>(cookie);
    int result = std::fclose(stream->bytes);
    delete stream;
    return result;
}

std::FILE* OpenText(std::FILE* bytes, const std::string& mode) {
    auto* stream = new TextStream{bytes};
    std::FILE* text = fopencookie(stream, mode.c_str(), {ReadText, WriteText, nullptr, CloseText});
    if (text == nullptr) CloseText(stream);
    return text;
}

}  // namespace

// There are no share modes here: every file is open to other processes, as with _SH_DENYNO.
extern "C" FILE* CRTAPI _wfsopen(LPCWSTR fileName, LPCWSTR mode, int) {
    if (fileName == nullptr || mode == nullptr) return nullptr;
    std::string modeText = ModeText(mode);
    bool binary = modeText.find('b') != std::string::npos;
    std::string bytesMode;
    for (char letter : modeText) {
        if (letter != 't' && letter != 'b') bytesMode.push_back(letter);
    }
    std::string path = NativePath(fileName);
    if (bytesMode.front() == 'r' && !MayBeRead(path)) return nullptr;
    std::FILE* bytes = std::fopen(path.c_str(), bytesMode.c_str());
    if (bytes == nullptr) return nullptr;
    if (IsDirectory(bytes)) {
        std::fclose(bytes);
        return nullptr;
    }
    return binary ? bytes : OpenText(bytes, bytesMode);
}

// Only the replacing move is used; other flags are refused rather than half done.
extern "C" BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    if (existingFileName == nullptr || newFileName == nullptr) return FALSE;
    if (flags != MOVEFILE_REPLACE_EXISTING) return FALSE;
    return std::rename(NativePath(existingFileName).c_str(), NativePath(newFileName).c_str()) == 0
               ? TRUE
               : FALSE;
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
    if (fileName == nullptr) return FALSE;
    std::string path = NativePath(fileName);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return FALSE;
    return std::remove(path.c_str()) == 0 ? TRUE : FALSE;
}

// Only whether the file exists is asked: a directory or a file, no further attributes.
extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
    if (fileName == nullptr) return INVALID_FILE_ATTRIBUTES;
    struct stat status {};
    if (stat(NativePath(fileName).c_str(), &status) != 0) return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
