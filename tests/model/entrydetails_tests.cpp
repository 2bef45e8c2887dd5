/*
 * Checks how records attached to one entry reach another. A test puts records into the test host
 * under keys of entry number and increment, builds a source and a destination entry in one local
 * frame, and calls CopyDetailsFrom, CopyPercussionModsFrom or MergeArticulationsFrom on the
 * destination. It then reads back the host's records and the destination's flags. The copies
 * depend on the source's marker flags, on the note counts of both entries and on both having a
 * number, so most cases vary one of these. EntryDetailCopies seeds the source's records, and the
 * later fixtures build on it.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/entrydetails.h"
#include "model/noteentry.h"
#include "tests/model/noteentry_localframe.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::EntryDetailKey;
using testing_frames::LocalFrame;
using testing_frames::NoteFields;

constexpr std::uint32_t NoteFlag = LocalFrame::NoteFlag;

constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t TupletFlag = 0x00080000;
// Alteration, notehead and accidental records are copied on this marker alone. Performance and tie
// records need it as well as PerformanceFlag or DotTieFlag, as the marker cases further down show.
constexpr std::uint32_t NoteDetailFlag = 0x00400000;
constexpr std::uint32_t PerformanceFlag = 0x00020000;
constexpr std::uint32_t DotTieFlag = 0x00001000;
constexpr std::uint32_t LyricFlag = 0x00100000;
// The markers of every kind GiveSourceEveryDetail puts on the source.
constexpr std::uint32_t EveryMarker =
    ArticulationFlag | TupletFlag | NoteDetailFlag | PerformanceFlag | DotTieFlag | LyricFlag;

// Both numbers are non-zero because 0 is what the tests pass for an entry the host does not hold.
constexpr std::uint32_t SourceNumber = 40;
constexpr std::uint32_t DestinationNumber = 41;

// Record data whose first word is the given value (a note ID or an articulation definition)
// and whose other bytes carry a mark.
Bytes Detail(std::size_t size, std::uint16_t firstWord, std::uint8_t mark) {
    // The size must be at least 2, since the first two bytes are overwritten. The word goes in low
    // byte first: Detail(12, 5, 1) gives 5, 0 and then ten bytes of 1.
    Bytes data(size, mark);
    data[0] = static_cast<std::uint8_t>(firstWord);
    data[1] = static_cast<std::uint8_t>(firstWord >> 8);
    return data;
}

// Builds notes whose first field steps by two and whose third field counts from 1: three notes
// give 0, 2, 4 and 1, 2, 3. Two chords of one size therefore come out identical, and the third
// field matches the note IDs that GiveSourceEveryDetail writes.
std::vector<NoteFields> Chord(int notes) {
    std::vector<NoteFields> chord;
    for (int note = 0; note < notes; ++note) {
        chord.push_back({static_cast<std::int16_t>(2 * note), 0,
                         static_cast<std::uint16_t>(note + 1), 0x80000000});
    }
    return chord;
}

// A source and a destination entry in one frame, their records' entry numbers given.
class TwoEntries {
public:
    // Index 0 is the source and index 1 the destination. The entry objects are made last, when
    // both records have their number, flags and notes.
    TwoEntries(std::uint32_t sourceFlags, int sourceNotes, std::uint32_t destinationFlags,
               int destinationNotes, std::uint32_t sourceNumber = SourceNumber,
               std::uint32_t destinationNumber = DestinationNumber)
        : frame_(2) {
        Set(0, sourceNumber, sourceFlags, sourceNotes);
        Set(1, destinationNumber, destinationFlags, destinationNotes);
        entries_ = frame_.MakeEntries();
    }

    FCNoteEntry* Source() { return entries_[0].get(); }
    FCNoteEntry* Destination() { return entries_[1].get(); }
    // Reads the flags from the frame's record, not through the entry object, so a test sees
    // whether a copy really wrote the markers there.
    std::uint32_t DestinationFlags() { return frame_.Flags(1); }

private:
    // The note count and the notes both come from the same chord, so they cannot disagree. A rest
    // is made by leaving NoteFlag out of the flags, even when notes is 1.
    void Set(int index, std::uint32_t number, std::uint32_t flags, int notes) {
        frame_.SetEntry(index, number, 1024, flags);
        auto chord = Chord(notes);
        frame_.Put(index, 14, static_cast<std::uint32_t>(chord.size()), 2);
        for (std::size_t note = 0; note < chord.size(); ++note) {
            frame_.SetNote(index, static_cast<int>(note), chord[note]);
        }
    }

    // Declared before entries_ so that it is destroyed after them: the entries were made from this
    // frame.
    LocalFrame frame_;
    std::vector<std::unique_ptr<FCNoteEntry>> entries_;
};

// Gives derived fixtures a host that knows both entry numbers, a source with a full set of records
// and a count of what arrived at the destination.
class EntryDetailCopies : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The entries of TwoEntries sit in a local frame and come from no built score, so the host
        // is told of their numbers separately.
        HoldEntries({SourceNumber, DestinationNumber});
    }

    // Every entry-level and note-level kind on the source, note details for note IDs 1 and 2.
    void GiveSourceEveryDetail() {
        // Each record kind gets marks of its own, 1 to 10, so comparing whole records shows that
        // the right one arrived and not just one of the right size.
        finale.PutRecord(ArticulationTag, EntryDetailKey(SourceNumber, 0), Detail(12, 5, 1));
        finale.PutRecord(ArticulationTag, EntryDetailKey(SourceNumber, 1), Detail(12, 6, 2));
        finale.PutRecord(TupletTag, EntryDetailKey(SourceNumber, 0), Detail(30, 0, 3));
        finale.PutRecord(AlterationTag, EntryDetailKey(SourceNumber, 0), Detail(10, 0, 4));
        finale.PutRecord(LyricTag, EntryDetailKey(SourceNumber, 0), Detail(12, 1, 10));
        for (std::uint16_t noteID : {1, 2}) {
            // Note IDs count from 1 and increments from 0, so the details of note ID 2 sit at
            // increment 1. The ID itself is in the first word of the data.
            auto inci = static_cast<std::uint16_t>(noteID - 1);
            finale.PutRecord(NoteheadTag, EntryDetailKey(SourceNumber, inci),
                             Detail(20, noteID, 5));
            finale.PutRecord(AccidentalTag, EntryDetailKey(SourceNumber, inci),
                             Detail(20, noteID, 6));
            finale.PutRecord(PerformanceTag, EntryDetailKey(SourceNumber, inci),
                             Detail(10, noteID, 7));
            finale.PutRecord(StartTieTag, EntryDetailKey(SourceNumber, inci),
                             Detail(30, noteID, 8));
            finale.PutRecord(EndTieTag, EntryDetailKey(SourceNumber, inci), Detail(30, noteID, 9));
        }
    }

    // Matches on the entry number alone and ignores increments, so a gap in the numbering goes
    // unnoticed here. DefinitionsOf covers that for articulations.
    std::size_t DestinationRecords(std::uint32_t tag) {
        std::size_t count = 0;
        for (const auto& [keys, data] : finale.Records(tag)) {
            if (keys[0] == DestinationNumber) ++count;
        }
        return count;
    }

    // The kinds whose records name a note by ID. AlterationTag is left out because it still
    // arrives when the chords differ in size.
    static constexpr std::uint32_t NoteKinds[] = {NoteheadTag, AccidentalTag, PerformanceTag,
                                                  StartTieTag, EndTieTag};
};

TEST_F(EntryDetailCopies, BetweenChordsOfOneSizeEveryKindArrivesWithItsNoteIDAndFlags) {
    EditScope edit;
    GiveSourceEveryDetail();
    TwoEntries entries(NoteFlag | EveryMarker, 2, NoteFlag, 2);
    EXPECT_TRUE(entries.Destination()->CopyDetailsFrom(entries.Source()));

    // Increment 1 is read to show that copying goes on past the source's first articulation.
    EXPECT_EQ(finale.Record(ArticulationTag, EntryDetailKey(DestinationNumber, 1)),
              Detail(12, 6, 2));
    // Tuplets travel with their layer's frames instead, whose tables the host derives from them.
    EXPECT_FALSE(finale.Record(TupletTag, EntryDetailKey(DestinationNumber, 0)));
    EXPECT_EQ(finale.Record(AlterationTag, EntryDetailKey(DestinationNumber, 0)), Detail(10, 0, 4));
    EXPECT_EQ(finale.Record(LyricTag, EntryDetailKey(DestinationNumber, 0)), Detail(12, 1, 10));
    for (std::uint32_t tag : NoteKinds) {
        // One record for note ID 1 and one for note ID 2.
        EXPECT_EQ(DestinationRecords(tag), 2u) << std::hex << tag;
    }
    EXPECT_EQ(finale.Record(EndTieTag, EntryDetailKey(DestinationNumber, 1)), Detail(30, 2, 9));
    // The mask comes to 0x00721000. Comparing under it leaves NoteFlag and other bits out of the
    // check, and the missing tuplet marker is checked separately.
    std::uint32_t expected =
        ArticulationFlag | LyricFlag | NoteDetailFlag | PerformanceFlag | DotTieFlag;
    EXPECT_EQ(entries.DestinationFlags() & expected, expected);
    EXPECT_EQ(entries.DestinationFlags() & TupletFlag, 0u);
}

// One pairing of source and destination. EveryMarker is added to sourceFlags by the test, so a
// case differs only in being a note or a rest and in its note counts.
struct ShapeCase {
    const char* name;
    std::uint32_t sourceFlags;
    int sourceNotes;
    int destinationNotes;
};

class CopiesWithoutNoteDetails : public EntryDetailCopies,
                                 public ::testing::WithParamInterface<ShapeCase> {};

// Note details name their notes by ID; only chords of one size share their IDs, and a rest
// has no notes to carry them.
TEST_P(CopiesWithoutNoteDetails, TakeOnlyTheEntryLevelKinds) {
    EditScope edit;
    const ShapeCase& shape = GetParam();
    // Records for note IDs 1 and 2 are present whatever the shape says, so a count of 0 below
    // means they were skipped, not that there were none.
    GiveSourceEveryDetail();
    TwoEntries entries(shape.sourceFlags | EveryMarker, shape.sourceNotes, NoteFlag,
                       shape.destinationNotes);
    EXPECT_TRUE(entries.Destination()->CopyDetailsFrom(entries.Source()));

    EXPECT_EQ(DestinationRecords(ArticulationTag), 2u);
    EXPECT_EQ(DestinationRecords(AlterationTag), 1u);
    EXPECT_EQ(DestinationRecords(LyricTag), 1u);
    for (std::uint32_t tag : NoteKinds) EXPECT_EQ(DestinationRecords(tag), 0u) << std::hex << tag;
    // NoteDetailFlag is not part of this check: the alteration record does arrive, and it depends
    // on that marker.
    EXPECT_EQ(entries.DestinationFlags() & (PerformanceFlag | DotTieFlag), 0u);
}

// The rest has as many notes as its destination, so the missing NoteFlag is the only thing that
// can stop its note details. The other two cases cover a size difference in either direction.
INSTANTIATE_TEST_SUITE_P(Shapes, CopiesWithoutNoteDetails,
                         ::testing::Values(ShapeCase{"FromARest", 0, 1, 1},
                                           ShapeCase{"FromTwoNotesOntoThree", NoteFlag, 2, 3},
                                           ShapeCase{"FromThreeNotesOntoTwo", NoteFlag, 3, 2}),
                         CaseName());

TEST_F(EntryDetailCopies, KeepWhatTheDestinationHad) {
    EditScope edit;
    GiveSourceEveryDetail();
    finale.PutRecord(ArticulationTag, EntryDetailKey(DestinationNumber, 0), Detail(12, 9, 9));
    TwoEntries entries(NoteFlag | EveryMarker, 2, NoteFlag | ArticulationFlag, 2);
    EXPECT_TRUE(entries.Destination()->CopyDetailsFrom(entries.Source()));

    // The source has an articulation at increment 0 too. Copied key for key it would overwrite
    // this one, so the copies must take other increments: one old record and two new ones make
    // three.
    EXPECT_EQ(finale.Record(ArticulationTag, EntryDetailKey(DestinationNumber, 0)),
              Detail(12, 9, 9));
    EXPECT_EQ(DestinationRecords(ArticulationTag), 3u);
}

TEST_F(EntryDetailCopies, NeedBothEntriesInTheHost) {
    EditScope edit;
    GiveSourceEveryDetail();
    Bytes before = finale.Snapshot();
    // Entry number 0 leaves no host entry to copy to, or from in the second pair. The calls return
    // true all the same: true does not mean that something was copied.
    TwoEntries withoutDestination(NoteFlag, 2, NoteFlag, 2, SourceNumber, 0);
    EXPECT_TRUE(withoutDestination.Destination()->CopyDetailsFrom(withoutDestination.Source()));
    TwoEntries withoutSource(NoteFlag, 2, NoteFlag, 2, 0, DestinationNumber);
    EXPECT_TRUE(withoutSource.Destination()->CopyDetailsFrom(withoutSource.Source()));
    EXPECT_TRUE(withoutSource.Destination()->CopyPercussionModsFrom(withoutSource.Source()));

    EXPECT_EQ(finale.Snapshot(), before);
    // Unchanged records alone would not show that the host was left alone, so this also checks
    // that no record was looked up.
    EXPECT_EQ(finale.CallCount("FX_LoadEData"), 0);
}

// The markers are added to NoteFlag on the source. An empty copiedKinds means that nothing may
// arrive.
struct MarkerCase {
    const char* name;
    std::uint32_t markers;
    std::vector<std::uint32_t> copiedKinds;
};

class CopiesByMarkers : public EntryDetailCopies,
                        public ::testing::WithParamInterface<MarkerCase> {};

// The host shows a kind's records only when the entry carries all of the kind's markers; a
// hidden record stays behind, since the copy's markers would bring it to light.
TEST_P(CopiesByMarkers, TakeOnlyTheKindsTheSourceShows) {
    EditScope edit;
    const MarkerCase& c = GetParam();
    GiveSourceEveryDetail();
    TwoEntries entries(NoteFlag | c.markers, 2, NoteFlag, 2);
    EXPECT_TRUE(entries.Destination()->CopyDetailsFrom(entries.Source()));

    // Goes through kinds that should arrive and kinds that should not, so a case fails on an extra
    // copy as well as on a missing one. Tuplets are absent because CopyDetailsFrom does not copy
    // them.
    for (std::uint32_t tag : {ArticulationTag, AlterationTag, LyricTag, NoteheadTag, AccidentalTag,
                              PerformanceTag, StartTieTag, EndTieTag}) {
        bool copied =
            std::find(c.copiedKinds.begin(), c.copiedKinds.end(), tag) != c.copiedKinds.end();
        EXPECT_EQ(DestinationRecords(tag) > 0, copied) << std::hex << tag;
    }
    if (c.markers == 0) {
        EXPECT_EQ(finale.CallCount("FX_LoadEData"), 0) << "an unmarked source is not probed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markers, CopiesByMarkers,
    ::testing::Values(
        MarkerCase{"None", 0, {}},
        MarkerCase{"NoteDetailsOnly", NoteDetailFlag, {AlterationTag, NoteheadTag, AccidentalTag}},
        MarkerCase{"DotsAndTiesWithoutNoteDetails", DotTieFlag | PerformanceFlag, {}},
        MarkerCase{"ArticulationsAndLyrics",
                   ArticulationFlag | LyricFlag,
                   {ArticulationTag, LyricTag}}),
    CaseName());

class PercussionModCopies : public EntryDetailCopies {
protected:
    // The staff specification in effect at the entries (staff 0, measure 1, position 0).
    void MakeStaff(bool percussion) {
        // The two kinds of staff differ in byte 11 alone and share one key, so a later call within
        // a test switches the staff from one kind to the other.
        Bytes staffSpec(136, 0);
        if (percussion) staffSpec[11] = 0x20;
        finale.PutRecord(StaffSpecTag, host::StaffPositionKey(0, 1, 0), staffSpec);
    }
    void GiveSourcePercussionMods() {
        finale.PutRecord(PercussionModTag, EntryDetailKey(SourceNumber, 0), Detail(10, 1, 1));
        finale.PutRecord(PercussionModTag, EntryDetailKey(SourceNumber, 1), Detail(10, 2, 2));
    }
};

TEST_F(PercussionModCopies, ArriveOnAPercussionStaffBetweenChordsOfOneSize) {
    EditScope edit;
    MakeStaff(true);
    GiveSourcePercussionMods();
    TwoEntries entries(NoteFlag | NoteDetailFlag, 2, NoteFlag, 2);
    EXPECT_TRUE(entries.Destination()->CopyPercussionModsFrom(entries.Source()));

    EXPECT_EQ(finale.Record(PercussionModTag, EntryDetailKey(DestinationNumber, 1)),
              Detail(10, 2, 2));
    // The destination started without this marker, so the copy must have set it along with the
    // records.
    EXPECT_NE(entries.DestinationFlags() & NoteDetailFlag, 0u);
}

// Each pair breaks one condition and meets the other two: an ordinary staff, two notes onto three,
// and a source without NoteDetailFlag. All three share one destination number, so a single count
// at the end covers them.
TEST_F(PercussionModCopies, StayAwayFromOtherStavesChordsOfAnotherSizeAndUnmarkedSources) {
    EditScope edit;
    GiveSourcePercussionMods();
    MakeStaff(false);
    TwoEntries onOrdinaryStaff(NoteFlag | NoteDetailFlag, 2, NoteFlag, 2);
    EXPECT_TRUE(onOrdinaryStaff.Destination()->CopyPercussionModsFrom(onOrdinaryStaff.Source()));
    MakeStaff(true);
    TwoEntries ofAnotherSize(NoteFlag | NoteDetailFlag, 2, NoteFlag, 3);
    EXPECT_TRUE(ofAnotherSize.Destination()->CopyPercussionModsFrom(ofAnotherSize.Source()));
    TwoEntries unmarked(NoteFlag, 2, NoteFlag, 2);
    EXPECT_TRUE(unmarked.Destination()->CopyPercussionModsFrom(unmarked.Source()));

    EXPECT_EQ(DestinationRecords(PercussionModTag), 0u);
}

class ArticulationMerges : public EntryDetailCopies {
protected:
    // The increment doubles as the mark, so two records with the same definition still differ in
    // their other bytes.
    void GiveArticulations(std::uint32_t entryNumber, std::vector<std::uint16_t> definitions) {
        for (std::size_t inci = 0; inci < definitions.size(); ++inci) {
            finale.PutRecord(ArticulationTag,
                             EntryDetailKey(entryNumber, static_cast<std::uint16_t>(inci)),
                             Detail(12, definitions[inci], static_cast<std::uint8_t>(inci)));
        }
    }

    // The definitions a reader finds by walking the entry's increments from 0.
    std::vector<std::uint16_t> DefinitionsOf(FCNoteEntry* entry) {
        // Loads a new collection on each call, so the result shows the host's records and not
        // changes held in some other collection.
        FCArticulations articulations;
        articulations.SetNoteEntry(entry);
        articulations.LoadAll();
        std::vector<std::uint16_t> definitions;
        for (int index = 0; index < articulations.GetCount(); ++index) {
            definitions.push_back(articulations.GetItemAt(index)->GetDefinitionNumber());
        }
        return definitions;
    }
};

// Skipped duplicates must leave no gap: a reader stops at the first missing increment.
TEST_F(ArticulationMerges, NumberTheMergedRecordsOnWithoutGaps) {
    EditScope edit;
    GiveArticulations(SourceNumber, {5, 7, 5, 9, 7});
    GiveArticulations(DestinationNumber, {5});
    // Neither entry carries ArticulationFlag although both have records: unlike CopyDetailsFrom,
    // the merge does not need the source's marker.
    TwoEntries entries(NoteFlag, 1, NoteFlag, 1);

    // The source's 5 is already there, 7 goes to increment 1, the second 5 is skipped, 9 goes to
    // increment 2, and the second 7 is now a duplicate too. The result counts the two records
    // added.
    EXPECT_EQ(entries.Destination()->MergeArticulationsFrom(entries.Source()), 2);
    EXPECT_EQ(DefinitionsOf(entries.Destination()), (std::vector<std::uint16_t>{5, 7, 9}));
    EXPECT_EQ(DestinationRecords(ArticulationTag), 3u);
    EXPECT_NE(entries.DestinationFlags() & ArticulationFlag, 0u);
}

TEST_F(ArticulationMerges, OfDefinitionsAlreadyPresentAddNothingAndLeaveTheFlag) {
    EditScope edit;
    GiveArticulations(SourceNumber, {5, 6});
    // The same definitions in another order: a match depends on the definition, not on the
    // increment it sits at.
    GiveArticulations(DestinationNumber, {6, 5});
    TwoEntries entries(NoteFlag, 1, NoteFlag, 1);
    Bytes before = finale.Snapshot();

    EXPECT_EQ(entries.Destination()->MergeArticulationsFrom(entries.Source()), 0);
    EXPECT_EQ(finale.Snapshot(), before);
    EXPECT_EQ(entries.DestinationFlags() & ArticulationFlag, 0u);
}

TEST_F(ArticulationMerges, TakeTheSourcesAttachedArticulationsOverItsRecords) {
    EditScope edit;
    GiveArticulations(SourceNumber, {5});
    TwoEntries entries(NoteFlag, 1, NoteFlag, 1);
    auto* attached = new FCArticulations;
    attached->SetNoteEntry(entries.Source());
    attached->LoadAll();
    // Changes the definition from 5 to 8 in memory without saving. The destination must get 8,
    // while the source's record in the host still says 5.
    attached->GetItemAt(0)->SetDefinitionNumber(8);
    entries.Source()->SetAttachment(attached);

    EXPECT_EQ(entries.Destination()->MergeArticulationsFrom(entries.Source()), 1);
    EXPECT_EQ(DefinitionsOf(entries.Destination()), (std::vector<std::uint16_t>{8}));
    EXPECT_EQ(DefinitionsOf(entries.Source()), (std::vector<std::uint16_t>{5}));
}

TEST_F(ArticulationMerges, NeedADestinationInTheHost) {
    EditScope edit;
    GiveArticulations(SourceNumber, {5});
    TwoEntries entries(NoteFlag, 1, NoteFlag, 1, SourceNumber, 0);

    EXPECT_EQ(entries.Destination()->MergeArticulationsFrom(entries.Source()), 0);
    // Counts the records of all entries, so one wrongly written under entry number 0 would show as
    // well.
    EXPECT_EQ(finale.Records(ArticulationTag).size(), 1u);
}

}  // namespace
