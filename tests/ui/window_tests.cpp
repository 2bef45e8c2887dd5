/*
 * Drives a recording window through button clicks, sent messages and simulated user actions, then
 * checks which virtual operations it was given and what state it kept. A test opens the dialog
 * over a window object, provokes something and compares the recorded calls, sizes or flags with
 * what it expects. Opening empties the call list, so exact counts cover just what the test itself
 * caused. The fixtures build on one another: placement and deferred-move tests reuse the same
 * window with the same controls.
 */
#include <gtest/gtest.h>

#include "platform/standin/userdriver.h"
#include "tests/ui/uifixture.h"
#include "ui/controls.h"
#include "ui/messageboxes.h"

namespace uitest {
namespace {

using win32standin::Click;

// The test framework builds a new fixture for each test, so the window object, its flags and its
// recorded calls never carry over from one test to the next. UnclaimedID gets no control here,
// which lets tests see how an item unknown to the window is treated.
class WindowTest : public UITest {
protected:
    // The window claims every test item but one, the buttons with their command kinds.
    void SetUp() override {
        UITest::SetUp();
        window.AddControl(new FCCtrlStatic(LabelID));
        window.AddControl(new FCCtrlButton(OkID))->SetCommandKind(FCControl::OkCommand);
        window.AddControl(new FCCtrlButton(CancelID))->SetCommandKind(FCControl::CancelCommand);
        window.AddControl(new FCCtrlButton(ThirdID))->SetCommandKind(FCControl::ThirdCommand);
        window.AddControl(new FCCtrlButton(OrdinaryID));
        window.AddControl(new FCControl(PlainSpinID));
        window.AddControl(new FCControl(BuddySpinID));
    }

    // Opening runs initialisation, which may itself record calls. They are dropped here, so a test
    // can require exactly one call after one click. The handle may be null, which callers check
    // where a failed opening would spoil the later steps.
    HWND OpenWindow() {
        HWND dialog = Open(window);
        window.calls.clear();
        return dialog;
    }

    RecordingWindow window;
};

TEST_F(WindowTest, CommandsGoByTheControlsCommandKind) {
    struct Case {
        int itemID;
        const char* operation;
        bool commandResult;
        int handledItem;
    };
    // OrdinaryID appears twice because its answer depends on what the handler returns. The
    // UnclaimedID row expects item 0, the recorder's mark for no control: the command still
    // reaches HandleCommand, but without a control object.
    const Case cases[] = {
        {OkID, "OkPressed", false, 0},
        {CancelID, "CancelPressed", false, 0},
        {ThirdID, "ThirdCommandPressed", false, 0},
        {OrdinaryID, "HandleCommand", true, OrdinaryID},
        {OrdinaryID, "HandleCommand", false, OrdinaryID},
        {UnclaimedID, "HandleCommand", true, 0},
    };
    HWND dialog = OpenWindow();
    ASSERT_NE(dialog, nullptr);
    // passToBase stays false, so the OK and Cancel rows are recorded without closing the dialog,
    // and the same dialog serves the whole table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemID);
        // The direct procedure call at the end of the previous row records a call as well. Without
        // this reset the count of one would fail from the second row on.
        window.calls.clear();
        window.commandResult = c.commandResult;
        Click(GetDlgItem(dialog, c.itemID));
        ASSERT_EQ(window.calls.size(), 1u);
        EXPECT_EQ(window.calls[0].operation, c.operation);
        EXPECT_EQ(window.calls[0].itemID, c.handledItem);
        // What the procedure answers the same command: 1 for the command kinds, else the
        // handler's result.
        bool kinded = c.operation != std::string("HandleCommand");
        // The conditional applies to the whole "or": OkID with a false handler result still
        // expects 1, while OrdinaryID expects 1 or 0 according to commandResult.
        LRESULT expected = kinded || c.commandResult ? 1 : 0;
        EXPECT_EQ(FCUserWindow::FrameworkDialogProc(dialog, WM_COMMAND,
                                                    MAKEWPARAM(c.itemID, BN_CLICKED), 0, &window),
                  expected);
    }
}

// Focus notifications are sent in place of clicks. Since passToBase is false, OkPressed does not
// end the dialog and the second message still finds it open.
TEST_F(WindowTest, AnyNotificationCodeOfAControlCountsAsItsCommand) {
    HWND dialog = OpenWindow();
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(OkID, BN_SETFOCUS), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(OrdinaryID, BN_KILLFOCUS), 0);
    EXPECT_EQ(window.Operations(), (std::vector<std::string>{"OkPressed", "HandleCommand"}));
}

