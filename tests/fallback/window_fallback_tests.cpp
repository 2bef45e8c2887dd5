// The window layer against the demo host, which has no current window to follow.
#include <gtest/gtest.h>

#include "platform/standin/userdriver.h"
#include "ui/windows.h"

namespace {

class PlainWindow : public FCResourceWindow {
public:
    PlainWindow() : FCResourceWindow(20128) {}
};

TEST(WindowFallback, WithoutAHostWindowToFollowTheWindowStaysEnabled) {
    win32standin::ResetDesktop();
    HWND dialog = CreateWindowExW(0, u"#32770", u"Plain", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0,
                                  300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    PlainWindow window;
    // The messages are sent by hand. WM_INITDIALOG must come first, because it ties the window
    // object in the last argument to the dialog's handle.
    FCUserWindow::FrameworkDialogProc(dialog, WM_INITDIALOG, 0, 0, &window);
    ASSERT_EQ(window.GetHandle(), dialog);
    FCUserWindow::FrameworkDialogProc(dialog, WM_ACTIVATE, WA_ACTIVE, 0, &window);
    FCUserWindow::FrameworkDialogProc(dialog, WM_WINDOWPOSCHANGING, 0, 0, &window);
    // Neither activation nor a position change may disable the dialog when there is no host window
    // to follow.
    EXPECT_TRUE(IsWindowEnabled(dialog));
    // Removes the dialog, which the test created itself.
    win32standin::ResetDesktop();
}

}  // namespace
