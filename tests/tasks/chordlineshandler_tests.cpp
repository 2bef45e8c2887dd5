#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/standin/userdriver.h"
#include "tasks/chordlines/chordlineshandler.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/handlercontrols.h"

namespace handlertest {
namespace {

using ::PrintTo;

class ChordLinesHandlerTest : public ShownControlsTest {
protected:
    // The base set-up runs first, then the score is built. Measure 1 holds a three-note chord and
    // measure 2 a single note, so a filter or line number that fits just one of them leaves a
    // visible difference.
    void SetUp() override {
        ShownControlsTest::SetUp();
        finale.Build("staff | <C4 E4 G4>w | D4w |");
    }

    // Each call makes a separate handler, so whatever a later handler in the same test shows must
    // have come through TaskSettings.
    std::unique_ptr<FCChordLinesBlockHandler> Handler(std::int32_t taskID) {
        return Make<FCChordLinesBlockHandler>(taskID);
    }

    // The qualified call is needed because this overload hides the base one of the same name. The
    // handler is a temporary that is gone once the strings are returned, yet controls() can still
    // be read afterwards, as the Rotate test does.
    std::vector<std::string> Shown(std::int32_t taskID) {
        return ShownControlsTest::Shown(Handler(taskID).get());
    }

    // The index counts rows from 0, while GetSelectedItem and SetSelectedItem count from 1. A
    // failed assertion here leaves only this helper; the calling test carries on.
    void Pick(FCCtrlPopup* popup, int index) {
        ASSERT_TRUE(win32standin::PickComboItem(popup->GetItemWindow(), index));
    }