// One window object goes through three rounds of opening and closing, so each round also checks
// that reopening clears the closing flag left by the one before. The third command ends with the
// same result as Cancel, 2.
TEST_F(WindowTest, OkAndCancelSetTheCloseResultAndEndTheDialogOnce) {
    const std::pair<int, std::int16_t> buttons[] = {{OkID, 1}, {CancelID, 2}, {ThirdID, 2}};
    // Without this the button operations would stop at the recorder and the dialog would stay
    // open.
    window.passToBase = true;
    for (auto [itemID, result] : buttons) {
        SCOPED_TRACE(itemID);
        HWND dialog = OpenWindow();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(window.GetClosing());
        Click(GetDlgItem(dialog, itemID));
        EXPECT_EQ(window.GetCloseResult(), result);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_EQ(window.GetDialogProc(), nullptr);
        EXPECT_TRUE(window.GetClosing());
        EXPECT_TRUE(finale.OpenDialogs().empty());
        // Closing already: a second cancel does not close again.
        window.calls.clear();
        // The base operation is still reached, since passToBase is set. The single recorded entry
        // shows that no further operation follows it.
        window.CancelPressed();
        EXPECT_EQ(window.Operations(), std::vector<std::string>{"CancelPressed"});
    }
}

TEST_F(WindowTest, TheCloseBoxIsCancel) {
    HWND dialog = OpenWindow();
    window.passToBase = true;
    ASSERT_TRUE(win32standin::PressCloseBox(dialog));
    // Closing may record more operations after the first, so the test looks at the first entry
    // alone.
    ASSERT_FALSE(window.calls.empty());
    EXPECT_EQ(window.calls[0].operation, "CancelPressed");
    EXPECT_EQ(window.GetCloseResult(), 2);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(WindowTest, ActivationTimersAndProceduresWithoutAWindowObject) {
    HWND dialog = OpenWindow();
    win32standin::DeactivateWindow(dialog);
    win32standin::ActivateWindow(dialog);
    // No timer is started; the message is sent directly with 7 as its identifier, which must
    // arrive unchanged at HandleTimer.
    SendMessageW(dialog, WM_TIMER, 7, 0);
    std::vector<std::pair<std::string, int>> seen;
    for (const Call& call : window.calls) seen.emplace_back(call.operation, call.a);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"HandleActivate", 0}, {"HandleActivate", 1}, {"HandleTimer", 7}}));
    // With no window object there is nothing to dispatch to, and the procedure must answer 0,
    // meaning not handled.
    EXPECT_EQ(FCUserWindow::FrameworkDialogProc(dialog, WM_COMMAND, OkID, 0, nullptr), 0);
}

// Minimum and maximum track sizes both equal the template's outer size, which leaves no room for
// resizing. The client area is recorded separately; its rectangle starts at 0,0, so right and
// bottom are its width and height.
TEST_F(WindowTest, InitialisationFixesTheSizeAtTheTemplatesAndRecordsTheClientArea) {
    HWND dialog = OpenWindow();
    RECT rect = WindowRectOf(dialog);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(window.GetMinTrackWidth(), Width(rect));
    EXPECT_EQ(window.GetMaxTrackWidth(), Width(rect));
    EXPECT_EQ(window.GetMinTrackHeight(), Height(rect));
    EXPECT_EQ(window.GetMaxTrackHeight(), Height(rect));
    EXPECT_EQ(window.GetClientWidth(), client.right);
    EXPECT_EQ(window.GetClientHeight(), client.bottom);

    // The resize request itself succeeds, but asking for 50 more in width and 30 more in height
    // must leave the outer size as it was.
    ASSERT_TRUE(win32standin::ResizeWindow(dialog, Width(rect) + 50, Height(rect) + 30));
    EXPECT_EQ(Width(WindowRectOf(dialog)), Width(rect));
    EXPECT_EQ(Height(WindowRectOf(dialog)), Height(rect));
}

