/*
 * Acts as the user at the mouse and keyboard, turning each action into the messages a window would
 * receive for it. Mouse actions work out a point, mostly by asking the control for its rectangles,
 * and pass it to ClickAt, which checks that the window takes input, activates its top-level
 * window, then presses and releases. A true result means the input was delivered, not that the
 * control or its parent accepted it. The remaining functions set up message box answers and read
 * records from the shared System, which ResetDesktop empties between uses.
 */
#include "platform/standin/userdriver.h"

#include <algorithm>
#include <utility>

#include "platform/standin/windowsystem.h"

namespace win32standin {
namespace {

bool Reachable(HWND window) { return AcceptsInput(window); }

// A click into an inactive window activates its top-level window first.
void ActivateForClick(HWND window) {
    HWND top = TopLevelOf(window);
    // An already active window is left alone, so it gets no second round of activation.
    if (TheSystem().active != top) Activate(top, WA_CLICKACTIVE);
}

void Press(HWND window, POINT point) {
    Dispatch(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParameter(point.x, point.y));
}

void Release(HWND window, POINT point) {
    // The key state is 0 because the button is already up when this message arrives, whereas Press
    // reports it as held.
    Dispatch(window, WM_LBUTTONUP, 0, PointParameter(point.x, point.y));
}

bool ClickAt(HWND window, POINT point) {
    if (!Reachable(window)) return false;
    ActivateForClick(window);
    // Activation runs window code that may disable or destroy the target, so it is checked again.
    if (!Reachable(window)) return false;
    Press(window, point);
    // The press itself may destroy the window. The click still counts, but no release is sent.
    if (IsWindow(window)) Release(window, point);
    return true;
}

POINT Middle(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right / 2, client.bottom / 2};
}

POINT MiddleOf(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool ListViewRect(HWND listView, int row, int code, RECT& rect) {
    // LVM_GETITEMRECT takes the wanted part of the row in the left field and overwrites it with
    // the answer.
    rect = RECT{code, 0, 0, 0};
    return SendMessageW(listView, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&rect)) != 0;
}

// Puts the item handle into the rectangle's first bytes, where the tree view reads it. False also
// means the item is hidden under a collapsed ancestor.
bool TreeTextRect(HWND treeView, HTREEITEM item, RECT& rect) {
    rect = RECT{};
    std::copy_n(reinterpret_cast<const unsigned char*>(&item), sizeof(item),
                reinterpret_cast<unsigned char*>(&rect));
    return SendMessageW(treeView, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)) != 0;
}

