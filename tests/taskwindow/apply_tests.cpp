/*
 * Applies tasks to a small two-staff score and checks what the user and the host would notice:
 * notation, undo names, redraws, beeps and messages. A test chooses a task, which loads its
 * options into the window's controls, then ticks or picks in them where needed, and then applies
 * it. TaskSettings is shared with the code under test, so the stored options are checked there.
 * One test applies nothing and compares the handler built for each catalogue row with the row's
 * group.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/standin/userdriver.h"
#include "model/percussion.h"
#include "shell/hostinterface.h"
#include "taskwindow/catalogue.h"
#include "taskwindow/taskapply.h"
#include "tests/shell/handlerfixture.h"
#include "tests/support/casenames.h"

namespace handlertest {
namespace {

using ::PrintTo;

constexpr UINT ExclamationBeep = 0x30;

class ApplyTest : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        finale.Build("staff | C4w | D4h E4h |\nstaff | L2: G3w | A3w |");
        finale.Select(host::Region::Measures(1, 2, 1, 2));
    }

    // The task as the window shows it once the user chose it.
    void Choose(std::int32_t taskID) {
        // The handler ends with this call, but what it loaded stays in the controls that ApplyTask
        // later receives. A failed assertion here leaves just this helper, not the test.
        std::unique_ptr<FCLMTaskBlockHandler> handler(CreateTaskHandler(taskID, ui(), controls()));
        ASSERT_NE(handler, nullptr);
        handler->LoadControls();
    }

    void Pick(FCCtrlPopup* popup, int index) {
        ASSERT_TRUE(win32standin::PickComboItem(popup->GetItemWindow(), index));
    }
};

struct Refusal {
    const char* name;
    std::int32_t task;
    bool select;
    // Bit 0 ticks the first row: 0b0111 ticks layers 1 to 3, 0b0100 layer 3 alone.
    std::uint32_t layerTicks;  // for the tasks with a layer list
    std::vector<UINT> beeps;
    std::vector<std::u16string> messages;
    // Whether the task got as far as storing its options.
    bool stored;
};

class ApplyRefusal : public ApplyTest, public ::testing::WithParamInterface<Refusal> {};

// Whatever stops the task, the document and the host's undo list are as they were.
TEST_P(ApplyRefusal, LeavesDocumentAndUndoListAsTheyWere) {
    const Refusal& c = GetParam();
    if (!c.select) finale.Select(host::Region{});
    // Task 0 is a group node without a table row, so there is no handler to load controls and
    // Choose would fail.
    if (FindTaskRow(c.task) >= 0) Choose(c.task);
    TickRows(c.layerTicks);
    TaskOptionValues stored = TaskSettings;
    host::Bytes before = finale.Snapshot();

    EXPECT_FALSE(ApplyTask(c.task, ui(), controls(), false));

    EXPECT_EQ(win32standin::Beeps(), c.beeps);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(finale.Snapshot(), before);
    EXPECT_TRUE(finale.UndoNames().empty());
    EXPECT_FALSE(finale.OpenEdit().has_value());
    EXPECT_EQ(fx::OpenEditCount(), 0);
    EXPECT_TRUE(finale.Redraws().empty());
    // ApplyTask was given false for this option, which starts as true. It turns false when the
    // options were stored and stays true when the task stopped earlier.
    EXPECT_EQ(TaskSettings.respaceIfNecessary, !c.stored);
    if (!c.stored) {
        EXPECT_EQ(TaskSettings.swapLayers, stored.swapLayers);
        EXPECT_EQ(TaskSettings.copySource, stored.copySource);
    }
}

// NoSelection ticks three layers, which the layer check would refuse too; a beep without a message
// shows that the selection is tested first. NothingChanged passes both tests and stores its
// options, yet leaves no undo entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRefusal,
    ::testing::Values(
        Refusal{"AGroupNode", 0, true, 0, {ExclamationBeep}, {}, false},
        Refusal{"NoSelection", 1003, false, 0b0111, {ExclamationBeep}, {}, false},
        Refusal{"FailedCheck",
                1003,
                true,
                0b0111,
                {},
                {u"Two Layers Required: Please mark exactly 2 layers that should be swapped."},
                false},
        // Layer 3 holds nothing to remove.
        Refusal{"NothingChanged", 1004, true, 0b0100, {ExclamationBeep}, {}, true}),
    CaseName{});

TEST_F(ApplyTest, EachApplyIsOneUndoableEditNamedAfterItsTask) {
    host::Bytes before = finale.Snapshot();
    Choose(1001);
    // The popup counts from 0, so index 2 is layer 3. In measure 1 the second staff has music in
    // layer 2 only, so the copy adds nothing there.
    Pick(controls().Popup2, 2);
    ASSERT_TRUE(ApplyTask(1001, ui(), controls(), false));
    EXPECT_EQ(TaskSettings.copyDestination, 3);
    EXPECT_FALSE(TaskSettings.respaceIfNecessary);
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 C4w L3: C4w | D4h E4h L3: D4h E4h |\n"
              "staff | L2: G3w | A3w L3: A3w |\n");
    EXPECT_EQ(finale.Redraws().size(), 1u);
    EXPECT_TRUE(win32standin::Beeps().empty());

    Choose(1004);
    TickRows(0b0010);
    ASSERT_TRUE(ApplyTask(1004, ui(), controls(), true));
    EXPECT_TRUE(TaskSettings.respaceIfNecessary);
    EXPECT_EQ(finale.UndoNames(), (std::vector<std::u16string>{u"Copy", u"Remove"}));
    EXPECT_EQ(fx::OpenEditCount(), 0);

    // Two undos must bring back the first snapshot, which shows that neither apply was split into
    // several host edits.
    ASSERT_TRUE(finale.Undo());
    ASSERT_TRUE(finale.Undo());
    EXPECT_EQ(finale.Snapshot(), before);
}

// Every task of the catalogue gets its group's handler over the window's controls; only a
// percussion task's handler makes the window's note types the ones the tasks look up.
TEST_F(ApplyTest, EachTaskGetsTheHandlerOfItsGroup) {
    const char* const handlerOfGroup[] = {"FCLayersBlockHandler", "FCStavesBlockHandler",
                                          "FCChordLinesBlockHandler",
                                          "FCPercussionLinesBlockHandler"};
    FCPercussionNoteTypes noteTypes;
    SetTaskWindowNoteTypes(&noteTypes);
    for (const TaskRow& row : TaskTable) {
        std::unique_ptr<FCLMTaskBlockHandler> handler(
            CreateTaskHandler(row.taskID, ui(), controls()));
        ASSERT_NE(handler, nullptr) << row.taskID;
        EXPECT_STREQ(handler->ClassName(), handlerOfGroup[row.groupID - 1]) << row.taskID;
        EXPECT_EQ(handler->GetTaskID(), row.taskID);
        EXPECT_EQ(handler->GetControls().DataList2, controls().DataList2);
        EXPECT_EQ(GetCurrentPercussionNoteTypes() == &noteTypes, row.groupID == 4) << row.taskID;
        // Cleared per row, or the pointer set for one percussion task would still be found when
        // the next row is checked.
        SetCurrentPercussionNoteTypes(nullptr);
    }
    // noteTypes is local to this test, so the window's pointer to it is dropped before it ends.
    SetTaskWindowNoteTypes(nullptr);
    for (std::int32_t unknown : {0, 1, 1008, 1106, 1400}) {
        EXPECT_EQ(CreateTaskHandler(unknown, ui(), controls()), nullptr) << unknown;
    }
}

// The staff and chord-line tasks apply as one edit each, named after the task.
TEST_F(ApplyTest, StaffAndChordLineTasksApplyAsEditsOfTheirNames) {
    Choose(1105);
    ASSERT_TRUE(ApplyTask(1105, ui(), controls(), false));
    Choose(1201);
    TickRows(0b0011);
    ASSERT_TRUE(ApplyTask(1201, ui(), controls(), false));
    EXPECT_EQ(finale.UndoNames(), (std::vector<std::u16string>{u"Swap", u"Add"}));
    // The swap exchanges the staves' music, layer 2 included. The add then puts a note a third
    // above each one, so G3 becomes G3 and B3.
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 L2: <G3 B3>w | <A3 C4>w |\n"
              "staff | <C4 E4>w | <D4 F4>h <E4 G4>h |\n");
}

}  // namespace
}  // namespace handlertest