TEST_F(WindowTest, RestoredResizesReportTheChangeMinimizingAndShadingDoNot) {
    HWND dialog = OpenWindow();
    RECT rect = WindowRectOf(dialog);
    // Initialisation pins the maximum to the template size. Unless it is raised first, the resize
    // below would be held back and no change reported.
    window.SetMaxTrackWidth(Width(rect) + 100);
    window.SetMaxTrackHeight(Height(rect) + 100);
    std::int32_t clientWidth = window.GetClientWidth();
    std::int32_t clientHeight = window.GetClientHeight();

    ASSERT_TRUE(win32standin::ResizeWindow(dialog, Width(rect) + 40, Height(rect) + 10));
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].operation, "HandleResize");
    // The new client size comes first and the old one second. The frame does not change, so
    // growing the outer size by 40 and 10 grows the client area by the same amounts.
    EXPECT_EQ(window.calls[0].a, clientWidth + 40);
    EXPECT_EQ(window.calls[0].b, clientHeight + 10);
    EXPECT_EQ(window.calls[0].c, clientWidth);
    EXPECT_EQ(window.calls[0].d, clientHeight);
    EXPECT_EQ(window.GetClientWidth(), clientWidth + 40);

    window.calls.clear();
    ASSERT_TRUE(win32standin::MinimizeWindow(dialog));
    EXPECT_EQ(window.GetClientWidth(), clientWidth + 40);
    ASSERT_TRUE(win32standin::RestoreWindow(dialog));
    window.SetShade(true);
    window.SetShade(false);
    EXPECT_EQ(window.GetClientWidth(), clientWidth + 40);
    EXPECT_EQ(window.GetClientHeight(), clientHeight + 10);
    // Restoring and unrolling may still call HandleResize. That is accepted as long as the new and
    // old widths agree, because the remembered client size must survive both detours.
    for (const Call& call : window.calls) {
        if (call.operation == "HandleResize") {
            EXPECT_EQ(call.a, call.c) << "a size change was reported";
        }
    }
}

// The messages go straight to the procedure with a null handle, so the window has no recorded size
// at first. 300 by 200 is stored silently, the maximized 900 by 700 is ignored, and 340 is then
// reported with 300 as the old width. Had the maximized size been stored, the old width would be
// 900.
TEST_F(WindowTest, TheFirstRestoredSizeIsOnlyRecorded) {
    RecordingWindow fresh;
    FCUserWindow::FrameworkDialogProc(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200),
                                      &fresh);
    EXPECT_TRUE(fresh.calls.empty());
    EXPECT_EQ(fresh.GetClientWidth(), 300);
    FCUserWindow::FrameworkDialogProc(nullptr, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(900, 700),
                                      &fresh);
    FCUserWindow::FrameworkDialogProc(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(340, 200),
                                      &fresh);
    ASSERT_EQ(fresh.calls.size(), 1u);
    EXPECT_EQ(fresh.calls[0].a, 340);
    EXPECT_EQ(fresh.calls[0].c, 300);
}

