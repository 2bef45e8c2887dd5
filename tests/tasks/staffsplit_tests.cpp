// The chords of one staff dealt out onto the staves next to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/entrylayers.h"
#include "tasks/staves/staffsplit.h"
#include "tests/tasks/staves_fixture.h"
#include "ui/messageboxes.h"

namespace {

using staves_testing::StavesTest;

// Every test drives the split through Run and then reads the score and the kept texts. Run
// overwrites both texts each time, so they describe the latest call only.
class StaffSplit : public StavesTest {
protected:
    // Prepares and splits the staff of a slot, in one edit that is cancelled when the split
    // does not run; the error text is kept.
    bool Run(int mode, int direction, int slot = 1, bool unisons = false, int simplification = 0,
             bool ask = false) {
        // First and last slot are the same, so only the source staff is selected. The destination
        // staves are not part of the region; the tests steer them through the direction.
        FCMusicRegion region = Select(slot, slot);
        FCSplitStavesHandler handler(mode, unisons, direction, simplification);
        FCUI ui(finale.MainWindow());
        EditScope edit("Split");
        // Split runs only after Prepare has accepted the region; when Prepare returns false the &&
        // skips it. A question answered with No also ends up here as false.
        bool split = handler.Prepare(region, ask, &ui) && handler.Split(region);
        // The handler is local to Run, so both texts are copied into the fixture's strings while
        // it still exists. They are copied on success too, which lets the assertions stream the
        // error without a check.
        error = FCString(*handler.GetErrorText()).GetCString();
        caption = FCString(*handler.GetErrorCaption()).GetCString();
        // Split can fail after it has begun to write, for example when a later paste fails.
        // Cancelling the edit is what lets the tests demand an unchanged snapshot after every
        // false result.
        if (!split) edit.Cancel();
        return split;
    }

