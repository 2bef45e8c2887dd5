// The subset of Windows that the plug-in and the host stand-in use, declared here once for every
// build. On Windows the functions resolve to the system DLLs (kernel32, user32); elsewhere
// platform/standin/ implements them. WCHAR is char16_t everywhere, so UTF-16 texts, structures
// and messages have one layout and one spelling (u"...") in both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#define WINAPI __stdcall
#define ZK_IMPORT __declspec(dllimport)
#else
#define WINAPI
#define ZK_IMPORT
#endif

// Finale's API functions take their arguments the C way; the caller cleans the stack.
#if defined(_WIN32)
#define FXAPI __cdecl
#else
#define FXAPI
#endif

// The C run-time's functions use the C calling convention too.
#if defined(_WIN32)
#define CRTAPI __cdecl
#else
#define CRTAPI
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using WCHAR = char16_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

struct HWND__;
struct HINSTANCE__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

using FARPROC = INT_PTR(WINAPI*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

// Share flag of _wfsopen: other processes may read and write the file meanwhile.
constexpr int _SH_DENYNO = 0x40;

extern "C" {

// kernel32: modules
ZK_IMPORT HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
ZK_IMPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// Used by the host stand-in on Windows to load the plug-in; the native build links it instead.
ZK_IMPORT HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
ZK_IMPORT BOOL WINAPI FreeLibrary(HMODULE module);

// kernel32: text conversion (the plug-in uses code page 65001 only)
ZK_IMPORT int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength,
                                         LPWSTR wide, int wideLength);
ZK_IMPORT int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                                         LPSTR text, int textLength, LPCSTR defaultChar,
                                         BOOL* usedDefaultChar);

// kernel32: files
ZK_IMPORT BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
ZK_IMPORT BOOL WINAPI DeleteFileW(LPCWSTR fileName);
}

// C run-time: a stream opened with a UTF-16 path and a share flag. A mode without "b" is text
// mode: a line feed is written as CR LF, CR LF is read as a line feed, and Ctrl-Z ends reading.
#if defined(_WIN32)
// The run-time takes wchar_t texts (16-bit here, as WCHAR); its <cstdio> already declares this
// one, so the WCHAR form is an overload that hands the same units on.
extern "C" ZK_IMPORT FILE* CRTAPI _wfsopen(const wchar_t* fileName, const wchar_t* mode,
                                           int shareFlag);
inline FILE* _wfsopen(LPCWSTR fileName, LPCWSTR mode, int shareFlag) {
    return _wfsopen(reinterpret_cast<const wchar_t*>(fileName),
                    reinterpret_cast<const wchar_t*>(mode), shareFlag);
}
#else
extern "C" FILE* CRTAPI _wfsopen(LPCWSTR fileName, LPCWSTR mode, int shareFlag);
#endif
