// The staff merge on small scores: chords of the same rhythm, free layers, tie merges, whole
// measures copied through the clip, pitch order and what a refused merge leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/strings.h"
#include "host/bytes.h"
#include "host/frames.h"
#include "host/store.h"
#include "model/measures.h"
#include "model/staves.h"
#include "shell/tasksettings.h"
#include "tasks/staves/staffmerge.h"
#include "tests/support/editscope.h"
#include "tests/support/recordtags.h"
#include "tests/tasks/stafftasks_fixture.h"

namespace {

using stafftasks_testing::StaffTasksTest;

// Holds the choices of one merge, which StaffMerge::Merge hands to the handler setter by setter.
// The defaults merge full-measure layers into the top selected staff and leave the sources alone;
// destination 1 picks the bottom staff instead.
struct MergeOptions {
    int mode = FCMergeStavesHandler::FullMeasureLayers;
    bool removeSources = false;
    bool layer1Only = false;
    int destination = 0;
    bool sortLayers = false;
};

// These constants are filled by position, so the order of the fields in MergeOptions matters: the
// `true` in Removing reaches removeSources because that is the second field.
constexpr MergeOptions Tied{FCMergeStavesHandler::TiedNotes};
constexpr MergeOptions Partial{FCMergeStavesHandler::PartialLayers};
constexpr MergeOptions Removing{FCMergeStavesHandler::FullMeasureLayers, true};

// Tests build a score from text, one line for each staff, run Merge over some slots and compare
// the notation, the sounding notes or a snapshot of the document. The error strings stay in
// members so that a test can read them after the handler is gone.
class StaffMerge : public StaffTasksTest {
protected:
    // Runs the merge over every measure of the slots inside an edit, which a failed merge
    // cancels, as the staves handler has it.
    bool Merge(const MergeOptions& options, int startSlot = 1, int endSlot = 2) {
        SelectSlots(startSlot, endSlot);
        EditScope edit("Merge");
        FCMergeStavesHandler merge;
        merge.SetMode(options.mode);
        merge.SetRemoveSources(options.removeSources);
        merge.SetSourcesFromLayer1Only(options.layer1Only);
        merge.SetDestination(options.destination);
        merge.SetSortLayers(options.sortLayers);
        bool merged = merge.Merge();
        // The texts are copied into strings here because the handler that supplies them is
        // destroyed when this method returns.
        errorText_ = merge.GetErrorText()->GetCString();
        errorCaption_ = merge.GetErrorCaption()->GetCString();
        if (!merged) edit.Cancel();
        return merged;
    }

    std::string Line(int staff) {
        std::vector<std::string> lines = StaffLines();
        // Staves count from 1. A staff past the last line gives an empty string, so a missing
        // staff fails the comparison instead of indexing out of range.
        return staff <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(staff - 1)]
                                                       : "";
    }

    // The document once the merge's selection is made, for a refusal to be compared with.
    host::Bytes Selected(int startSlot, int endSlot) {
        SelectSlots(startSlot, endSlot);
        return finale.Snapshot();
    }

    // Builds the whole text of an internal failure. The number is part of what the tests compare,
    // so 241 must appear as "Line number: 241" after a blank line.
    static std::string InternalError(const char* message, int number) {
        return std::string(message) + "\n\nLine number: " + std::to_string(number) +
               "\n(Please report this file and message to Quorbin!)";
    }

    std::string errorText_;
    std::string errorCaption_;
};

// Both staves read quarter, quarter, half rest, so each source note joins the chord at its own
// place and no second layer is needed. The source keeps its music because removal is off.
TEST_F(StaffMerge, TheSameRhythmJoinsTheDestinationsChords) {
    finale.Build(
        "staff | C5q D5q rh |\n"
        "staff | A4q B4q rh |");
    ASSERT_TRUE(Merge({})) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4>q <D5 B4>q rh |");
    EXPECT_EQ(Line(2), "staff | A4q B4q rh |");
}

// Four quarters against two halves share no rhythm, so the source goes whole into layer 2. With
// removal on, its own measure ends up empty.
TEST_F(StaffMerge, AnotherRhythmGoesToAFreeLayer) {
    finale.Build(
        "staff | C5q D5q E5q F5q |\n"
        "staff | A4h B4h |");
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 C5q D5q E5q F5q L2: A4h B4h |");
    EXPECT_EQ(Line(2), "staff | |");
}

