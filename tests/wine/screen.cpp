/*
 * Runs the calling thread's queued messages and copies a window's client area into memory. The
 * capture repaints the window and pumps messages before it reads any pixels, so that pending paint
 * work is done by then. If the size query, the bitmap or the copy fails, the returned Screenshot
 * keeps its zero size and has no pixels.
 */
#include "tests/wine/screen.h"

#include <cstring>

namespace winetest {

void RunQueuedMessages(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // The pause lets timers and other threads queue more work before the next round; 20 rounds
        // take at least roughly 200 ms.
        Sleep(10);
    }
}

// The window is repainted with its children first; then its client area's pixels are copied
// from its device context into a top-down 32-bit DIB.
Screenshot CaptureClientArea(HWND window) {
    Screenshot shot;
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RunQueuedMessages(20);
    RECT rect{};
    if (GetClientRect(window, &rect) == FALSE) return shot;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;

    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE) {
            // GDI may batch the BitBlt, so it is flushed before the bits are read directly.
            GdiFlush();
            shot.width = width;
            shot.height = height;
            shot.pixels.resize(static_cast<std::size_t>(width) * height);
            std::memcpy(shot.pixels.data(), bits, shot.pixels.size() * sizeof(std::uint32_t));
            for (std::uint32_t& pixel : shot.pixels) pixel &= 0x00FFFFFF;
        }
        // A bitmap still selected into a device context can't be deleted, so the previous one goes
        // back first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, source);
    return shot;
}

}  // namespace winetest
