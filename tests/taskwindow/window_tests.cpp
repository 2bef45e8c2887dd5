// The task window as a user meets it: opened from Finale's menu, a task chosen in the tree or
// the popups, its options set, applied, closed and opened again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "taskwindow/catalogue.h"
#include "taskwindow/taskapply.h"
#include "tests/taskwindow/windowfixture.h"

namespace windowtest {
namespace {

using win32standin::Click;

constexpr std::int32_t LayersGroup = 1;
constexpr std::int32_t CopyTask = 1001;
constexpr std::int32_t MoveTask = 1002;
constexpr std::int32_t SwapTask = 1003;

// The fixture's reset leaves TaskSettings.task at 0, so there is no last task to select. The tree
// is the chooser here and both popups stay hidden; macro-friendly mode swaps them.
TEST_F(TaskWindowTest, OpensWithTheOfferedGroupsAndNothingChosen) {
    Invoke();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(finale.OpenDialogs(), std::vector<HWND>{Dialog()});
    FCTreeNode* root = Window()->GetTaskTree()->GetRootNode();
    ASSERT_EQ(root->GetCount(), 3);
    EXPECT_EQ(std::u16string(root->GetChildAt(2)->GetText()->GetUnicodeString()), u"Chord Lines");
    // The tree view counts items at every level, expanded or not: three groups and the 22 items
    // below them.
    EXPECT_EQ(SendMessageW(Item(TreeItem), TVM_GETCOUNT, 0, 0), 3 + 22);
    EXPECT_FALSE(Shown(GroupPopupItem));
    EXPECT_FALSE(Shown(TaskPopupItem));
    EXPECT_TRUE(ShownOptions().empty());
    EXPECT_EQ(TextOf(DescriptionItem), u"");
    EXPECT_EQ(Window()->GetShownTaskID(), 0);
}

TEST_F(TaskWindowTest, AGroupNodeShowsItsDescriptionAndHidesEveryOption) {
    Invoke();
    // A task comes first so that there are options on show. Without it the empty list after
    // choosing the group would prove nothing.
    ASSERT_TRUE(Choose(CopyTask));
    EXPECT_FALSE(ShownOptions().empty());
    ASSERT_TRUE(Choose(LayersGroup));
    EXPECT_EQ(TextOf(DescriptionItem), u"Tasks related to layer-related music lines.");
    EXPECT_TRUE(ShownOptions().empty());
    // Apply with a group chosen only beeps.
    finale.Build("staff | C4w |");
    // With music selected, the missing undo entry is due to the chosen group and not to an empty
    // selection.
    finale.Select(host::Region::Measures(1, 1, 1, 1));
    Click(Item(ApplyItem));
    EXPECT_EQ(win32standin::Beeps(), std::vector<UINT>{0x30});
    EXPECT_TRUE(finale.UndoNames().empty());
}

TEST_F(TaskWindowTest, ATaskShowsItsOwnOptionsDescriptionAndStoredValues) {
    // Set before the window opens, and different from the default 2, so the popup can only have it
    // from the settings. Layers count from 1 and popup rows from 0, so layer 4 is row 3.
    TaskSettings.copyDestination = 4;
    Invoke();
    ASSERT_TRUE(Choose(CopyTask));
    EXPECT_EQ(ShownOptions(), (std::vector<int>{103, 104, 105, 107, 108, 110}));
    EXPECT_EQ(TextOf(103), u"From layer:");
    EXPECT_EQ(PopupSelection(Popup2Item), 3);
    EXPECT_EQ(TextOf(DescriptionItem),
              u"Copies the contents from one source layer to another destination layer.");
    // The layout keeps the options inside the option area, right of the tree.
    for (int id : ShownOptions()) EXPECT_GT(Place(id).left, Place(TreeItem).right) << id;
}

TEST_F(TaskWindowTest, SwitchingTasksStoresTheOptionsOfTheTaskLeft) {
    Invoke();
    ASSERT_TRUE(Choose(CopyTask));
    ASSERT_TRUE(Pick(Popup2Item, 2));
    // Picking a row does not store it yet: this is still the default 2. Row 2 means layer 3, which
    // reaches TaskSettings when the task is left, as the check after choosing Move shows.
    EXPECT_EQ(TaskSettings.copyDestination, 2);
    ASSERT_TRUE(Choose(MoveTask));
    EXPECT_EQ(TaskSettings.copyDestination, 3);
    EXPECT_EQ(TextOf(112), u"Existing contents:");
    ASSERT_TRUE(Choose(CopyTask));
    // The row comes back from the stored value, layer 3, and not from whatever the popup last
    // showed.
    EXPECT_EQ(PopupSelection(Popup2Item), 2);
}

TEST_F(TaskWindowTest, ResizingMovesTheOptionAreaAndWidensTheTree) {
    Invoke();
    ASSERT_TRUE(Choose(CopyTask));
    // All places are read before the resize, so each expectation is an old value plus 40 across or
    // 10 down. The tree takes up the extra width and height, the options only move right, the
    // respace box only moves down, and Apply moves both ways.
    RECT window = WindowPlace();
    RECT tree = Place(TreeItem);
    RECT popup = Place(Popup1Item);
    RECT apply = Place(ApplyItem);
    RECT respace = Place(RespaceItem);
    // The 40 extra pixels must stay within the growth the window allows, a fifth of its opening
    // width, or the resize would be cut short and the sums below would not hold.
    ASSERT_TRUE(win32standin::ResizeWindow(Dialog(), window.right - window.left + 40,
                                           window.bottom - window.top + 10));
    EXPECT_EQ(Place(TreeItem).right - Place(TreeItem).left, tree.right - tree.left + 40);
    EXPECT_EQ(Place(TreeItem).bottom, tree.bottom + 10);
    EXPECT_EQ(Place(Popup1Item).left, popup.left + 40);
    EXPECT_EQ(Place(Popup1Item).top, popup.top);
    EXPECT_EQ(Place(ApplyItem).left, apply.left + 40);
    EXPECT_EQ(Place(ApplyItem).top, apply.top + 10);
    EXPECT_EQ(Place(RespaceItem).left, respace.left);
    EXPECT_EQ(Place(RespaceItem).top, respace.top + 10);
    // The guide moves with the options: the next task is laid out in the moved area.
    ASSERT_TRUE(Choose(MoveTask));
    EXPECT_EQ(Place(Popup1Item).left, popup.left + 40);
}

// The opening width is the minimum and 12/10 of it the maximum. A window 600 wide that is asked
// for 1200 stops at 720, and asked for 300 it stays at 600. The multiplication comes first because
// 12 / 10 alone is 1 in integers.
TEST_F(TaskWindowTest, TheWindowGrowsOnlyWithinItsLimits) {
    Invoke();
    RECT window = WindowPlace();
    int width = window.right - window.left;
    ASSERT_TRUE(win32standin::ResizeWindow(Dialog(), width * 2, window.bottom - window.top));
    EXPECT_EQ(WindowPlace().right - WindowPlace().left, width * 12 / 10);
    ASSERT_TRUE(win32standin::ResizeWindow(Dialog(), width / 2, window.bottom - window.top));
    EXPECT_EQ(WindowPlace().right - WindowPlace().left, width);
}

TEST_F(TaskWindowTest, WindowShadeRollsUpOnDeactivationButNotForAMessageBox) {
    WriteOptions("ZKLAMELLO_WINDOWSHADE=1\r\n");
    finale.Build("staff | C4w |");
    finale.Select(host::Region::Measures(1, 1, 1, 1));
    Invoke();
    ASSERT_TRUE(Window()->GetWindowShadeMode());
    win32standin::ActivateWindow(Dialog());
    int height = WindowPlace().bottom - WindowPlace().top;
    win32standin::DeactivateWindow(Dialog());
    // Rolled up, only the caption and the upper and lower border remain. The full height must come
    // back on the next activation, which is why it was read beforehand.
    EXPECT_EQ(WindowPlace().bottom - WindowPlace().top,
              GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER));
    win32standin::ActivateWindow(Dialog());
    EXPECT_EQ(WindowPlace().bottom - WindowPlace().top, height);