TEST_F(StaffMerge, OlderHostsMergeTheSame) {
    for (std::uint32_t version : {0x0F000000u, 0x10000000u, 0x11000000u}) {
        finale.NewDocument();
        UseHostVersion(version);
        // Both staves have three entries, but quarter-quarter-half is not half-quarter-quarter, so
        // an equal count must not pass for an equal rhythm. The tie on A4 has to survive the move
        // to layer 2.
        finale.Build(
            "staff | C5q D5q E5h |\n"
            "staff | A4h~ A4q G4q |");
        ASSERT_TRUE(Merge(Removing)) << errorText_;
        EXPECT_EQ(Line(1), "staff | 4/4 key 0 C5q D5q E5h L2: A4h~ A4q G4q |") << version;
        EXPECT_EQ(Line(2), "staff | |");
    }
}

TEST_F(StaffMerge, WithEveryLayerInUseTheMergeIsRefusedAndChangesNothing) {
    // None of the four layers has the source's rhythm of two halves, so there is neither a chord
    // to join nor a free layer.
    finale.Build(
        "staff | C5q D5q E5q F5q L2: C4w L3: E4q E4q E4h L4: G4h. G4q |\n"
        "staff | A4h B4h |");
    host::Bytes before = Selected(1, 2);
    EXPECT_FALSE(Merge({}));
    EXPECT_EQ(errorText_,
              "All layers becomes full. Please implode a smaller or less complex section.");
    EXPECT_EQ(errorCaption_, "Merge Error");
    EXPECT_TRUE(finale.Snapshot() == before);
}

TEST_F(StaffMerge, TiedNotesCutTheLongerNoteIntoTiedParts) {
    finale.Build(
        "staff | C5q D5q rh |\n"
        "staff | A4h rh |");
    ASSERT_TRUE(Merge(Tied)) << errorText_;
    // D5 starts in the middle of the A4 half note, so A4 becomes two quarters, the first tied to
    // the second.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4~>q <D5 A4>q rh |");
    EXPECT_EQ(finale.MenuCommands().size(), 1u);
    // The source keeps its half note when it is not removed.
    EXPECT_EQ(Line(2), "staff | A4h rh |");
}

}  // namespace

