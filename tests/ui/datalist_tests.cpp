/*
 * These tests drive a list control both from the program's side, through its row and column calls,
 * and from the user's side, through clicks made by the win32standin helpers and messages sent
 * straight to the list view. The fixture adds the list to a window that is still closed.
 * OpenWithCheckBoxes then opens the window, fetches the list view's handle into view and adds the
 * first column, so a test that reads view must call it first. Expectations compare three things
 * that have to agree: the row objects, the list's own row indices and what the list view reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/standin/userdriver.h"
#include "tests/ui/uifixture.h"
#include "ui/datalist.h"

namespace uitest {
namespace {

// Notes each notification as text in order of arrival, so that one comparison covers both which
// events came and their sequence.
class RecordingList : public FCCtrlDataList {
public:
    using FCCtrlDataList::FCCtrlDataList;
    void RowSelected(std::int32_t index) override {
        events.push_back("selected " + std::to_string(index));
    }
    void RowDeselected(std::int32_t index) override {
        events.push_back("deselected " + std::to_string(index));
    }
    void DoubleClicked() override { events.push_back("double-clicked"); }

    std::vector<std::string> events;
};

// The tick is set before the row belongs to a list, so AddRow has to carry it over to the check
// box. Tests keep the returned pointer to compare it with what the list hands back.
FCDataListRow* Row(std::initializer_list<const char*> cells, bool ticked = false) {
    auto* row = new FCDataListRow;
    for (const char* cell : cells) row->Add(new FCString(cell));
    row->SetTicked(ticked);
    return row;
}

class DataListTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        list = window.AddControl(new RecordingList(ListID));
    }

    // With one column, so that the rows have room for the user's clicks.
    HWND OpenWithCheckBoxes() {
        HWND dialog = Open(window);
        view = GetDlgItem(dialog, ListID);
        // The first LVS_EX_CHECKBOXES is the mask and the second the value, so other extended
        // styles stay as they are.
        SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
        FCString layer("Layer");
        // This takes column index 0. A column that a test adds itself is therefore index 1.
        list->AddColumn(&layer, 80);
        return dialog;
    }

    // The state image number sits in bits 12 to 15 of the item state. Image 1, an empty box, reads
    // as 0x1000 and image 2, a ticked box, as 0x2000.
    UINT CheckState(int index) const {
        return static_cast<UINT>(SendMessageW(view, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK));
    }

    // The zeroed buffer makes an answer that writes nothing read as empty text. Its 1000 units
    // exceed the 511 that the longest cell is expected to show, so a cut seen by a test was not
    // made here.
    std::u16string TextW(int index, int column) const {
        WCHAR buffer[1000] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 1000;
        SendMessageW(view, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    // Asks with the 8-bit message, for use after the list view has been switched to the 8-bit
    // format.
    std::string TextA(int index, int column) const {
        char buffer[1000] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 1000;
        SendMessageW(view, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    RecordingWindow window;
    RecordingList* list = nullptr;
    HWND view = nullptr;
};

TEST_F(DataListTest, RowsShowTheirTickAndTheUsersClicksReachIt) {
    OpenWithCheckBoxes();
    FCDataListRow* ticked = Row({"1"}, true);
    FCDataListRow* unticked = Row({"2"});
    EXPECT_EQ(list->AddRow(ticked), 0);
    EXPECT_EQ(list->AddRow(unticked), 1);
    EXPECT_EQ(ticked->GetList(), list);
    EXPECT_EQ(unticked->GetListIndex(), 1);
    EXPECT_EQ(CheckState(0), 0x2000u);
    EXPECT_EQ(CheckState(1), 0x1000u);

    ASSERT_TRUE(win32standin::ToggleListViewCheck(view, 0));
    ASSERT_TRUE(win32standin::ToggleListViewCheck(view, 1));
    EXPECT_FALSE(ticked->GetTicked());
    EXPECT_TRUE(unticked->GetTicked());
    // Row 0 is now toggled a second time, so the same row is seen going from ticked to unticked
    // and back.
    ASSERT_TRUE(win32standin::ToggleListViewCheck(view, 0));
    EXPECT_TRUE(ticked->GetTicked());
}

TEST_F(DataListTest, CellsAreShownInTheListViewsCharacterSet) {
    OpenWithCheckBoxes();
    FCString name("Name");
    EXPECT_TRUE(list->AddColumn(&name, 120));
    EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 1, 0), 120);
    list->AddRow(Row({"1", "Soprano"}));
    FCDataListRow* unicode = Row({"2"});
    unicode->GetItemAt(0)->SetUnicodeString(u"\u00C4 \u2669");
    list->AddRow(unicode);
    // An item whose data is no row of the list: nothing may be read through it.
    LVITEMW foreign{};
    foreign.mask = LVIF_TEXT | LVIF_PARAM;
    foreign.iItem = 10;
    // With the callback text the list view holds no text of its own and asks its parent whenever
    // the text is wanted, passing lParam along. Index 10 is past the end, so the item is appended
    // as index 2.
    foreign.pszText = LPSTR_TEXTCALLBACKW;
    foreign.lParam = 0x5150;
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&foreign));

    EXPECT_EQ(TextW(0, 0), u"1");
    EXPECT_EQ(TextW(0, 1), u"Soprano");
    // Row 0 has two cells, so subitem 2 has nothing behind it and must read as empty, not fail.
    EXPECT_EQ(TextW(0, 2), u"");
    EXPECT_EQ(TextW(1, 0), u"\u00C4 \u2669");
    EXPECT_EQ(TextW(2, 0), u"");

    SendMessageW(view, CCM_SETUNICODEFORMAT, FALSE, 0);
    EXPECT_EQ(TextA(0, 0), "1");
    EXPECT_EQ(TextA(0, 1), "Soprano");
    EXPECT_EQ(TextA(0, 2), "???");
    EXPECT_EQ(TextA(2, 0), "???");
}

TEST_F(DataListTest, ALongCellIsCutToTheDisplayBuffer) {
    OpenWithCheckBoxes();
    FCDataListRow* row = Row({""});
    std::u16string longText(700, u'x');
    // Index 510 is the last unit that is kept: 511 units and a terminating zero make 512. Finding
    // 'y' at the end shows that the text was cut exactly there and not shifted.
    longText[510] = u'y';
    row->GetItemAt(0)->SetUnicodeString(longText.c_str());
    list->AddRow(row);
    std::u16string shown = TextW(0, 0);
    EXPECT_EQ(shown.size(), 511u);
    EXPECT_EQ(shown.back(), u'y');
}

TEST_F(DataListTest, RemovingRowsKeepsTheRemainingRowsIndicesAndTicks) {
    OpenWithCheckBoxes();
    FCDataListRow* rows[] = {Row({"1"}), Row({"2"}), Row({"3"})};
    for (FCDataListRow* row : rows) list->AddRow(row);
    EXPECT_EQ(list->GetRowCount(), 3);

    // rows[0] is not used after this call. The other pointers must stay valid, with each index one
    // lower.
    EXPECT_TRUE(list->RemoveFirstRow());
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetRowAt(0), rows[1]);
    EXPECT_EQ(rows[1]->GetListIndex(), 0);
    EXPECT_EQ(rows[2]->GetListIndex(), 1);
    EXPECT_EQ(TextW(0, 0), u"2");
    // View index 1 belonged to rows[1] before the removal and belongs to rows[2] now. A click
    // resolved through an outdated index would tick the wrong row.
    ASSERT_TRUE(win32standin::ToggleListViewCheck(view, 1));
    EXPECT_TRUE(rows[2]->GetTicked());
    EXPECT_FALSE(rows[1]->GetTicked());

    list->RemoveAllRows();
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetRowAt(0), nullptr);
    // On an empty list, removing reports false instead of failing.
    EXPECT_FALSE(list->RemoveFirstRow());
}

TEST_F(DataListTest, RowsOfAnEarlierOpeningGiveWayToTheNewOnes) {
    OpenWithCheckBoxes();
    list->AddRow(Row({"old"}));
    // RecordingWindow hands the cancel on to its base class only while this flag is set. Otherwise
    // the call would merely be recorded.
    window.passToBase = true;
    window.CancelPressed();
    window.passToBase = false;

    // Opening again also refreshes view, since the handle from the first opening belongs to the
    // earlier dialog.
    OpenWithCheckBoxes();
    FCDataListRow* fresh = Row({"new"});
    EXPECT_EQ(list->AddRow(fresh), 0);
    EXPECT_EQ(list->GetRowAt(0), fresh);
    // Had the old row stayed in the list, the fresh one would not be alone at index 0.
    EXPECT_EQ(list->GetRowAt(1), nullptr);
    ASSERT_TRUE(win32standin::ToggleListViewCheck(view, 0));
    EXPECT_TRUE(fresh->GetTicked());
}

TEST_F(DataListTest, ARowIsOwnedByOneListOnceAndAClosedListShowsNothing) {
    FCDataListRow* unshown = Row({"1"});
    // The window has not been opened, so there is no list view to take the row: the result is -1
    // and the row's own index stays -1.
    EXPECT_EQ(list->AddRow(unshown), -1);
    EXPECT_EQ(unshown->GetListIndex(), -1);
    EXPECT_EQ(list->AddRow(unshown), -1);
    EXPECT_EQ(list->AddRow(nullptr), -1);

    OpenWithCheckBoxes();
    FCDataListRow* row = Row({"2"});
    EXPECT_EQ(list->AddRow(row), 0);
    // A row that is already in the list is refused, and the count below shows that no second item
    // appeared.
    EXPECT_EQ(list->AddRow(row), -1);
    EXPECT_EQ(list->GetRowCount(), 1);
}

TEST_F(DataListTest, SelectionAndDoubleClicksReachTheList) {
    OpenWithCheckBoxes();
    list->AddRow(Row({"1"}));
    list->AddRow(Row({"2"}));
    ASSERT_TRUE(win32standin::ClickListViewRow(view, 0));
    ASSERT_TRUE(win32standin::ClickListViewRow(view, 1));
    ASSERT_TRUE(win32standin::DoubleClickListViewRow(view, 1));
    // Clicking row 1 first deselects row 0 and then selects row 1. The double click on the row
    // already selected adds no further selection event.
    EXPECT_EQ(list->events, (std::vector<std::string>{"selected 0", "deselected 0", "selected 1",
                                                      "double-clicked"}));
}

TEST_F(DataListTest, OlderHostsGetEightBitColumnTitles) {
    // The version has to be set before opening, because OpenWithCheckBoxes already adds a column.
    UseHostVersion(0x10000000);
    OpenWithCheckBoxes();
    // A null title is accepted and the column still gets its width.
    EXPECT_TRUE(list->AddColumn(nullptr, 40));
    EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0), 80);
    EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 1, 0), 40);
}

}  // namespace
}  // namespace uitest
