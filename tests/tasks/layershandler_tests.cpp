/*
 * Checks the layer tasks of the plug-in from their option controls to their effect on a score. The
 * tests follow the stages of a task: the controls it lays out, loading and storing them through
 * TaskSettings, validating the selection and ticked layers, and executing. Handlers made in one
 * test share the fixture's controls, and TaskSettings carries values from one handler to the next.
 * Validation is driven by ticks in the controls, whereas execution is driven by the stored
 * settings, without loading any controls.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "platform/standin/userdriver.h"
#include "shell/taskcontrolinfos.h"
#include "tasks/layers/layershandler.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/handlercontrols.h"

namespace handlertest {
namespace {

using ::PrintTo;

// Each test starts from two measures with music in layer 1; tests that need other music build
// their own document over it.
class LayersHandlerTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        finale.Build("staff | C4w | D4w |");
    }

    std::unique_ptr<FCLayersBlockHandler> Handler(std::int32_t taskID) {
        return Make<FCLayersBlockHandler>(taskID);
    }

    // Hides the base class function of the same name, hence the qualified call. The temporary
    // handler lives until that call has returned, so passing its raw pointer is fine.
    std::vector<std::string> Shown(std::int32_t taskID) {
        return ShownControlsTest::Shown(Handler(taskID).get());
    }

    void SelectMeasures(int start, int end, std::int32_t startPosition = 0) {
        host::Region region = host::Region::Measures(1, 1, start, end);
        // Any start other than 0 makes the region begin inside its first measure, which is how the
        // partial selections are made.
        region.startPosition = startPosition;
        finale.Select(region);
    }
};

class LayersShown : public LayersHandlerTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(LayersShown, EachTaskShowsItsControlsWithTheStoredDefaults) {
    EXPECT_EQ(Shown(GetParam().task), GetParam().controls);
}

// The numbers after @ are x percent, width percent and vertical rule. Brackets mark the selected
// popup row, and each x or dash stands for one layer row, so "xx--" means that layers 1 and 2 are
// ticked. Task 1007 has no options and must lay out nothing.
INSTANTIATE_TEST_SUITE_P(
    Tasks, LayersShown,
    ::testing::Values(
        ShownCase{1001,
                  {"label From layer: @0,30,10", "popup [1]|2|3|4| @0,30,-1",
                   "label To layer: @40,30,10", "popup 1|[2]|3|4| @40,30,-1",
                   "[ ] Overwrite existing contents @0,70,40",
                   "[ ] Copy layer-assigned expressions @0,70,50"}},
        ShownCase{1002,
                  {"label From layer: @0,30,10", "popup [1]|2|3|4| @0,30,-1",
                   "label To layer: @40,30,10", "popup 1|[2]|3|4| @40,30,-1",
                   "label Existing contents: @0,80,40",
                   "popup Move only non-conflicting measures|[Don't move anything on conflict]|"
                   "Always overwrite| @0,80,-1"}},
        ShownCase{1003, {"label Swap contents between: @0,60,10", "layers xx-- @0,50,-1"}},
        ShownCase{1004,
                  {"label Remove: @0,50,10", "layers x--- @0,50,-1",
                   "[x] Delete layer-assigned expressions @0,80,70"}},
        ShownCase{1009,
                  {"label Keep: @0,50,10", "layers x--- @0,50,-1",
                   "[x] Delete layer-assigned expressions @0,80,70"}},
        ShownCase{1005, {"[x] Remove Unisons @0,80,5", "[x] Center One-Layered Rests @0,80,15"}},
        ShownCase{1006,
                  {"[x] Duplicate Unisons @0,80,10", "[x] Centered Rests @0,80,20",
                   "[x] Simplify Rests @0,80,30"}},
        ShownCase{1010, {"[x] Keep Stem Direction @0,80,10"}}, ShownCase{1007, {}}),
    [](const auto& info) { return std::to_string(info.param.task); });

TEST_F(LayersHandlerTest, StoredValuesComeBackAsTheUserLeftThem) {
    auto move = Handler(1002);
    // Loading comes before the user's picks, as it sets the controls from TaskSettings and would
    // undo them.
    move->LoadControls();
    // PickComboItem counts rows from 0, so 3 picks the fourth row, layer 4.
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 3));
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup3->GetItemWindow(), 2));
    move->StoreControls();
    EXPECT_EQ(TaskSettings.moveSource, 4);
    // The stored value is not the row number: the rows of this popup stand for 2, 0 and 1 from top
    // to bottom, so the third row stores 1.
    EXPECT_EQ(TaskSettings.moveExistingContents, 1);

    auto keep = Handler(1009);
    keep->LoadControls();
    TickRows(0b1111);
    win32standin::Click(controls().Check1->GetItemWindow());
    keep->StoreControls();
    // The ticks are stored as a mask with one bit per layer, so all four give 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(TaskSettings.keepLayers, 15);
    EXPECT_FALSE(TaskSettings.keepExpressions);

    // New handlers are loaded from TaskSettings here, and the controls were last used by another
    // task, so the rows shown must come from the stored values.
    EXPECT_EQ(Shown(1002)[1], "popup 1|2|3|[4]| @0,30,-1");
    EXPECT_EQ(Shown(1002)[5],
              "popup Move only non-conflicting measures|Don't move anything on "
              "conflict|[Always overwrite]| @0,80,-1");
    EXPECT_EQ(Shown(1009)[1], "layers xxxx @0,50,-1");
    EXPECT_EQ(Shown(1009)[2], "[ ] Delete layer-assigned expressions @0,80,70");
}

// A popup that shows no row stores its table's first value.
TEST_F(LayersHandlerTest, APopupWithoutSelectionStoresTheFirstRowsValue) {
    // Both settings start at values other than the expected ones, so the test fails if storing
    // leaves them alone.
    TaskSettings.copyDestination = 3;
    TaskSettings.moveExistingContents = 0;
    auto copy = Handler(1001);
    copy->LoadControls();
    // Selected items count from 1, and 0 clears the selection.
    controls().Popup2->SetSelectedItem(0);
    copy->StoreControls();
    EXPECT_EQ(TaskSettings.copyDestination, 1);

    auto move = Handler(1002);
    move->LoadControls();
    controls().Popup3->SetSelectedItem(0);
    move->StoreControls();
    // The first row of this popup stands for 2, so neither 0 nor the row number would be right.
    EXPECT_EQ(TaskSettings.moveExistingContents, 2);
}

// None makes no selection at all and relies on the fixture starting without one.
enum class Selection { None, Full, Partial };

struct CheckCase {
    const char* name;
    std::int32_t task;
    Selection selection;
    // One bit per layer row, the lowest for layer 1; tasks without a layer list use 0.
    std::uint32_t ticks;
    // Empty when the check passes.
    std::u16string message;
    UINT icon = 0;
};

class LayersCheck : public LayersHandlerTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LayersCheck, ShowsAtMostOneMessageAndOnlyThenRefuses) {
    const CheckCase& c = GetParam();
    if (c.selection == Selection::Full) SelectMeasures(1, 2);
    if (c.selection == Selection::Partial) SelectMeasures(1, 2, 1024);
    // The ticks are read straight from the controls. LoadControls is not called, as it would
    // replace them with the stored defaults.
    TickRows(c.ticks);
    auto handler = Handler(c.task);
    EXPECT_EQ(handler->Validate(), c.message.empty());
    ExpectMessage(c.message, c.icon);
}

// Shared by all the tasks that insist on full measures. The enumerator of the same name does not
// clash, because Selection is a scoped enum.
const std::u16string Partial =
    u"Partial Measure Region: Partial region selections are not allowed for this task. Please "
    u"select full measures and try again.";
const std::u16string NoRegion =
    u"No Selected Region: This task requires a selected region. Please select a region in the "
    u"document and try again.";
const std::u16string TwoLayers =
    u"Two Layers Required: Please mark exactly 2 layers that should be swapped.";

// Cases with two faults fix the order of the checks: a partial region is reported before a wrong
// number of layers, and that before a missing region. Tasks 1006 and 1007 accept a partial region,
// though 1007 still needs a region. The partial message has the error icon and the others the
// information icon.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayersCheck,
    ::testing::Values(
        CheckCase{"SwapThreeLayersNoRegion", 1003, Selection::None, 0b0111, TwoLayers,
                  MB_ICONINFORMATION},
        CheckCase{"SwapTwoLayersNoRegion", 1003, Selection::None, 0b0101, NoRegion,
                  MB_ICONINFORMATION},
        CheckCase{"SwapPartialBeforeLayers", 1003, Selection::Partial, 0b0001, Partial,
                  MB_ICONERROR},
        CheckCase{"SwapTwoLayers", 1003, Selection::Full, 0b1001, u""},
        CheckCase{"RemoveNoLayer", 1004, Selection::Full, 0,
                  u"Layer Input Required: Please mark a layer that should be removed.",
                  MB_ICONINFORMATION},
        CheckCase{"KeepNoLayer", 1009, Selection::Full, 0,
                  u"Layer Input Required: Please mark at least one layer that should be kept.",
                  MB_ICONINFORMATION},
        CheckCase{"CopyPartial", 1001, Selection::Partial, 0, Partial, MB_ICONERROR},
        CheckCase{"MovePartial", 1002, Selection::Partial, 0, Partial, MB_ICONERROR},
        CheckCase{"MergePartial", 1005, Selection::Partial, 0, Partial, MB_ICONERROR},
        CheckCase{"SplitVoicesPartial", 1010, Selection::Partial, 0, Partial, MB_ICONERROR},
        CheckCase{"SplitPartial", 1006, Selection::Partial, 0, u""},
        CheckCase{"ExpressionMergePartial", 1007, Selection::Partial, 0, u""},
        CheckCase{"ExpressionMergeNoRegion", 1007, Selection::None, 0, NoRegion,
                  MB_ICONINFORMATION},
        CheckCase{"CopyFull", 1001, Selection::Full, 0, u""}),
    CaseName{});

// A score of chords, or one whose layer 1 has voice 2 under its first half note, selected whole.
void UseChords() {
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    finale.Build("staff | <C4 E4>h D4h | <D4 F4 A4>w |");
    // The new document replaces the one the test selected in, so the region has to be selected
    // again.
    finale.Select(host::Region::Measures(1, 1, 1, 2));
}

void UseVoiceTwo() {
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    finale.Build("staff | C5h G4h D5h | E5w |");
    host::Bytes entries = finale.Entries(1, 1, 0);
    // Marks C5 and G4 so that G4 sounds under C5 as voice 2. The three half notes then take up
    // only two halves of time, and D5 falls on the second half.
    for (auto [index, flag] : {std::pair{0, 0x20000000u}, std::pair{1, 0x10000000u}}) {
        std::uint8_t* record = host::EntryAt(entries, index) + host::entryfield::Flags;
        host::Write32(record, host::Read32(record) | flag);
    }
    finale.PutEntries(1, 1, 0, entries);
    finale.Select(host::Region::Measures(1, 1, 1, 2));
}

struct RunCase {
    const char* name;
    std::int32_t task;
    // Runs after the default score is built and selected, so it may change settings, narrow the
    // selection or replace the document altogether. A plain function pointer suffices, as the
    // lambdas capture nothing.
    void (*options)();
    bool changed;
    std::string after;
};

class LayersRun : public LayersHandlerTest, public ::testing::WithParamInterface<RunCase> {};

// The stored options reach the layer operations; measure 1 of layer 2 already holds music.
TEST_P(LayersRun, TheStoredOptionsChooseWhatTheOperationDoes) {
    const RunCase& c = GetParam();
    finale.NewDocument();
    finale.Build("staff | C4w L2: E4w | D4w |");
    SelectMeasures(1, 2);
    c.options();
    // Taken after the options have run, because they may have built another score.
    std::string before = finale.Notation();
    EditScope edit;
    EXPECT_EQ(Handler(c.task)->Execute(), c.changed);
    EXPECT_EQ(finale.Notation(), c.changed ? c.after : before);
    // An operation that reports no change leaves nothing to keep, so the edit is cancelled.
    if (!c.changed) edit.Cancel();
}

// Layer 2 is occupied in measure 1 only, so the move cases differ there: 0 moves nothing, not even
// the free measure 2; 2 moves measure 2 alone; 1 replaces E4 and moves both. The layers to keep
// are a mask, so 2 means layer 2 and 15 means all four, which leaves nothing to remove. The split
// leaves the score alone because layer 2 already holds music.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayersRun,
    ::testing::Values(
        RunCase{"MoveNothingOnConflict", 1002, [] { TaskSettings.moveExistingContents = 0; }, false,
                ""},
        RunCase{"MoveNonConflictingMeasures", 1002, [] { TaskSettings.moveExistingContents = 2; },
                true, "staff | 4/4 key 0 C4w L2: E4w | L2: D4w |\n"},
        RunCase{"MoveAlwaysOverwriting", 1002, [] { TaskSettings.moveExistingContents = 1; }, true,
                "staff | 4/4 key 0 L2: C4w | L2: D4w |\n"},
        RunCase{"CopyToLayer3", 1001, [] { TaskSettings.copyDestination = 3; }, true,
                "staff | 4/4 key 0 C4w L2: E4w L3: C4w | D4w L3: D4w |\n"},
        RunCase{"SwapLayers1And2", 1003, [] {}, true,
                "staff | 4/4 key 0 E4w L2: C4w | L2: D4w |\n"},
        RunCase{"KeepLayer2", 1009, [] { TaskSettings.keepLayers = 2; }, true,
                "staff | 4/4 key 0 L2: E4w | |\n"},
        RunCase{"KeepAllLayers", 1009, [] { TaskSettings.keepLayers = 15; }, false, ""},
        RunCase{"RemoveLayer1", 1004, [] {}, true, "staff | 4/4 key 0 L2: E4w | |\n"},
        RunCase{"MergeLayersOfOneRhythm", 1005,
                [] { host::Finale::Instance().Select(host::Region::Measures(1, 1, 1, 1)); }, true,
                "staff | 4/4 key 0 <C4 E4>w | D4w |\n"},
        RunCase{"SplitSkipsAStaffWithLayerTwo", 1006, [] {}, false, ""},
        RunCase{"SplitWithoutDuplicates", 1006,
                [] {
                    // The three-note chord in measure 2 calls for three layers, with the top note
                    // staying in layer 1. Without duplicates the single D4 stays in layer 1, and
                    // the other layers get rests in its place.
                    UseChords();
                    TaskSettings.splitDuplicateUnisons = false;
                },
                true, "staff | 4/4 key 0 E4h D4h L2: C4h rh L3: rw | A4w L2: F4w L3: D4w |\n"},
        RunCase{"SplitWithDuplicates", 1006,
                [] {
                    // With duplicates the single D4 appears in all three layers. The two-note
                    // chord is not filled up in the same way: layer 3 gets a half rest there.
                    UseChords();
                    TaskSettings.splitDuplicateUnisons = true;
                },
                true, "staff | 4/4 key 0 E4h D4h L2: C4h D4h L3: rh D4h | A4w L2: F4w L3: D4w |\n"},
        RunCase{"SplitVoicesOfLayerOne", 1010, UseVoiceTwo, true,
                "staff | 4/4 key 0 C5h D5h L2: G4h rh | E5w |\n"}),
    CaseName{});

}  // namespace
}  // namespace handlertest
