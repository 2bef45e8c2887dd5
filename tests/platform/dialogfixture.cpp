/*
 * Builds a dialog from an in-memory template and copies the messages its procedure receives into
 * the running test's recorder. Create turns the template into words and passes them to
 * CreateDialogIndirectParamW with RecordingProcedure, which finds the recorder through the
 * file-wide pointer current, because a plain dialog procedure has no access to the fixture object.
 * SetUp must therefore run before a dialog is made. Tests then pick what they need from the
 * recorded list, which stays in the order of arrival.
 */
#include "dialogfixture.h"

namespace standintest {
namespace {

// Points at the running test's recorder_ from SetUp to TearDown. While it is null,
// RecordingProcedure records nothing and leaves every message to the default handling.
Recorder* current = nullptr;

// The structure behind a notification's lParam belongs to its sender and need not outlive the
// call, so the fields that tests read are copied here. The stored lParam must not be followed
// later.
Message Describe(UINT message, WPARAM wParam, LPARAM lParam) {
    Message recorded{message, wParam, lParam};
    if (message != WM_NOTIFY) return recorded;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    recorded.code = header->code;
    if (header->code == LVN_ITEMCHANGED || header->code == LVN_ITEMCHANGING) {
        recorded.list = *reinterpret_cast<const NMLISTVIEW*>(lParam);
    }
    // The ANSI and wide tree structures differ only in the type of their text pointers, so the
    // action and item handles can be read through the wide one for both.
    for (UINT treeCode : {TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW,
                          TVN_SELCHANGINGA, TVN_SELCHANGEDA}) {
        if (header->code != treeCode) continue;
        const auto* tree = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        recorded.treeAction = tree->action;
        recorded.treeOld = tree->itemOld.hItem;
        recorded.treeNew = tree->itemNew.hItem;
    }
    return recorded;
}

// The control reads pszText after this function has returned, so the strings are static. The next
// request of the same width overwrites the text.
void AnswerDisplayInfo(LPARAM lParam) {
    static std::u16string wide;
    static std::string narrow;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == LVN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        wide = CellText(info->item.lParam, info->item.iSubItem);
        info->item.pszText = wide.data();
    } else if (header->code == LVN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        std::u16string text = CellText(info->item.lParam, info->item.iSubItem);
        narrow.assign(text.begin(), text.end());
        info->item.pszText = narrow.data();
    }
}

INT_PTR WINAPI RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (current == nullptr) return FALSE;
    current->messages.push_back(Describe(message, wParam, lParam));
    switch (message) {
        case WM_INITDIALOG:
            current->itemsExistedAtInit = GetDlgItem(dialog, ListViewID) != nullptr;
            current->visibleAtInit = IsWindowVisible(dialog) != FALSE;
            return FALSE;
        case WM_NOTIFY:
            AnswerDisplayInfo(lParam);
            return FALSE;
        case WM_NOTIFYFORMAT:
            // A dialog procedure's return value only says whether the message was handled; the
            // answer itself has to go into DWLP_MSGRESULT, and TRUE makes it count.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, current->wantsAnsi ? NFR_ANSI : NFR_UNICODE);
            return TRUE;
        case WM_GETMINMAXINFO:
            if (current->setLimits) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = current->limits.ptMinTrackSize;
                info->ptMaxTrackSize = current->limits.ptMaxTrackSize;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

std::vector<Message> Recorder::Only(std::initializer_list<UINT> wanted) const {
    std::vector<Message> found;
    for (const Message& message : messages) {
        // A message is added once for each equal entry in wanted, so a kind listed twice would
        // return its messages twice.
        for (UINT kind : wanted) {
            if (message.message == kind) found.push_back(message);
        }
    }
    return found;
}

std::vector<Message> Recorder::Notifications(UINT code) const {
    std::vector<Message> found;
    for (const Message& message : messages) {
        if (message.message == WM_NOTIFY && message.code == code) found.push_back(message);
    }
    return found;
}

std::vector<Message> Recorder::Commands() const { return Only({WM_COMMAND}); }

// Row and column become one character each: row 2, column 1 gives "2:1". Only 0 to 9 give digits;
// 10 would give ":", the character after "9".
std::u16string CellText(LPARAM row, int column) {
    return std::u16string(1, static_cast<char16_t>(u'0' + row)) + u":" +
           std::u16string(1, static_cast<char16_t>(u'0' + column));
}

win32standin::DialogTemplate SmallDialog() {
    win32standin::DialogTemplate dialog;
    dialog.style = 0x90CC0048;  // popup, visible, caption, system menu, sizing frame, font
    dialog.x = 20;
    dialog.y = 40;
    dialog.cx = 320;
    dialog.cy = 190;
    dialog.caption = u"Small";
    dialog.pointSize = 8;
    dialog.typeface = u"MS Sans Serif";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // The Go button is a visible child, but at -10, -10 with a size of 2 by 2 it ends at -8,
    // outside the client area, and it has no tab stop.
    dialog.items = {
        {0, 0, child | WS_GROUP, 10, 10, 110, 8, LabelID, u"STATIC", u"&Tasks:"},
        {0, 0, child | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT, 10, 20, 110, 110,
         TreeID, WC_TREEVIEWW, u""},
        {0, 0, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 140, 50, 50, 12, EditID, u"EDIT",
         u""},
        {0, 0, child | WS_TABSTOP | BS_AUTOCHECKBOX, 140, 35, 85, 10, CheckID, u"BUTTON", u"Check"},
        {0, 0, child | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 140, 70, 120, 65,
         ListViewID, WC_LISTVIEWW, u""},
        {0, 0, child | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 140, 140, 60, 40, ListBoxID,
         u"LISTBOX", u""},
        {0, 0, child | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10, 140, 85, 30, PopupID,
         u"COMBOBOX", u""},
        {0, 0, child, -10, -10, 2, 2, GoID, u"BUTTON", u"&Go"},
        {0, 0, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 150, 170, 40, 14, ApplyID, u"BUTTON",
         u"Apply"},
    };
    return dialog;
}

void DialogTest::SetUp() {
    win32standin::ResetDesktop();
    current = &recorder_;
}

void DialogTest::TearDown() {
    // The desktop is reset while current is still set, so messages sent during the reset still
    // reach a living recorder_.
    win32standin::ResetDesktop();
    current = nullptr;
}

HWND DialogTest::Create(const win32standin::DialogTemplate& dialog, HWND owner) {
    // A second Create in the same test replaces words_ and dialog_, and Item then looks only in
    // the newer dialog.
    words_ = win32standin::WriteDialogTemplate(dialog);
    dialog_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()),
                                         owner, RecordingProcedure, 0);
    return dialog_;
}

}  // namespace standintest
