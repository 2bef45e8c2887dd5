// The user in front of the stand-in's windows, for tests and the command. Every action sends
// only what the same action of a person would make Windows send (mouse and key messages to the
// control under the pointer, activation, system commands); a window that is hidden or disabled,
// or lies in one, receives nothing and the action returns false.
//
// Also here: what a person would see and answer — the message boxes shown (each answered from a
// queue the test fills) and the beeps heard.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace win32standin {

// Clicking and pointing
bool Click(HWND control);
bool PickComboItem(HWND comboBox, int index);
bool SelectListBoxItem(HWND listBox, int index);
bool ClickListViewRow(HWND listView, int row);
bool ToggleListViewCheck(HWND listView, int row);
bool DoubleClickListViewRow(HWND listView, int row);
// Expands collapsed ancestors by clicking their buttons, then clicks the item's text.
bool SelectTreeItem(HWND treeView, HTREEITEM item);
bool ClickUpDownArrow(HWND upDown, bool up);

// Keyboard. Typing goes to the end of the edit's text; replacing first backspaces over all.
bool TypeText(HWND edit, std::u16string_view text);
bool ReplaceText(HWND edit, std::u16string_view text);
// Alt+letter in a dialog, handled as the dialog manager does: the next control after the
// focus whose text marks the letter with '&' is clicked (a button) or passes the focus to the
// next tab stop (a label).
bool PressMnemonic(HWND dialog, char16_t letter);

// The window as a whole
void ActivateWindow(HWND window);
// The user switches to a window outside the stand-in.
void DeactivateWindow(HWND window);
// Drags the frame to the given window size; the window's tracking limits apply.
bool ResizeWindow(HWND window, int width, int height);
bool MinimizeWindow(HWND window);
bool RestoreWindow(HWND window);
// The close box of the caption.
bool PressCloseBox(HWND window);

// Message boxes: each MessageBoxW takes the next queued answer; with none queued it answers as
// a person who declines: IDCANCEL when the box has a Cancel button, IDNO for Yes/No, IDABORT
// for Abort/Retry/Ignore, IDOK for a box with only OK. Every box is recorded.
struct MessageBoxRecord {
    HWND owner{};
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    int answer = 0;
};

void QueueMessageBoxAnswer(int answer);
// Called while each box is up — its owner disabled, the activation taken away, no answer yet —
// so that a test can see what the program does in the meantime. An empty function stops it.
void WhileMessageBoxIsOpen(std::function<void(const MessageBoxRecord&)> observer);
std::size_t QueuedMessageBoxAnswers();
const std::vector<MessageBoxRecord>& MessageBoxesShown();
// MessageBeep's type argument, once per call.
const std::vector<UINT>& Beeps();
int InvalidationCount(HWND window);
// TVM_DELETEITEM requests for items the tree view never held: a handle from another tree view,
// which Windows does not check.
int ForeignTreeItemRequests(HWND treeView);

// Destroys every window and forgets answers, boxes and beeps: a fresh desktop.
void ResetDesktop();

}  // namespace win32standin