    // Swap wants two layers; the box that says so takes the activation away.
    ASSERT_TRUE(Choose(SwapTask));
    TickLayers(0b0001);
    int heightDuringBox = 0;
    // The height has to be read while the box is open. Once it closes, the window may be active
    // and unrolled again, and a wrong roll-up would go unnoticed.
    win32standin::WhileMessageBoxIsOpen([&](const win32standin::MessageBoxRecord&) {
        heightDuringBox = WindowPlace().bottom - WindowPlace().top;
    });
    Click(Item(ApplyItem));
    // The callback refers to local variables of this test, so it must be removed before they go
    // out of scope.
    win32standin::WhileMessageBoxIsOpen(nullptr);
    ASSERT_EQ(win32standin::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(heightDuringBox, height);
    EXPECT_EQ(WindowPlace().bottom - WindowPlace().top, height);
}

TEST_F(TaskWindowTest, WithoutWindowShadeAWindowStaysUnrolled) {
    // The key is present, but "yes" does not switch the mode on as 1 does, so a deactivation
    // leaves the height alone.
    WriteOptions("ZKLAMELLO_WINDOWSHADE=yes\r\n");
    Invoke();
    EXPECT_FALSE(Window()->GetWindowShadeMode());
    int height = WindowPlace().bottom - WindowPlace().top;
    win32standin::ActivateWindow(Dialog());
    win32standin::DeactivateWindow(Dialog());
    EXPECT_EQ(WindowPlace().bottom - WindowPlace().top, height);
}

TEST_F(TaskWindowTest, MacroFriendlyModeOffersGroupAndTaskPopups) {
    WriteOptions("ZKLAMELLO_MACROFRIENDLYMODE=1\r\n");
    // The stored task has to set both popups on opening: Move is the second task of the first
    // group, hence rows 0 and 1 below.
    TaskSettings.task = MoveTask;
    Invoke();
    EXPECT_FALSE(Shown(TreeItem));
    EXPECT_EQ(PopupRows(GroupPopupItem),
              (std::vector<std::string>{"Layers", "Staves", "Chord Lines"}));
    EXPECT_EQ(PopupSelection(GroupPopupItem), 0);
    EXPECT_EQ(PopupSelection(TaskPopupItem), 1);
    EXPECT_EQ(Window()->GetShownTaskID(), MoveTask);

    // Changing the group refills the task popup with that group's tasks, so the same row number
    // then means another task.
    ASSERT_TRUE(Pick(GroupPopupItem, 2));
    EXPECT_EQ(PopupRows(TaskPopupItem),
              (std::vector<std::string>{"Add", "Delete", "Drop", "Keep", "Rotate", "Transpose",
                                        "Split Unisons"}));
    ASSERT_TRUE(Pick(TaskPopupItem, 3));
    // Row 3 is Keep, the fourth task of Chord Lines.
    EXPECT_EQ(Window()->GetShownTaskID(), 1204);
    // Back in Layers, the task last chosen there is chosen again.
    ASSERT_TRUE(Pick(GroupPopupItem, 0));
    EXPECT_EQ(PopupSelection(TaskPopupItem), 1);
    EXPECT_EQ(Window()->GetShownTaskID(), MoveTask);
    // Each of the two groups remembers its own row: Layers came back with row 1, and Chord Lines
    // must come back with row 3.
    ASSERT_TRUE(Pick(GroupPopupItem, 2));
    EXPECT_EQ(PopupSelection(TaskPopupItem), 3);
}

TEST_F(TaskWindowTest, TheLayerListHasOneUntickedRowPerLayer) {
    Invoke();
    HWND list = Item(LayerListItem);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
    // The number of rows comes from the host, which is asked once for the opening and not once per
    // row.
    EXPECT_EQ(finale.CallCount("FX_GetMaxLayers"), 1);
    const FCCtrlDataList* layers = Window()->GetOptionControls().DataList1;
    for (int row = 0; row < 4; ++row) {
        ASSERT_NE(layers->GetRowAt(row), nullptr);
        // Row 0 is labelled "1" and row 3 "4".
        EXPECT_EQ(std::u16string(layers->GetRowAt(row)->GetItemAt(0)->GetUnicodeString()),
                  std::u16string(1, static_cast<char16_t>(u'1' + row)));
        // The state image index sits in bits 12 to 15. Index 1, here 0x1000, is the empty check
        // box and index 2, 0x2000, the ticked one.
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK), 0x1000);
    }
}

