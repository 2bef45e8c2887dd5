// Controls as the plug-in's window uses them: commands with their notification codes, list
// view state changes and callback texts, tree selection, and input refused by disabled windows.
#include "dialogfixture.h"

namespace standintest {
namespace {

using namespace win32standin;

// The tests act on one control of an open dialog and then read from recorder_ which messages
// reached the dialog procedure. The helpers wrap the list view and tree messages, which are sent
// through the dialog by control identifier.
class ControlTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use dialog_
        // without checking it.
        ASSERT_NE(Create(SmallDialog()), nullptr);
        // The column's text pointer is not const, so the title needs a writable string that lives
        // until the message has been sent.
        std::u16string title = u"Layer";
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.cx = 80;
        column.pszText = title.data();
        SendDlgItemMessageW(dialog_, ListViewID, LVM_INSERTCOLUMNW, 1000,
                            reinterpret_cast<LPARAM>(&column));
        // Creating the dialog and adding the column send messages of their own. They are dropped
        // here so that a test sees only what it caused.
        recorder_.messages.clear();
    }

    // A command carries the control's identifier in the low word of wParam and the notification
    // code in the high word. The codes are returned in the order received, so tests can compare
    // whole sequences and not just the presence of a code.
    std::vector<WORD> CommandCodes(int id) const {
        std::vector<WORD> codes;
        for (const Message& command : recorder_.Commands()) {
            if (LOWORD(command.wParam) == id) codes.push_back(HIWORD(command.wParam));
        }
        return codes;
    }

    // An index past the end appends the row, and the message returns the index it really got: 0
    // for the first row, 1 for the second. The list stores no text for it; the parent is asked
    // when the text is needed and makes it from the row value kept in lParam.
    int InsertRow(LPARAM row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_DI_SETITEM;
        item.iItem = 10000;
        item.pszText = LPSTR_TEXTCALLBACKW;
        item.lParam = row;
        return static_cast<int>(SendDlgItemMessageW(dialog_, ListViewID, LVM_INSERTITEMW, 0,
                                                    reinterpret_cast<LPARAM>(&item)));
    }

    // Only the bits in the mask are changed. Passing LVIS_STATEIMAGEMASK therefore alters the
    // check box and leaves selection and focus as they are.
    void SetRowState(int row, UINT state, UINT mask) {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        SendDlgItemMessageW(dialog_, ListViewID, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
    }

    // The first value is the mask of styles to change and the second their new setting, so other
    // extended styles are kept. Rows inserted after this call get a box, which is why tests call
    // it first.
    void EnableCheckBoxes() {
        SendDlgItemMessageW(dialog_, ListViewID, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES,
                            LVS_EX_CHECKBOXES);
    }

    // The row travels in wParam and the column in the structure. For callback rows this call makes
    // the list ask the parent, so it also adds a notification to the recorder. Text beyond 63
    // characters would be cut to leave room for the closing null.
    std::u16string RowText(int row, int column) {
        WCHAR buffer[64]{};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendDlgItemMessageW(dialog_, ListViewID, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    // Inserting after the last sibling keeps the nodes in the order of the calls. A null parent
    // puts the node at the top level, as TVI_ROOT does. The text is copied because the structure
    // wants a writable pointer.
    HTREEITEM InsertNode(HTREEITEM parent, const char16_t* text, LPARAM value) {
        std::u16string copy(text);
        TVINSERTSTRUCTW insertion{};
        insertion.hParent = parent;
        insertion.hInsertAfter = TVI_LAST;
        insertion.item.mask = TVIF_TEXT | TVIF_PARAM;
        insertion.item.pszText = copy.data();
        insertion.item.lParam = value;
        return reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(
            dialog_, TreeID, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insertion)));
    }

    // Selects by message, as a program would. The notification then gives TVC_UNKNOWN as its
    // cause, unlike a selection made with the mouse.
    LRESULT SelectNode(HTREEITEM node) {
        return SendDlgItemMessageW(dialog_, TreeID, TVM_SELECTITEM, TVGN_CARET,
                                   reinterpret_cast<LPARAM>(node));
    }

    // The code picks the relation to follow, such as child, parent or next sibling. The root and
    // the current selection need no starting node, so tests pass null for those.
    HTREEITEM Next(WPARAM code, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(
            dialog_, TreeID, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    }
};

TEST_F(ControlTest, CheckBoxClickTogglesAndSendsClickedInTheHighWord) {
    HWND check = Item(CheckID);
    // A click goes through the simulated user input and changes the box by itself; the dialog does
    // nothing to toggle it. Two clicks bring it back to unticked.
    ASSERT_TRUE(Click(check));
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), LRESULT{BST_CHECKED});
    ASSERT_TRUE(Click(check));
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), LRESULT{BST_UNCHECKED});
    EXPECT_EQ(CommandCodes(CheckID), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
    // The command's lParam is the handle of the control that sent it.
    EXPECT_EQ(recorder_.Commands().back().lParam, reinterpret_cast<LPARAM>(check));
}