    void Type(const char* text) {
        FCString typed(text);
        controls().Edit1->SetText(&typed);
    }
};

const std::string Layers = "layers xxxx @0,40,-1";
// Square brackets mark the selected row. The row number equals the stored filter value here: row 9
// is "Single Notehead" and row 10 "2 Noteheads".
const std::string AllNotes =
    "popup [Any Note]|On Beats|Off Beats|Whole Notes|Half Notes|Quarter Notes|8th Notes|16th "
    "Notes|32nd Notes|Single Notehead|2 Noteheads|3 Noteheads|4 Noteheads|More than 4 "
    "Noteheads| @45,55,-1";
// Without the single-note row, the rows from 9 on sit one below their stored value: row 9, "2
// Noteheads", stands for 10.
const std::string ChordNotes =
    "popup [Any Note]|On Beats|Off Beats|Whole Notes|Half Notes|Quarter Notes|8th Notes|16th "
    "Notes|32nd Notes|2 Noteheads|3 Noteheads|4 Noteheads|More than 4 Noteheads| @45,55,-1";

class ChordLinesShown : public ChordLinesHandlerTest,
                        public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ChordLinesShown, EachTaskShowsItsControlsWithTheStoredDefaults) {
    EXPECT_EQ(Shown(GetParam().task), GetParam().controls);
}

// The edit fields start as "(off)" because the default mode of tasks 1202, 1204 and 1206 is a
// fixed line, not a custom one. The task number serves as the test name suffix, so a task can
// appear only once in this list.
INSTANTIATE_TEST_SUITE_P(
    Tasks, ChordLinesShown,
    ::testing::Values(
        ShownCase{1201,
                  {"label Interval: @0,30,5",
                   "popup Second|[Third]|Fourth|Fifth|Sixth|Seventh|Octave| @0,30,-1",
                   "label Reference: @35,60,5",
                   "popup [Top note (add above)]|Bottom note (add below)|Top note (add "
                   "below)|Bottom note (add above)| @35,60,-1",
                   "label Process Layers: @0,40,25", Layers, "label Process Notes: @45,55,35",
                   AllNotes}},
        ShownCase{1202,
                  {"label Delete mode: @0,60,5",
                   "popup [Octave top]|Octave bottom|Top line|Bottom line|Top+Bottom "
                   "lines|Unison|Custom line(s) from top|Custom line(s) from bottom| @0,60,-1",
                   "(off) edit 1 @65,25,-2", "label Process Layers: @0,40,25", Layers,
                   "label Process Notes: @45,55,35", ChordNotes}},
        ShownCase{1203,
                  {"label Drop method: @0,40,5",
                   "popup [Drop 2nd]|Drop 3rd|Drop 4th|Drop 2nd+4th| @0,40,-1",
                   "[x] 4-note chord drops only @0,60,25", "label Process Layers: @0,40,40", Layers,
                   "label Process Notes: @45,55,50", AllNotes}},
        ShownCase{1204,
                  {"label Keep line(s): @0,60,5",
                   "popup [Top line]|Bottom line|Top+Bottom lines|Custom line(s) from "
                   "top|Custom line(s) from bottom| @0,60,-1",
                   "(off) edit 1 @65,25,-2", "label Process Layers: @0,40,25", Layers,
                   "label Process Notes: @45,55,35", ChordNotes}},
        ShownCase{1205,
                  {"label Direction: @0,40,5", "popup [Up]|Down| @0,40,-1",
                   "label Process Layers: @0,40,25", Layers, "label Process Notes: @45,55,35",
                   ChordNotes}},
        ShownCase{1206,
                  {"label Line: @0,60,5",
                   "popup [Full chord]|Top line|Bottom line|Top+bottom line|Custom line(s) "
                   "from top|Custom line(s) from bottom| @0,60,-1",
                   "(off) edit 1 @65,25,-2", "label Interval: @0,50,25",
                   "popup Second|Third|Fourth|Fifth|Sixth|Seventh|[Octave]| @0,50,-1",
                   "popup [Up]|Down| @55,30,-2", "label Process Layers: @0,40,45", Layers,
                   "label Process Notes: @45,55,55", AllNotes}},
        ShownCase{1207,
                  {"label Split direction: @0,30,5", "popup [Upwards]|Downwards| @0,30,-1",
                   "label Process Layers: @0,40,25", Layers, "label Process Notes: @45,55,35",
                   ChordNotes}}),
    [](const auto& info) { return std::to_string(info.param.task); });

// The full and the chords-only filter are two values; the layer ticks are one for all tasks; a
// custom text is stored as typed, checked or not.
TEST_F(ChordLinesHandlerTest, StoredValuesComeBackAsTheUserLeftThem) {
    auto add = Handler(1201);
    add->LoadControls();
    Pick(controls().Popup1, 6);
    Pick(controls().Popup2, 3);
    Pick(controls().Popup3, 10);
    // Bit 0 is the first layer, so 0b0101 ticks the first and the third.
    TickRows(0b0101);
    add->StoreControls();
    EXPECT_EQ(TaskSettings.addInterval, 6);
    EXPECT_EQ(TaskSettings.addReference, 3);
    EXPECT_EQ(TaskSettings.chordLinesProcessMode, 10);
    EXPECT_EQ(TaskSettings.chordLinesLayers, 0b0101);

    auto remove = Handler(1202);
    remove->LoadControls();
    // The ticks stored by the Add task come back in the Delete task, since both use
    // chordLinesLayers.
    EXPECT_EQ(ShownTicks(), (std::vector<bool>{true, false, true, false}));
    Pick(controls().Popup1, 2);
    // Row 9 of the shorter list must be stored as 10. The full filter also reads 10 below, but
    // that is left over from the Add step.
    Pick(controls().Popup2, 9);
    Type("12 x");
    remove->StoreControls();
    EXPECT_EQ(TaskSettings.deleteMode, 2);
    EXPECT_EQ(TaskSettings.chordLinesProcessModeNoSingle, 10);
    EXPECT_EQ(TaskSettings.chordLinesProcessMode, 10);
    EXPECT_EQ(std::string(TaskSettings.deleteCustomText.GetCString()), "12 x");

    auto transpose = Handler(1206);
    transpose->LoadControls();
    Pick(controls().Popup1, 5);
    Pick(controls().Popup2, 2);
    Pick(controls().Popup3, 1);
    // Transpose has a direction popup as well, which moves its note filter to the fourth popup. It
    // writes the full filter, replacing the 10 from before with 1.
    Pick(controls().Popup4, 1);
    Type("2 3");
    transpose->StoreControls();
    EXPECT_EQ(TaskSettings.transposeMode, 5);
    EXPECT_EQ(TaskSettings.transposeInterval, 2);
    EXPECT_EQ(TaskSettings.transposeDirection, 1);
    EXPECT_EQ(TaskSettings.chordLinesProcessMode, 1);
    EXPECT_EQ(std::string(TaskSettings.transposeCustomText.GetCString()), "2 3");

    auto drop = Handler(1203);
    drop->LoadControls();
    win32standin::Click(controls().Check1->GetItemWindow());
    // Item 0 means no selection, because items count from 1.
    controls().Popup1->SetSelectedItem(0);
    drop->StoreControls();
    EXPECT_FALSE(TaskSettings.dropRequire4);
    EXPECT_EQ(TaskSettings.dropMode, 0);

    // Entry 2 is the edit field. It is off because the stored mode 2, "Top line", is a fixed one,
    // but it still shows the typed text.
    EXPECT_EQ(Shown(1202)[2], "(off) edit 12 x @65,25,-2");
    // Entry 7 is the note filter. Its second row is selected because Transpose last stored 1 in
    // the filter that Add shares.
    EXPECT_EQ(Shown(1201)[7].substr(0, 30), "popup Any Note|[On Beats]|Off ");
}

// A popup whose selection lies outside its table stores the first row's value.
TEST_F(ChordLinesHandlerTest, APopupWithoutSelectionStoresTheFirstRowsValue) {
    // Both values start at the last row of their lists, so the zeros expected below can only come
    // from StoreControls.
    TaskSettings.keepLine = 4;
    TaskSettings.chordLinesProcessModeNoSingle = 13;
    auto keep = Handler(1204);
    keep->LoadControls();
    controls().Popup1->SetSelectedItem(0);
    controls().Popup2->SetSelectedItem(0);
    keep->StoreControls();
    EXPECT_EQ(TaskSettings.keepLine, 0);
    EXPECT_EQ(TaskSettings.chordLinesProcessModeNoSingle, 0);
}

// Rotate has no "Single Notehead" row: passing through it keeps that filter of the other tasks,
// while a row the user picks there is stored.
TEST_F(ChordLinesHandlerTest, VisitingRotateKeepsTheSingleNoteheadFilter) {
    auto add = Handler(1201);
    add->LoadControls();
    Pick(controls().Popup3, 9);
    add->StoreControls();
    auto rotate = Handler(1205);
    rotate->LoadControls();
    // The stored 9 has no row in this list, so the first one is shown as item 1. Storing that
    // untouched fallback must not overwrite the 9.
    EXPECT_EQ(controls().Popup2->GetSelectedItem(), 1);
    rotate->StoreControls();
    EXPECT_EQ(Shown(1201)[7].substr(0, 30), "popup Any Note|On Beats|Off Be");
    // Item 10 counted from 1 is row 9, "Single Notehead".
    EXPECT_EQ(controls().Popup3->GetSelectedItem(), 10);
    EXPECT_EQ(TaskSettings.chordLinesProcessMode, 9);

    rotate = Handler(1205);
    rotate->LoadControls();
    // Here the user does choose a row, so the kept 9 gives way to 10, the value of "2 Noteheads".
    // Unlike Delete and Keep, Rotate stores into the full filter although it shows the shorter
    // list.
    Pick(controls().Popup2, 9);
    rotate->StoreControls();
    EXPECT_EQ(TaskSettings.chordLinesProcessMode, 10);
}

TEST_F(ChordLinesHandlerTest, TheLineListIsOnlyOpenInACustomMode) {
    struct Mode {
        std::int32_t task;
        int row;
        bool custom;
    };
    // For each task the rows tried are the last fixed mode and the two custom modes after it, for
    // example 5, "Unison", then 6 and 7 for Delete.
    for (Mode mode : {Mode{1202, 5, false}, Mode{1202, 6, true}, Mode{1202, 7, true},
                      Mode{1204, 2, false}, Mode{1204, 3, true}, Mode{1204, 4, true},
                      Mode{1206, 3, false}, Mode{1206, 4, true}, Mode{1206, 5, true}}) {
        auto handler = Handler(mode.task);
        handler->LoadControls();
        Pick(controls().Popup1, mode.row);
        handler->UpdateControls();
        EXPECT_EQ(controls().Edit1->IsEnabled(), mode.custom) << mode.task << " " << mode.row;
    }
}

// The layers field is a bit mask, so 8 ticks the fourth layer alone. The text is typed in every
// case, even for task 1201, which shows no edit field.
struct CheckCase {
    const char* name;
    std::int32_t task;
    int modeRow;
    const char* text;
    std::uint32_t layers;
    // Empty when the check passes.
    std::u16string message;
    UINT icon = 0;
};

// Expected when nothing is left of the text once the separators are taken out.
const std::u16string NoLines =
    u"Chord Line Syntax Error: Please enter at least one line number that should be processed. "
    u"Separate each line number, for example with a space.";
// Expected when a piece between separators is not a single digit from 1 to 9, as with "12", "0" or
// "a".
const std::u16string OnlyDigits =
    u"Chord Line Syntax Error: Only numbers between 1 and 9 are allowed. Use a separator "
    u"between each line number, for example a space.";

class ChordLinesCheck : public ChordLinesHandlerTest,
                        public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ChordLinesCheck, ShowsAtMostOneMessageAndOnlyThenRefuses) {
    const CheckCase& c = GetParam();
    auto handler = Handler(c.task);
    // Loading has to come before the input, as it fills the controls from the settings. Nothing is
    // stored before Validate, so the check has to see what the controls hold.
    handler->LoadControls();
    Pick(controls().Popup1, c.modeRow);
    Type(c.text);
    TickRows(c.layers);
    EXPECT_EQ(handler->Validate(), c.message.empty());
    ExpectMessage(c.message, c.icon);
}