TEST_F(TaskWindowTest, AltTSelectsTheFirstGroupAndFocusesTheTree) {
    Invoke();
    // From the respace box the next control with the letter is the hidden Tasks button.
    Click(Item(RespaceItem));
    // The second click restores the box's check, so the pair only moves the focus.
    Click(Item(RespaceItem));
    ASSERT_TRUE(win32standin::PressMnemonic(Dialog(), u't'));
    EXPECT_EQ(SelectedNodeValue(), LayersGroup);
    EXPECT_EQ(GetFocus(), Item(TreeItem));
    EXPECT_EQ(TextOf(DescriptionItem), u"Tasks related to layer-related music lines.");
}

TEST_F(TaskWindowTest, ReopeningRestoresTheLastTaskItsOptionsAndThePlace) {
    Invoke();
    ASSERT_TRUE(Choose(CopyTask));
    ASSERT_TRUE(Pick(Popup1Item, 2));
    Click(Item(RespaceItem));
    // The two zeros for width and height are ignored because of SWP_NOSIZE.
    ASSERT_TRUE(SetWindowPos(Dialog(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    Click(Item(CloseItem));
    ASSERT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(finale.OpenDialogs().empty());
    EXPECT_EQ(TaskSettings.task, CopyTask);
    // The option is on by default, so the single click above turned it off. It must still be off
    // when the window opens again.
    EXPECT_FALSE(TaskSettings.respaceIfNecessary);
    // Closing keeps the options set since the last switch.
    EXPECT_EQ(TaskSettings.copySource, 3);

    Invoke();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(SelectedNodeValue(), CopyTask);
    // The source was stored as layer 3, which is row 2 again.
    EXPECT_EQ(PopupSelection(Popup1Item), 2);
    EXPECT_EQ(SendMessageW(Item(RespaceItem), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(WindowPlace().left, 300);
    EXPECT_EQ(WindowPlace().top, 200);
}

// The layer list's rows are made again on each opening; the old ones must not answer for them.
TEST_F(TaskWindowTest, AfterReopeningTheLayerListHoldsOnlyTheNewRows) {
    // Each opening makes four rows. If the old ones stayed, the fourth opening below would leave
    // 16, and row 4 would exist.
    for (int opening = 0; opening < 3; ++opening) {
        Invoke();
        Click(Item(CloseItem));
    }
    Invoke();
    const TaskOptionControls& options = Window()->GetOptionControls();
    EXPECT_NE(options.DataList1->GetRowAt(3), nullptr);
    EXPECT_EQ(options.DataList1->GetRowAt(4), nullptr);
    ASSERT_TRUE(Choose(SwapTask));
    TickLayers(0b0100);
    // The handler is made directly, so the layer checks are read straight from the controls
    // without an edit. The mask has one bit per layer: a tick at layer 3 alone is 0b0100, which is
    // 4.
    std::unique_ptr<FCLMTaskBlockHandler> swap(CreateTaskHandler(SwapTask, nullptr, options));
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap->GetLayerChecks(), 4u);
    EXPECT_EQ(FCLMTaskBlockHandler::CountCheckedRows(options.DataList1), 1);
}

// The tree's nodes are made again too; no handle of the old tree view may reach the new one.
TEST_F(TaskWindowTest, AfterReopeningEveryNodeNamesAnItemOfTheNewTree) {
    Invoke();
    // Kept only to be compared. Once the window is closed these handles name no item and must not
    // be sent to a tree.
    std::vector<HTREEITEM> old;
    // The root node stays the same object over the reopening and is used again below; the nodes
    // under it are the ones made anew.
    FCTreeNode* root = Window()->GetTaskTree()->GetRootNode();
    for (int group = 0; group < root->GetCount(); ++group)
        old.push_back(root->GetChildAt(group)->GetItemHandle());
    Click(Item(CloseItem));
    Invoke();
    HWND tree = Item(TreeItem);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3 + 22);
    EXPECT_EQ(win32standin::ForeignTreeItemRequests(tree), 0);
    for (int group = 0; group < root->GetCount(); ++group) {
        FCTreeNode* node = root->GetChildAt(group);
        EXPECT_EQ(std::find(old.begin(), old.end(), node->GetItemHandle()), old.end());
        TVITEMW query{};
        // hItem says which item is asked for, and TVIF_PARAM has its lParam filled in.
        query.mask = TVIF_HANDLE | TVIF_PARAM;
        query.hItem = node->GetItemHandle();
        ASSERT_NE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)), 0);
        // Node and item must name each other: the node holds the item's handle, and the item's
        // lParam holds the address of the node.
        EXPECT_EQ(query.lParam, reinterpret_cast<LPARAM>(node));
    }
}

