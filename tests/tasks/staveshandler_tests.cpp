/*
 * Runs the staff tasks through their block handler, picked by task number: the controls each one
 * shows, the way their values reach TaskSettings, the selections it refuses and the work it does.
 * LoadControls fills the controls from TaskSettings, the test picks rows or clicks checks, and
 * StoreControls writes them back. Validate comes before the store and judges the controls as they
 * stand, while Execute takes its options from TaskSettings and needs no controls loaded. Message
 * boxes are collected instead of waiting for a user, and an answer has to be queued before the
 * call that asks.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/standin/userdriver.h"
#include "tasks/staves/staveshandler.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/handlercontrols.h"

namespace handlertest {
namespace {

using ::PrintTo;

// Base of the handler tests. Its score has two staves of two measures, enough for the selections
// of one staff, of both and of part of a measure. Tests that need other music build a new
// document.
class StavesHandlerTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        finale.Build("staff | C5w | D5w |\nstaff | E4w | F4w |");
    }

    // A new handler on every call, so a value that one handler stored reaches the next through
    // TaskSettings.
    std::unique_ptr<FCStavesBlockHandler> Handler(std::int32_t taskID) {
        return Make<FCStavesBlockHandler>(taskID);
    }

    // Hides the inherited function of the same name, hence the qualified call. The temporary
    // handler lives until the call has returned, so the plain pointer holds.
    std::vector<std::string> Shown(std::int32_t taskID) {
        return ShownControlsTest::Shown(Handler(taskID).get());
    }

    // Only sets the selection in the host. Nothing is read back, since the handler looks at the
    // selection itself.
    void Select(int startSlot, int endSlot, int startMeasure, int endMeasure) {
        finale.Select(host::Region::Measures(startSlot, endSlot, startMeasure, endMeasure));
    }
};

// One case for each task, with its controls written out as text.
class StavesShown : public StavesHandlerTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(StavesShown, EachTaskShowsItsControlsWithTheStoredDefaults) {
    EXPECT_EQ(Shown(GetParam().task), GetParam().controls);
}

// Brackets in a popup mark the selected row, and [x] and [ ] a checked and an unchecked box. The
// lists therefore fix the default settings as well as the labels and places. A task whose defaults
// change needs its line changed here too.
INSTANTIATE_TEST_SUITE_P(
    Tasks, StavesShown,
    ::testing::Values(
        ShownCase{1101,
                  {"label Destination: @0,50,5",
                   "popup [Top Selected Staff]|Bottom Selected Staff| @0,50,-1",
                   "label Duration mismatch action: @0,50,25",
                   "popup [Full measure layers]|Partial layers|Tied notes| @0,50,-1",
                   "[x] Remove sources @0,80,50", "[ ] Sources from layer 1 only @0,80,60",
                   "[x] Layers in pitch order @0,80,70"}},
        ShownCase{1102,
                  {"label Mode: @0,60,5",
                   "popup [One line per staff]|Pairs|Split pairs (1+3/2+4)|Wide/Close pairs "
                   "(1+4/2+3)| @0,60,-1",
                   "[x] Single notes as unisons @0,50,25", "label Split direction: @0,60,40",
                   "popup [Down]|Up|Down, keep original staff|Up, keep original staff| @0,60,-1",
                   "label Simplify adjacent notes: @0,60,60",
                   "popup [None]|Merge tied notes|Merge same pitch|Merge same pitch in "
                   "measure|Tie same pitch| @0,60,-1"}},
        ShownCase{1103,
                  {"label Split direction: @0,60,5",
                   "popup [Down]|Up|Down, keep original staff|Up, keep original staff| @0,60,-1"}},
        ShownCase{1104,
                  {"label Destination: @0,60,5",
                   "popup [Top staff in selection]|Bottom staff in selection| @0,60,-1"}},
        ShownCase{1105, {"[x] Retain original staff clefs @0,70,5"}},
        ShownCase{1107,
                  {"label Split direction: @0,50,5", "popup [Downwards]|Upwards| @0,50,-1",
                   "[ ] Single notes as unisons @0,50,25"}}),
    [](const auto& info) { return std::to_string(info.param.task); });

// Every popup and check of each task: what the user picked is stored, and shown again.
TEST_F(StavesHandlerTest, StoredValuesComeBackAsTheUserLeftThem) {
    // Popup1 holds the mode although the destination is shown above it: row 2 of Popup1 is the
    // tied notes mode in a later test, and the destination has just two rows.
    auto merge = Handler(1101);
    merge->LoadControls();
    // PickComboItem counts rows from 0, so 1 is the second row.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 1));
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup2->GetItemWindow(), 1));
    // Each click turns a check round. The defaults are on, off, on, so off, on, off must be
    // stored.
    for (FCCtrlCheckbox* check : {controls().Check1, controls().Check2, controls().Check3}) {
        win32standin::Click(check->GetItemWindow());
    }
    merge->StoreControls();
    EXPECT_EQ(TaskSettings.stavesMergeMode, 1);
    EXPECT_EQ(TaskSettings.stavesMergeDestination, 1);
    EXPECT_FALSE(TaskSettings.stavesMergeRemoveSources);
    EXPECT_TRUE(TaskSettings.stavesMergeLayer1Sources);
    EXPECT_FALSE(TaskSettings.stavesMergeSortLayers);

    auto split = Handler(1102);
    split->LoadControls();
    // Rows 3, 2 and 4 all differ, so values stored under the wrong setting would show up.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 3));
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup2->GetItemWindow(), 2));
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup3->GetItemWindow(), 4));
    win32standin::Click(controls().Check1->GetItemWindow());
    split->StoreControls();
    EXPECT_EQ(TaskSettings.stavesSplitMode, 3);
    EXPECT_EQ(TaskSettings.stavesSplitDirection, 2);
    EXPECT_EQ(TaskSettings.stavesSplitSimplification, 4);
    EXPECT_FALSE(TaskSettings.stavesSplitSingleUnisons);

    // These three tasks have one popup each, and all get their second row. Of the three, 1107
    // alone shows a check, so the click matters for that one: its unisons go from off to on.
    for (std::int32_t task : {1103, 1104, 1107}) {
        auto handler = Handler(task);
        handler->LoadControls();
        ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 1));
        win32standin::Click(controls().Check1->GetItemWindow());
        handler->StoreControls();
    }
    EXPECT_EQ(TaskSettings.stavesFromLayersDirection, 1);
    EXPECT_EQ(TaskSettings.stavesToLayersDestination, 1);
    EXPECT_EQ(TaskSettings.stavesFromVoicesDirection, 1);
    EXPECT_TRUE(TaskSettings.stavesFromVoicesSingleUnisons);

    auto swap = Handler(1105);
    swap->LoadControls();
    win32standin::Click(controls().Check1->GetItemWindow());
    swap->StoreControls();
    EXPECT_FALSE(TaskSettings.stavesSwapRetainClefs);

    // Index 1 is the popup that follows its label. Shown makes new handlers, so the brackets
    // around the last row come from the stored settings and not from the controls picked above.
    EXPECT_EQ(Shown(1102)[3 - 2],
              "popup One line per staff|Pairs|Split pairs (1+3/2+4)|"
              "[Wide/Close pairs (1+4/2+3)]| @0,60,-1");
    EXPECT_EQ(Shown(1107)[1], "popup Downwards|[Upwards]| @0,50,-1");
}

// A popup that shows no row stores its table's first value.
TEST_F(StavesHandlerTest, APopupWithoutSelectionStoresTheFirstRowsValue) {
    // The settings start away from 0, so the zeros expected at the end must have been written by
    // StoreControls.
    TaskSettings.stavesSplitMode = 2;
    TaskSettings.stavesSplitDirection = 3;
    TaskSettings.stavesSplitSimplification = 4;
    auto split = Handler(1102);
    split->LoadControls();
    for (FCCtrlPopup* popup : {controls().Popup1, controls().Popup2, controls().Popup3}) {
        // SetSelectedItem counts from 1, and 0 takes the selection away.
        popup->SetSelectedItem(0);
    }
    split->StoreControls();
    EXPECT_EQ(TaskSettings.stavesSplitMode, 0);
    EXPECT_EQ(TaskSettings.stavesSplitDirection, 0);
    EXPECT_EQ(TaskSettings.stavesSplitSimplification, 0);
}

TEST_F(StavesHandlerTest, TiedNotesTurnOffTheLayerOptionsOfMerge) {
    auto merge = Handler(1101);
    merge->LoadControls();
    // Row 2 is Tied notes. Check1, which removes the sources, still applies to that mode and stays
    // enabled.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 2));
    // Called by hand after the pick, because the test has to bring the enabled state up to date
    // itself.
    merge->UpdateControls();
    EXPECT_TRUE(controls().Check1->IsEnabled());
    EXPECT_FALSE(controls().Check2->IsEnabled());
    EXPECT_FALSE(controls().Check3->IsEnabled());
    // Going back to a layer mode must enable both checks again, so the update works in both
    // directions.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 1));
    merge->UpdateControls();
    EXPECT_TRUE(controls().Check2->IsEnabled());
    EXPECT_TRUE(controls().Check3->IsEnabled());
}

// What is selected before the check. None leaves the new score without a selection of the test's
// own.
enum class Selection { None, BothStaves, TopStaff, EndsInsideMeasure };

// A task, a selection and the single message expected, written as caption, colon and text. A case
// that passes has an empty message and leaves the icon at 0.
struct CheckCase {
    const char* name;
    std::int32_t task;
    Selection selection;
    // Empty when the check passes.
    std::u16string message;
    UINT icon = 0;
};

const std::u16string NoRegion =
    u"No Selected Region: This task requires a selected region. Please select a region in the "
    u"document and try again.";
const std::u16string Partial =
    u"Partial Measure Region: Partial region selections are not allowed for this task. Please "
    u"select full measures and try again.";
const std::u16string SingleStaff =
    u"Single Staff Selection Required: Please select only the source staff for this task.";
const std::u16string SeveralStaves =
    u"Multiple Staves Required: Two or more staves must be selected for this task. Please "
    u"select multiple staves and try again.";

class StavesCheck : public StavesHandlerTest, public ::testing::WithParamInterface<CheckCase> {};

// The result of Validate and the message are tied together: it returns true exactly if the message
// is empty.
TEST_P(StavesCheck, ShowsAtMostOneMessageAndOnlyThenRefuses) {
    const CheckCase& c = GetParam();
    if (c.selection == Selection::BothStaves) Select(1, 2, 1, 2);
    if (c.selection == Selection::TopStaff) Select(1, 1, 1, 2);
    if (c.selection == Selection::EndsInsideMeasure) {
        // Starts as measure 1 of both staves, then the end is moved to position 2048, inside the
        // measure.
        host::Region region = host::Region::Measures(1, 2, 1, 1);
        region.endPosition = 2048;
        finale.Select(region);
    }
    auto handler = Handler(c.task);
    handler->LoadControls();
    EXPECT_EQ(handler->Validate(), c.message.empty());
    ExpectMessage(c.message, c.icon);
}

// Merge, merge to layers and swap need two staves or more, while the three splits need exactly
// one. SplitEndsInsideAMeasure breaks both rules, with two staves and part of a measure, and
// expects the message about the measure, so that check comes first. Split on one staff has no
// passing case here, because it also looks at the notes; a later test covers it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StavesCheck,
    ::testing::Values(
        CheckCase{"MergeNoRegion", 1101, Selection::None, NoRegion, MB_ICONINFORMATION},
        CheckCase{"SwapNoRegion", 1105, Selection::None, NoRegion, MB_ICONINFORMATION},
        CheckCase{"MergeEndsInsideAMeasure", 1101, Selection::EndsInsideMeasure, Partial,
                  MB_ICONERROR},
        CheckCase{"SplitEndsInsideAMeasure", 1102, Selection::EndsInsideMeasure, Partial,
                  MB_ICONERROR},
        CheckCase{"MergeOneStaff", 1101, Selection::TopStaff, SeveralStaves, MB_ICONERROR},
        CheckCase{"MergeToLayersOneStaff", 1104, Selection::TopStaff, SeveralStaves, MB_ICONERROR},
        CheckCase{"SwapOneStaff", 1105, Selection::TopStaff, SeveralStaves, MB_ICONERROR},
        CheckCase{"SplitTwoStaves", 1102, Selection::BothStaves, SingleStaff, MB_ICONERROR},
        CheckCase{"SplitFromLayersTwoStaves", 1103, Selection::BothStaves, SingleStaff,
                  MB_ICONERROR},
        CheckCase{"SplitFromVoicesTwoStaves", 1107, Selection::BothStaves, SingleStaff,
                  MB_ICONERROR},
        CheckCase{"MergeTwoStaves", 1101, Selection::BothStaves, u""},
        CheckCase{"MergeToLayersTwoStaves", 1104, Selection::BothStaves, u""},
        CheckCase{"SwapTwoStaves", 1105, Selection::BothStaves, u""},
        CheckCase{"SplitFromLayersOneStaff", 1103, Selection::TopStaff, u""},
        CheckCase{"SplitFromVoicesOneStaff", 1107, Selection::TopStaff, u""}),
    CaseName{});

// In a part Merge and Split ask first; the score asks nothing, and the other tasks never ask.
TEST_F(StavesHandlerTest, MergeAndSplitAskBeforeWorkingInAPart) {
    // The part holds the same staves as the score, so the slots selected below mean the same
    // staves in it.
    std::int32_t part = finale.AddPart(finale.StaffOrder());
    finale.SetCurrentPart(part);
    Select(1, 2, 1, 2);
    // No answer is queued, and without a yes Validate refuses. The same task passes once IDYES is
    // queued, and that answer is used up by it.
    EXPECT_FALSE(Handler(1101)->Validate());
    win32standin::QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(Handler(1101)->Validate());
    EXPECT_TRUE(Handler(1104)->Validate());
    EXPECT_TRUE(Handler(1105)->Validate());
    // The splits take one source staff, so the selection shrinks before they are checked.
    Select(1, 1, 1, 2);
    EXPECT_FALSE(Handler(1102)->Validate());
    EXPECT_TRUE(Handler(1103)->Validate());
    // Two questions from the two merge checks and one from the split, in the order of the calls.
    // Tasks 1103, 1104 and 1105 add none.
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{
                              u"Merge in a Part?: You're currently working in a part and (not "
                              u"in the score). Do you want to merge the music in a part?",
                              u"Merge in a Part?: You're currently working in a part and (not "
                              u"in the score). Do you want to merge the music in a part?",
                              u"Split in a Part?: You're currently working in a part and (not "
                              u"in the score). Do you want to split the music in a part?"}));
}

// Split checks the options the user sees, which are not stored yet: pairs need chords of three
// or four notes, and a bottom staff has no staff below it.
TEST_F(StavesHandlerTest, SplitChecksTheOptionsAsShownNotAsStored) {
    finale.NewDocument();
    // Chords of two notes, with an empty staff below the first and nothing below the last. One
    // line per staff works for slot 1, which needs one more staff.
    finale.Build("staff | <C4 E4>w |\nstaff | |\nstaff | <D4 F4>w |");
    auto split = Handler(1102);
    split->LoadControls();
    Select(1, 1, 1, 1);
    EXPECT_TRUE(split->Validate());
    // Row 2 is the split pairs mode, for which a chord of two notes is too small.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 2));
    EXPECT_FALSE(split->Validate());
    // Still the stored default, so the refusal came from the row shown in the popup.
    EXPECT_EQ(TaskSettings.stavesSplitMode, 0);
    // Counting from 1 here, so this is One line per staff again. The next refusal can then only be
    // about the missing staff.
    controls().Popup1->SetSelectedItem(1);
    Select(3, 3, 1, 1);
    EXPECT_FALSE(split->Validate());
    std::vector<std::u16string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].substr(0, 19), u"Too few/many notes:");
    EXPECT_EQ(messages[1].substr(0, 18), u"Not enough staves:");
}

// Options is a plain function pointer, which is why the lambdas in the table capture nothing. The
// text in after counts for a success only, since a failure is compared with the notation from
// before.
struct RunCase {
    const char* name;
    std::int32_t task;
    const char* score;
    int startSlot;
    int endSlot;
    void (*options)();
    bool succeeded;
    std::string after;
    // The caption of the work object's message when it failed.
    std::u16string caption = u"";
};

class StavesRun : public StavesHandlerTest, public ::testing::WithParamInterface<RunCase> {};

// Execute runs without LoadControls or StoreControls, so the options can reach the work through
// TaskSettings alone.
TEST_P(StavesRun, TheStoredOptionsReachTheWorkObject) {
    const RunCase& c = GetParam();
    finale.NewDocument();
    finale.Build(c.score);
    Select(c.startSlot, c.endSlot, 1, 1);
    c.options();
    // Respacing is a matter of its own, tested at the end, and is kept out of these runs.
    TaskSettings.respaceIfNecessary = false;
    std::string before = finale.Notation();
    EditScope edit;
    EXPECT_EQ(Handler(c.task)->Execute(), c.succeeded);
    // A failed run is cancelled before the notation is compared with the earlier one.
    if (!c.succeeded) edit.Cancel();
    EXPECT_EQ(finale.Notation(), c.succeeded ? c.after : before);
    std::vector<std::u16string> messages = Messages();
    if (c.caption.empty()) {
        EXPECT_TRUE(messages.empty());
    } else {
        ASSERT_EQ(messages.size(), 1u);
        // The beginning alone is compared, so a case may give just the caption or part of the text
        // as well.
        EXPECT_EQ(messages[0].substr(0, c.caption.size()), c.caption);
    }
}

// These strings are the full notation, with headers, time and key. In both merges the
// destination's own note comes first in the chord: <E4 C5> on the bottom staff, <C5 E4> on the top
// one. SplitInPairs puts the upper pair G4 B4 on the upper staff. SplitPairsRefusedWithoutAsking
// fails with no message at all. SplitFromVoicesWithoutRoom has neither voices nor a second staff
// and reports the voices.
INSTANTIATE_TEST_SUITE_P(
    Cases, StavesRun,
    ::testing::Values(
        RunCase{"MergeIntoTheBottomStaff", 1101, "staff | C5w |\nstaff | E4w |", 1, 2,
                [] { TaskSettings.stavesMergeDestination = 1; }, true,
                "staff | 4/4 key 0 |\nstaff | <E4 C5>w |\n"},
        RunCase{"MergeKeepingSources", 1101, "staff | C5w |\nstaff | E4w |", 1, 2,
                [] { TaskSettings.stavesMergeRemoveSources = false; }, true,
                "staff | 4/4 key 0 <C5 E4>w |\nstaff | E4w |\n"},
        RunCase{"SplitInPairs", 1102, "staff | <C4 E4 G4 B4>w |\nstaff | |", 1, 1,
                [] { TaskSettings.stavesSplitMode = 1; }, true,
                "staff | 4/4 key 0 <G4 B4>w |\nstaff | <C4 E4>w |\n"},
        RunCase{"SplitPairsRefusedWithoutAsking", 1102, "staff | <C4 E4>w |\nstaff | |", 1, 1,
                [] { TaskSettings.stavesSplitMode = 2; }, false, ""},
        RunCase{"SplitFromLayersUpwards", 1103, "staff | |\nstaff | C5w L2: E4w |", 2, 2,
                [] { TaskSettings.stavesFromLayersDirection = 1; }, true,
                "staff | 4/4 key 0 C5w |\nstaff | E4w |\n"},
        RunCase{"SplitFromLayersWithoutRoom", 1103, "staff | C5w L2: E4w |", 1, 1, [] {}, false, "",
                u"Layer to Staves Error: "},
        RunCase{"MergeToLayersOfTheBottomStaff", 1104, "staff | C5w |\nstaff | E4w |", 1, 2,
                [] { TaskSettings.stavesToLayersDestination = 1; }, true,
                "staff | 4/4 key 0 |\nstaff | C5w L2: E4w |\n"},
        RunCase{"MergeToLayersOfStavesWithLayers", 1104, "staff | C5w L2: G4w |\nstaff | E4w |", 1,
                2, [] {}, false, "", u"Staves to Layers Error: "},
        RunCase{"Swap", 1105, "staff | C5w |\nstaff bass | E3w |", 1, 2,
                [] { TaskSettings.stavesSwapRetainClefs = false; }, true,
                "staff | 4/4 key 0 E3w |\nstaff bass | C5w |\n"},
        RunCase{"SplitFromVoicesWithoutRoom", 1107, "staff | C5w |", 1, 1, [] {}, false, "",
                u"Voices to Staves Error: Source staff doesn't contain voices."}),
    CaseName{});

// Of the staff tasks only Merge respaces, and only while respacing is on.
TEST_F(StavesHandlerTest, OnlyMergeRespaces) {
    Select(1, 2, 1, 2);
    // Off comes first and the swap before the merge, because nothing here clears the recorded menu
    // commands. Respacing shows up as one such command, and the swap must not have sent it even
    // while the setting is on.
    for (bool respace : {false, true}) {
        TaskSettings.respaceIfNecessary = respace;
        EditScope edit;
        EXPECT_TRUE(Handler(1105)->Execute());
        EXPECT_TRUE(finale.MenuCommands().empty());
        EXPECT_TRUE(Handler(1101)->Execute());
        EXPECT_EQ(finale.MenuCommands().size(), respace ? 1u : 0u);
        // Takes back the swap and the merge, so the second round starts from the same music.
        edit.Cancel();
    }
}

}  // namespace
}  // namespace handlertest