// The query starts zeroed, so an unknown item reads as collapsed.
bool IsExpanded(HTREEITEM item, HWND treeView) {
    TVITEMW query{};
    query.mask = TVIF_STATE | TVIF_HANDLE;
    query.hItem = item;
    query.stateMask = TVIS_EXPANDED;
    SendMessageW(treeView, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return (query.state & TVIS_EXPANDED) != 0;
}

HTREEITEM ParentOf(HWND treeView, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(treeView, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

// With a virtual key of 0 only the character is sent, which is how TypeText uses it; ReplaceText
// sends the full down, character and up sequence.
void Key(HWND window, WPARAM virtualKey, char16_t character) {
    if (virtualKey != 0) Dispatch(window, WM_KEYDOWN, virtualKey, 1);
    Dispatch(window, WM_CHAR, character, 1);
    if (virtualKey != 0) Dispatch(window, WM_KEYUP, virtualKey, 1);
}

char16_t Lowered(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The first single ampersand decides, and a doubled one is literal text: "R&&D &Save" marks S. An
// ampersand at the very end marks nothing. Case is ignored for A to Z only.
bool MarksLetter(std::u16string_view text, char16_t letter) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return Lowered(text[i + 1]) == Lowered(letter);
    }
    return false;
}

bool HasMnemonics(const Window& window) {
    if (SameClassName(window.className, u"BUTTON")) return true;
    // With SS_NOPREFIX a label shows its ampersands as they are, so they mark nothing.
    return SameClassName(window.className, u"STATIC") && (window.style & SS_NOPREFIX) == 0;
}

// Goes round the children once, starting after the given position and trying that position itself
// last.
HWND NextTabStopAfter(const std::vector<HWND>& children, std::size_t position) {
    for (std::size_t step = 1; step <= children.size(); ++step) {
        HWND candidate = children[(position + step) % children.size()];
        if ((GetWindowLongW(candidate, GWL_STYLE) & WS_TABSTOP) != 0 && Reachable(candidate)) {
            return candidate;
        }
    }
    return nullptr;
}

}  // namespace

bool Click(HWND control) { return ClickAt(control, Middle(control)); }

bool PickComboItem(HWND comboBox, int index) {
    Window* combo = Lookup(comboBox);
    if (combo == nullptr || index < 0 || index >= SendMessageW(comboBox, CB_GETCOUNT, 0, 0))
        return false;
    // Measured before the first click, so the rows are counted from the bottom edge of the closed
    // field.
    int itemHeight = combo->units.y;
    RECT field{};
    GetClientRect(comboBox, &field);
    if (!Click(comboBox)) return false;
    // The second click falls below the field, in the middle of the wanted row: with a field 20
    // high and rows of 16, index 2 is at 20 + 32 + 8 = 60.
    return ClickAt(comboBox, {field.right / 2, field.bottom + index * itemHeight + itemHeight / 2});
}

// Rows are counted from the top of the client area. The index has no upper check, so a click past
// the last row still returns true.
bool SelectListBoxItem(HWND listBox, int index) {
    Window* list = Lookup(listBox);
    if (list == nullptr || index < 0) return false;
    int itemHeight = list->units.y;
    return ClickAt(listBox, {4, index * itemHeight + itemHeight / 2});
}

bool ClickListViewRow(HWND listView, int row) {
    RECT label{};
    if (!ListViewRect(listView, row, LVIR_LABEL, label)) return false;
    return ClickAt(listView, {label.left + 2, MiddleOf(label).y});
}

bool ToggleListViewCheck(HWND listView, int row) {
    RECT bounds{};
    // Without the check box style there is no box to hit, so the click is not made.
    if ((SendMessageW(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) == 0 ||
        !ListViewRect(listView, row, LVIR_BOUNDS, bounds)) {
        return false;
    }
    return ClickAt(listView, {bounds.left + 8, MiddleOf(bounds).y});
}

bool DoubleClickListViewRow(HWND listView, int row) {
    RECT label{};
    if (!ListViewRect(listView, row, LVIR_LABEL, label)) return false;
    POINT point{label.left + 2, MiddleOf(label).y};
    // The order is press, release, double-click, release: the second press arrives as
    // WM_LBUTTONDBLCLK instead of another WM_LBUTTONDOWN.
    if (!ClickAt(listView, point)) return false;
    Dispatch(listView, WM_LBUTTONDBLCLK, MK_LBUTTON, PointParameter(point.x, point.y));
    if (IsWindow(listView)) Release(listView, point);
    return true;
}

bool SelectTreeItem(HWND treeView, HTREEITEM item) {
    if (!Reachable(treeView)) return false;
    std::vector<HTREEITEM> ancestors;
    for (HTREEITEM above = ParentOf(treeView, item); above != nullptr;
         above = ParentOf(treeView, above)) {
        // Outermost first, because an inner ancestor has no rectangle until those above it are
        // expanded.
        ancestors.insert(ancestors.begin(), above);
    }
    for (HTREEITEM ancestor : ancestors) {
        if (IsExpanded(ancestor, treeView)) continue;
        RECT text{};
        // Asked for anew at each step, as every expansion moves the rows below. If the parent
        // refused an expansion, the next item has no rectangle and the selection fails here.
        if (!TreeTextRect(treeView, ancestor, text)) return false;
        // Eight pixels left of the text is inside the 19-pixel button zone: for text at 21 the
        // click is at 13.
        if (!ClickAt(treeView, {text.left - 8, MiddleOf(text).y})) return false;
    }
    RECT text{};
    if (!TreeTextRect(treeView, item, text)) return false;
    return ClickAt(treeView, {text.left + 2, MiddleOf(text).y});
}

bool ClickUpDownArrow(HWND upDown, bool up) {
    RECT client{};
    if (!GetClientRect(upDown, &client)) return false;
    // The first and last pixel rows fall in the upper and lower halves, which the control tells
    // apart.
    return ClickAt(upDown, {client.right / 2, up ? 0 : client.bottom - 1});
}

bool TypeText(HWND edit, std::u16string_view text) {
    if (!Click(edit)) return false;
    for (char16_t character : text) {
        // Each character can run a handler that disables or destroys the field, so typing stops as
        // soon as it no longer takes input.
        if (!Reachable(edit)) return false;
        Key(edit, 0, character);
    }
    return true;
}

bool ReplaceText(HWND edit, std::u16string_view text) {
    if (!Click(edit)) return false;
    // The length is read once and limits the number of backspaces, so a field that refuses to
    // delete cannot keep the loop running.
    for (int length = GetWindowTextLengthW(edit); length > 0 && Reachable(edit); --length) {
        Key(edit, VK_BACK, static_cast<char16_t>(VK_BACK));
    }
    return TypeText(edit, text);
}

bool PressMnemonic(HWND dialog, char16_t letter) {
    Window* window = Lookup(dialog);
    if (window == nullptr || !Reachable(dialog) || window->children.empty()) return false;
    const std::vector<HWND> children = window->children;
    // Without focus in the dialog the last child is assumed, so the search begins at the first.
    std::size_t focused = children.size() - 1;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The focus may be in a window nested inside a child, so containment is tested and not
        // equality.
        if (IsWithin(GetFocus(), children[i])) focused = i;
    }
    // Begins after the focused child and ends with it, so pressing a shared letter again moves on.
    // With four children and focus on 2 the order is 3, 0, 1, 2.
    for (std::size_t step = 1; step <= children.size(); ++step) {
        std::size_t position = (focused + step) % children.size();
        Window* child = Lookup(children[position]);
        if (child == nullptr || !Reachable(child->handle) || !HasMnemonics(*child) ||
            !MarksLetter(child->text, letter)) {
            continue;
        }
        // A button is clicked at once; a label passes the focus to the next tab stop after it. The
        // letter counts as used even if there is no such stop.
        if (SameClassName(child->className, u"BUTTON")) {
            Dispatch(child->handle, BM_CLICK, 0, 0);
        } else if (HWND next = NextTabStopAfter(children, position)) {
            SetFocus(next);
        }
        return true;
    }
    return false;
}

void ActivateWindow(HWND window) {
    HWND top = TopLevelOf(window);
    if (Reachable(top)) Activate(top, WA_CLICKACTIVE);
}

void DeactivateWindow(HWND window) {
    // Does nothing unless this window's top-level window is the active one, so another window's
    // activation is not disturbed.
    if (TheSystem().active == TopLevelOf(window)) Activate(nullptr, WA_INACTIVE);
}

bool ResizeWindow(HWND window, int width, int height) {
    Window* found = Lookup(window);
    // Only a top-level window with a sizing frame can be dragged to a new size.
    if (found == nullptr || found->parent != nullptr || (found->style & WS_THICKFRAME) == 0 ||
        !Reachable(window)) {
        return false;
    }
    Dispatch(window, WM_ENTERSIZEMOVE, 0, 0);
    // SWP_NOMOVE makes the zero position ignored. The change happens between the enter and exit
    // messages, as in a drag by the user.
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Dispatch(window, WM_EXITSIZEMOVE, 0, 0);
    return true;
}

bool MinimizeWindow(HWND window) {
    if (!Reachable(window)) return false;
    // Sent as a system command and not carried out directly, so the window's own procedure sees it
    // first and may handle it differently.
    Dispatch(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return true;
}

bool RestoreWindow(HWND window) {
    if (!Reachable(window)) return false;
    Dispatch(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    return true;
}

bool PressCloseBox(HWND window) {
    if (!Reachable(window)) return false;
    ActivateForClick(window);
    Dispatch(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

void QueueMessageBoxAnswer(int answer) { TheSystem().messageBoxAnswers.push_back(answer); }

void WhileMessageBoxIsOpen(std::function<void(const MessageBoxRecord&)> observer) {
    TheSystem().messageBoxObserver = std::move(observer);
}

std::size_t QueuedMessageBoxAnswers() { return TheSystem().messageBoxAnswers.size(); }

// This is the live list, not a copy: later boxes appear in it and ResetDesktop empties it.
const std::vector<MessageBoxRecord>& MessageBoxesShown() { return TheSystem().messageBoxes; }

const std::vector<UINT>& Beeps() { return TheSystem().beeps; }

int InvalidationCount(HWND window) {
    Window* found = Lookup(window);
    return found != nullptr ? found->invalidations : 0;
}

int ForeignTreeItemRequests(HWND treeView) {
    Window* found = Lookup(treeView);
    return found != nullptr ? found->foreignItemRequests : 0;
}

void ResetDesktop() {
    System& system = TheSystem();
    // Handles are gathered first because destroying windows while walking the map could invalidate
    // the walk.
    std::vector<HWND> topLevel;
    for (const auto& [handle, window] : system.windows) {
        if (window->parent == nullptr) topLevel.push_back(handle);
    }
    for (HWND handle : topLevel) DestroyWindow(handle);
    // Cleared after the windows are gone, since their closing handlers may still move the focus,
    // beep or show message boxes.
    system.focus = nullptr;
    system.active = nullptr;
    system.deferred.clear();
    system.messageBoxAnswers.clear();
    system.messageBoxes.clear();
    system.messageBoxObserver = nullptr;
    system.beeps.clear();
}

}  // namespace win32standin