// A place remembered on a monitor that is gone is not used; one on the screen is.
TEST_F(TaskWindowTest, AStoredPlaceOffTheScreenKeepsTheTemplatePlace) {
    struct Case {
        int x;
        int expectedLeft;  // -1: the template's
    };
    for (const Case& c : {Case{5000, -1}, Case{1500, 1500}}) {
        SCOPED_TRACE(c.x);
        // All four keys are written because a placement with one missing counts as unknown, and
        // the template's place would then be used for the wrong reason.
        WriteBytes(Prefs(), "ZKLAMEL_WINDOWX=" + std::to_string(c.x) +
                                "\nZKLAMEL_WINDOWY=100\nZKLAMEL_WINDOWWIDTH=660"
                                "\nZKLAMEL_WINDOWHEIGHT=420\n");
        TaskSettings.RestoreDefaults();
        Invoke();
        RECT placed = WindowPlace();
        if (c.expectedLeft >= 0) {
            EXPECT_EQ(placed.left, c.expectedLeft);
        } else {
            // The template's place is not spelled out as a number. It is enough that the window
            // overlaps the screen from left to right, which a left edge of 5000 would not.
            EXPECT_LT(placed.left, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_GT(placed.right, 0);
        }
        // Ends this round so that the next Invoke starts afresh and reads its own file. That file
        // is written after this call, so nothing stored on termination can replace it.
        FinaleExtensionTerminate(0);
    }
}

// The default options copy layer 1 to layer 2. Both selected measures change, yet the undo list
// has one entry, and the window stays open afterwards.
TEST_F(TaskWindowTest, ApplyRunsTheChosenTaskAsOneEdit) {
    finale.Build("staff | C4w | D4h E4h |");
    finale.Select(host::Region::Measures(1, 1, 1, 2));
    Invoke();
    ASSERT_TRUE(Choose(CopyTask));
    Click(Item(ApplyItem));
    EXPECT_EQ(finale.UndoNames(), std::vector<std::u16string>{u"Copy"});
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 C4w L2: C4w | D4h E4h L2: D4h E4h |\n");
    EXPECT_EQ(TaskSettings.task, CopyTask);
    EXPECT_NE(Dialog(), nullptr);
}

// The host's window is disabled under a box and the task window follows it; when the box goes
// Finale's frame tells its floating windows, and the task window takes input again.
TEST_F(TaskWindowTest, AfterAnErrorBoxTheWindowTakesInputAgain) {
    finale.Build("staff | C4w |");
    finale.Select(host::Region::Measures(1, 1, 1, 1));
    Invoke();
    ASSERT_TRUE(Choose(SwapTask));
    TickLayers(0b0001);
    bool disabledDuringBox = false;
    win32standin::WhileMessageBoxIsOpen([&](const win32standin::MessageBoxRecord& box) {
        // Both facts are noted while the box is open, since the window is enabled again once it
        // has closed.
        disabledDuringBox = IsWindowEnabled(Dialog()) == FALSE && box.owner == finale.MainWindow();
    });
    Click(Item(ApplyItem));
    win32standin::WhileMessageBoxIsOpen(nullptr);
    ASSERT_EQ(win32standin::MessageBoxesShown().size(), 1u);
    EXPECT_TRUE(disabledDuringBox);
    EXPECT_NE(IsWindowEnabled(finale.MainWindow()), FALSE);
    EXPECT_NE(IsWindowEnabled(Dialog()), FALSE);
    TickLayers(0b0011);
    Click(Item(ApplyItem));
    // The records add up over the test, so a count still at 1 means that the second Apply, now
    // with two layers ticked, showed no box.
    EXPECT_EQ(win32standin::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(finale.UndoNames(), std::vector<std::u16string>{u"Swap"});
}

}  // namespace
}  // namespace windowtest
