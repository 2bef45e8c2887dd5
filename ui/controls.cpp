/*
 * Carries out control operations on dialog items, which are looked up by dialog handle and item
 * identifier on each call instead of keeping a window handle. Texts, enabling, check states and
 * popup selections are set through the host's dialog functions, while geometry, visibility and
 * focus go straight to Win32. While the owning window defers moves, MoveTo and ResizeTo only
 * record the wanted values, and later relative changes build on these records.
 */
#include "ui/controls.h"

#include <vector>

#include "shell/hostinterface.h"
#include "shell/hostversion.h"
#include "ui/windows.h"

namespace {

// What the host may write into a text buffer, in bytes or UTF-16 units.
constexpr std::int32_t TextBufferSize = 5000;
constexpr std::int32_t PopupValue = 0;
constexpr std::int32_t CheckValue = 1;
// With SWP_NOZORDER the null insert-after window in the SetWindowPos calls is ignored, so moving
// or sizing an item leaves its stacking and the active window alone.
constexpr UINT KeepPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

}  // namespace

HWND FCControl::GetDialogHandle() const {
    return window_ != nullptr ? window_->GetHandle() : nullptr;
}

HWND FCControl::GetItemWindow() const { return GetDlgItem(GetDialogHandle(), itemID_); }

bool FCControl::DefersMoves() const { return window_ != nullptr && window_->GetDeferMoves(); }

void FCControl::Redraw() { InvalidateRect(GetItemWindow(), nullptr, FALSE); }

void FCControl::SetEnabled(bool enable) {
    fx::EnableDlgItem(GetDialogHandle(), itemID_, enable ? 1 : 0);
}

bool FCControl::IsEnabled() { return IsWindowEnabled(GetItemWindow()) != FALSE; }

void FCControl::SetVisible(bool visible) {
    ShowWindow(GetItemWindow(), visible ? SW_SHOW : SW_HIDE);
}

// A null text clears the item. The host version picks the call: UTF-16 from FirstUnicodeHost on,
// 8-bit text before it.
void FCControl::SetText(FCString* text) {
    FCString empty;
    if (text == nullptr) text = &empty;
    if (fx::HostIsAtLeast(fx::FirstUnicodeHost)) {
        fx::SetDlgString_UTF16(GetDialogHandle(), itemID_, text->GetUnicodeString());
    } else {
        fx::SetDlgString(GetDialogHandle(), itemID_, text->GetCString());
    }
}

// The last unit of each buffer stays 0, so a host that fills the whole buffer still leaves a
// terminated text.
void FCControl::GetText(FCString* text) {
    if (text == nullptr) return;
    if (fx::HostIsAtLeast(fx::FirstUnicodeHost)) {
        std::vector<WCHAR> buffer(TextBufferSize + 1, 0);
        fx::GetDlgString_UTF16(GetDialogHandle(), itemID_, buffer.data(), TextBufferSize);
        buffer.back() = 0;
        text->SetUnicodeString(buffer.data());
    } else {
        std::vector<char> buffer(TextBufferSize + 1, 0);
        fx::GetDlgString(GetDialogHandle(), itemID_, buffer.data(), TextBufferSize);
        buffer.back() = 0;
        text->SetCString(buffer.data());
    }
}

// GetWindowRect answers in screen coordinates, but child windows are placed relative to the
// dialog's client area, so both corners are converted. With the client origin at (100, 200), an
// item at (110, 230) on screen is at (10, 30) here. A failed query gives an all-zero rectangle.
RECT FCControl::ClientRect() const {
    RECT rect{};
    if (GetWindowRect(GetItemWindow(), &rect) == FALSE) return rect;
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(GetDialogHandle(), &topLeft);
    ScreenToClient(GetDialogHandle(), &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// A recorded move wins over the real place, so that deferred steps add up: from x = 10, two
// MoveBy(5, 0) calls give 15 and then 20. Reading the window each time would give 15 twice.
POINT FCControl::CurrentOrPendingPosition() const {
    if (movePending_) return {pendingX_, pendingY_};
    RECT rect = ClientRect();
    return {rect.left, rect.top};
}

// The POINT carries the width in x and the height in y.
POINT FCControl::CurrentOrPendingSize() const {
    if (sizePending_) return {pendingWidth_, pendingHeight_};
    RECT rect = ClientRect();
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void FCControl::MoveTo(std::int32_t x, std::int32_t y) {
    if (DefersMoves()) {
        movePending_ = true;
        pendingX_ = x;
        pendingY_ = y;
        return;
    }
    SetWindowPos(GetItemWindow(), nullptr, x, y, 0, 0, SWP_NOSIZE | KeepPlaceFlags);
}

void FCControl::MoveBy(std::int32_t dx, std::int32_t dy) {
    POINT position = CurrentOrPendingPosition();
    MoveTo(position.x + dx, position.y + dy);
}

void FCControl::ResizeTo(std::int32_t width, std::int32_t height) {
    if (DefersMoves()) {
        sizePending_ = true;
        pendingWidth_ = width;
        pendingHeight_ = height;
        return;
    }
    SetWindowPos(GetItemWindow(), nullptr, 0, 0, width, height, SWP_NOMOVE | KeepPlaceFlags);
}

void FCControl::ResizeBy(std::int32_t dw, std::int32_t dh) {
    POINT size = CurrentOrPendingSize();
    ResizeTo(size.x + dw, size.y + dh);
}

std::int32_t FCControl::GetTop() { return CurrentOrPendingPosition().y; }

std::int32_t FCControl::GetLeft() { return CurrentOrPendingPosition().x; }

// Measures the window as it is now, unlike GetTop and GetLeft, which answer with a recorded move.
// After a deferred ResizeTo this still gives the old width.
std::int32_t FCControl::GetWidth() const {
    RECT rect = ClientRect();
    return rect.right - rect.left;
}

std::int32_t FCControl::GetHeight() const {
    RECT rect = ClientRect();
    return rect.bottom - rect.top;
}

// Acts at once even while moves are deferred, and passes the present height on because
// SetWindowPos sets both dimensions together.
void FCControl::SetWidth(std::int32_t width) {
    RECT rect = ClientRect();
    SetWindowPos(GetItemWindow(), nullptr, 0, 0, width, rect.bottom - rect.top,
                 SWP_NOMOVE | KeepPlaceFlags);
}

// The :: is needed because the member of the same name hides the Win32 function.
void FCControl::SetFocus() { ::SetFocus(GetItemWindow()); }

// Items count from 1 and 0 means no selection: the combo box's own index 1 is item 2 here.
std::int32_t FCCtrlPopup::GetSelectedItem() const {
    return fx::GetDlgItemVal(GetDialogHandle(), GetItemID(), PopupValue);
}

void FCCtrlPopup::SetSelectedItem(std::int32_t item) {
    fx::SetDlgItemVal(GetDialogHandle(), GetItemID(), PopupValue, item);
}

void FCCtrlCheckbox::SetCheck(std::int32_t value) {
    fx::SetDlgItemVal(GetDialogHandle(), GetItemID(), CheckValue, static_cast<std::int16_t>(value));
}

std::int16_t FCCtrlCheckbox::GetCheck() {
    return static_cast<std::int16_t>(fx::GetDlgItemVal(GetDialogHandle(), GetItemID(), CheckValue));
}