TEST_F(ControlTest, SettingACheckProgrammaticallySendsNoCommand) {
    // The counterpart of the click test: the state changes in the same way, but a program that
    // sets a box must not be told of it as if the user had clicked.
    SendDlgItemMessageW(dialog_, CheckID, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, CheckID, BM_GETCHECK, 0, 0), LRESULT{BST_CHECKED});
    EXPECT_TRUE(CommandCodes(CheckID).empty());
    EXPECT_EQ(SendDlgItemMessageW(dialog_, ApplyID, BM_GETCHECK, 0, 0), 0)
        << "push buttons have no check";
}

TEST_F(ControlTest, TypingChangesTheEditOneCharacterAtATime) {
    HWND edit = Item(EditID);
    SetWindowTextW(edit, u"12");
    // Setting the text reports a change of its own, which would raise the count of five below.
    recorder_.messages.clear();
    ASSERT_TRUE(ReplaceText(edit, u"345"));
    WCHAR text[16]{};
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"345");
    // Replacing the text gives the edit the focus first, then deletes "12" with 2 changes and
    // types "345" with 3. A handler of EN_CHANGE therefore meets half-finished values.
    std::vector<WORD> codes = CommandCodes(EditID);
    EXPECT_EQ(codes.front(), EN_SETFOCUS);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 5)
        << "two backspaces, three letters";
}

