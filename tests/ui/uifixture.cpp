/*
 * This code gives the UI tests a dialog with one control of each kind they need, a window that
 * records the calls it receives, and the set-up that makes both usable. SetUp writes the dialog
 * templates into a resource table and registers it as the plug-in's module, after which Open can
 * show a window from it. Incoming calls are appended to one list in order of arrival, and flags on
 * the window decide whether the base class sees them and what a command returns.
 */
#include "tests/ui/uifixture.h"

#include "platform/standin/modules.h"
#include "resources/standinmodule.h"

namespace uitest {
// Positions and sizes are in dialog units, and the order of the items is also their tab order. The
// list allows a single selection, so clicking another row deselects the previous one. Only one of
// the two spin controls has the style that writes its position into a buddy.
win32standin::DialogTemplate TestDialog() {
    win32standin::DialogTemplate dialog;
    dialog.style = 0x90CC0048;  // popup, visible, caption, system menu, sizing frame, font
    dialog.x = 20;
    dialog.y = 40;
    dialog.cx = 320;
    dialog.cy = 190;
    dialog.caption = u"Test";
    dialog.pointSize = 8;
    dialog.typeface = u"MS Sans Serif";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    dialog.items = {
        {0, 0, child | WS_GROUP, 10, 10, 110, 8, LabelID, u"STATIC", u"&Label"},
        {0, 0, child | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT, 10, 20, 110, 110,
         TreeID, WC_TREEVIEWW, u""},
        {0, 0, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 140, 20, 50, 12, EditID, u"EDIT",
         u""},
        {0, 0, child | WS_TABSTOP | BS_AUTOCHECKBOX, 140, 35, 85, 10, CheckID, u"BUTTON", u"Check"},
        {0, 0, child | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 140, 50, 120, 65,
         ListID, WC_LISTVIEWW, u""},
        {0, 0, child, 270, 20, 10, 14, PlainSpinID, UPDOWN_CLASSW, u""},
        {0, 0, child | UDS_SETBUDDYINT, 285, 20, 10, 14, BuddySpinID, UPDOWN_CLASSW, u""},
        {0, 0, child | WS_TABSTOP, 10, 150, 40, 14, OkID, u"BUTTON", u"OK"},
        {0, 0, child | WS_TABSTOP, 60, 150, 40, 14, CancelID, u"BUTTON", u"Cancel"},
        {0, 0, child | WS_TABSTOP, 110, 150, 40, 14, ThirdID, u"BUTTON", u"Third"},
        {0, 0, child | WS_TABSTOP, 160, 150, 40, 14, OrdinaryID, u"BUTTON", u"Ordinary"},
        {0, 0, child | WS_TABSTOP, 210, 150, 40, 14, UnclaimedID, u"BUTTON", u"Unclaimed"},
    };
    return dialog;
}

// The call is noted before the base class runs, so whatever the base triggers in turn appears
// after it. Unlike the button handlers below, this one forwards regardless of passToBase.
void RecordingWindow::Close() {
    calls.push_back({"Close"});
    FCResourceWindow::Close();
}

// Without passToBase the press is only noted and the base class never learns of it. A test that
// wants the base behaviour has to set the flag first.
void RecordingWindow::CancelPressed() {
    calls.push_back({"CancelPressed"});
    if (passToBase) FCResourceWindow::CancelPressed();
}

void RecordingWindow::OkPressed() {
    calls.push_back({"OkPressed"});
    if (passToBase) FCResourceWindow::OkPressed();
}

void RecordingWindow::ThirdCommandPressed() {
    calls.push_back({"ThirdCommandPressed"});
    if (passToBase) FCResourceWindow::ThirdCommandPressed();
}

// A null control is noted as ID 0. The result is whatever the test has put into commandResult, and
// the base class is not asked.
bool RecordingWindow::HandleCommand(FCControl* control) {
    calls.push_back({"HandleCommand", control != nullptr ? control->GetItemID() : 0});
    return commandResult;
}

void RecordingWindow::HandleSpin(FCControl* control, std::int32_t delta) {
    calls.push_back({"HandleSpin", control != nullptr ? control->GetItemID() : 0, delta});
}

// The timer ID is stored in the first value after the item ID, cut to 32 bits. The item ID is 0,
// as no control is involved.
void RecordingWindow::HandleTimer(WPARAM timerID) {
    calls.push_back({"HandleTimer", 0, static_cast<std::int32_t>(timerID)});
}

void RecordingWindow::HandleActivate(bool active) {
    calls.push_back({"HandleActivate", 0, active ? 1 : 0});
}

// The values are stored as new width, new height, old width, old height, and expectations must
// list them in that order.
void RecordingWindow::HandleResize(std::int32_t newWidth, std::int32_t newHeight,
                                   std::int32_t oldWidth, std::int32_t oldHeight) {
    calls.push_back({"HandleResize", 0, newWidth, newHeight, oldWidth, oldHeight});
}

// Gives the names alone, for comparing a sequence of calls without their arguments.
std::vector<std::string> RecordingWindow::Operations() const {
    std::vector<std::string> operations;
    for (const Call& call : calls) operations.push_back(call.operation);
    return operations;
}

// The plug-in module's resources with the test dialog beside the task dialog.
void UITest::SetUp() {
    HostTest::SetUp();
    win32standin::ResetDesktop();
    win32standin::ResourceTable resources;
    // Both pairs must have exactly the same type to form one list, hence the cast of TestDialogID
    // to WORD.
    for (const auto& [id, dialog] :
         {std::pair{resources::TaskDialogID, resources::TemplateOf(resources::TaskDialog())},
          std::pair{static_cast<WORD>(TestDialogID), TestDialog()}}) {
        std::vector<WORD> words = win32standin::WriteDialogTemplate(dialog);
        auto* bytes = reinterpret_cast<const BYTE*>(words.data());
        // The template is built from 16-bit words but the table holds bytes, so a template of 100
        // words becomes 200 bytes. The bytes are copied because the words end with this round of
        // the loop.
        resources[{5, id}] = std::vector<BYTE>(bytes, bytes + words.size() * sizeof(WORD));
    }
    // This comes last because the finished table is moved into the module and is not to be used
    // afterwards.
    finale.SetPluginModule(
        win32standin::RegisterModule(resources::ModuleFileName, {}, std::move(resources)));
}

// The desktop is reset while the host fixture is still in place, in the reverse order of SetUp.
void UITest::TearDown() {
    win32standin::ResetDesktop();
    HostTest::TearDown();
}

HWND UITest::Open(FCResourceWindow& window) {
    window.ShowModeless(finale.MainWindow());
    return window.GetHandle();
}

RECT UITest::WindowRectOf(HWND window) {
    // Starts as zeros, so a window handle that is no longer valid gives an empty rectangle instead
    // of random numbers.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Converts both corners to the client coordinates of the parent. With the parent's client area
// starting at screen point (100, 50), a control at (120, 90) to (170, 110) gives (20, 40) to (70,
// 60).
RECT UITest::ClientRectOf(HWND control) {
    RECT rect = WindowRectOf(control);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(GetParent(control), &topLeft);
    ScreenToClient(GetParent(control), &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace uitest
