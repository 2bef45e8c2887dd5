// The subset of Windows that the plug-in and the host stand-in use, declared here once for every
// build. On Windows the functions resolve to the system DLLs (kernel32, user32); elsewhere
// platform/standin/ implements them. WCHAR is char16_t everywhere, so UTF-16 texts, structures
// and messages have one layout and one spelling (u"...") in both builds.
#pragma once

#include <cstddef>
#include <cstdint>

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
}