TEST_F(ControlTest, SettingAnEditsTextReportsAChange) {
    SetWindowTextW(Item(EditID), u"7");
    // Unlike setting a check box or a selection, setting the text by program does notify:
    // EN_UPDATE before the new text is drawn, then EN_CHANGE. A dialog that sets an edit from its
    // own handler has to expect the echo.
    EXPECT_EQ(CommandCodes(EditID), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
}

TEST_F(ControlTest, PickingAPopupItemSelectsItAndNotifies) {
    HWND popup = Item(PopupID);
    for (const char* label : {"One", "Two", "Three"}) {
        // The labels go in through the ANSI message and are read back the same way below, while
        // the rest of the test uses the wide calls on the same control.
        SendMessageA(popup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    }
    SendMessageW(popup, CB_SETCURSEL, 0, 0);
    EXPECT_TRUE(CommandCodes(PopupID).empty()) << "CB_SETCURSEL is silent";
    ASSERT_TRUE(PickComboItem(popup, 2));
    EXPECT_EQ(SendMessageW(popup, CB_GETCURSEL, 0, 0), 2);
    // The whole sequence is compared: focus, opening, the new selection, its confirmation and
    // closing. Nothing before CBN_SETFOCUS shows again that filling the list and CB_SETCURSEL were
    // silent.
    EXPECT_EQ(CommandCodes(PopupID), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE,
                                                        CBN_SELENDOK, CBN_CLOSEUP}));
    char text[16]{};
    SendMessageA(popup, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Three");
    // Index 7 is outside the three items. The call reports an error and also clears the selection,
    // so item 2 is no longer current afterwards.
    EXPECT_EQ(SendMessageW(popup, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(popup, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ControlTest, ListBoxSelectionByUserNotifiesButNotByMessage) {
    HWND list = Item(ListBoxID);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b"));
    // Selecting by message leaves no command behind: the list of codes below starts with the focus
    // that the user's choice brings.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(SelectListBoxItem(list, 1));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    // One LBN_SELCHANGE for the two selections, the one made by the user.
    EXPECT_EQ(CommandCodes(ListBoxID), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
}

TEST_F(ControlTest, DisabledOrHiddenWindowsIgnoreTheUser) {
    HWND check = Item(CheckID);
    struct Case {
        const char* name;
        HWND disable;
        HWND hide;
    };
    // A null handle means that the step is skipped for the case. Disabling the dialog blocks the
    // check box too, although the box itself stays enabled.
    const Case cases[] = {{"disabled control", check, nullptr},
                          {"disabled dialog", dialog_, nullptr},
                          {"hidden control", nullptr, check}};
    for (const Case& blocked : cases) {
        SCOPED_TRACE(blocked.name);
        if (blocked.disable != nullptr) EnableWindow(blocked.disable, FALSE);
        if (blocked.hide != nullptr) ShowWindow(blocked.hide, SW_HIDE);
        // Cleared after the window was disabled or hidden and after the previous pass typed into
        // the edit, so only this pass's input is judged.
        recorder_.messages.clear();
        EXPECT_FALSE(Click(check));
        // The text is typed in every case, as it is the left operand, but typing must be refused
        // only when the whole dialog is disabled. With just the check box disabled or hidden, the
        // edit may still take the letter.
        EXPECT_FALSE(TypeText(Item(EditID), u"x") && blocked.disable == dialog_);
        EXPECT_TRUE(CommandCodes(CheckID).empty());
        EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), LRESULT{BST_UNCHECKED});
        // Undoes the block so that the next case tests one obstacle alone.
        if (blocked.disable != nullptr) EnableWindow(blocked.disable, TRUE);
        if (blocked.hide != nullptr) ShowWindow(blocked.hide, SW_SHOW);
    }
}

TEST_F(ControlTest, ListViewReportsEveryStateChangeWithOldAndNewState) {
    EnableCheckBoxes();
    ASSERT_EQ(InsertRow(1), 0);
    ASSERT_EQ(InsertRow(2), 1);
    // The box is an image number kept in bits 12 to 15 of the state: 0x1000 is image 1, unticked,
    // and 0x2000 is image 2, ticked.
    EXPECT_EQ(SendDlgItemMessageW(dialog_, ListViewID, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
              LRESULT{0x1000})
        << "new rows get an unticked box";
    // Inserting rows and giving them their boxes may report changes too; the test counts from
    // here.
    recorder_.messages.clear();

    SetRowState(0, 0x2000, LVIS_STATEIMAGEMASK);            // programmatic tick
    SetRowState(0, 0x2000, LVIS_STATEIMAGEMASK);            // no change, no notification
    ASSERT_TRUE(ToggleListViewCheck(Item(ListViewID), 0));  // the user unticks
    ASSERT_TRUE(ToggleListViewCheck(Item(ListViewID), 1));  // and ticks the other row

    struct Expected {
        int item;
        UINT oldState, newState;
        LPARAM row;
    };
    // Four actions give three entries, since the second sets what is already set. Row 0 goes from
    // 1 to 2 and back, then row 1 from 1 to 2. The last number is the row value given at
    // insertion, which the notification hands back to the parent.
    const Expected expected[] = {
        {0, 0x1000, 0x2000, 1}, {0, 0x2000, 0x1000, 1}, {1, 0x1000, 0x2000, 2}};
    auto changes = recorder_.Notifications(LVN_ITEMCHANGED);
    // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(changes.size(), std::size(expected));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].list.iItem, expected[i].item);
        EXPECT_EQ(changes[i].list.uOldState, expected[i].oldState);
        EXPECT_EQ(changes[i].list.uNewState, expected[i].newState);
        EXPECT_EQ(changes[i].list.uChanged, LVIF_STATE);
        EXPECT_EQ(changes[i].list.lParam, expected[i].row);
    }
    // Each change is first announced, and the repeated state is not announced either.
    EXPECT_EQ(recorder_.Notifications(LVN_ITEMCHANGING).size(), changes.size());
}

TEST_F(ControlTest, SingleSelectionDeselectsThePreviousRowFirst) {
    InsertRow(1);
    InsertRow(2);
    ASSERT_TRUE(ClickListViewRow(Item(ListViewID), 0));
    // Drops the notifications of the first selection, so the two that follow belong to the move
    // from row 0 to row 1.
    recorder_.messages.clear();
    ASSERT_TRUE(ClickListViewRow(Item(ListViewID), 1));
    auto changes = recorder_.Notifications(LVN_ITEMCHANGED);
    // One change for the row that loses the selection and one for the row that gains it. A handler
    // that reads the selection during the first of them finds none, so it should act on the
    // second.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].list.iItem, 0);
    EXPECT_EQ(changes[0].list.uNewState & LVIS_SELECTED, 0u);
    EXPECT_EQ(changes[1].list.iItem, 1);
    EXPECT_EQ(changes[1].list.uNewState & LVIS_SELECTED, LVIS_SELECTED);
    // Starting from -1 searches from the first row on, and the result 1 is the index of the only
    // selected row.
    EXPECT_EQ(SendDlgItemMessageW(dialog_, ListViewID, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                  LVNI_SELECTED),
              1);
}

TEST_F(ControlTest, DoubleClickOnARowNotifiesParent) {
    InsertRow(5);
    ASSERT_TRUE(DoubleClickListViewRow(Item(ListViewID), 0));
    auto clicks = recorder_.Notifications(NM_DBLCLK);
    // The double click reaches the parent once, not once for each press of the button.
    ASSERT_EQ(clicks.size(), 1u);
}

TEST_F(ControlTest, CallbackTextsComeFromTheParentInTheControlsCharacterSet) {
    InsertRow(3);
    recorder_.messages.clear();
    // The text is made from the row value 3 and not from the index 0, which shows that the parent
    // is asked about the right row.
    EXPECT_EQ(RowText(0, 0), CellText(3, 0));
    EXPECT_EQ(RowText(0, 1), CellText(3, 1)) << "a sub-item without text is asked for too";
    // Two reads bring two requests: the list keeps no copy of a callback text.
    EXPECT_EQ(recorder_.Notifications(LVN_GETDISPINFOW).size(), 2u);
    // Only the form of the notifications changes. The text is still requested with the wide
    // message, so the list has to ask the parent in ANSI and convert the answer for the caller.
    SendDlgItemMessageW(dialog_, ListViewID, CCM_SETUNICODEFORMAT, FALSE, 0);
    EXPECT_EQ(RowText(0, 0), CellText(3, 0));
    EXPECT_EQ(recorder_.Notifications(LVN_GETDISPINFOA).size(), 1u);
    LVITEMW item{};
    // Asking for the value alone needs no text buffer and no callback.
    item.mask = LVIF_PARAM;
    item.iItem = 0;
    ASSERT_TRUE(
        SendDlgItemMessageW(dialog_, ListViewID, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 3);
}

TEST_F(ControlTest, DeletingRowsShrinksTheList) {
    InsertRow(1);
    InsertRow(2);
    InsertRow(3);
    EXPECT_TRUE(SendDlgItemMessageW(dialog_, ListViewID, LVM_DELETEITEM, 0, 0));
    // Two rows are left at this point, so index 5 names none and the call fails without touching
    // the list.
    EXPECT_FALSE(SendDlgItemMessageW(dialog_, ListViewID, LVM_DELETEITEM, 5, 0));
    EXPECT_EQ(SendDlgItemMessageW(dialog_, ListViewID, LVM_GETITEMCOUNT, 0, 0), 2);
    // The second row has moved up to index 0 and kept its value 2. Code that holds row indexes
    // across a deletion would now point one row too far.
    EXPECT_EQ(RowText(0, 0), CellText(2, 0));
    SendDlgItemMessageW(dialog_, ListViewID, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, ListViewID, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ControlTest, SelectItemNotifiesOnlyWhenTheSelectionChanges) {
    HTREEITEM group = InsertNode(TVI_ROOT, u"Layers", 1);
    HTREEITEM task = InsertNode(group, u"Copy", 1001);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(SelectNode(task));
    // Selecting the current node again succeeds but sends nothing, so a dialog that waits for the
    // notification to refresh itself gets none.
    EXPECT_TRUE(SelectNode(task));
    auto changing = recorder_.Notifications(TVN_SELCHANGINGW);
    auto changed = recorder_.Notifications(TVN_SELCHANGEDW);
    ASSERT_EQ(changing.size(), 1u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].treeNew, task);
    // Nothing was selected before, so there is no old node; handlers have to allow for null here.
    EXPECT_EQ(changed[0].treeOld, nullptr);
    EXPECT_EQ(changed[0].treeAction, TVC_UNKNOWN);
    EXPECT_EQ(Next(TVGN_CARET, nullptr), task);
    EXPECT_EQ(recorder_.Notifications(TVN_ITEMEXPANDEDW).size(), 1u)
        << "the parent opens to show it";
}

TEST_F(ControlTest, TreeInAnsiFormatSendsAnsiSelectionNotifications) {
    HTREEITEM first = InsertNode(nullptr, u"A", 1);
    HTREEITEM second = InsertNode(nullptr, u"B", 2);
    // The call returns the former setting, so true here means the tree was in Unicode format until
    // now.
    EXPECT_TRUE(SendDlgItemMessageW(dialog_, TreeID, CCM_SETUNICODEFORMAT, FALSE, 0))
        << "the tree was Unicode";
    SelectNode(first);
    SelectNode(second);
    // After the switch the notification arrives under its ANSI code only. A dialog that handles
    // just the Unicode code would miss both selections.
    EXPECT_TRUE(recorder_.Notifications(TVN_SELCHANGEDW).empty());
    auto changed = recorder_.Notifications(TVN_SELCHANGEDA);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].treeOld, first);
    EXPECT_EQ(changed[1].treeNew, second);
}

TEST_F(ControlTest, UserSelectsATreeNodeByMouse) {
    HTREEITEM group = InsertNode(nullptr, u"Staves", 2);
    HTREEITEM task = InsertNode(group, u"Swap", 2005);
    // Goes through the simulated mouse and not through a message, which is what the cause
    // TVC_BYMOUSE reports. The node lies inside a closed group, so it has to be brought into view
    // first.
    ASSERT_TRUE(SelectTreeItem(Item(TreeID), task));
    auto changed = recorder_.Notifications(TVN_SELCHANGEDW);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].treeNew, task);
    EXPECT_EQ(changed[0].treeAction, TVC_BYMOUSE);
}

