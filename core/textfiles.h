// Buffered text files in a folder that Finale names or that the caller gives: 8-bit contents,
// opened in text mode without sharing restrictions, read one byte at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "core/base.h"
#include "core/strings.h"

class __FCBaseStream : public __FCBase {
public:
    const char* ClassName() const override { return "__FCBaseStream"; }
    virtual bool OpenForReading() = 0;
    virtual bool OpenForWriting() = 0;
};

// A folder as FX_GetFinalePath fills it: 8-bit text on hosts before fx::FirstUnicodeHost, UTF-16
// from then on, zero-terminated.
using FolderBuffer = std::array<std::uint8_t, 520>;

class FCFileStream : public __FCBaseStream {
public:
    FCFileStream(const char* folder, const char* fileName);
    FCFileStream(const FolderBuffer& folder, const char* fileName);
    // A folder and name as whole text, for paths that need not be 8-bit.
    FCFileStream(const FCString& folder, const FCString& fileName);
    FCFileStream(const FCFileStream&) = delete;
    FCFileStream& operator=(const FCFileStream&) = delete;
    ~FCFileStream() override;

    const char* ClassName() const override { return "FCFileStream"; }

    // The folder, exactly one backslash and the file name; false, and no path, when there is no
    // folder: a file name alone would name a file in the current or the root folder.
    bool GetFullPath(FCString* path) const;
    // Whether something is at the path, so that a file that cannot be opened is told apart from
    // one that is not there.
    bool Exists() const;
    // True when everything written reached the file; a closed stream closes again harmlessly.
    bool Close();

protected:
    // The path is kept whole (UTF-16) however the host reported it; only the contents are 8-bit.
    bool Open(const char16_t* mode);

    std::FILE* file_ = nullptr;

private:
    FCString FolderText() const;

    FolderBuffer folderBuffer_{};
    FCString folderPath_;
    FCString fileName_;
};

class FCTextFileStream : public FCFileStream {
public:
    using FCFileStream::FCFileStream;

    const char* ClassName() const override { return "FCTextFileStream"; }
    bool OpenForReading() override;
    // Empties the file or makes it.
    bool OpenForWriting() override;
    // A new string (the caller owns it) without its line break, or null at the end of the file
    // or when the file is not open. CR and LF each end a line.
    virtual FCString* ReadLine();

    // A new list (the caller owns it) of the rest of the lines, or null when the file is not open.
    FCStrings* ReadAllLines();
    // The line's units as bytes (low byte of each) and a line feed; false when it was not written.
    bool WriteLine(const FCString* line);
};
