// Dialog creation, dialog units, placement and sizing, activation and closing.
#include "dialogfixture.h"

namespace standintest {
namespace {

using win32standin::DialogTemplate;

// Reduces recorded messages to their numbers, so that an order of arrival can be compared as one
// list and a failure prints the whole sequence.
std::vector<UINT> Kinds(const std::vector<Message>& messages) {
    std::vector<UINT> kinds;
    for (const Message& message : messages) kinds.push_back(message.message);
    return kinds;
}

// Client rectangles start at 0, 0, so right and bottom are the width and height.
RECT ClientRectOf(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

// A control's rectangle in its dialog's client coordinates.
RECT PlaceInDialog(HWND dialog, HWND control) {
    // The window rectangle is in screen coordinates and includes the control's border. Both
    // corners are converted, so the result keeps the control's size and changes only its origin.
    RECT rect{};
    GetWindowRect(control, &rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// RECT has no comparison of its own, and comparing side by side shows which edge is off.
void ExpectRect(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

TEST_F(DialogTest, CreationSendsInitDialogThenShowsAndActivates) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    // WM_SIZE is let through the filter although it is not expected: the comparison thereby also
    // states that creation sends none. A dialog that lays out its controls on WM_SIZE has to do so
    // at WM_INITDIALOG too.
    auto order = Kinds(recorder_.Only({WM_INITDIALOG, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                                       WM_ACTIVATE, WM_WINDOWPOSCHANGED, WM_SIZE}));
    std::vector<UINT> expected{WM_INITDIALOG, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATE,
                               WM_WINDOWPOSCHANGED};
    EXPECT_EQ(order, expected);
    // Both flags are noted while WM_INITDIALOG is handled: the controls can already be filled, and
    // the user does not see it happen because the window is still hidden.
    EXPECT_TRUE(recorder_.itemsExistedAtInit);
    EXPECT_FALSE(recorder_.visibleAtInit);
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(GetActiveWindow(), dialog_);
    EXPECT_EQ(GetFocus(), Item(TreeID)) << "the first tab stop takes the focus";
    auto showing = recorder_.Only({WM_SHOWWINDOW});
    EXPECT_EQ(showing.front().wParam, WPARAM{TRUE});
}

TEST_F(DialogTest, TemplateWithoutVisibleStyleStaysHiddenAndInactive) {
    DialogTemplate dialog = SmallDialog();
    // Clears just this bit, so the other styles and the controls are those of the usual dialog.
    dialog.style &= ~WS_VISIBLE;
    ASSERT_NE(Create(dialog), nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog_));
    EXPECT_TRUE(recorder_.Only({WM_SHOWWINDOW, WM_ACTIVATE}).empty());
    // Creating the dialog does not activate it either; it takes a later call to show it.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(DialogTest, DialogUnitsBecomePixelsAtSixByThirteenForEightPointFont) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    // 320 x 190 units: 320 * 6 / 4 = 480, 190 * 13 / 8 = 308.75, rounded.
    ExpectRect(ClientRectOf(dialog_), {0, 0, 480, 309});
    struct Case {
        int id;
        RECT pixels;
    };
    // Each rectangle is written as its corner plus its size, because the two are converted from
    // units and rounded separately.
    const Case cases[] = {
        {LabelID, {15, 16, 15 + 165, 16 + 13}},
        {EditID, {210, 81, 210 + 75, 81 + 20}},    // 12 units high: 19.5 rounds up
        {CheckID, {210, 57, 210 + 128, 57 + 16}},  // 85 * 6 / 4 = 127.5, 35 * 13 / 8 = 56.9
        {PopupID, {15, 228, 15 + 128, 228 + 21}},  // a drop-down list is its closed field
        {GoID, {-15, -16, -15 + 3, -16 + 3}},      // outside the client area
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.id);
        // The mapping covers the control's outer rectangle; its border lies inside these numbers.
        ExpectRect(PlaceInDialog(dialog_, Item(item.id)), item.pixels);
    }
}

TEST_F(DialogTest, FrameAndCaptionSurroundTheTemplatesClientArea) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    RECT window{};
    GetWindowRect(dialog_, &window);
    POINT origin{0, 0};
    ClientToScreen(dialog_, &origin);
    // (20, 40) units = (30, 65) pixels for the client area; a 4-pixel sizing frame and a
    // 19-pixel caption around it.
    EXPECT_EQ(origin.x, 30);
    EXPECT_EQ(origin.y, 65);
    // Left is 30 - 4 = 26 and top is 65 - 4 - 19 = 42. The frame adds 4 pixels on both sides,
    // hence 8 to width and height, and the caption adds its height once.
    ExpectRect(window, {26, 42, 26 + 480 + 8, 42 + 309 + 8 + GetSystemMetrics(SM_CYCAPTION)});
}

TEST_F(DialogTest, TemplateWithoutFontUsesSystemFontUnits) {
    DialogTemplate dialog = SmallDialog();
    // Without this style the template's font is not used, and the larger system font sets the size
    // of a unit.
    dialog.style &= ~DS_SETFONT;
    ASSERT_NE(Create(dialog), nullptr);
    // The system font's unit base is 8 by 16: 320 * 8 / 4 = 640 and 190 * 16 / 8 = 380, against
    // 480 by 309 with the template's font.
    ExpectRect(ClientRectOf(dialog_), {0, 0, 640, 380});
    // 4 by 8 units are one base unit in both directions, so converting them in place yields the
    // base itself.
    RECT units{0, 0, 4, 8};
    MapDialogRect(dialog_, &units);
    ExpectRect(units, {0, 0, 8, 16});
}

TEST_F(DialogTest, UnknownControlClassMakesNoDialog) {
    DialogTemplate dialog = SmallDialog();
    // A single control that cannot be made is enough to fail the whole dialog, so the caller gets
    // null and not a dialog with a gap.
    dialog.items.push_back({0, 0, WS_CHILD, 0, 0, 1, 1, 999, u"NoSuchClass", u""});
    EXPECT_EQ(Create(dialog), nullptr);
}

TEST_F(DialogTest, SetWindowPosMovesAndSizesInClientCoordinates) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    HWND edit = Item(EditID);
    // SWP_NOSIZE makes the two zeros for width and height meaningless; without it the edit would
    // shrink to nothing. The second call below uses SWP_NOMOVE in the same way for the position.
    ASSERT_TRUE(SetWindowPos(edit, nullptr, 40, 50, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
    ExpectRect(PlaceInDialog(dialog_, edit), {40, 50, 40 + 75, 50 + 20});
    ASSERT_TRUE(SetWindowPos(edit, nullptr, 0, 0, 100, 30,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
    // The corner stays at 40, 50, so the far corner is 40 + 100 = 140 and 50 + 30 = 80.
    ExpectRect(PlaceInDialog(dialog_, edit), {40, 50, 140, 80});
    // A one-pixel border on each side.
    ExpectRect(ClientRectOf(edit), {0, 0, 98, 28});
}

TEST_F(DialogTest, DeferredMovesHappenTogetherAtTheEnd) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    HWND edit = Item(EditID);
    HWND check = Item(CheckID);
    RECT editBefore = PlaceInDialog(dialog_, edit);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    HDWP positions = BeginDeferWindowPos(2);
    // The handle is taken from the return value each time, because the batch may be moved to new
    // storage as it grows and the old handle is then no longer valid.
    positions = DeferWindowPos(positions, edit, nullptr, 5, 6, 0, 0, flags | SWP_NOSIZE);
    positions = DeferWindowPos(positions, check, nullptr, 7, 8, 50, 9, flags);
    ASSERT_NE(positions, nullptr);
    // Nothing has moved yet: the batch only collects positions until it is ended.
    ExpectRect(PlaceInDialog(dialog_, edit), editBefore);
    ASSERT_TRUE(EndDeferWindowPos(positions));
    ExpectRect(PlaceInDialog(dialog_, edit), {5, 6, 5 + 75, 6 + 20});
    // The check box is moved and sized, so it ends at 7 + 50 = 57 and 8 + 9 = 17, while the edit
    // kept its 75 by 20.
    ExpectRect(PlaceInDialog(dialog_, check), {7, 8, 57, 17});
    EXPECT_FALSE(EndDeferWindowPos(positions)) << "a finished batch is gone";
}

TEST_F(DialogTest, UserResizeIsClampedByTrackingLimitsAndReportedRestored) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    // The recorder hands these limits out when the dialog is asked for them with WM_GETMINMAXINFO,
    // so they apply from the next resize on.
    recorder_.setLimits = true;
    recorder_.limits.ptMinTrackSize = {300, 200};
    recorder_.limits.ptMaxTrackSize = {600, 400};
    recorder_.messages.clear();
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // One size below both limits, one above both and one between them, which must pass unchanged.
    const Case cases[] = {{100, 100, 300, 200}, {900, 900, 600, 400}, {500, 350, 500, 350}};
    for (const Case& size : cases) {
        ASSERT_TRUE(win32standin::ResizeWindow(dialog_, size.width, size.height));
        RECT window{};
        GetWindowRect(dialog_, &window);
        EXPECT_EQ(window.right - window.left, size.expectedWidth);
        EXPECT_EQ(window.bottom - window.top, size.expectedHeight);
        // The record is not cleared between passes, so the last WM_SIZE is the one this resize
        // caused.
        auto sizes = recorder_.Only({WM_SIZE});
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.back().wParam, SIZE_RESTORED);
        RECT client = ClientRectOf(dialog_);
        // WM_SIZE carries the client area, width in the low word and height in the high one. It is
        // smaller than the window size checked above by the frame and caption.
        EXPECT_EQ(LOWORD(static_cast<UINT_PTR>(sizes.back().lParam)), client.right);
        EXPECT_EQ(HIWORD(static_cast<UINT_PTR>(sizes.back().lParam)), client.bottom);
    }
    EXPECT_FALSE(recorder_.Only({WM_GETMINMAXINFO}).empty());
}

TEST_F(DialogTest, MinimizeAndRestoreReportTheirSizeKinds) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    RECT before{};
    GetWindowRect(dialog_, &before);
    recorder_.messages.clear();
    ASSERT_TRUE(win32standin::MinimizeWindow(dialog_));
    auto sizes = recorder_.Only({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    // A minimized window reports a size of 0 by 0. A layout that took it at face value would
    // collapse the controls, so the kind in wParam has to be looked at first.
    EXPECT_EQ(sizes[0].lParam, 0);
    EXPECT_NE(GetActiveWindow(), dialog_);
    ASSERT_TRUE(win32standin::RestoreWindow(dialog_));
    sizes = recorder_.Only({WM_SIZE});
    // The recorder still holds the first WM_SIZE, so the restoring one is the second entry.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1].wParam, SIZE_RESTORED);
    RECT after{};
    GetWindowRect(dialog_, &after);
    // Restoring brings back position and size exactly, not just the size.
    ExpectRect(after, before);
}

TEST_F(DialogTest, ActivationChangesReachTheDialog) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    recorder_.messages.clear();
    win32standin::DeactivateWindow(dialog_);
    win32standin::ActivateWindow(dialog_);
    auto activations = recorder_.Only({WM_ACTIVATE});
    ASSERT_EQ(activations.size(), 2u);
    // The low word tells how the activation changed; the high word is left out of the comparison,
    // since it carries the minimized state.
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_CLICKACTIVE);
}

TEST_F(DialogTest, CloseBoxSendsCloseThenCancelCommand) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    recorder_.messages.clear();
    ASSERT_TRUE(win32standin::PressCloseBox(dialog_));
    auto seen = recorder_.Only({WM_CLOSE, WM_COMMAND});
    // The close box leads to WM_CLOSE, whose default handling in a dialog becomes a command with
    // IDCANCEL. A dialog can therefore treat the box and a Cancel button in one place.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, UINT{WM_CLOSE});
    EXPECT_EQ(seen[1].wParam, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    EXPECT_TRUE(IsWindow(dialog_)) << "a modeless dialog closes only when its procedure says so";
}

TEST_F(DialogTest, DestroyingTheDialogDestroysItsItems) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    // The handle is fetched while the dialog exists, as there is no dialog left to look it up in
    // afterwards.
    HWND edit = Item(EditID);
    ASSERT_TRUE(DestroyWindow(dialog_));
    EXPECT_FALSE(IsWindow(dialog_));
    EXPECT_FALSE(IsWindow(edit));
    // The focus was on a control of this dialog and must not stay on a window that is gone.
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(DialogTest, WindowDataAndStylesAreReadable) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    // The style comes back as a signed number; the cast lets it be masked and compared with the
    // unsigned style constants.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(dialog_, GWL_STYLE)) & WS_THICKFRAME,
              WS_THICKFRAME);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(Item(EditID), GWL_STYLE)) & WS_CHILD, WS_CHILD);
    int value = 42;
    // The slot holds one pointer-sized value for the dialog's owner. The address of a local
    // variable shows that a pointer comes back whole.
    SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(GetWindowLongPtrW(dialog_, DWLP_USER), reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(GetParent(Item(EditID)), dialog_);
    EXPECT_EQ(GetDlgCtrlID(Item(EditID)), EditID);
}

TEST_F(DialogTest, ShowWindowAndEnableWindowReportThePreviousState) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    HWND edit = Item(EditID);
    // ShowWindow returns whether the window was visible before: true when hiding it, false when
    // showing it again.
    EXPECT_TRUE(ShowWindow(edit, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(edit));
    EXPECT_FALSE(ShowWindow(edit, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(edit));
    // EnableWindow answers the other way round: it returns whether the window was disabled before.
    // The first call therefore gives false for an enabled edit, and the second true.
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    EXPECT_TRUE(IsWindowEnabled(edit));
}

TEST_F(DialogTest, InvalidationsAreCounted) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    InvalidateRect(Item(EditID), nullptr, FALSE);
    InvalidateRect(Item(EditID), nullptr, TRUE);
    // Two calls count as two, whether or not the background is to be erased, and they are not
    // merged although nothing was painted in between. The count belongs to the one window: its
    // neighbour stays at 0.
    EXPECT_EQ(win32standin::InvalidationCount(Item(EditID)), 2);
    EXPECT_EQ(win32standin::InvalidationCount(Item(CheckID)), 0);
}

}  // namespace
}  // namespace standintest