TEST_F(ControlTest, TreeNavigationAndDeletion) {
    HTREEITEM first = InsertNode(nullptr, u"A", 1);
    HTREEITEM second = InsertNode(nullptr, u"B", 2);
    // Inserted last but below A, so it does not come between A and B as a sibling.
    HTREEITEM child = InsertNode(first, u"A1", 11);
    EXPECT_EQ(Next(TVGN_ROOT, nullptr), first);
    EXPECT_EQ(Next(TVGN_NEXT, first), second);
    EXPECT_EQ(Next(TVGN_NEXT, second), nullptr);
    EXPECT_EQ(Next(TVGN_CHILD, first), child);
    EXPECT_EQ(Next(TVGN_PARENT, child), first);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, TreeID, TVM_GETCOUNT, 0, 0), 3);
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = child;
    ASSERT_TRUE(
        SendDlgItemMessageW(dialog_, TreeID, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 11);
    // Puts the selection inside the branch that is about to be deleted, so the tree has to find a
    // new one.
    SelectNode(child);
    recorder_.messages.clear();
    EXPECT_TRUE(
        SendDlgItemMessageW(dialog_, TreeID, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(first)));
    // Deleting A takes A1 with it: of 3 nodes 1 is left, and each of the two removed ones is
    // reported, which lets a dialog release what it keeps for a node.
    EXPECT_EQ(SendDlgItemMessageW(dialog_, TreeID, TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Next(TVGN_CARET, nullptr), second) << "the selection moves to the next sibling";
    EXPECT_EQ(recorder_.Notifications(TVN_DELETEITEMW).size(), 2u);
}

TEST_F(ControlTest, MnemonicClicksTheMarkedButton) {
    ASSERT_TRUE(PressMnemonic(dialog_, u'g'));
    // A mnemonic on a button acts as a click and sends no focus code here.
    EXPECT_EQ(CommandCodes(GoID), (std::vector<WORD>{BN_CLICKED}));
    recorder_.messages.clear();
    ASSERT_TRUE(PressMnemonic(dialog_, u'T'));
    EXPECT_EQ(GetFocus(), Item(TreeID)) << "a label passes the focus to the next tab stop";
    // No control is marked with this letter, so the key is reported as not used.
    EXPECT_FALSE(PressMnemonic(dialog_, u'q'));
}

}  // namespace
}  // namespace standintest
