// The chord-line operations on small scores, driven by a note-entry browser over the selection
// as the chord-lines task drives them, and the custom line lists they take.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/entrylayers.h"
#include "model/region.h"
#include "shell/tasksettings.h"
#include "core/strings.h"
#include "tasks/chordlines/linelists.h"
#include "tasks/chordlines/noteentryprocessing.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/layertoolkit_fixture.h"

namespace {

using ::PrintTo;
using Handler = FCNoteEntryProcessingHandler;
using host::EntrySize;
using layertoolkit_testing::LayerToolkitTest;

// Builds scores of a few notes from text, runs chord-line operations on them and compares the
// printed notation, the note flags or the entry flags with what is expected. The rules of the
// operations are rows of OperationCase, grouped by task; a row gives the measure, the options and
// the result, and one parameterised test plays it through Process. Process selects the whole
// score, hands the handler its options and line list, and lets the region walk the entries inside
// an edit. Further tests cover the entry filters, the check of typed line lists and the copying of
// stored settings.
constexpr int StaffFlagsOffset = 10;

class ChordLines : public LayerToolkitTest {
protected:
    // Runs one task over the whole score in an edit, cancelled when nothing changed.
    bool Process(int task, const FCChordLineOptions& options, const char* lineText = nullptr,
                 int processMode = Handler::AnyNote) {
        // The selection is made in the host first, because the region below takes its extent from
        // it. Staves and measures count from 1, so the staff count and the measure count are also
        // the last ones selected.
        finale.Select(host::Region::Measures(1, static_cast<int>(finale.StaffOrder().size()), 1,
                                             finale.MeasureCount()));
        FCMusicRegion region;
        // An EXPECT, since the fatal ASSERT macros return without a value and cannot stand in a
        // function that returns bool.
        EXPECT_TRUE(region.SetCurrentSelection());
        FCString text(lineText != nullptr ? lineText : "");
        // Null and empty text differ: null means that the operation gets no list, while an empty
        // text would still go through CreateLineList. The caller owns the list that comes back. It
        // is declared before the handler, which receives a bare pointer, so that it is destroyed
        // after it.
        std::unique_ptr<FCStrings> lines(lineText != nullptr ? CreateLineList(&text) : nullptr);
        Handler handler(lines.get(), task, processMode);
        // The options have to be in place before the region is walked, as the layers, the
        // direction and the interval of the run come from them.
        handler.SetOptions(options);
        // Opened before the first entry can change and held to the end of the function, so that
        // the whole run is one edit.
        EditScope edit("Chord Lines");
        bool done = ProcessRegionEntries(&region, &handler);
        // A run in which no entry changed leaves no edit behind. The answer is passed on, and the
        // tests read false as a refusal.
        if (!done) edit.Cancel();
        return done;
    }

    // Adds flags to those the staff has and clears none. The staff must be in the document
    // already, since its record is dereferenced without a check; call this after Build.
    void SetStaffFlags(std::uint16_t staffID, std::uint16_t flags) {
        host::Bytes record = *finale.Record(StaffTag, host::OtherKey(staffID));
        // The 16-bit flags lie low byte first. For 0x0200 the cast leaves 0x00 here, so this byte
        // stays as it is, and the shift below gives 0x02 for the next one.
        record[StaffFlagsOffset] = static_cast<std::uint8_t>(record[StaffFlagsOffset] | flags);
        record[StaffFlagsOffset + 1] =
            static_cast<std::uint8_t>(record[StaffFlagsOffset + 1] | flags >> 8);
        // The bytes changed above are a local copy, and the document sees them when they are put
        // back under the same key.
        finale.PutRecord(StaffTag, host::OtherKey(staffID), record);
    }

    // Reads from layer 1 of the first measure of staff 1. Both indexes count from 0, and the note
    // index follows the order in which the entry stores its notes, not their pitch.
    std::uint32_t NoteFlags(int index, int note) const {
        host::Bytes entries = finale.Entries(1, 1, 0);
        // Notes begin 16 bytes into an entry and are 10 bytes apart, with the 32-bit flags 6 bytes
        // into the note. For the second note of the second entry that is EntrySize + 16 + 10 + 6,
        // or EntrySize + 32.
        return bytes::Read32(entries.data() + EntrySize * index + 16 + 10 * note, 6);
    }

