// The task dialog opened the way Finale opens it, with the option controls that the handlers
// share, a layer check list of four rows, the stored task settings at their defaults, and
// readers for what a user would see in the controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/standin/userdriver.h"
#include "shell/taskhandler.h"
#include "shell/tasksettings.h"
#include "tests/support/hosttest.h"
#include "ui/messageboxes.h"
#include "ui/windows.h"

namespace handlertest {

constexpr std::int16_t TaskDialogID = 20128;

// Each of the 18 controls gets its own number, 103 to 120, and the pointer AddControl returns goes
// into the struct that the handlers take. The controls exist once the constructor is done, but
// their item windows can be used only after the window has been shown.
class OptionWindow : public FCResourceWindow {
public:
    OptionWindow() : FCResourceWindow(TaskDialogID) {
        controls.Label1 = AddControl(new FCCtrlStatic(103));
        controls.Label2 = AddControl(new FCCtrlStatic(105));
        controls.Label3 = AddControl(new FCCtrlStatic(112));
        controls.Label4 = AddControl(new FCCtrlStatic(114));
        controls.Label5 = AddControl(new FCCtrlStatic(116));
        controls.Popup1 = AddControl(new FCCtrlPopup(104));
        controls.Popup2 = AddControl(new FCCtrlPopup(110));
        controls.Popup3 = AddControl(new FCCtrlPopup(113));
        controls.Popup4 = AddControl(new FCCtrlPopup(120));
        controls.Edit1 = AddControl(new FCCtrlEdit(106));
        controls.Edit2 = AddControl(new FCCtrlEdit(111));
        controls.Edit3 = AddControl(new FCCtrlEdit(115));
        controls.Check1 = AddControl(new FCCtrlCheckbox(107));
        controls.Check2 = AddControl(new FCCtrlCheckbox(108));
        controls.Check3 = AddControl(new FCCtrlCheckbox(109));
        controls.DataList1 = AddControl(new FCCtrlDataList(117));
        controls.ListBox1 = AddControl(new FCCtrlListBox(118));
        controls.DataList2 = AddControl(new FCCtrlDataList(119));
    }

    TaskOptionControls controls;
};

class HandlerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        win32standin::ResetDesktop();
        // TaskSettings is one object shared by the whole program, so a value changed in one test
        // would reach the next. It is reset here and again in TearDown.
        TaskSettings.RestoreDefaults();
        ui_ = std::make_unique<FCUI>(finale.MainWindow());
        // Modeless, so the call returns and the window stays open while the test works on it.
        window.ShowModeless(finale.MainWindow());
        ASSERT_NE(window.GetHandle(), nullptr);
        HWND list = controls().DataList1->GetItemWindow();
        // The style is passed as mask and as value, so only the check box bit changes. The ticks
        // that ShownTicks reads are state images, which the list has only with this style.
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
        FCString title("Layer");
        controls().DataList1->AddColumn(&title, 80);
        // ShownTicks and TickRows both loop over exactly four rows, so a change in the number of
        // layers here must be made there too.
        for (const char* layer : {"Layer 1", "Layer 2", "Layer 3", "Layer 4"}) {
            auto* row = new FCDataListRow;
            row->Add(new FCString(layer));
            controls().DataList1->AddRow(row);
        }
    }

    void TearDown() override {
        TaskSettings.RestoreDefaults();
        win32standin::ResetDesktop();
        HostTest::TearDown();
    }

    const TaskOptionControls& controls() const { return window.controls; }

    static std::string Text(FCControl* control) {
        FCString text;
        control->GetText(&text);
        return text.GetCString();
    }

    // The popup's rows as its list holds them.
    static std::vector<std::string> PopupRows(const FCCtrlPopup* popup) {
        HWND combo = popup->GetItemWindow();
        std::vector<std::string> rows;
        auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (int index = 0; index < count; ++index) {
            // CB_GETLBTEXT is told no buffer size, so a row's text must fit in 199 bytes and its
            // closing null.
            char buffer[200] = {};
            SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
            rows.emplace_back(buffer);
        }
        return rows;
    }

    // The ticks a user sees in the layer list, row 0 first.
    std::vector<bool> ShownTicks() const {
        HWND list = controls().DataList1->GetItemWindow();
        std::vector<bool> ticks;
        for (int index = 0; index < 4; ++index) {
            auto state = SendMessageW(list, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK);
            // A list view keeps the number of the state image in bits 12 to 15: image 1, 0x1000,
            // is an empty box and image 2, 0x2000, a ticked one.
            ticks.push_back(state == 0x2000);
        }
        return ticks;
    }

    // Bit 0 of the mask stands for row 0. Only rows that differ from the mask are toggled, through
    // the list window as a user would do it. With rows 0 and 1 ticked and mask 5, row 0 stays, row
    // 1 is cleared and row 2 is ticked.
    void TickRows(std::uint32_t mask) {
        HWND list = controls().DataList1->GetItemWindow();
        for (int index = 0; index < 4; ++index) {
            bool ticked = controls().DataList1->GetRowAt(index)->GetTicked();
            if (ticked != ((mask >> index & 1U) != 0))
                win32standin::ToggleListViewCheck(list, index);
        }
    }

    FCUI* ui() const { return ui_.get(); }

    // The message boxes shown so far as "caption: text".
    static std::vector<std::u16string> Messages() {
        std::vector<std::u16string> messages;
        for (const auto& box : win32standin::MessageBoxesShown()) {
            messages.push_back(box.caption + u": " + box.text);
        }
        return messages;
    }

    // The one message box shown, as "caption: text" with its icon; none when `message` is empty.
    static void ExpectMessage(const std::u16string& message, unsigned icon) {
        const auto& boxes = win32standin::MessageBoxesShown();
        if (message.empty()) {
            EXPECT_TRUE(boxes.empty());
            return;
        }
        // A fatal check, because boxes[0] is read next and must exist.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption + u": " + boxes[0].text, message);
        // The bits under 0xF0 hold the icon and the lower ones the buttons, so a Yes/No warning of
        // type 0x34 compares as 0x30.
        EXPECT_EQ(boxes[0].type & 0xF0, icon);
    }

    OptionWindow window;

private:
    std::unique_ptr<FCUI> ui_;
};

}  // namespace handlertest
