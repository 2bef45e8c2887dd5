// The controls of the task dialog, template 20128, through Finale's dialog functions.
#include <gtest/gtest.h>

#include "platform/standin/userdriver.h"
#include "tests/ui/uifixture.h"
#include "ui/controls.h"

namespace uitest {
namespace {

constexpr std::int16_t TaskDialog = 20128;
constexpr int OptionEdit = 106;
constexpr int CheckBox1 = 107;
constexpr int Popup1 = 104;
constexpr int TasksLabel = 101;

// Adds the controls before a dialog exists; each test then opens the window itself. The pointers
// are kept only for access, and the tests never delete the controls.
class ControlTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        edit = window.AddControl(new FCCtrlEdit(OptionEdit));
        check = window.AddControl(new FCCtrlCheckbox(CheckBox1));
        popup = window.AddControl(new FCCtrlPopup(Popup1));
        label = window.AddControl(new FCCtrlStatic(TasksLabel));
    }

    RecordingWindow window{TaskDialog};
    FCCtrlEdit* edit = nullptr;
    FCCtrlCheckbox* check = nullptr;
    FCCtrlPopup* popup = nullptr;
    FCCtrlStatic* label = nullptr;
};

TEST_F(ControlTest, TextsGoBothWaysOnOldAndNewHosts) {
    for (std::uint32_t version : {0x10000000u, 0x12050000u}) {
        SCOPED_TRACE(version);
        UseHostVersion(version);
        // The same window object is opened once per host version, so the dialog of the round
        // before has to be gone first.
        win32standin::ResetDesktop();
        HWND dialog = Open(window);
        ASSERT_NE(dialog, nullptr);
        FCString text("Layer 2");
        edit->SetText(&text);
        FCString read;
        edit->GetText(&read);
        EXPECT_STREQ(read.GetCString(), "Layer 2");

        ASSERT_TRUE(win32standin::ReplaceText(GetDlgItem(dialog, OptionEdit), u"17"));
        edit->GetText(&read);
        EXPECT_EQ(read.GetInteger(), 17);

        // A null string empties the item. read still holds "17" at this point, so a length of 0
        // also shows that GetText replaces the old content.
        edit->SetText(nullptr);
        edit->GetText(&read);
        EXPECT_EQ(read.GetLength(), 0u);
    }
}

TEST_F(ControlTest, EnablingShowingChecksAndPopupsReachTheItems) {
    HWND dialog = Open(window);
    check->SetEnabled(false);
    EXPECT_FALSE(check->IsEnabled());
    check->SetEnabled(true);
    EXPECT_TRUE(check->IsEnabled());
    label->SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, TasksLabel)));
    label->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, TasksLabel)));

    check->SetCheck(1);
    EXPECT_EQ(check->GetCheck(), 1);
    // A click by the user toggles the box that SetCheck ticked, so GetCheck must ask the item and
    // not repeat the value last set.
    ASSERT_TRUE(win32standin::Click(GetDlgItem(dialog, CheckBox1)));
    EXPECT_EQ(check->GetCheck(), 0);

    HWND combo = GetDlgItem(dialog, Popup1);
    for (const char16_t* item : {u"1", u"2", u"3"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // The control counts rows from 1 and the combo box from 0: item 2 is row 1 here, and the
    // user's pick of row 2 reads back as item 3.
    popup->SetSelectedItem(2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    ASSERT_TRUE(win32standin::PickComboItem(combo, 2));
    EXPECT_EQ(popup->GetSelectedItem(), 3);
    ASSERT_FALSE(window.calls.empty());
    // The pick must also reach the window as its latest call, under the popup's item number.
    EXPECT_EQ(window.calls.back().operation, "HandleCommand");
    EXPECT_EQ(window.calls.back().itemID, Popup1);
}

TEST_F(ControlTest, RedrawInvalidatesTheItem) {
    HWND dialog = Open(window);
    // Opening may already have invalidated the item, so only the difference counts.
    int before = win32standin::InvalidationCount(GetDlgItem(dialog, TasksLabel));
    label->Redraw();
    EXPECT_EQ(win32standin::InvalidationCount(GetDlgItem(dialog, TasksLabel)), before + 1);
}

TEST_F(ControlTest, TheTaskDialogOpensAtItsTemplateSizeAndClosesThroughFinale) {
    HWND dialog = Open(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), finale.MainWindow());
    EXPECT_GT(window.GetMinTrackWidth(), 0);
    window.Close();
    EXPECT_TRUE(finale.OpenDialogs().empty());
    EXPECT_EQ(window.GetHandle(), nullptr);
}

// Its procedure would otherwise go on calling into the deleted window.
TEST_F(ControlTest, DeletingAWindowEndsItsDialogEvenWhenHidden) {
    // Made with new because its deletion is what is tested; the fixture's own window lives until
    // the test is over.
    auto* doomed = new RecordingWindow(TaskDialog);
    doomed->AddControl(new FCCtrlEdit(OptionEdit));
    HWND dialog = Open(*doomed);
    ASSERT_NE(dialog, nullptr);
    // A cleanup that looked only for visible dialogs would miss this one. The handle was taken
    // earlier because the window cannot be asked for it after the deletion.
    ShowWindow(dialog, SW_HIDE);
    delete doomed;
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(finale.OpenDialogs().empty());
}

}  // namespace
}  // namespace uitest