// The first case has both no layer and no line numbers, and expects the layer message alone, which
// fixes the order of the checks. "1, 2+3" passes as the pieces 1, 2 and 3. In a fixed mode the bad
// text "12" is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordLinesCheck,
    ::testing::Values(
        CheckCase{"NoLayerBeforeTheLineList", 1202, 6, "", 0,
                  u"No layer selected: Please select at least one layer to work with.",
                  MB_ICONINFORMATION},
        CheckCase{"EmptyText", 1202, 6, "", 1, NoLines, MB_ICONERROR},
        CheckCase{"OnlySeparators", 1204, 3, " ,.:;-+", 1, NoLines, MB_ICONERROR},
        CheckCase{"TwoDigitPiece", 1206, 4, "12", 1, OnlyDigits, MB_ICONERROR},
        CheckCase{"Zero", 1202, 7, "0", 1, OnlyDigits, MB_ICONERROR},
        CheckCase{"Letter", 1204, 4, "1 a", 1, OnlyDigits, MB_ICONERROR},
        CheckCase{"SeparatedDigits", 1206, 5, "1, 2+3", 1, u""},
        CheckCase{"BadTextInAFixedMode", 1202, 2, "12", 1, u""},
        CheckCase{"AddWithALayer", 1201, 0, "", 8, u""}),
    CaseName{});