// The same arrow is clicked on both controls, so any difference in sign comes from the window's
// handling. The check compares the two deltas with each other instead of with fixed values.
TEST_F(WindowTest, SpinsAreNegatedUnlessTheUpDownSetsItsBuddy) {
    HWND dialog = OpenWindow();
    ASSERT_TRUE(win32standin::ClickUpDownArrow(GetDlgItem(dialog, PlainSpinID), true));
    ASSERT_TRUE(win32standin::ClickUpDownArrow(GetDlgItem(dialog, BuddySpinID), true));
    ASSERT_EQ(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[0].itemID, PlainSpinID);
    EXPECT_EQ(window.calls[1].itemID, BuddySpinID);
    EXPECT_EQ(window.calls[0].a, -window.calls[1].a);
    // Two zero deltas would also satisfy the comparison above, so zero is ruled out separately.
    EXPECT_NE(window.calls[0].a, 0);
}

TEST_F(WindowTest, SelectionChangesOfTabsAndTreesAreCommandsAndUnclaimedItemsAreIgnored) {
    HWND dialog = OpenWindow();
    // Notification codes are negative numbers kept in an unsigned field, hence the cast. The label
    // stands in for a tree or tab control, since the notification is made up by hand. Two codes
    // sent for two items make four notifications, of which the two for the claimed label are
    // expected to be recorded.
    for (UINT code : {TVN_SELCHANGEDA, static_cast<UINT>(-551)}) {
        NMHDR header{GetDlgItem(dialog, LabelID), static_cast<UINT_PTR>(LabelID), code};
        SendMessageW(dialog, WM_NOTIFY, LabelID, reinterpret_cast<LPARAM>(&header));
        NMHDR unclaimed{GetDlgItem(dialog, UnclaimedID), static_cast<UINT_PTR>(UnclaimedID), code};
        SendMessageW(dialog, WM_NOTIFY, UnclaimedID, reinterpret_cast<LPARAM>(&unclaimed));
    }
    ASSERT_EQ(window.calls.size(), 2u);
    for (const Call& call : window.calls) {
        EXPECT_EQ(call.operation, "HandleCommand");
        EXPECT_EQ(call.itemID, LabelID);
    }
}

// Adds the outer height of a rolled-up dialog, 21 pixels, to which shaded windows are compared.
class PlacementTest : public WindowTest {
protected:
    static constexpr int RolledUpHeight = 19 + 2 * 1;  // the stand-in's caption and borders
};

TEST_F(PlacementTest, RestoringRaisesASmallRememberedSizeToTheMinimum) {
    HWND dialog = OpenWindow();
    RECT rect = WindowRectOf(dialog);
    // The maximum is raised so that the larger remembered sizes fit; the minimum stays at the
    // template's size and is the limit under test.
    window.SetMaxTrackWidth(Width(rect) + 200);
    window.SetMaxTrackHeight(Height(rect) + 200);
    struct Case {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    };
    // Width and height are raised independently. In the second row the width of 60 extra is kept
    // while the height, 50 too small, goes back up to the minimum.
    const Case cases[] = {
        {Width(rect) - 100, Height(rect) - 50, Width(rect), Height(rect)},
        {Width(rect) + 60, Height(rect) - 50, Width(rect) + 60, Height(rect)},
        {Width(rect) + 60, Height(rect) + 40, Width(rect) + 60, Height(rect) + 40},
    };
    for (const Case& c : cases) {
        window.SetPlacementX(300);
        window.SetPlacementY(200);
        window.SetPlacementWidth(c.width);
        window.SetPlacementHeight(c.height);
        window.SetPositionKnown(true);
        window.SetSizeKnown(true);
        ASSERT_TRUE(window.RestorePlacement());
        RECT placed = WindowRectOf(dialog);
        EXPECT_EQ(placed.left, 300);
        EXPECT_EQ(placed.top, 200);
        EXPECT_EQ(Width(placed), c.expectedWidth);
        EXPECT_EQ(Height(placed), c.expectedHeight);
        EXPECT_TRUE(window.GetPlacementRestored());
    }
}

