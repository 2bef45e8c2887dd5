/*
 * Checks the operations that task handlers share, in two groups. The first fills and reads a popup
 * and the layer check list in the open dialog, comparing what the handler reports with what the
 * controls' windows show. The second works on a score with two parts and no dialog: it calls the
 * respacing functions inside an open edit, then compares the menu commands the host recorded, each
 * with its part and region. These tests depend on the selections that SetUp leaves in the score
 * and in each part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/staves.h"
#include "shell/taskcontrolinfos.h"
#include "tests/shell/handlerfixture.h"
#include "tests/support/editscope.h"

namespace handlertest {
namespace {

// The frame's shared operations need a handler; this one has no task of its own.
class BareHandler : public FCLMTaskBlockHandler {
public:
    using FCLMTaskBlockHandler::FCLMTaskBlockHandler;
    bool Execute() override { return false; }
    void RegisterControls(FCTaskControlInfos&) override {}
    void LoadControls() override {}
    void StoreControls() override {}
    bool Validate() override { return true; }
};

class TaskHandlerTest : public HandlerTest {
protected:
    // The base SetUp must run first, since it shows the window and fills the layer list that the
    // handler is then given.
    void SetUp() override {
        HandlerTest::SetUp();
        handler.SetControls(controls());
    }

    BareHandler handler{1003, nullptr};
};

// The values are out of order, so a row's position can't pass for its value, and 0 appears twice
// to show which of two equal rows is selected.
constexpr PopupItem Choices[] = {{2, "two"}, {0, "zero"}, {1, "one"}, {0, "zero again"}};

TEST_F(TaskHandlerTest, FillPopupListsTheRowsAndSelectsTheLastMatchOrTheFirst) {
    struct Case {
        std::int32_t current;
        std::int32_t selected;  // as the host counts, from 1
    };
    // Value 2 is in row 1 and value 1 in row 3. Value 0 is in rows 2 and 4, and the later one
    // wins; 7 is in no row, so row 1 is selected.
    for (const Case& c : {Case{2, 1}, Case{1, 3}, Case{0, 4}, Case{7, 1}}) {
        // The same popup is filled four times, so the row check also shows that old rows are
        // dropped: without that, the second pass would find eight.
        FCLMTaskBlockHandler::FillPopup(controls().Popup1, Choices, c.current);
        EXPECT_EQ(PopupRows(controls().Popup1),
                  (std::vector<std::string>{"two", "zero", "one", "zero again"}));
        EXPECT_EQ(controls().Popup1->GetSelectedItem(), c.selected) << c.current;
    }
}

TEST_F(TaskHandlerTest, ReadPopupGivesTheChosenRowsValueOrTheFirstRowsOutsideTheTable) {
    FCLMTaskBlockHandler::FillPopup(controls().Popup1, Choices, 2);
    // PickComboItem counts from 0, unlike the host, so 2 is the third row, "one", whose value is
    // 1.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 2));
    EXPECT_EQ(FCLMTaskBlockHandler::ReadPopup(controls().Popup1, Choices), 1);
    // The host counts from 1, so 0 is no row at all and the value of the first row, 2, is
    // expected.
    controls().Popup1->SetSelectedItem(0);
    EXPECT_EQ(FCLMTaskBlockHandler::ReadPopup(controls().Popup1, Choices), 2);
}

TEST_F(TaskHandlerTest, LayerChecksShowTheMaskAndFollowTheUser) {
    // 5 is binary 0101: rows 0 and 2.
    handler.SetLayerChecks(5);
    EXPECT_EQ(ShownTicks(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(handler.GetLayerChecks(), 5u);
    EXPECT_EQ(FCLMTaskBlockHandler::CountCheckedRows(controls().DataList1), 2);

    // Ticking row 1 and clearing row 0 turns 0101 into 0110, which is 6.
    win32standin::ToggleListViewCheck(controls().DataList1->GetItemWindow(), 1);
    win32standin::ToggleListViewCheck(controls().DataList1->GetItemWindow(), 0);
    EXPECT_EQ(handler.GetLayerChecks(), 6u);

    // Bits beyond the rows tick nothing.
    handler.SetLayerChecks(0xFFFFFFF0);
    EXPECT_EQ(ShownTicks(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(FCLMTaskBlockHandler::CountCheckedRows(controls().DataList1), 0);
}

// Score: staves 1-3; part 1 shows staves 2 and 3, part 2 staff 1 alone.
class RespaceTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        TaskSettings.RestoreDefaults();
        finale.Build(
            "staff | C4w | C4w | C4w |\nstaff | D4w | D4w | D4w |\n"
            "staff | E4w | E4w | E4w |");
        partWithStaves23 = finale.AddPart({2, 3});
        partWithStaff1 = finale.AddPart({1});
        // Each part keeps a selection of its own. Here slots 1 and 2 are staves 2 and 3, and
        // measures 1 to 3 differ from the score's 2 to 3, so a test can tell whose selection was
        // used.
        SelectInPart(partWithStaves23, host::Region::Measures(1, 2, 1, 3));
        SelectInPart(partWithStaff1, host::Region::Measures(1, 1, 1, 3));
        selection = host::Region::Measures(2, 3, 2, 3);
        // The selection starts and ends inside its measures, which makes widening to whole
        // measures visible and lets the tests check that the exact positions come back.
        selection.startPosition = 512;
        selection.endPosition = 2048;
        finale.Select(selection);
    }

    void TearDown() override {
        TaskSettings.RestoreDefaults();
        HostTest::TearDown();
    }

    void SelectInPart(std::int32_t part, const host::Region& region) {
        finale.SetCurrentPart(part);
        finale.Select(region);
        finale.SetCurrentPart(0);
    }

    // Staff 2 marked, the others not.
    static void MarkStaff2(FCSystemStaves& staves) {
        // Staff 0 serves as the entry for an unmarked staff, and staff 2 stands second in the
        // list.
        for (std::uint16_t staff : {0, 2, 0}) {
            auto* entry = new FCSystemStaff;
            entry->SetStaff(staff);
            staves.Add(entry);
        }
    }

    static host::Region WholeMeasures(int startSlot, int endSlot) {
        return host::Region::Measures(startSlot, endSlot, 2, 3);
    }

    std::int32_t partWithStaves23 = 0;
    std::int32_t partWithStaff1 = 0;
    host::Region selection;
};

TEST_F(RespaceTest, EachPartShowingAMarkedStaffIsRespacedAndPartAndSelectionReturn) {
    FCSystemStaves staves;
    MarkStaff2(staves);
    {
        // The inner block ends the edit before the results are compared.
        EditScope edit;
        FCLMTaskBlockHandler::RespaceStaves(staves);
    }
    // The score's command covers both selected slots, though only staff 2 is marked, and runs over
    // whole measures 2 to 3 instead of from 512 to 2048.
    host::Region scoreRegion = WholeMeasures(2, 3);
    scoreRegion.startStaffList = selection.startStaffList;
    scoreRegion.endStaffList = selection.endStaffList;
    // Staves 2 and 3 are slots 1 and 2 in this part. The measures are the score's 2 to 3, not the
    // 1 to 3 selected in the part.
    host::Region partRegion = WholeMeasures(1, 2);
    // The score, part 0, comes first. The part with staff 1 alone gets no command, as it does not
    // show staff 2.
    EXPECT_EQ(finale.MenuCommands(), (std::vector<host::MenuCommand>{
                                         {host::RespaceCommand, 0, scoreRegion},
                                         {host::RespaceCommand, partWithStaves23, partRegion}}));
    EXPECT_EQ(finale.CurrentPart(), 0);
    EXPECT_EQ(finale.Selection(), selection);
}

TEST_F(RespaceTest, TheRespaceSwitchOffLeavesEverythingAlone) {
    TaskSettings.respaceIfNecessary = false;
    FCSystemStaves staves;
    MarkStaff2(staves);
    EditScope edit;
    FCLMTaskBlockHandler::RespaceStaves(staves);
    EXPECT_TRUE(finale.MenuCommands().empty());
    // Zero calls means that part and selection were never touched, which is stricter than finding
    // them restored.
    EXPECT_EQ(finale.CallCount("FX_SetCurrentPartID"), 0);
    EXPECT_EQ(finale.CallCount("FX_SetCurERegion"), 0);
}

TEST_F(RespaceTest, RespaceSelectionRespacesTheCurrentPartsMeasuresOnly) {
    // This part's own selection from SetUp becomes current, and the single command must carry
    // exactly that region, with none for the score.
    finale.SetCurrentPart(partWithStaves23);
    host::Region partSelection = finale.Selection();
    {
        EditScope edit;
        FCLMTaskBlockHandler::RespaceSelection();
    }
    ASSERT_EQ(finale.MenuCommands().size(), 1u);
    EXPECT_EQ(finale.MenuCommands()[0].part, partWithStaves23);
    EXPECT_EQ(finale.MenuCommands()[0].selection, partSelection);
    EXPECT_EQ(finale.CurrentPart(), partWithStaves23);
    EXPECT_EQ(finale.Selection(), partSelection);
}

}  // namespace
}  // namespace handlertest