// The options function sets TaskSettings just before the run. When changed is false, after is not
// used and the notation must equal what it was before.
struct RunCase {
    const char* name;
    std::int32_t task;
    void (*options)();
    bool changed;
    std::string after;
};

class ChordLinesRun : public ChordLinesHandlerTest,
                      public ::testing::WithParamInterface<RunCase> {};

// The stored options reach the chord-line operation; the fixture holds a C major triad and D4.
TEST_P(ChordLinesRun, TheStoredOptionsChooseWhatTheOperationDoes) {
    const RunCase& c = GetParam();
    finale.Select(host::Region::Measures(1, 1, 1, 2));
    c.options();
    std::string before = finale.Notation();
    // The edit is opened before Execute and cancelled when nothing changed, so the notation is
    // compared after that cancel.
    EditScope edit;
    EXPECT_EQ(Handler(c.task)->Execute(), c.changed);
    if (!c.changed) edit.Cancel();
    EXPECT_EQ(finale.Notation(), c.changed ? c.after : before);
}

// Settings a case leaves alone keep their defaults. Keeping the top line leaves D4 in place, since
// a lone note is its own top line. Rotating down moves the top note G4 to G3 and does not touch
// the single note.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordLinesRun,
    ::testing::Values(RunCase{"AddAFifthAboveChordsOnly", 1201,
                              [] {
                                  // Interval 3 is the row "Fifth"; above the top note G4 it gives
                                  // D5.
                                  TaskSettings.addInterval = 3;
                                  // Value 11 is "3 Noteheads", which the triad meets and D4 does
                                  // not.
                                  TaskSettings.chordLinesProcessMode = 11;
                              },
                              true, "staff | 4/4 key 0 <C4 E4 G4 D5>w | D4w |\n"},
                      RunCase{"DeleteCustomLinesFromBottom", 1202,
                              [] {
                                  TaskSettings.deleteMode = 7;
                                  TaskSettings.deleteCustomText.SetCString("1;3");
                              },
                              true, "staff | 4/4 key 0 E4w | rw |\n"},
                      RunCase{"DeleteFilterIsTheChordsOnlyValue", 1202,
                              [] {
                                  // The full filter, 3 for whole notes, would match both entries,
                                  // while the chords-only filter, 5 for quarter notes, matches
                                  // neither. No change therefore shows that Delete reads the
                                  // second one.
                                  TaskSettings.deleteMode = 2;
                                  TaskSettings.chordLinesProcessMode = 3;
                                  TaskSettings.chordLinesProcessModeNoSingle = 5;
                              },
                              false, ""},
                      RunCase{"KeepTopLine", 1204, [] { TaskSettings.keepLine = 0; }, true,
                              "staff | 4/4 key 0 G4w | D4w |\n"},
                      RunCase{"TransposeCustomLineUpAnOctave", 1206,
                              [] {
                                  TaskSettings.transposeMode = 4;
                                  TaskSettings.transposeCustomText.SetCString("2");
                              },
                              true, "staff | 4/4 key 0 <C4 E5 G4>w | D4w |\n"},
                      RunCase{"RotateDown", 1205, [] { TaskSettings.rotateDirection = 1; }, true,
                              "staff | 4/4 key 0 <C4 E4 G3>w | D4w |\n"},
                      RunCase{"OnlyTickedLayers", 1201, [] { TaskSettings.chordLinesLayers = 2; },
                              false, ""}),
    CaseName{});

// A change respaces the selected staves; nothing changed leaves the layout alone.
TEST_F(ChordLinesHandlerTest, OnlyAChangeRespaces) {
    finale.Select(host::Region::Measures(1, 1, 1, 2));
    // Mask 2 ticks only the second layer, while the notes are in the first, so Execute finds
    // nothing to change.
    TaskSettings.chordLinesLayers = 2;
    {
        // The inner block ends this edit before the second one is opened.
        EditScope edit;
        EXPECT_FALSE(Handler(1201)->Execute());
        edit.Cancel();
    }
    EXPECT_TRUE(finale.MenuCommands().empty());
    TaskSettings.chordLinesLayers = 1;
    EditScope edit;
    EXPECT_TRUE(Handler(1201)->Execute());
    // One run over both measures gives exactly one menu command, not one per measure.
    EXPECT_EQ(finale.MenuCommands().size(), 1u);
}

}  // namespace
}  // namespace handlertest
