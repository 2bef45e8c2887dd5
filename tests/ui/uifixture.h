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
    RecordingWindow() : FCResourceWindow(20128) {}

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

    // Opens the window's dialog as Finale's FX_Dialog does; null when it did not open.
    HWND Open(FCUserWindow& window, const win32standin::DialogTemplate& dialog = TestDialog(),
              HWND owner = nullptr);
    // Destroys the dialog without telling the window, as the system does when its owner goes.
    static void DestroyDialog(FCUserWindow& window);
    static RECT WindowRectOf(HWND window);
    static RECT ClientRectOf(HWND control);

    std::vector<std::vector<WORD>> templates_;
};

}  // namespace uitest
