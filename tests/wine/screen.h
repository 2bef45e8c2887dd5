// What the Wine tests need of Windows beyond platform/win32.h to see the dialog as a person
// would: running the message queue, so that windows paint, and copying a window's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

struct HDC__;
struct HBITMAP__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    DWORD bmiColors[1];
};

constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_FRAME = 0x0400;

extern "C" {
ZK_IMPORT BOOL WINAPI PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
ZK_IMPORT BOOL WINAPI TranslateMessage(const MSG* message);
ZK_IMPORT LRESULT WINAPI DispatchMessageW(const MSG* message);
ZK_IMPORT BOOL WINAPI RedrawWindow(HWND window, const RECT* update, void* region, UINT flags);
ZK_IMPORT HDC WINAPI GetDC(HWND window);
ZK_IMPORT int WINAPI ReleaseDC(HWND window, HDC dc);
ZK_IMPORT void WINAPI Sleep(DWORD milliseconds);

ZK_IMPORT HDC WINAPI CreateCompatibleDC(HDC dc);
ZK_IMPORT BOOL WINAPI DeleteDC(HDC dc);
ZK_IMPORT HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                          void* section, DWORD offset);
ZK_IMPORT HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
ZK_IMPORT BOOL WINAPI DeleteObject(HGDIOBJ object);
ZK_IMPORT BOOL WINAPI BitBlt(HDC target, int x, int y, int width, int height, HDC source,
                             int sourceX, int sourceY, DWORD operation);
ZK_IMPORT BOOL WINAPI GdiFlush();
}

namespace winetest {

// Handles what is queued, a bounded number of rounds apart, so that painting is done; never
// waits for a message.
void RunQueuedMessages(int rounds);

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top first
};

// The client area as it is on the screen. The frame is left out: without a window manager
// (Xvfb) nobody draws it.
Screenshot CaptureClientArea(HWND window);

}  // namespace winetest