    // Uses the same place as NoteFlags and adds bits without clearing any, so a test that needs a
    // flag clear has to start from a note that Build made without it.
    void SetNoteFlags(int index, int note, std::uint32_t flags) {
        host::Bytes entries = finale.Entries(1, 1, 0);
        std::uint8_t* record = entries.data() + EntrySize * index + 16 + 10 * note;
        bytes::Write32(record, 6, bytes::Read32(record, 6) | flags);
        // Puts the whole layer back, as the entries above are a copy; the other entries and notes
        // in it go back as they were read.
        finale.PutEntries(1, 1, 0, entries);
    }
};

// One operation on one measure. The options are written with designated initialisers, so a field
// that a row leaves out keeps the default of FCChordLineOptions, and some results rest on that:
// the Transpose row TopLineDownAnOctave names no interval and still expects G4 to become G3. A
// changed default can therefore fail rows that do not mention the option.
struct OperationCase {
    std::string name;
    // The music between the bar lines alone; the test adds the staff and the bars.
    std::string measure;
    int task;
    FCChordLineOptions options;
    // Null for operations that take no custom lines, otherwise the text as a user would type it,
    // such as "1,3".
    const char* lines;
    std::string result;  // empty: the operation refuses and nothing changes
};

// Kept apart from ChordLines, whose TEST_F tests take no parameter. The instantiations below share
// this suite, and their prefixes keep equal case names, such as TopLine in Delete and in Keep,
// from clashing.
class ChordLineOperations : public ChordLines,
                            public ::testing::WithParamInterface<OperationCase> {};

// An interval row n moves by n + 1 note names, so 0 is a second and 3 a fifth. The Add case
// BelowTheBottom takes row 4 from C4 downwards, five names, and lands on E3, which is stored after
// the notes that were there: C4 E4 E3. Where the new note is in the chord already, as E4 a third
// below G4, nothing is added.
TEST_P(ChordLineOperations, ChangeTheChordOrRefuse) {
    const OperationCase& c = GetParam();
    finale.Build("staff | " + c.measure + " |");
    // Taken after Build and before the operation. The printed form also holds the time and key
    // signature, which the row's own text leaves out, so a refusal is compared with this and not
    // with the text that was built.
    std::string before = finale.Notation();
    // The answer and the notation are checked separately: an operation that changed the chord but
    // reported nothing, or the reverse, fails one of the two.
    EXPECT_EQ(Process(c.task, c.options, c.lines), !c.result.empty());
    EXPECT_EQ(finale.Notation(),
              c.result.empty() ? before : "staff | 4/4 key 0 " + c.result + " |\n");
}

// Interval rows: 1 a third, 4 a sixth, 6 an octave; notes print in the order the entry holds them.
INSTANTIATE_TEST_SUITE_P(Add, ChordLineOperations,
                         ::testing::Values(OperationCase{"AThirdAboveTheTop",
                                                         "<C4 E4 G4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 1},
                                                         nullptr,
                                                         "<C4 E4 G4 B4>w"},
                                           OperationCase{"AboveAnAlteredTopTheAlterationIsCopied",
                                                         "<C4 E4 G#4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 1},
                                                         nullptr,
                                                         "<C4 E4 G#4 B#4>w"},
                                           OperationCase{"BelowTheBottom",
                                                         "<C4 E4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 4, .addReference = 1},
                                                         nullptr,
                                                         "<C4 E4 E3>w"},
                                           OperationCase{"BelowTheTopWhereTheNoteIsAlready",
                                                         "<C4 E4 G4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 1, .addReference = 2},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"AboveTheBottomWhereTheNoteIsAlready",
                                                         "<C4 E4 G4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 1, .addReference = 3},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"AboveTheBottomInside",
                                                         "<C4 G4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 1, .addReference = 3},
                                                         nullptr,
                                                         "<C4 G4 E4>w"},
                                           OperationCase{"AnOctaveTakesTheTie",
                                                         "<C4 E4>h~ <C4 E4>h",
                                                         Handler::AddTask,
                                                         {.addInterval = 6},
                                                         nullptr,
                                                         "<C4 E4 E5>h~ <C4 E4 E5>h"},
                                           OperationCase{"NoIntervalNoNote",
                                                         "<C4 E4>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 7},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"NotBeyondTwelveNotes",
                                                         "<C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5>w",
                                                         Handler::AddTask,
                                                         {.addInterval = 1},
                                                         nullptr,
                                                         ""}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Delete, ChordLineOperations,
                         ::testing::Values(OperationCase{"OctaveTop",
                                                         "<C4 E4 C5>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 0},
                                                         nullptr,
                                                         "<C4 E4>w"},
                                           OperationCase{"OctaveTopNeedsTheSameAlteration",
                                                         "<C4 E4 C#5>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 0},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"OctaveBottom",
                                                         "<C4 E4 C5>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 1},
                                                         nullptr,
                                                         "<E4 C5>w"},
                                           OperationCase{"TopLine",
                                                         "<C4 G4 E4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 2},
                                                         nullptr,
                                                         "<C4 E4>w"},
                                           OperationCase{"TopLineOfASingleNote",
                                                         "C4w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 2},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"BottomLine",
                                                         "<E4 C4 G4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 3},
                                                         nullptr,
                                                         "<E4 G4>w"},
                                           OperationCase{"TopAndBottomLines",
                                                         "<C4 E4 G4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 4},
                                                         nullptr,
                                                         "E4w"},
                                           OperationCase{"TopAndBottomLinesOfTwoNotes",
                                                         "<C4 E4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 4},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"Unisons",
                                                         "<C4 E4 C4 C4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 5},
                                                         nullptr,
                                                         "<C4 E4>w"},
                                           OperationCase{"CustomFromTop",
                                                         "<C4 E4 G4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 6},
                                                         "2",
                                                         "<C4 G4>w"},
                                           OperationCase{"CustomFromBottom",
                                                         "<C4 E4 G4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 7},
                                                         "1 3",
                                                         "E4w"},
                                           OperationCase{"CustomLineBeyondTheChord",
                                                         "<C4 E4 G4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 6},
                                                         "4",
                                                         ""},
                                           OperationCase{"CustomTheLastNoteLeavesARest",
                                                         "C4w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 6},
                                                         "1",
                                                         "rw"},
                                           OperationCase{"CustomReachesTheSecondUnison",
                                                         "<C4 C4 G4>w",
                                                         Handler::DeleteTask,
                                                         {.deleteMode = 6},
                                                         "3",
                                                         "<C4 G4>w"}),
                         CaseName());

// The dropped note goes down an octave and keeps its place in the entry. Counted from the top of
// C4 E4 G4 B4, mode 0 drops the second, G4 to G3, mode 1 the third, E4 to E3, and mode 3 both G4
// and C4. Mode 2 moves the lowest note: in the five-note chord C4 goes to C3, although E4 is the
// fourth from the top. With three notes mode 2 refuses even when four are not required, and mode 0
// does so when they are. Mode 3 refuses five notes, and mode 4 does nothing.
INSTANTIATE_TEST_SUITE_P(Drop, ChordLineOperations,
                         ::testing::Values(OperationCase{"SecondOfThreeOnlyWhenFourAreRequired",
                                                         "<C4 E4 G4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 0, .dropRequireFour = true},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"SecondOfThree",
                                                         "<C4 E4 G4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 0, .dropRequireFour = false},
                                                         nullptr,
                                                         "<C4 E3 G4>w"},
                                           OperationCase{"SecondOfFour",
                                                         "<C4 E4 G4 B4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 0},
                                                         nullptr,
                                                         "<C4 E4 G3 B4>w"},
                                           OperationCase{"Third",
                                                         "<C4 E4 G4 B4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 1},
                                                         nullptr,
                                                         "<C4 E3 G4 B4>w"},
                                           OperationCase{"FourthOfFour",
                                                         "<C4 E4 G4 B4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 2},
                                                         nullptr,
                                                         "<C3 E4 G4 B4>w"},
                                           OperationCase{"FourthOfThree",
                                                         "<C4 E4 G4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 2, .dropRequireFour = false},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"FourthOfFive",
                                                         "<C4 E4 G4 B4 D5>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 2, .dropRequireFour = false},
                                                         nullptr,
                                                         "<C3 E4 G4 B4 D5>w"},
                                           OperationCase{"SecondAndFourth",
                                                         "<C4 E4 G4 B4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 3},
                                                         nullptr,
                                                         "<C3 E4 G3 B4>w"},
                                           OperationCase{"SecondAndFourthOfFive",
                                                         "<C4 E4 G4 B4 D5>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 3},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"AnUnknownMethod",
                                                         "<C4 E4 G4 B4>w",
                                                         Handler::DropTask,
                                                         {.dropMode = 4},
                                                         nullptr,
                                                         ""}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(
    Keep, ChordLineOperations,
    ::testing::Values(
        OperationCase{"TopLine", "<C4 G4 E4>w", Handler::KeepTask, {.keepLine = 0}, nullptr, "G4w"},
        OperationCase{"BottomLine",
                      "<E4 C4 G4>w",
                      Handler::KeepTask,
                      {.keepLine = 1},
                      nullptr,
                      "C4w"},
        OperationCase{"TopLineOfASingleNote",
                      "C4w",
                      Handler::KeepTask,
                      {.keepLine = 0},
                      nullptr,
                      ""},
        OperationCase{"TopAndBottomLines",
                      "<C4 E4 G4 B4>w",
                      Handler::KeepTask,
                      {.keepLine = 2},
                      nullptr,
                      "<C4 B4>w"},
        OperationCase{"CustomFromTop",
                      "<C4 E4 G4 B4>w",
                      Handler::KeepTask,
                      {.keepLine = 3},
                      "1,3",
                      "<E4 B4>w"},
        OperationCase{"CustomFromBottom",
                      "<C4 E4 G4 B4>w",
                      Handler::KeepTask,
                      {.keepLine = 4},
                      "2",
                      "E4w"},
        OperationCase{"CustomLeavesNoUnisonTwinBehind",
                      "<C4 C4 G4>w",
                      Handler::KeepTask,
                      {.keepLine = 3},
                      "1",
                      "G4w"},
        OperationCase{"CustomNamingNoLineOfTheChordKeepsItWhole",
                      "<C4 E4 G4>w",
                      Handler::KeepTask,
                      {.keepLine = 3},
                      "5",
                      ""}),
    CaseName());

// Direction 0 lifts the bottom note an octave, 1 lowers the top note, and the note keeps its place
// in the entry, so C4 E4 G4 prints as C5 E4 G4. The chord has to span less than an octave: from C4
// to C5 the lifted note would land on the C5 that is there, while from C4 to B4 it lands just
// above the top. One note alone has nothing to rotate around and is refused.
INSTANTIATE_TEST_SUITE_P(Rotate, ChordLineOperations,
                         ::testing::Values(OperationCase{"Up",
                                                         "<C4 E4 G4>w",
                                                         Handler::RotateTask,
                                                         {.rotateDirection = 0},
                                                         nullptr,
                                                         "<C5 E4 G4>w"},
                                           OperationCase{"Down",
                                                         "<C4 E4 G4>w",
                                                         Handler::RotateTask,
                                                         {.rotateDirection = 1},
                                                         nullptr,
                                                         "<C4 E4 G3>w"},
                                           OperationCase{"AChordSpanningAnOctave",
                                                         "<C4 E4 C5>w",
                                                         Handler::RotateTask,
                                                         {.rotateDirection = 0},
                                                         nullptr,
                                                         ""},
                                           OperationCase{"AChordJustWithinAnOctave",
                                                         "<C4 E4 B4>w",
                                                         Handler::RotateTask,
                                                         {.rotateDirection = 0},
                                                         nullptr,
                                                         "<C5 E4 B4>w"},
                                           OperationCase{"ASingleNote",
                                                         "C4w",
                                                         Handler::RotateTask,
                                                         {.rotateDirection = 0},
                                                         nullptr,
                                                         ""}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(
    Transpose, ChordLineOperations,
    ::testing::Values(OperationCase{"FullChordUpAThird",
                                    "<C4 E4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 0, .transposeInterval = 1},
                                    nullptr,
                                    "<E4 G4>w"},
                      OperationCase{"FullChordOfOneNote",
                                    "C4w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 0, .transposeInterval = 1},
                                    nullptr,
                                    ""},
                      OperationCase{"TopLineDownAnOctave",
                                    "<C4 E4 G4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 1, .transposeDirection = 1},
                                    nullptr,
                                    "<C4 E4 G3>w"},
                      OperationCase{"BottomLineUp",
                                    "<C4 E4 G4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 2},
                                    nullptr,
                                    "<C5 E4 G4>w"},
                      OperationCase{"TopAndBottomLines",
                                    "<C4 E4 G4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 3, .transposeInterval = 0},
                                    nullptr,
                                    "<D4 E4 A4>w"},
                      OperationCase{
                          "CustomFromTop",
                          "<C4 E4 G4>w",
                          Handler::TransposeTask,
                          {.transposeMode = 4, .transposeInterval = 0, .transposeDirection = 1},
                          "2",
                          "<C4 D4 G4>w"},
                      OperationCase{"CustomFromBottomOfASingleNote",
                                    "C4w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 5, .transposeInterval = 3},
                                    "1",
                                    "G4w"},
                      OperationCase{"CustomReachesTheSecondUnison",
                                    "<C4 C4 G4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 4, .transposeInterval = 1},
                                    "3",
                                    "<C4 E4 G4>w"},
                      OperationCase{"CustomLineBeyondTheChord",
                                    "<C4 E4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 4},
                                    "3",
                                    ""},
                      OperationCase{"NoInterval",
                                    "<C4 E4>w",
                                    Handler::TransposeTask,
                                    {.transposeMode = 0, .transposeInterval = -1},
                                    nullptr,
                                    ""}),
    CaseName());

// The first of the equal notes stays and the next ones go one octave further each time, so three
// C4 become C4, C5 and C6 and do not meet again. Notes outside the unison, like E4 in the second
// row, are left alone. Pitch and alteration must both match for two notes to be a unison.
INSTANTIATE_TEST_SUITE_P(SplitUnisons, ChordLineOperations,
                         ::testing::Values(OperationCase{"ThreeEqualNotesUpwards",
                                                         "<C4 C4 C4>w",
                                                         Handler::SplitUnisonsTask,
                                                         {.splitDirection = 0},
                                                         nullptr,
                                                         "<C4 C5 C6>w"},
                                           OperationCase{"ATwinDownwards",
                                                         "<E4 C4 C4>w",
                                                         Handler::SplitUnisonsTask,
                                                         {.splitDirection = 1},
                                                         nullptr,
                                                         "<E4 C4 C3>w"},
                                           OperationCase{"DifferentAlterationsAreNoUnison",
                                                         "<C4 C#4>w",
                                                         Handler::SplitUnisonsTask,
                                                         {.splitDirection = 0},
                                                         nullptr,
                                                         ""}),
                         CaseName());

// The octave copy takes the base note's three flags of Finale's, set or cleared alike; split
// unisons give both twins what either had.
TEST_F(ChordLines, OctavesAndSplitUnisonsCarryTheNoteFlags) {
    constexpr std::uint32_t Second = 0x2;
    constexpr std::uint32_t Paired = 0x1000000;
    constexpr std::uint32_t Twin = 0x800000;
    // The flags are set after Build, on the entries it made. In the first chord the top note E4,
    // which the octave is added to, gets all three.
    finale.Build("staff | <C4 E4>h <D4 D4>h |");
    SetNoteFlags(0, 1, Second | Paired | Twin);
    SetNoteFlags(1, 0, Second | Twin);
    SetNoteFlags(1, 1, Paired);
    ASSERT_TRUE(Process(Handler::AddTask, {.addInterval = 6}));
    // The new note is stored last, so the octave of the top note in a chord of two has index 2.
    // The mask leaves out the other bits of the note, which the test makes no claim about.
    EXPECT_EQ(NoteFlags(0, 2) & (Second | Paired | Twin), Second | Paired | Twin);
    // Starts over, so that the split meets a plain pair of D4 and not chords that have just been
    // given an octave.
    finale.NewDocument();
    finale.Build("staff | <D4 D4>w |");
    // Neither note has all three flags: the first has two and the second the remaining one. After
    // the split each must have the union, 0x1800002, so copying the flags of one twin to the other
    // would not pass.
    SetNoteFlags(0, 0, Second | Twin);
    SetNoteFlags(0, 1, Paired);
    // The default options will do, since the flags are expected on both notes whichever way the
    // second one moves.
    ASSERT_TRUE(Process(Handler::SplitUnisonsTask, {}));
    for (int note : {0, 1}) {
        EXPECT_EQ(NoteFlags(0, note) & (Second | Paired | Twin), Second | Paired | Twin) << note;
    }
}

TEST_F(ChordLines, OlderHostsAreAskedToRedrawTheChangedEntries) {
    // A bit in the 16-bit flags that lie 12 bytes into an entry.
    constexpr std::uint16_t UpdateFlag = 0x0004;
    // One version below the limit and one exactly on it, so that 0x12000000 itself is held to
    // count as a newer host.
    for (std::uint32_t version : {0x11000000u, 0x12000000u}) {
        // Sets the version in the host and in the plug-in together, and has to come before the
        // operation, which acts on it.
        UseHostVersion(version);
        // A new document for each version, since the pass before has taken a note out of the
        // chord.
        finale.NewDocument();
        finale.Build("staff | <C4 E4>h C4h |");
        // Deleting the top line takes E4 from the chord and refuses the single C4. That gives one
        // changed and one unchanged entry in the same run, and the run as a whole still reports a
        // change.
        ASSERT_TRUE(Process(Handler::DeleteTask, {.deleteMode = 2}));
        host::Bytes entries = finale.Entries(1, 1, 0);
        bool older = version < 0x12000000u;
        // The changed entry carries the flag on the older host and must be without it on the newer
        // one.
        EXPECT_EQ((bytes::Read16(entries.data(), 12) & UpdateFlag) != 0, older)
            << std::hex << version;
        // The entry that was passed over is not flagged on either host, so the flag has to be set
        // for the changed entry alone and not for the whole layer.
        EXPECT_EQ(bytes::Read16(entries.data() + EntrySize, 12) & UpdateFlag, 0)
            << std::hex << version;
    }
}

// Only ticked and shown layers and chord staves take part; the notes filter picks the entries.
TEST_F(ChordLines, EntriesOutsideTheTickedShownLayersOrOnOtherStavesAreLeftAlone) {
    // A chord of two notes in each of three layers, so that keeping the bottom line shows by the
    // missing upper note which layers were processed.
    const std::string score = "staff | <C4 E4>w L2: <D4 F4>w L3: <E4 G4>w |\n";
    // In layerMask bit 0 is layer 1. The hidden layer counts from 0, with -1 for none, and staff
    // flags of 0 leave the staff record untouched. An empty result means that the run reports no
    // change and the score stays as built.
    struct Case {
        const char* what;
        int layerMask;
        int hiddenLayer;
        std::uint16_t staffFlags;
        int processMode;
        std::string result;
    };
    // With mask 0b0011 layers 1 and 2 shrink to C4 and D4 and layer 3 keeps its chord. With all
    // layers ticked but index 1 hidden, it is layer 2 that stays whole: a layer has to be ticked
    // and shown. Either of the two staff flags takes the whole staff out. Process mode 11 passes
    // chords of three notes, and there are none here.
    for (const Case& c : {Case{"layers 1 and 2 ticked", 0b0011, -1, 0, Handler::AnyNote,
                               "staff | 4/4 key 0 C4w L2: D4w L3: <E4 G4>w |\n"},
                          Case{"layer 2 hidden", 0b1111, 1, 0, Handler::AnyNote,
                               "staff | 4/4 key 0 C4w L2: <D4 F4>w L3: E4w |\n"},
                          Case{"a staff left alone", 0b1111, -1, 0x0200, Handler::AnyNote, ""},
                          Case{"a percussion staff", 0b1111, -1, 0x2000, Handler::AnyNote, ""},
                          Case{"three noteheads only", 0b1111, -1, 0, 11, ""}}) {
        // Each case starts from the full score, without the notes removed and the staff flags set
        // by the one before.
        finale.NewDocument();
        finale.Build(score);
        std::string before = finale.Notation();
        if (c.hiddenLayer >= 0) finale.ShowLayer(c.hiddenLayer, false);
        // Comes after Build, because the staff record has to exist for the flags to be added to
        // it.
        if (c.staffFlags != 0) SetStaffFlags(1, c.staffFlags);
        // keepLine 1 keeps the bottom line, which changes every chord that takes part. The mask is
        // given in each case, so the default layers play no role.
        EXPECT_EQ(Process(Handler::KeepTask, {.layerMask = c.layerMask, .keepLine = 1}, nullptr,
                          c.processMode),
                  !c.result.empty())
            << c.what;
        EXPECT_EQ(finale.Notation(), c.result.empty() ? before : c.result) << c.what;
        // Layer 2 is the one that the table hides. Showing it again here keeps the next case from
        // depending on whether NewDocument does so; a case that hides another layer would need
        // that one shown again too.
        finale.ShowLayer(1, true);
    }
}

// Which entries of a fixed score each filter passes, as a row of marks: x passes, . does not.
TEST_F(ChordLines, TheNotesFilterPassesByBeatDurationAndNoteheads) {
    // The measures hold 4, 1, 2, 6 and 4 entries, which gives the groups in the rows below. They
    // differ in duration, in number of notes and in place within the measure, with one rest and
    // two dotted notes.
    finale.Build(
        "staff | C4q <C4 E4>e <C4 E4 G4>e <C4 E4 G4 B4>h | <C4 E4 G4 B4 D5>w |"
        " C4h. rq | C4t C4t C4s C4e C4q C4h | 6/8 C4q. C4e C4e C4e |");
    // Mode 0 passes all notes but not the rest. Modes 1 and 2 split the notes by whether they
    // start on a beat: in the first measure the third entry starts halfway through beat 2, giving
    // xx.x and its opposite. In 6/8 every eighth counts as a beat, so the last group passes whole.
    // Modes 3 to 8 go from whole note to thirty-second, and a dotted note passes with its plain
    // value. Modes 9 to 13 ask for one to five notes. Mode 14 passes nothing.
    const std::vector<std::pair<int, std::string>> expected{
        {0, "xxxx x x. xxxxxx xxxx"},  {1, "xx.x x x. x...xx xxxx"},
        {2, "..x. . .. .xxx.. ...."},  {3, ".... x .. ...... ...."},
        {4, "...x . .. .....x ...."},  {5, "x... . .. ....x. ...."},
        {6, ".xx. . .. ...x.. .xxx"},  {7, ".... . .. ..x... ...."},
        {8, ".... . .. xx.... ...."},  {9, "x... . x. xxxxxx xxxx"},
        {10, ".x.. . .. ...... ...."}, {11, "..x. . .. ...... ...."},
        {12, "...x . .. ...... ...."}, {13, ".... x .. ...... ...."},
        {14, ".... . .. ...... ...."}};
    // Layer index 0 of staff 1, from measure 1. The rows need the entries of all five measures in
    // this one layer object, as the measures are told apart below.
    FCNoteEntryLayer layer(0, 1, 1, -1);
    // Fatal on failure, since without entries every row would fail and tell nothing about the
    // filter.
    ASSERT_TRUE(layer.Load());
    for (const auto& [mode, marks] : expected) {
        std::string found;
        for (int index = 0; index < layer.GetCount(); ++index) {
            FCNoteEntry* entry = layer.GetItemAt(index);
            // A space goes in where the measure number changes. The test for index > 0 comes
            // first, so that the first entry is not compared with one at -1.
            if (index > 0 && entry->GetMeasure() != layer.GetItemAt(index - 1)->GetMeasure()) {
                found += ' ';
            }
            // Called on the class, so the filter is tested without a handler, a line list or an
            // edit; it reads the entry and the mode and changes nothing here.
            found += Handler::PassesProcessMode(entry, mode) ? 'x' : '.';
        }
        EXPECT_EQ(found, marks) << "mode " << mode;
    }
}

TEST(ChordLineLists, NameLinesOneToNineBetweenSeparators) {
    // The two messages are compared word for word, so a change to the wording in the plug-in has
    // to be made here as well.
    const std::string none =
        "Please enter at least one line number that should be processed. Separate each line "
        "number, for example with a space.";
    const std::string digits =
        "Only numbers between 1 and 9 are allowed. Use a separator between each line number, for "
        "example a space.";
    // One typed text and the message it must give.
    struct Case {
        const char* text;
        std::string error;  // empty: accepted
    };
    for (const Case& c : {Case{"1", ""}, Case{"1, 2", ""}, Case{"9-1+2.3:4;5", ""}, Case{"", none},
                          Case{" ,.:;-+", none}, Case{"12", digits}, Case{"0", digits},
                          Case{"1 a", digits}, Case{"1/2", digits}}) {
        FCString text(c.text);
        // Starts with text in it, so that an accepted list must also clear the message and not
        // merely leave it alone.
        FCString error("left over");
        EXPECT_EQ(CheckLineListText(&text, &error), c.error.empty()) << c.text;
        // Made into a std::string so that the characters are compared and not two pointers.
        EXPECT_EQ(std::string(error.GetCString()), c.error) << c.text;
    }
}

// Each stored value reaches its option: distinct values, so that none is read for another.
TEST(ChordLineOptions, ComeFromTheStoredSettings) {
    // Several of the numbers, such as 7 and 10 for directions, name no row of their option. They
    // are expected back unchanged, so the copying neither limits nor replaces values that are out
    // of range.
    TaskOptionValues stored;
    stored.chordLinesLayers = 5;
    stored.addInterval = 2;
    stored.addReference = 3;
    stored.deleteMode = 4;
    stored.dropMode = 5;
    // The one yes-or-no setting; it is checked on its own below, outside the list of numbers.
    stored.dropRequire4 = false;
    stored.keepLine = 6;
    stored.rotateDirection = 7;
    stored.transposeMode = 8;
    stored.transposeInterval = 9;
    stored.transposeDirection = 10;
    stored.splitUnisonsDirection = 11;
    FCChordLineOptions options = ChordLineOptionsOf(stored);
    // The two lists are compared place by place, so a new option has to go into both at the same
    // position. layerMask comes first and takes the 5 stored in chordLinesLayers, and
    // splitDirection comes last with 11.
    EXPECT_EQ(
        (std::vector<int>{options.layerMask, options.addInterval, options.addReference,
                          options.deleteMode, options.dropMode, options.keepLine,
                          options.rotateDirection, options.transposeMode, options.transposeInterval,
                          options.transposeDirection, options.splitDirection}),
        (std::vector<int>{5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(options.dropRequireFour);
}

TEST(ChordLineLists, ListsAreReadAsLineNumbers) {
    FCString text("3, 1");
    // The list that CreateLineList returns belongs to the caller, and here it stays alive for as
    // long as the handler that was given its pointer.
    std::unique_ptr<FCStrings> lines(CreateLineList(&text));
    Handler handler(lines.get(), Handler::DeleteTask, Handler::AnyNote);
    EXPECT_TRUE(handler.IsLineInList(1));
    EXPECT_FALSE(handler.IsLineInList(2));
    EXPECT_TRUE(handler.IsLineInList(3));
    Handler withoutList(nullptr, Handler::DeleteTask, Handler::AnyNote);
    EXPECT_FALSE(withoutList.IsLineInList(1));
}

}  // namespace
