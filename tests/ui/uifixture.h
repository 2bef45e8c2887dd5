// Windows of the UI layer opened over small dialog templates the way Finale opens them: the
// dialog's messages reach the framework's dialog procedure together with the window object.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/standin/dialogtemplate.h"
#include "platform/standin/userdriver.h"
#include "tests/support/hosttest.h"
#include "ui/windows.h"

namespace uitest {

constexpr int LabelID = 101;
constexpr int TreeID = 102;
constexpr int EditID = 106;
constexpr int CheckID = 107;
constexpr int ListID = 117;
constexpr int PlainSpinID = 130;
constexpr int BuddySpinID = 131;
constexpr int OkID = 1;
constexpr int CancelID = 162;
constexpr int ThirdID = 163;
constexpr int OrdinaryID = 164;
constexpr int UnclaimedID = 165;
// The test dialog's template identifier in the plug-in module's resources.
constexpr std::int16_t TestDialogID = 30001;

// Every item a test may need; a test window claims the ones it uses.
win32standin::DialogTemplate TestDialog();

// What the window's virtual operations were given, in order.
struct Call {
    std::string operation;
    int itemID = 0;  // 0: no control
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
};

class RecordingWindow : public FCResourceWindow {
public:
    explicit RecordingWindow(std::int16_t resourceID = TestDialogID)
        : FCResourceWindow(resourceID) {}

    void Close() override;
    void CancelPressed() override;
    void OkPressed() override;
    void ThirdCommandPressed() override;
    bool HandleCommand(FCControl* control) override;
    void HandleSpin(FCControl* control, std::int32_t delta) override;
    void HandleTimer(WPARAM timerID) override;
    void HandleActivate(bool active) override;
    void HandleResize(std::int32_t newWidth, std::int32_t newHeight, std::int32_t oldWidth,
                      std::int32_t oldHeight) override;

    std::vector<Call> calls;
    // The command buttons reach the base operations only when this is set.
    bool passToBase = false;
    bool commandResult = false;

    std::vector<std::string> Operations() const;
};

class UITest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window's dialog through FX_Dialog, owned by Finale's main window; null when
    // it did not open.
    HWND Open(FCResourceWindow& window);
    static RECT WindowRectOf(HWND window);
    static RECT ClientRectOf(HWND control);
    static int Width(const RECT& rect) { return rect.right - rect.left; }
    static int Height(const RECT& rect) { return rect.bottom - rect.top; }
};

}  // namespace uitest