// The first restore has no known position, so it must fail and leave the dialog where it is.
// Afterwards 10 by 10 is stored as the size, but the size is never marked as known, so the
// position moves and the dimensions stay.
TEST_F(PlacementTest, WithoutAKnownSizeOnlyThePositionIsRestoredAndWithoutAPositionNothing) {
    HWND dialog = OpenWindow();
    RECT before = WindowRectOf(dialog);
    EXPECT_FALSE(window.RestorePlacement());
    EXPECT_EQ(WindowRectOf(dialog).left, before.left);

    window.SetPlacementX(50);
    window.SetPlacementY(60);
    window.SetPlacementWidth(10);
    window.SetPlacementHeight(10);
    window.SetPositionKnown(true);
    ASSERT_TRUE(window.RestorePlacement());
    RECT placed = WindowRectOf(dialog);
    EXPECT_EQ(placed.left, 50);
    EXPECT_EQ(placed.top, 60);
    EXPECT_EQ(Width(placed), Width(before));
    EXPECT_EQ(Height(placed), Height(before));
}

TEST_F(PlacementTest, RememberedPlacementIsRestoredWhenTheDialogOpensAgain) {
    HWND dialog = OpenWindow();
    // SWP_NOSIZE makes the call ignore the two zeros given as width and height, so just the
    // position changes.
    SetWindowPos(dialog, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    window.RememberPlacement();
    EXPECT_TRUE(window.GetPositionKnown());
    EXPECT_EQ(window.GetPlacementX(), 400);
    EXPECT_EQ(window.GetPlacementY(), 300);
    window.passToBase = true;
    window.CancelPressed();

    // A window that restores its placement on initialisation is put there again when shown.
    struct Restoring : RecordingWindow {
        // The base initialisation runs first, then the placement is restored while the dialog is
        // still being opened, before it is shown.
        void InitWindow() override {
            RecordingWindow::InitWindow();
            RestorePlacement();
        }
    } again;
    // The position alone is handed over and marked as known, so the second dialog keeps its
    // template size.
    again.SetPlacementX(window.GetPlacementX());
    again.SetPlacementY(window.GetPlacementY());
    again.SetPositionKnown(true);
    HWND reopened = Open(again);
    EXPECT_EQ(WindowRectOf(reopened).left, 400);
    EXPECT_EQ(WindowRectOf(reopened).top, 300);
    // Both flags are expected to be down again once opening has finished. After a restore on a
    // dialog that is already open, by contrast, the restored flag stays set.
    EXPECT_FALSE(again.GetInitialised());
    EXPECT_FALSE(again.GetPlacementRestored());
}

// Once cancelled, the window has no handle to measure. Remembering again must then keep the
// earlier values instead of overwriting them with an empty rectangle.
TEST_F(PlacementTest, RememberingAClosedWindowKeepsWhatWasRemembered) {
    HWND dialog = OpenWindow();
    SetWindowPos(dialog, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    window.RememberPlacement();
    int width = window.GetPlacementWidth();
    window.passToBase = true;
    window.CancelPressed();
    window.RememberPlacement();
    EXPECT_EQ(window.GetPlacementX(), 400);
    EXPECT_EQ(window.GetPlacementWidth(), width);
}

TEST_F(PlacementTest, ShadeRollsUpToTheCaptionAndBackAndPlacementAlwaysSeesTheUnrolledSize) {
    HWND dialog = OpenWindow();
    RECT open = WindowRectOf(dialog);
    window.SetShade(true);
    EXPECT_TRUE(window.GetShaded());
    EXPECT_EQ(Height(WindowRectOf(dialog)), RolledUpHeight);
    EXPECT_EQ(Width(WindowRectOf(dialog)), Width(open));
    EXPECT_EQ(window.GetUnshadedHeight(), Height(open));

    // Remembering must store the full height, not the 21 pixels on screen, or the next opening
    // would use the rolled-up size. It must also leave the dialog rolled up afterwards.
    window.RememberPlacement();
    EXPECT_EQ(window.GetPlacementHeight(), Height(open));
    EXPECT_TRUE(window.GetShaded());
    EXPECT_EQ(Height(WindowRectOf(dialog)), RolledUpHeight);

    // The position is already known from remembering, so changing the horizontal value is enough.
    // The restore moves the dialog but must not unroll it.
    window.SetPlacementX(120);
    ASSERT_TRUE(window.RestorePlacement());
    EXPECT_TRUE(window.GetShaded());
    EXPECT_EQ(WindowRectOf(dialog).left, 120);
    EXPECT_EQ(Height(WindowRectOf(dialog)), RolledUpHeight);

    window.SetShade(false);
    EXPECT_FALSE(window.GetShaded());
    EXPECT_EQ(Height(WindowRectOf(dialog)), Height(open));
}

TEST_F(PlacementTest, NothingRollsWhileAMessageBoxIsOpen) {
    HWND dialog = OpenWindow();
    RECT open = WindowRectOf(dialog);
    FCUI ui(finale.MainWindow());
    std::vector<int> heightsDuringBox;
    // The callback runs while the alert below is open, so the heights are collected there and
    // compared once the alert has returned.
    win32standin::WhileMessageBoxIsOpen([&](const win32standin::MessageBoxRecord&) {
        window.SetShade(true);
        heightsDuringBox.push_back(Height(WindowRectOf(dialog)));
        window.RememberPlacement();
        heightsDuringBox.push_back(Height(WindowRectOf(dialog)));
    });
    ui.AlertInfo("Shade me");
    // Both heights are the open one: the request to roll up is refused during the box, and
    // remembering changes nothing on screen either.
    EXPECT_EQ(heightsDuringBox, (std::vector<int>{Height(open), Height(open)}));
    EXPECT_FALSE(window.GetShaded());

    // Rolled up before the box: it stays rolled up, and is remembered at its unrolled height.
    window.SetShade(true);
    win32standin::WhileMessageBoxIsOpen([&](const win32standin::MessageBoxRecord&) {
        window.SetShade(false);
        window.RememberPlacement();
        heightsDuringBox.push_back(Height(WindowRectOf(dialog)));
    });
    ui.AlertInfo("Unshade me");
    EXPECT_TRUE(window.GetShaded());
    // The last entry comes from the second box, where the request to unroll is refused in the same
    // way. The remembered height is still the full one, although the dialog could not be unrolled
    // to measure it.
    EXPECT_EQ(heightsDuringBox.back(), RolledUpHeight);
    EXPECT_EQ(window.GetPlacementHeight(), Height(open));
}

// The dialog is never opened here, so the request must leave the shaded flag unset.
TEST_F(PlacementTest, AWindowOnlyRollsWhenOpen) {
    window.SetShade(true);
    EXPECT_FALSE(window.GetShaded());
}

TEST_F(WindowTest, TheWindowFollowsTheEnabledStateOfFinalesMainWindow) {
    HWND dialog = OpenWindow();
    HWND main = finale.MainWindow();
    // Disabling the main window does not by itself reach the dialog in this test; the status
    // message sent next makes it copy the main window's enabled state.
    EnableWindow(main, FALSE);
    SendMessageW(dialog, 0x036D, 0, 0);  // WM_FLOATSTATUS from Finale's frame
    EXPECT_FALSE(IsWindowEnabled(dialog));
    EnableWindow(main, TRUE);
    SendMessageW(dialog, 0x036D, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(dialog));

    // With syncing switched off, activating the dialog while the main window is disabled must
    // leave the dialog enabled.
    window.SetNoEnableSync(true);
    EnableWindow(main, FALSE);
    win32standin::ActivateWindow(dialog);
    EXPECT_TRUE(IsWindowEnabled(dialog));
}

// Adds nothing to the base fixture; it groups the deferred-move tests under a suite name of their
// own.
class DeferredMoveTest : public WindowTest {};

TEST_F(DeferredMoveTest, MovesAreCollectedAndMadeInOneStep) {
    HWND dialog = OpenWindow();
    FCControl* label = window.FindControl(LabelID);
    FCControl* ok = window.FindControl(OkID);
    HWND labelItem = GetDlgItem(dialog, LabelID);
    HWND okItem = GetDlgItem(dialog, OkID);
    RECT labelBefore = ClientRectOf(labelItem);
    RECT okBefore = ClientRectOf(okItem);

    // From here on moves and resizes are stored on the controls. The label's moves add up to 10
    // across and 7 down, with 20 more in width, while the button gets a height change alone.
    window.BeginDeferredMoves();
    EXPECT_TRUE(window.GetDeferMoves());
    label->MoveBy(5, 7);
    label->MoveBy(5, 0);  // builds on the collected move
    label->ResizeBy(20, 0);
    ok->ResizeBy(0, 4);
    // The real item has not moved yet, but the control already answers with its collected
    // position. Later relative moves depend on this, since they start from the pending position.
    EXPECT_EQ(ClientRectOf(labelItem).left, labelBefore.left);
    EXPECT_EQ(label->GetTop(), labelBefore.top + 7);
    EXPECT_EQ(ok->GetTop(), okBefore.top);

    EXPECT_TRUE(window.EndDeferredMoves());
    EXPECT_FALSE(window.GetDeferMoves());
    RECT labelAfter = ClientRectOf(labelItem);
    EXPECT_EQ(labelAfter.left, labelBefore.left + 10);
    EXPECT_EQ(labelAfter.top, labelBefore.top + 7);
    EXPECT_EQ(Width(labelAfter), Width(labelBefore) + 20);
    RECT okAfter = ClientRectOf(okItem);
    // A pending resize without a pending move must leave the position alone, so the button grows
    // by 4 in place.
    EXPECT_EQ(okAfter.left, okBefore.left);
    EXPECT_EQ(Height(okAfter), Height(okBefore) + 4);
    EXPECT_FALSE(label->IsMovePending() || label->IsSizePending() || ok->IsSizePending());
}

// A failed end does not leave deferring mode. The move made afterwards is therefore still
// collected, and the second end carries it out.
TEST_F(DeferredMoveTest, EndingWithNothingPendingFailsAndKeepsCollecting) {
    HWND dialog = OpenWindow();
    window.BeginDeferredMoves();
    EXPECT_FALSE(window.EndDeferredMoves());
    EXPECT_TRUE(window.GetDeferMoves());

    FCControl* label = window.FindControl(LabelID);
    RECT before = ClientRectOf(GetDlgItem(dialog, LabelID));
    label->MoveBy(3, 0);
    EXPECT_EQ(ClientRectOf(GetDlgItem(dialog, LabelID)).left, before.left);
    EXPECT_TRUE(window.EndDeferredMoves());
    EXPECT_EQ(ClientRectOf(GetDlgItem(dialog, LabelID)).left, before.left + 3);
}

TEST_F(DeferredMoveTest, WithoutDeferringControlsMoveAtOnceAndAClosedWindowDefersNothing) {
    // The dialog is not open yet, so the request has no effect, and it must not take effect later
    // when the dialog opens.
    window.BeginDeferredMoves();
    EXPECT_FALSE(window.GetDeferMoves());
    HWND dialog = OpenWindow();
    FCControl* label = window.FindControl(LabelID);
    HWND item = GetDlgItem(dialog, LabelID);
    RECT before = ClientRectOf(item);
    label->MoveBy(4, 6);
    label->ResizeBy(-10, 2);
    RECT moved = ClientRectOf(item);
    EXPECT_EQ(moved.left, before.left + 4);
    EXPECT_EQ(moved.top, before.top + 6);
    EXPECT_EQ(Width(moved), Width(before) - 10);
    EXPECT_EQ(Height(moved), Height(before) + 2);
    // Setting the width is absolute, unlike the relative resize before it, and must keep the
    // height that resize produced.
    label->SetWidth(33);
    EXPECT_EQ(Width(ClientRectOf(item)), 33);
    EXPECT_EQ(Height(ClientRectOf(item)), Height(before) + 2);
    EXPECT_EQ(label->GetTop(), moved.top);
}

}  // namespace
}  // namespace uitest