namespace {

constexpr std::uint16_t FixedClefFlag = 0x0400;
constexpr std::uint8_t TrebleClef = 0;
constexpr std::uint8_t BassClef = 3;

// fixedClef decides which clef the pasted cell must show, and layer1Only decides which layers
// arrive and which stay behind in the source.
struct ClipCase {
    bool layer1Only;
    bool fixedClef;
};

class StaffMergeByClip : public StaffMerge, public ::testing::WithParamInterface<ClipCase> {};

// The destination's first measure is empty; the source's cell has a clef of its own.
TEST_P(StaffMergeByClip, AnEmptyDestinationMeasureTakesTheSourceMeasureWithItsOwnClef) {
    finale.Build(
        "staff bass | | C3w |\n"
        "staff | C5q D5q E5h L2: A4w | G4w |");
    // This is the source cell's own record: the clef in byte 0 and the flags in the 16-bit word at
    // byte 2.
    host::Bytes hold(10, 0);
    hold[0] = TrebleClef;
    host::Write16(hold.data() + 2, GetParam().fixedClef ? FixedClefFlag : 0);
    finale.PutRecord(FrameHoldTag, host::CellDetailKey(2, 1), hold);
    MergeOptions options = Removing;
    options.layer1Only = GetParam().layer1Only;
    ASSERT_TRUE(Merge(options)) << errorText_;

    std::string layers = GetParam().layer1Only ? "C5q D5q E5h" : "C5q D5q E5h L2: A4w";
    // Measure 1 is pasted because the destination is empty there. Measure 2 has whole notes on
    // both staves and joins as a chord, so one merge takes both paths.
    EXPECT_EQ(Line(1), "staff bass | 4/4 key 0 " + layers + " | <C3 G4>w |");
    std::optional<host::Bytes> pasted = finale.Record(FrameHoldTag, host::CellDetailKey(1, 1));
    ASSERT_TRUE(pasted.has_value());
    // With the flag set, the treble clef travels with the music; without it, the cell takes the
    // bass clef of the destination staff.
    EXPECT_EQ((*pasted)[0], GetParam().fixedClef ? TrebleClef : BassClef);
    // Only what was merged leaves the source.
    EXPECT_EQ(Line(2), GetParam().layer1Only ? "staff | L2: A4w | |" : "staff | | |");
}

INSTANTIATE_TEST_SUITE_P(Cases, StaffMergeByClip,
                         ::testing::Values(ClipCase{false, false}, ClipCase{true, false},
                                           ClipCase{false, true}));

TEST_F(StaffMerge, AFailedCopyOrPasteKeepsTheSourceAndFailsTheMerge) {
    for (auto failure : {host::Finale::ClipFailure::Copy, host::Finale::ClipFailure::Paste}) {
        finale.NewDocument();
        // The empty destination measure sends the merge through the clip, where either half can
        // fail. Both failures must give the same error, and the source must survive although its
        // removal was asked for.
        finale.Build(
            "staff | |\n"
            "staff | C5q D5q E5h |");
        host::Bytes before = Selected(1, 2);
        finale.SetClipFailure(failure);
        EXPECT_FALSE(Merge(Removing));
        EXPECT_EQ(errorText_, InternalError("Internal error while adding new entries.", 241));
        EXPECT_EQ(errorCaption_, "Merge Error");
        EXPECT_TRUE(finale.Snapshot() == before);
    }
}

TEST_F(StaffMerge, TheBottomStaffTakesTheOthersFromTheNearestUp) {
    finale.Build(
        "staff | C5w |\n"
        "staff | E4w |\n"
        "staff bass | C3w |");
    MergeOptions options;
    options.destination = 1;
    ASSERT_TRUE(Merge(options, 1, 3)) << errorText_;
    // Chord notes are listed with the destination's first and the joined ones after it, so E4
    // before C5 shows that the middle staff was merged before the top one.
    EXPECT_EQ(Line(3), "staff bass | <C3 E4 C5>w |");
}

TEST_F(StaffMerge, TheStoredSettingsChooseTheOptions) {
    finale.Build(
        "staff | C5w |\n"
        "staff | E4w |");
    TaskSettings.stavesMergeDestination = 1;
    TaskSettings.stavesMergeRemoveSources = false;
    // The Merge helper sets every option and would hide the stored settings, so this test selects
    // the slots and runs a handler of its own with no setter called.
    SelectSlots(1, 2);
    bool merged = false;
    {
        EditScope edit("Merge");
        merged = FCMergeStavesHandler().Merge();
    }
    // The settings are shared with other tests. They are restored before the assertion, since a
    // failed ASSERT_TRUE returns at once and would leave them changed.
    TaskSettings.RestoreDefaults();
    ASSERT_TRUE(merged);
    EXPECT_EQ(StaffLines(),
              (std::vector<std::string>{"staff | 4/4 key 0 C5w |", "staff | <E4 C5>w |"}));
}

TEST_F(StaffMerge, LayersInPitchOrderPutTheHigherMusicFirst) {
    finale.Build(
        "staff | C4h C4h |\n"
        "staff | G5q G5q G5q G5q |");
    MergeOptions options;
    options.sortLayers = true;
    ASSERT_TRUE(Merge(options)) << errorText_;
    // The source first needs a layer of its own because its rhythm differs; the pitch order then
    // puts G5 in layer 1 and moves the destination's C4 to layer 2.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 G5q G5q G5q G5q L2: C4h C4h |");
}

// Layer 2 is hidden: it takes nothing, a measure holding only it is not pasted over, and the
// pitch order leaves it where it is.
TEST_F(StaffMerge, HiddenLayersOfTheDestinationKeepTheirMusic) {
    finale.Build(
        "staff | C5w L2: E4w | L2: E4w |\n"
        "staff | G4h G4h | G5w |");
    // The index counts from 0, so this hides layer 2.
    finale.ShowLayer(1, false);
    MergeOptions options;
    options.sortLayers = true;
    ASSERT_TRUE(Merge(options)) << errorText_;
    // In measure 1 the halves skip hidden layer 2 and land in layer 3. In measure 2 G5 goes into
    // the free layer 1 beside the hidden E4, which a paste of the whole measure would have
    // replaced.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 C5w L2: E4w L3: G4h G4h | G5w L2: E4w |");
}

TEST_F(StaffMerge, APlacedLayerTakesItsSlurOntoTheDestinationStaff) {
    finale.Build(
        "staff | C5q D5q E5q F5q |\n"
        "staff | A4h B4h |");
    Slur(2, 0, 1);
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    // One shape is left, with both ends on staff 1: the slur moved with its notes and was neither
    // dropped nor doubled.
    EXPECT_EQ(Shapes(), (std::vector<ShapeEnds>{{1, 1}}));
}

TEST_F(StaffMerge, RemovedSourcesLeaveTheirSlursOnTheChords) {
    finale.Build(
        "staff | C5q D5q E5h |\n"
        "staff | A4q B4q C5h |");
    // The rhythms match, so the source's notes are absorbed into existing chords and its own
    // entries go away. The slur therefore has to be attached to the first and third chords of
    // staff 1.
    Slur(2, 0, 2);
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    EXPECT_EQ(Shapes(), (std::vector<ShapeEnds>{{1, 1}}));
}

// The half note launches a second voice of two quarters in the same layer; placed in a free
// layer, the second voice still sounds with it.
TEST_F(StaffMerge, APlacedLayerKeepsItsSecondVoiceInPlace) {
    finale.Build(
        "staff | C4q C4q C4q C4q |\n"
        "staff | C5h E5q F5q |");
    host::Bytes entries = finale.Entries(2, 1, 0);
    // Build writes the three entries one after another. The flags make the two quarters sound
    // together with the half note instead of following it.
    for (auto [index, flag] : {std::pair{0, 0x20000000u}, {1, 0x10000000u}, {2, 0x10000000u}}) {
        std::uint8_t* entry = host::EntryAt(entries, index);
        host::Write32(entry + host::entryfield::Flags,
                      host::Read32(entry + host::entryfield::Flags) | flag);
    }
    // The flags were changed in a local copy of the bytes and reach the document with this call.
    // The notes to compare are read after it, so they include the second voice's real onsets.
    finale.PutEntries(2, 1, 0, entries);
    std::vector<stafftasks_testing::Sounding> before = Notes({1, 2});
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    EXPECT_EQ(Notes({1}), before);
}

TEST_F(StaffMerge, TiedNotesLeaveTheSourceWholeOrEmptyButNeverCut) {
    for (bool remove : {false, true}) {
        finale.NewDocument();
        finale.Build(
            "staff | C5q D5q rh |\n"
            "staff | A4h rh |");
        MergeOptions options = Tied;
        options.removeSources = remove;
        ASSERT_TRUE(Merge(options)) << errorText_;
        EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4~>q <D5 A4>q rh |");
        EXPECT_EQ(Line(2), remove ? "staff | |" : "staff | A4h rh |");
        // The cut of A4 must not leave an entry without duration behind on either staff, whether
        // the source is kept or removed.
        EXPECT_EQ(ZeroLengthEntries(1, 1) + ZeroLengthEntries(2, 1), 0);
    }
}

TEST_F(StaffMerge, TiedNotesAppendEverySourceEntryPastTheDestinationsEnd) {
    // The destination ends after its half note. A4 joins it, and B4 and G4 are appended to the
    // same layer instead of opening a new one; nothing overlaps, so nothing is tied.
    finale.Build(
        "staff | C5h |\n"
        "staff | A4h B4q G4q |");
    ASSERT_TRUE(Merge(Tied)) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4>h B4q G4q |");
}

TEST_F(StaffMerge, TiedNotesRefuseToCutAgainstATuplet) {
    // The triplet's onsets fall at one and two thirds of the quarter that C5 holds. C5 would have
    // to be cut there, so the merge is refused.
    finale.Build(
        "staff | C5q rq rh |\n"
        "staff | {3:2 A4e B4e C5e} rq rh |");
    host::Bytes before = Selected(1, 2);
    EXPECT_FALSE(Merge(Tied));
    EXPECT_EQ(errorText_,
              InternalError("Internal error while trying to split destination entry.", 641));
    EXPECT_TRUE(finale.Snapshot() == before);
}

// The cut parts of a destination note tie on, and its last part keeps the tie it had.
TEST_F(StaffMerge, TiedNotesCutTheDestinationAgainstShorterSourceNotes) {
    finale.Build(
        "staff | C5h rh |\n"
        "staff | A4q B4e G4e rh |");
    ASSERT_TRUE(Merge(Tied)) << errorText_;
    // C5 is cut at the onsets of B4 and G4 into a quarter and two eighths. The first two parts are
    // tied on; the last is not, because the original half note had no tie.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5~ A4>q <C5~ B4>e <C5 G4>e rh |");
}

// The option is disabled with tied notes, so the source's layer 2 is merged as well.
TEST_F(StaffMerge, TiedNotesMergeEveryLayerOfTheSource) {
    finale.Build(
        "staff | C5h C5h |\n"
        "staff | A4w L2: E4h E4h |");
    MergeOptions options = Tied;
    options.layer1Only = true;
    ASSERT_TRUE(Merge(options)) << errorText_;
    // A4 is cut where the second C5 starts and tied across. The E4 halves of layer 2 already fit,
    // so they join uncut, and the layer 1 option has no effect.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4~ E4>h <C5 A4 E4>h |");
}

// The other layers of the source stay where they are, as sources or as nothing merged.
TEST_F(StaffMerge, Layer1OnlyLeavesTheSourcesOtherLayers) {
    finale.Build(
        "staff | C5h C5h |\n"
        "staff | A4h B4h L2: E4w |");
    MergeOptions options = Removing;
    options.layer1Only = true;
    ASSERT_TRUE(Merge(options)) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4>h <C5 B4>h |");
    EXPECT_EQ(Line(2), "staff | L2: E4w |");
}

// The source's first cell has a key of its own (D major): the same pitch fields there are
// another pitch, so the chord takes the note; in the second cell they are the same pitch.
TEST_F(StaffMerge, PitchesCompareInTheKeysOfTheirCells) {
    finale.Build(
        "staff | C5w | C5w |\n"
        "staff | C5w | C5w |");
    constexpr std::uint16_t DMajor = 2;
    std::optional<host::Bytes> staffRecord = finale.Record(StaffTag, host::OtherKey(2));
    ASSERT_TRUE(staffRecord.has_value());
    host::Write16(staffRecord->data() + 22,
                  host::Read16(staffRecord->data() + 22) | FCStaff::CellKeysAllowed);
    finale.PutRecord(StaffSpecTag, host::StaffPositionKey(2, 1, 0), *staffRecord);
    host::Bytes cell(20, 0);
    host::Write16(cell.data(), DMajor);
    host::Write16(cell.data() + 8, FCIndependentCellDetail::OwnKeyFlag);
    finale.PutRecord(IndependentCellTag, host::CellDetailKey(2, 1), cell);
    ASSERT_TRUE(Merge({})) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 C5>w | C5w |");
}

TEST_F(StaffMerge, TheChordsTakeTheArticulationsTheyLack) {
    finale.Build(
        "staff | C5h rh |\n"
        "staff | A4h rh |");
    host::Bytes fermata(12, 0);
    host::Write16(fermata.data(), 9);
    host::Bytes entries = finale.Entries(2, 1, 0);
    std::uint8_t* first = host::EntryAt(entries, 0);
    host::Write32(first + host::entryfield::Flags,
                  host::Read32(first + host::entryfield::Flags) | 0x00200000);
    finale.PutEntries(2, 1, 0, entries);
    // The first four bytes of an entry are its number, which is the key of the articulation
    // record.
    finale.PutRecord(ArticulationTag, host::EntryDetailKey(host::Read32(first)), fermata);
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    std::uint32_t chord = host::Read32(host::EntryAt(finale.Entries(1, 1, 0), 0));
    std::vector<std::uint32_t> owners;
    for (const auto& [keys, data] : finale.Records(ArticulationTag)) {
        owners.push_back(host::Read32(keys.data()));
    }
    // Exactly one record must remain, owned by the chord: none left on the removed source entry
    // and none doubled.
    EXPECT_EQ(owners, std::vector<std::uint32_t>{chord});
}

// The chord takes the source's accent before the source goes: a refused save of it fails the
// merge, or the accent would go with the removed source.
TEST_F(StaffMerge, ARefusedArticulationFailsTheMergeAndChangesNothing) {
    finale.Build(
        "staff | C5q D5q E5h |\n"
        "staff | A4q B4q C5h |");
    host::Bytes entries = finale.Entries(2, 1, 0);
    std::uint8_t* first = host::EntryAt(entries, 0);
    host::Write32(first + host::entryfield::Flags,
                  host::Read32(first + host::entryfield::Flags) | 0x00200000);
    finale.PutEntries(2, 1, 0, entries);
    finale.PutRecord(ArticulationTag, host::EntryDetailKey(host::Read32(first)),
                     host::Bytes(12, 3));
    host::Bytes before = Selected(1, 2);
    finale.FailWrite(1);
    EXPECT_FALSE(Merge(Removing));
    finale.FailWrite(0);
    EXPECT_TRUE(finale.Snapshot() == before) << finale.Notation();
}

TEST_F(StaffMerge, TiedNotesReportTheirInternalFailuresAndChangeNothing) {
    struct Failure {
        const char* score;
        // Counts from 0 as ShowLayer does; -1 hides nothing.
        int hiddenLayer;
        std::string text;
    };
    // In the first score the destination's music is all in hidden layer 2, so no layer is found to
    // merge into. In the second a grace note stands before the source's whole note.
    const Failure failures[] = {
        {"staff | L2: E4w |\nstaff | C5w |", 1,
         InternalError("No destination layer with music found!", 712)},
        {"staff | C5w |\nstaff | ^D5s C4w |", -1,
         InternalError("Internal grace note failure when trying to tie-merge layers.", 607)},
    };
    for (const Failure& failure : failures) {
        finale.NewDocument();
        finale.Build(failure.score);
        if (failure.hiddenLayer >= 0) finale.ShowLayer(failure.hiddenLayer, false);
        host::Bytes before = Selected(1, 2);
        EXPECT_FALSE(Merge(Tied)) << failure.score;
        EXPECT_EQ(errorText_, failure.text);
        EXPECT_EQ(errorCaption_, "Merge Error");
        EXPECT_TRUE(finale.Snapshot() == before) << failure.score;
    }
}

// The host keeps a read-only frame as it is: notes joined to its chords would be lost with the
// removed source.
TEST_F(StaffMerge, AReadOnlyDestinationLayerTakesNothing) {
    finale.Build(
        "staff | C5q D5q E5h |\n"
        "staff | A4q B4q C5h |");
    // The rhythms are equal, so without this the source would join the chords of layer 1.
    // Read-only, that layer is passed over and the music goes to layer 2.
    finale.SetReadOnly(1, 1, 0, true);
    std::vector<stafftasks_testing::Sounding> before = Notes({1, 2});
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    EXPECT_EQ(Notes({1}), before);
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 C5q D5q E5h L2: A4q B4q C5h |");
}

TEST_F(StaffMerge, ChordsThatCannotHoldEveryNoteLeaveTheSourceToAFreeLayer) {
    // Eleven notes and three more would make a chord of fourteen, which is too many. Equal rhythm
    // is thus not enough to join, and the source takes layer 2 with all its notes.
    finale.Build(
        "staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>w |\n"
        "staff | <G5 A5 B5>w |");
    std::vector<stafftasks_testing::Sounding> before = Notes({1, 2});
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    EXPECT_EQ(Notes({1}), before);
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>w L2: <G5 A5 B5>w |");
}

// Ten notes and a source of four: only the pitches the chord lacks count, and a pitch the source
// holds twice is taken once, so the chord takes them all without a free layer.
TEST_F(StaffMerge, AChordNearlyFullTakesThePitchesItLacksOnce) {
    struct Case {
        const char* source;
        const char* merged;
    };
    const Case cases[] = {
        {"<C4 G5 D4 A5>w", "<C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 G5 A5>w"},
        {"<G5 G5 A5 C4>w", "<C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 G5 A5>w"},
        {"<G5 A5 B5 C4>w", "<C4 D4 E4 F4 G4 A4 B4 C5 D5 E5>w L2: <G5 A5 B5 C4>w"},
    };
    for (const Case& merge : cases) {
        finale.NewDocument();
        finale.Build("staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5>w |\nstaff | " +
                     std::string(merge.source) + " |");
        ASSERT_TRUE(Merge(Removing)) << errorText_;
        EXPECT_EQ(Line(1), "staff | 4/4 key 0 " + std::string(merge.merged) + " |") << merge.source;
    }
}

// One chord meets every source staff of the measure in turn: the pitches it took from the first
// count as held for the next, and a pitch none gave it still needs room.
TEST_F(StaffMerge, AChordKnowsThePitchesEarlierStavesGaveIt) {
    struct Case {
        const char* third;
        const char* merged;
    };
    const Case cases[] = {
        {"<F5 G5 C4 D4>w", "<C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5>w"},
        {"<A5 C4 D4 E4>w", "<C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5>w L2: <A5 C4 D4 E4>w"},
    };
    for (const Case& merge : cases) {
        finale.NewDocument();
        finale.Build("staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5>w |\nstaff | <F5 G5>w |\nstaff | " +
                     std::string(merge.third) + " |");
        ASSERT_TRUE(Merge({}, 1, 3)) << errorText_;
        EXPECT_EQ(Line(1), "staff | 4/4 key 0 " + std::string(merge.merged) + " |") << merge.third;
    }
}

// The merge marks notes with a flag of its own, which no note of the destination keeps, whether
// it had the flag before or took it from the source: a rest taking the source's notes, a free
// layer taking the source's layer.
TEST_F(StaffMerge, NoNoteOfTheDestinationKeepsTheMergeFlag) {
    constexpr std::uint32_t MergeFlag = 0x20000000;
    struct Case {
        const char* score;
        std::uint16_t flaggedStaff;
    };
    const Case cases[] = {
        {"staff | C5h rh |\nstaff | A4h rh |", 1},
        {"staff | rh C5h |\nstaff | A4h rh |", 2},
        {"staff | C5w |\nstaff | A4h B4h |", 2},
    };
    for (const Case& merge : cases) {
        finale.NewDocument();
        finale.Build(merge.score);
        host::Bytes entries = finale.Entries(merge.flaggedStaff, 1, 0);
        std::uint8_t* flags = host::NoteAt(host::EntryAt(entries, 0), 0) + host::notefield::Flags;
        host::Write32(flags, host::Read32(flags) | MergeFlag);
        finale.PutEntries(merge.flaggedStaff, 1, 0, entries);
        ASSERT_TRUE(Merge({})) << errorText_;
        int flagged = 0;
        for (int layer = 0; layer < 4; ++layer) {
            host::Bytes merged = finale.Entries(1, 1, layer);
            for (int index = 0; index < host::EntryCount(merged); ++index) {
                const std::uint8_t* entry = host::EntryAt(merged, index);
                for (int note = 0; note < host::Read16(entry + host::entryfield::NoteCount);
                     ++note) {
                    flagged += (host::Read32(host::NoteAt(entry, note) + host::notefield::Flags) &
                                MergeFlag) != 0;
                }
            }
        }
        EXPECT_EQ(flagged, 0) << merge.score << ", flagged on staff " << merge.flaggedStaff;
    }
}

// The first chord of the placed layer does not fit into the reference chord, so it stays
// where it was placed instead of turning into a rest.
TEST_F(StaffMerge, PartialLayersKeepNotesTheReferenceChordCannotHold) {
    finale.Build(
        "staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>h C5h |\n"
        "staff | <G5 A5 B5>h C4q D4q |");
    std::vector<stafftasks_testing::Sounding> before = Notes({1, 2});
    MergeOptions options = Partial;
    options.removeSources = true;
    ASSERT_TRUE(Merge(options)) << errorText_;
    EXPECT_EQ(Notes({1}), before);
    EXPECT_EQ(Line(1),
              "staff | 4/4 key 0 <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>h C5h "
              "L2: <G5 A5 B5>h C4q D4q |");
}

TEST_F(StaffMerge, RestsOfTheDestinationsRhythmAddNothing) {
    finale.Build(
        "staff | C5w |\n"
        "staff | rw |");
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    // The whole rest matches the rhythm of C5 but has no note to add, so the chord stays as it is
    // and no layer of rests appears.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 C5w |");
}

TEST_F(StaffMerge, PartialLayersJoinTheReferenceChordsWithTheirTies) {
    finale.Build(
        "staff | C5h C5h |\n"
        "staff | E4h~ E4q E4q |");
    ASSERT_TRUE(Merge(Partial)) << errorText_;
    // The first half note matches the reference chord and joins it with its tie, leaving a half
    // rest in its place in layer 2. The quarters match no reference entry and stay there.
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 E4~>h C5h L2: rh E4q E4q |");
}

}  // namespace