    std::string error;
    std::string caption;
};

// A quarter and a dotted half fill the measure (1 + 3 quarters). With direction 0 the source takes
// one line itself, so four-note chords need the three empty staves below it.
constexpr const char* FourNoteChords =
    "staff | <C4 E4 G4 B4>q <D4 F4 A4 C5>h. |\n"
    "staff | |\nstaff | |\nstaff | |\n";

// The name becomes the suffix of the generated test's name, so it must be unique in its table and
// made of letters, digits or underscores. The staves are the expected lines from top to bottom,
// including those that stay empty.
struct LinesCase {
    const char* name;
    int mode;
    std::vector<std::string> staves;
};

class StaffSplitModes : public StaffSplit, public ::testing::WithParamInterface<LinesCase> {};

// Direction 0 rewrites the source staff as the first destination and goes on downwards, so no
// staff keeps the whole chord.
TEST_P(StaffSplitModes, DealTheLinesOfFourNoteChordsFromTheTop) {
    const LinesCase& c = GetParam();
    finale.Build(FourNoteChords);
    ASSERT_TRUE(Run(c.mode, 0)) << error;
    EXPECT_EQ(Staves(), c.staves) << finale.Notation();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StaffSplitModes,
    ::testing::Values(
        LinesCase{"OneLinePerStaff",
                  0,
                  {"| B4q C5h. |", "| G4q A4h. |", "| E4q F4h. |", "| C4q D4h. |"}},
        LinesCase{"Pairs", 1, {"| <G4 B4>q <A4 C5>h. |", "| <C4 E4>q <D4 F4>h. |", "| |", "| |"}},
        LinesCase{"SplitPairs",
                  2,
                  {"| <E4 B4>q <F4 C5>h. |", "| <C4 G4>q <D4 A4>h. |", "| |", "| |"}},
        LinesCase{"WidePairs",
                  3,
                  {"| <C4 B4>q <D4 C5>h. |", "| <E4 G4>q <F4 A4>h. |", "| |", "| |"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The score always has five staves, so each expected list has five lines, with the source at index
// sourceSlot - 1.
struct DirectionCase {
    const char* name;
    int mode;
    int direction;
    int sourceSlot;
    std::vector<std::string> staves;
};

class StaffSplitDirections : public StaffSplit,
                             public ::testing::WithParamInterface<DirectionCase> {};

// The source is always the staff that holds the chords; the others start empty.
TEST_P(StaffSplitDirections, FillTheStavesOnTheirSide) {
    const DirectionCase& c = GetParam();
    std::string score;
    // The chord is written only in the source slot. Empty staves on both sides of it show up notes
    // that land on the wrong side.
    for (int slot = 1; slot <= 5; ++slot) {
        score += slot == c.sourceSlot ? "staff | <C4 E4 G4 B4>w |\n" : "staff | |\n";
    }
    finale.Build(score);
    ASSERT_TRUE(Run(c.mode, c.direction, c.sourceSlot)) << error;
    EXPECT_EQ(Staves(), c.staves) << finale.Notation();
}

// Direction 1 leaves the lowest line on the source and stacks the others above it. Directions 2
// and 3 leave the source whole and put all lines below or above, still with the highest line on
// top. PairsUp from slot 3 needs only slots 2 and 3, so slot 1 stays empty; keeping the original
// moves the two pairs to slots 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Directions, StaffSplitDirections,
    ::testing::Values(
        DirectionCase{"Up", 0, 1, 4, {"| B4w |", "| G4w |", "| E4w |", "| C4w |", "| |"}},
        DirectionCase{"DownKeepingTheOriginal",
                      0,
                      2,
                      1,
                      {"| <C4 E4 G4 B4>w |", "| B4w |", "| G4w |", "| E4w |", "| C4w |"}},
        DirectionCase{"UpKeepingTheOriginal",
                      0,
                      3,
                      5,
                      {"| B4w |", "| G4w |", "| E4w |", "| C4w |", "| <C4 E4 G4 B4>w |"}},
        DirectionCase{"PairsUp", 1, 1, 3, {"| |", "| <G4 B4>w |", "| <C4 E4>w |", "| |", "| |"}},
        DirectionCase{"WidePairsUpKeepingTheOriginal",
                      3,
                      3,
                      3,
                      {"| <C4 B4>w |", "| <E4 G4>w |", "| <C4 E4 G4 B4>w |", "| |", "| |"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Smaller chords give their lines from the top; a single note stays on every staff only when
// single notes count as unisons. Whatever the case, every note of the source is somewhere.
TEST_F(StaffSplit, SmallerChordsAndSingleNotesKeepEveryNote) {
    // The chords shrink from three notes to two to one. F4 and D4 go to the first two staves and
    // the third gets a rest. The A4 shows the difference between the runs: on the top staff only,
    // or on all three.
    const char* score = "staff | <C4 E4 G4>q <D4 F4>q A4h |\nstaff | |\nstaff | |\n";
    finale.Build(score);
    ASSERT_TRUE(Run(0, 0, 1, false)) << error;
    EXPECT_EQ(Staves(),
              (std::vector<std::string>{"| G4q F4q A4h |", "| E4q D4q rh |", "| C4q rq rh |"}))
        << finale.Notation();

    // The first run has already thinned the source staff, so the second needs a new document with
    // the same score.
    finale.NewDocument();
    finale.Build(score);
    ASSERT_TRUE(Run(0, 0, 1, true)) << error;
    EXPECT_EQ(Staves(),
              (std::vector<std::string>{"| G4q F4q A4h |", "| E4q D4q A4h |", "| C4q rq A4h |"}))
        << finale.Notation();
}

// Hosts before 0x12000000 redraw the thinned entries only when the entries ask for it.
TEST_F(StaffSplit, OlderHostsAreAskedToRedrawThinnedEntries) {
    // One version lies below the threshold and one above it, so both outcomes are covered.
    for (std::uint32_t version : {0x11000000u, 0x12050000u}) {
        finale.NewDocument();
        UseHostVersion(version);
        finale.Build("staff | <C4 E4>h <D4 F4>h |\nstaff | |\n");
        ASSERT_TRUE(Run(0, 0)) << error;
        // Both staves are checked because both end up with thinned chords: staff 1 keeps E4 and
        // F4, staff 2 keeps C4 and D4.
        for (std::uint16_t staff : {1, 2}) {
            host::Bytes entries = finale.Entries(staff, 1, 0);
            for (int index = 0; index < 2; ++index) {
                std::uint16_t flags =
                    bytes::Read16(entries.data() + staves_testing::EntrySize * index, 12);
                // Comparing the two conditions checks both directions: the bit must be set on the
                // older host and must be clear on the newer one.
                EXPECT_EQ((flags & 0x0004) != 0, version < 0x12000000)
                    << std::hex << version << " staff " << staff << " entry " << index;
            }
        }
    }
}

// The lines count from the top by pitch, whatever order the notes are stored in.
TEST_F(StaffSplit, LinesFollowPitchNotStorageOrder) {
    // The stored order G4, C4, E4 is neither rising nor falling, so dealing the notes by index
    // from either end would give a different result from G4, E4, C4.
    finale.Build("staff | <G4 C4 E4>w |\nstaff | |\nstaff | |\n");
    ASSERT_TRUE(Run(0, 0)) << error;
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| G4w |", "| E4w |", "| C4w |"}))
        << finale.Notation();
}

// A measure left with rests only is emptied, entries and all, as the host writes a measure rest.
TEST_F(StaffSplit, RestOnlyMeasuresAreLeftEmpty) {
    // Measure 2 holds single notes only, and Run leaves unisons off by default. Staff 2 would
    // therefore get two half rests there.
    finale.Build("staff | <C4 E4>w | E4h G4h |\nstaff | | |\n");
    ASSERT_TRUE(Run(0, 0)) << error;
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| E4w | E4h G4h |", "| C4w | |"}))
        << finale.Notation();
    // This reads the entry records of staff 2, measure 2, first layer directly, so the check does
    // not depend on how the notation prints an empty measure.
    EXPECT_TRUE(finale.Entries(2, 2, 0).empty());
}

// Each staff gets the chords' slur; where an end became a rest it moves to the nearest note, and
// a slur that then spans nothing is gone.
TEST_F(StaffSplit, SlursFollowTheNotesThatStay) {
    finale.Build("staff | <C4 E4>q E4q <C4 E4>h |\nstaff | |\n");
    // Both slurs start on the first entry; one ends on the second, the other on the third. On
    // staff 2 the second entry becomes a rest, so the first slur shrinks onto its own start and is
    // dropped, while the other survives.
    AddSlur(1, 1, 0, 1, 1);
    AddSlur(1, 1, 0, 1, 2);
    ASSERT_TRUE(Run(0, 0)) << error;
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| E4q E4q E4h |", "| C4q rq C4h |"}));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    for (const auto& [keys, data] : finale.Records(ShapeTag)) {
        // The entry numbers of a shape's two ends stand at offsets 10 and 40 of its record.
        ends.emplace_back(bytes::Read32(data.data(), 10), bytes::Read32(data.data(), 40));
    }
    std::sort(ends.begin(), ends.end());
    // The numbers are looked up after the split, so the test does not assume that entries keep
    // their old ones. Two slurs remain on staff 1 and one on staff 2. Both lists are sorted
    // because the order of the records does not matter.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {EntryNumber(1, 1, 0, 0), EntryNumber(1, 1, 0, 1)},
        {EntryNumber(1, 1, 0, 0), EntryNumber(1, 1, 0, 2)},
        {EntryNumber(2, 1, 0, 0), EntryNumber(2, 1, 0, 2)}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ends, expected);
}

// Caption and text are compared in full, so a change of wording in the handler has to be repeated
// in the table.
struct RefusalCase {
    const char* name;
    const char* score;
    int mode;
    int direction;
    int slot;
    bool unisons;
    const char* caption;
    const char* text;
};

class StaffSplitRefusals : public StaffSplit, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StaffSplitRefusals, LeaveTheDocumentAsItWas) {
    const RefusalCase& c = GetParam();
    finale.Build(c.score);
    // Run makes this same selection. Making it before the snapshot keeps any trace of selecting
    // out of the comparison.
    Select(c.slot, c.slot);
    host::Bytes before = finale.Snapshot();
    EXPECT_FALSE(Run(c.mode, c.direction, c.slot, c.unisons));
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(error, c.text);
    // Some texts have a number of staves written into them; a count of -1 must not reach the user.
    EXPECT_EQ(error.find("-1"), std::string::npos);
    EXPECT_TRUE(finale.Snapshot() == before) << finale.Notation();
}

// A single chord of the wrong size is enough to refuse modes 2 and 3: the second chord has two
// notes in one case and one in the other. The staff counts leave out the source, so three notes
// need 2 more staves and four notes need 3, while each score offers just one.
INSTANTIATE_TEST_SUITE_P(
    Refusals, StaffSplitRefusals,
    ::testing::Values(
        RefusalCase{"LayeredNotes", "staff | <C4 E4>w L2: G4w |\nstaff | |\n", 0, 0, 1, false,
                    "Layered Notes",
                    "There are entries in other layers than layer 1. Remove these notes before "
                    "explode the music."},
        RefusalCase{"TooFewNotesForSplitPairs", "staff | <C4 E4 G4>h <C4 E4>h |\nstaff | |\n", 2, 0,
                    1, false, "Too few/many notes",
                    "The modes that splits voices require chords with either 3 or 4 notes in "
                    "each chord.\n\nIn the selected region, there are smaller/larger chords than "
                    "3 or 4 notes."},
        RefusalCase{"SingleNotesCountUnlessUnisons", "staff | <C4 E4 G4>h C4h |\nstaff | |\n", 3, 0,
                    1, false, "Too few/many notes",
                    "The modes that splits voices require chords with either 3 or 4 notes in "
                    "each chord.\n\nIn the selected region, there are smaller/larger chords than "
                    "3 or 4 notes."},
        RefusalCase{"NotEnoughStavesBelow", "staff | <C4 E4 G4>w |\nstaff | |\n", 0, 0, 1, false,
                    "Not enough staves",
                    "There are not enough extra staves to proceed with the music explode.\n\n"
                    "2 staves below the current staff are required."},
        RefusalCase{"NotEnoughStavesAbove", "staff | |\nstaff | <C4 E4 G4 B4>w |\n", 0, 1, 2, false,
                    "Not enough staves",
                    "There are not enough extra staves to proceed with the music explode.\n\n"
                    "3 staves above the current staff are required."},
        RefusalCase{"OnlyRests", "staff | rw |\nstaff | |\n", 0, 0, 1, false, "Nothing to split",
                    "There are no notes to split in the selected region."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffSplit, VoiceTwoNotesAreRefused) {
    finale.Build("staff | <C4 E4>h D4h |\nstaff | |\n");
    {
        // The inner block ends this edit before Run opens its own.
        EditScope edit;
        FCNoteEntryLayer layer(0, 1, 1, 1);
        ASSERT_TRUE(layer.Load());
        // Only the second entry is marked, so one voice 2 entry among ordinary ones must be enough
        // for a refusal.
        layer.GetItemAt(1)->SetFlagBit(FCNoteEntry::Voice2Bit, true);
        ASSERT_TRUE(layer.Save());
    }
    EXPECT_FALSE(Run(0, 0));
    EXPECT_EQ(caption, "Voice 2 notes");
}

// The pairs question and the overwrite question come only when questions are allowed; No
// stops the split without an error text.
TEST_F(StaffSplit, QuestionsAreAskedOnlyWhenAllowed) {
    // The three-note chord brings up the pairs question in mode 1, and the C5 on staff 2 brings up
    // the overwrite question.
    finale.Build("staff | <C4 E4 G4 B4>h <C4 E4 G4>h |\nstaff | C5w |\n");
    Select(1, 1);
    host::Bytes before = finale.Snapshot();
    // Each queued answer serves one message box. No to the first question must end the run, so
    // only one message is recorded.
    win32standin::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(Run(1, 0, 1, false, 0, true));
    EXPECT_EQ(error, "");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0],
              u"Full Pairs Safety Question: The notes in the selected region do "
              u"not (always) appear in pairs.\n\nDo you want to continue anyway?");

    // Messages add up over the runs: one from before plus two now makes three, and the overwrite
    // question is at index 2.
    win32standin::QueueMessageBoxAnswer(IDYES);
    win32standin::QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(Run(1, 0, 1, false, 0, true));
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[2],
              u"Overwrite Existing Music?: The destination staves contain music "
              u"entries.\n\nDo you want to continue anyway?");
    EXPECT_TRUE(finale.Snapshot() == before);

    // The same score now splits without a question. The C5 is replaced, and the three-note chord
    // gives its upper two notes to staff 1 and the C4 to staff 2.
    EXPECT_TRUE(Run(1, 0, 1, false, 0, false)) << error;
    EXPECT_EQ(Messages().size(), 3u) << "no question without leave to ask";
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| <G4 B4>h <E4 G4>h |", "| <C4 E4>h C4h |"}));
}

// A copy or paste that fails leaves the source's chords whole and the split reports it.
TEST_F(StaffSplit, AFailedCopyOrPasteThinsNothing) {
    // The number picks the call that fails. When the second insert fails, a first one has already
    // gone through, so the unchanged snapshot also proves that its music was taken back.
    for (const auto& [function, call] :
         {std::pair{"FX_CopyCutMusic", 1}, std::pair{"FX_InsertMergeMusic", 2}}) {
        finale.NewDocument();
        finale.Build(FourNoteChords);
        Select(1, 1);
        host::Bytes before = finale.Snapshot();
        finale.FailClipboardCall(function, call);
        EXPECT_FALSE(Run(0, 0)) << function;
        EXPECT_TRUE(finale.Snapshot() == before) << function << "\n" << finale.Notation();
        EXPECT_EQ(Staff(1), "| <C4 E4 G4 B4>q <D4 F4 A4 C5>h. |");
    }
}

// The simplification number goes to the handler as it is. The cases run with direction 0 and
// without unisons.
struct SimplificationCase {
    const char* name;
    int mode;
    int simplification;
    const char* score;
    std::vector<std::string> staves;
};

class StaffSplitSimplifications : public StaffSplit,
                                  public ::testing::WithParamInterface<SimplificationCase> {};

TEST_P(StaffSplitSimplifications, JoinOnlyWhatOneNoteValueWrites) {
    const SimplificationCase& c = GetParam();
    finale.Build(c.score);
    ASSERT_TRUE(Run(c.mode, 0, 1, false, c.simplification)) << error;
    EXPECT_EQ(Staves(), c.staves) << finale.Notation();
}

// Simplification 1 joins tied notes, 2 joins equal pitches and ties them over the barline, 3 joins
// equal pitches inside the measure, and 4 only adds ties. With 3, C4 of q+q+h becomes a whole
// note, while the upper line keeps its E4 and joins G4 of q+h into a dotted half. A quarter and a
// sixteenth make five sixteenths, which no single value writes, so they stay tied; the rests after
// them, 1 + 2 sixteenths, become a dotted eighth.
INSTANTIATE_TEST_SUITE_P(
    Simplifications, StaffSplitSimplifications,
    ::testing::Values(
        // Two of each pair share only C4: the F4 of the second chord is not lost.
        SimplificationCase{"MergeTiedNotesNeedsTheSamePitches",
                           1,
                           1,
                           "staff | <C4~ E4 G4 B4>h <C4 F4 G4 B4>h |\nstaff | |\n",
                           {"| <G4 B4>h <G4 B4>h |", "| <C4~ E4>h <C4 F4>h |"}},
        SimplificationCase{"MergeTiedNotesJoinsTiedLines",
                           0,
                           1,
                           "staff | <C4~ E4~>h <C4 E4>h |\nstaff | |\n",
                           {"| E4w |", "| C4w |"}},
        // The joined half note keeps the tie of the quarter it absorbed.
        SimplificationCase{"MergeTiedNotesKeepsTheTieAcrossTheBarline",
                           0,
                           1,
                           "staff | <C4 E4>h <C4~ E4~>q <C4~ E4~>q | <C4 E4>w |\nstaff | | |\n",
                           {"| E4h E4h~ | E4w |", "| C4h C4h~ | C4w |"}},
        SimplificationCase{"AQuarterTiedToASixteenthStaysTwoNotes",
                           0,
                           1,
                           "staff | <C4~ E4~>q <C4 E4>s rs re rh |\nstaff | |\n",
                           {"| E4q~ E4s re. rh |", "| C4q~ C4s re. rh |"}},
        SimplificationCase{"MergeSamePitchTiesAcrossTheBarline",
                           0,
                           2,
                           "staff | <C4 E4>h. <C4 E4>q | <C4 E4>w |\nstaff | | |\n",
                           {"| E4w~ | E4w |", "| C4w~ | C4w |"}},
        SimplificationCase{"MergeSamePitchInMeasure",
                           0,
                           3,
                           "staff | <C4 E4>q <C4 G4>q <C4 G4>h |\nstaff | |\n",
                           {"| E4q G4h. |", "| C4w |"}},
        // A grace note is no part of the note it leads to.
        SimplificationCase{"AGraceNoteIsNotAbsorbed",
                           0,
                           3,
                           "staff | ^<C4 E4>q <C4 E4>h rh |\nstaff | |\n",
                           {"| ^E4q E4h rh |", "| ^C4q C4h rh |"}},
        SimplificationCase{"TieSamePitch",
                           0,
                           4,
                           "staff | <C4 E4>h <C4 G4>h | <C4 G4>w |\nstaff | | |\n",
                           {"| E4h G4h~ | G4w |", "| C4h~ C4h~ | C4w |"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
