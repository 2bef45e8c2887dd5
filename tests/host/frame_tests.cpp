/*
 * Tests how the host lends frames, the editable copies of one layer's entries in one cell, and
 * what it accepts back. A test builds a small score from text, loads a frame, edits its buffers
 * directly or through the FX_ calls, saves and frees it, then compares notation, snapshots or the
 * violation log. The calls share the host's state, so order counts: a frame must be loaded inside
 * the edit that saves it, inserted entries must be normalized before the next call on the frame,
 * and a refused frame still has to be freed. The later tests go below the frame calls and check
 * the note ID, tuplet and layout functions on hand-built entries.
 */
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/functions.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::EntryAt;
using host::Read16;
using host::Read32;
namespace entryfield = host::entryfield;

// Every FX_ call in these tests passes this same value as its last argument.
constexpr std::uint32_t ApiStamp = 0x12050000;

std::uint32_t NumberOf(const std::uint8_t* entry) { return Read32(entry + entryfield::Number); }

// Copies the numbers out of the frame's current buffer, so the result stays usable after an
// insertion or deletion has replaced that buffer.
std::vector<std::uint32_t> Numbers(const fx::Frame* frame) {
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < frame->entryCount; ++i) {
        numbers.push_back(NumberOf(frame->entries + i * host::EntrySize));
    }
    return numbers;
}

// The same for entries packed in a byte buffer, as finale.Entries returns them; this reads what
// the document holds rather than what a frame shows.
std::vector<std::uint32_t> Numbers(const Bytes& entries) {
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < host::EntryCount(entries); ++i)
        numbers.push_back(NumberOf(EntryAt(entries, i)));
    return numbers;
}

// What frame normalization makes of an entry that the plug-in has just inserted.
void NormalizeAsRest(std::uint8_t* entry, std::uint16_t duration) {
    host::Write16(entry + entryfield::Duration, duration);
    host::Write16(entry + entryfield::NoteCount, 1);
    // Overwrites the whole flags word, so a tuplet start or any other flag already on the entry is
    // lost. Use it on freshly inserted entries only.
    host::Write32(entry + entryfield::Flags, host::EmptyRestFlag);
    host::Write32(host::NoteAt(entry, 0) + host::notefield::Flags, host::NoteCreatedFlag);
}

// Two staves of two measures. Slot 1 has four quarters and a whole rest in layer index 1, then a
// whole note; slot 2 has two halves, then a whole rest. The other layers are empty. The counts and
// entry indexes in the tests below depend on this score.
class FrameTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        finale.Build(
            "staff \"Flute\" | C4q D4q E4q F4q L2: rw | G4w |\n"
            "staff \"Oboe\"  | C5h C5h | rw |");
    }

    // Fails any test that leaves a frame lent, which is why the tests also free frames whose save
    // was refused.
    void TearDown() override {
        EXPECT_EQ(finale.LentFrames(), 0);
        HostTest::TearDown();
    }

    // Passes load flag 1, so an empty cell yields an empty frame and a null result means that the
    // place itself does not exist. The leading 0 is what comes back as the frame's staffList.
    fx::Frame* Load(int slot, int measure, int layer) {
        return FX_LoadTGF(0, static_cast<std::int16_t>(slot), static_cast<std::int16_t>(measure),
                          static_cast<std::int16_t>(layer), 1, ApiStamp);
    }
};

TEST_F(FrameTest, ALoadedFrameNamesItsCellAndHoldsTheLaidOutEntries) {
    fx::Frame* frame = Load(1, 1, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->staffList, 0);
    EXPECT_EQ(frame->slot, 1);
    EXPECT_EQ(frame->measure, 1);
    EXPECT_EQ(frame->layerIndex, 0);
    EXPECT_EQ(frame->readOnly, 0);
    ASSERT_EQ(frame->entryCount, 4);
    EXPECT_EQ(frame->tupletCount, 0);
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry = frame->entries + i * host::EntrySize;
        // A quarter lasts 1024, so the four entries start at 0, 1024, 2048 and 3072.
        EXPECT_EQ(Read32(entry + entryfield::Position), 1024u * i);
        EXPECT_EQ(Read32(entry + entryfield::ActualDuration), 1024u);
        EXPECT_EQ(host::NormalizationFault(entry), std::nullopt);
    }
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
}

TEST_F(FrameTest, SavingAnUnchangedFrameLeavesTheDocumentAsItWas) {
    // The edit has to be open before the load: a frame lent outside an edit is refused when it is
    // saved.
    EditScope edit;
    Bytes before = finale.Snapshot();
    fx::Frame* frame = Load(2, 1, 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
}

// Slots and measures count from 1 and layers from 0. With two staves and two measures, slots 0 and
// 3 and measures 0 and 3 lie outside the score, while layer 3 of a real cell is merely empty.
TEST_F(FrameTest, AnEmptyCellGivesAnEmptyFrameAndPlacesOutsideTheScoreNone) {
    fx::Frame* empty = Load(2, 2, 3);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->entryCount, 0);
    EXPECT_EQ(FX_FreeTGF(empty, ApiStamp), 1);
    EXPECT_EQ(Load(3, 1, 0), nullptr);
    EXPECT_EQ(Load(0, 1, 0), nullptr);
    EXPECT_EQ(Load(1, 3, 0), nullptr);
    EXPECT_EQ(Load(1, 0, 0), nullptr);
}

// With the load flag clear a cell without entries gives no frame ("nothing here"); with it set,
// an empty frame to fill. Other values are refused.
TEST_F(FrameTest, TheLoadFlagDecidesWhetherAnEmptyCellGivesAFrame) {
    fx::Frame* filled = FX_LoadTGF(0, 1, 1, 0, 0, ApiStamp);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->entryCount, 4);
    EXPECT_EQ(FX_FreeTGF(filled, ApiStamp), 1);
    // Finding nothing here is an ordinary answer, so the violation log must still be empty
    // afterwards.
    EXPECT_EQ(FX_LoadTGF(0, 2, 2, 3, 0, ApiStamp), nullptr);
    EXPECT_TRUE(finale.ViolationLog().empty());
    // Only 0 and 1 are accepted as the load flag, even for a cell that has entries; each of these
    // two calls logs one violation.
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 0, 2, ApiStamp), nullptr);
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 0, -1, ApiStamp), nullptr);
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
}

// A frame is the host's view of its cell within one edit: lent before the edit, in an edit that
// was cancelled, or behind a later save of its cell, it would bring back what is gone.
TEST_F(FrameTest, StaleFramesAreRefused) {
    Bytes before = finale.Snapshot();
    fx::Frame* beforeTheEdit = Load(1, 1, 0);
    ASSERT_EQ(FX_StartFinaleEdit("Cancelled", ApiStamp), 1);
    fx::Frame* cancelled = Load(2, 1, 0);
    ASSERT_EQ(FX_DeleteEXENTRY(cancelled, 0, 1, ApiStamp), 1);
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);

    EditScope edit;
    fx::Frame* first = Load(1, 2, 0);
    fx::Frame* second = Load(1, 2, 0);
    // Both frames show the same cell. Saving the first makes the second outdated, although the
    // save changed nothing.
    ASSERT_EQ(FX_SaveTGF(first, ApiStamp), 1);
    EXPECT_EQ(FX_SaveTGF(second, ApiStamp), 0);
    EXPECT_EQ(FX_SaveTGF(beforeTheEdit, ApiStamp), 0);
    EXPECT_EQ(FX_SaveTGF(cancelled, ApiStamp), 0);
    EXPECT_EQ(FX_DeleteEXENTRY(cancelled, 0, 1, ApiStamp), 0);
    // Stale frames can no longer be saved, but they are still lent and must be given back.
    for (fx::Frame* frame : {beforeTheEdit, cancelled, first, second}) {
        EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    }
    std::vector<std::string> log = finale.TakeViolations();
    // The log keeps the order of the refused calls: the second frame's save, the save of the frame
    // from before the edit, then the save and the deletion on the cancelled one.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find("saved from another frame"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("lent outside any edit"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("ended or was cancelled"), std::string::npos) << log[2];
    EXPECT_EQ(finale.Snapshot(), before);
}

// A freed frame's address never comes back, so a stale pointer cannot pass for a newer frame.
TEST_F(FrameTest, AFreedFramesAddressIsNotHandedOutAgain) {
    // Keeps each address after its frame is freed; insert reports false in .second as soon as an
    // address turns up again.
    std::set<const fx::Frame*> seen;
    for (int round = 0; round < 64; ++round) {
        fx::Frame* frame = Load(1, 1 + round % 2, 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(seen.insert(frame).second) << "round " << round;
        ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    }
}

// One header field to tamper with. The name is also searched for in the violation text, so it must
// match the host's spelling; change is a plain function pointer, so its lambda cannot capture
// anything.
struct HostFieldCase {
    const char* name;
    void (*change)(fx::Frame*);
};

// Adds the tampered field as a parameter to the two-staff score of FrameTest.
class HostFields : public FrameTest, public ::testing::WithParamInterface<HostFieldCase> {};

// The header fields the host owns are the host's to set, whatever the call.
TEST_P(HostFields, ChangedByThePlugInAreRefused) {
    EditScope edit;
    Bytes before = finale.Snapshot();
    fx::Frame* frame = Load(1, 1, 0);
    GetParam().change(frame);
    EXPECT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    // The altered header does not stop the frame from being returned, and freeing it logs nothing:
    // the two violations come from the insertion and the save.
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    std::vector<std::string> log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(std::string("header field ") + GetParam().name), std::string::npos)
        << log[0];
    EXPECT_EQ(finale.Snapshot(), before);
}

// Each lambda has to write a value that differs from the host's own, or there would be no change
// to refuse.
INSTANTIATE_TEST_SUITE_P(
    Fields, HostFields,
    ::testing::Values(HostFieldCase{"hostField4", [](fx::Frame* f) { f->hostField4 = 1; }},
                      HostFieldCase{"hostField12", [](fx::Frame* f) { f->hostField12 = 7; }},
                      HostFieldCase{"readOnly", [](fx::Frame* f) { f->readOnly = 1; }}),
    CaseName());

// One measure of six entries with a triplet on entries 1 to 3, leaving room to insert and delete
// before, inside and after it.
class TupletTable : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        finale.Build("staff | C4q {3:2 C4e D4e E4e} F4q G4q |");
    }

    // Reads the first two 16-bit words of a table element: the indexes of the tuplet's first and
    // last entry, both inclusive.
    std::pair<int, int> Span(const fx::Frame* frame, int tuplet) const {
        const std::uint8_t* element = frame->tuplets + tuplet * host::TupletElementSize;
        return {Read16(element), Read16(element + 2)};
    }
};

// Inserted entries move the table as deleted ones do: a tuplet after them moves down, one that
// reaches over them grows.
TEST_F(TupletTable, MovesWithInsertedEntries) {
    EditScope edit;
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    ASSERT_EQ(frame->tupletCount, 1);
    EXPECT_EQ(Span(frame, 0), (std::pair{1, 3}));
    // Two entries in front of the tuplet move both ends by two, from 1-3 to 3-5.
    ASSERT_EQ(FX_InsertEXENTRY(frame, 0, 2, ApiStamp), 1);
    EXPECT_EQ(Span(frame, 0), (std::pair{3, 5}));
    // The new entries must be made valid before the next insertion, because the host refuses calls
    // on a frame that is not normalized.
    NormalizeAsRest(frame->entries, 1024);
    NormalizeAsRest(frame->entries + host::EntrySize, 1024);
    // Index 4 lies inside 3-5, so the first entry stays and only the last moves, to 6.
    ASSERT_EQ(FX_InsertEXENTRY(frame, 4, 1, ApiStamp), 1);
    EXPECT_EQ(Span(frame, 0), (std::pair{3, 6}));
    NormalizeAsRest(frame->entries + 4 * host::EntrySize, 512);
    // Taking the two leading entries out again moves both ends down, from 3-6 to 1-4; the entry
    // inserted inside the tuplet stays part of it.
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 0, 2, ApiStamp), 1);
    EXPECT_EQ(Span(frame, 0), (std::pair{1, 4}));
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
}

// The table is the host's reading of the entries and their tuplet records: a frame whose table
// says otherwise is refused, as is one that names a tuplet the records do not hold.
TEST_F(TupletTable, ThatDiffersFromTheEntriesIsRefused) {
    EditScope edit;
    Bytes before = finale.Snapshot();
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    // Shortens the span in the table to 1-2 while the entries still give 1-3. The frame is
    // repaired afterwards so that the second refusal has a cause of its own.
    host::Write16(frame->tuplets + 2, 2);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    host::Write16(frame->tuplets + 2, 3);
    // Entry 1 starts the triplet. Without its start flag the entry no longer announces a tuplet
    // that the table still lists.
    std::uint8_t* start = frame->entries + 1 * host::EntrySize + entryfield::Flags;
    host::Write32(start, Read32(start) & ~host::TupletStartFlag);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    std::vector<std::string> log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("( 1-2#0 ) is not the one its entries and tuplet records give ( 1-3#0 )"),
              std::string::npos)
        << log[0];
    EXPECT_EQ(finale.Snapshot(), before);
}

TEST_F(FrameTest, SavedEntriesGetNewNumbersUniqueAndNeverReused) {
    // New numbers are expected to count up from here, in entry order, as frames are saved.
    std::uint32_t last = finale.LastEntryNumber();
    ASSERT_EQ(FX_StartFinaleEdit("Insert", ApiStamp), 1);
    fx::Frame* frame = Load(2, 2, 0);
    // The cell holds one whole rest, so index 1 equals the entry count: inserting there appends.
    ASSERT_EQ(FX_InsertEXENTRY(frame, 1, 2, ApiStamp), 1);
    NormalizeAsRest(frame->entries + 1 * host::EntrySize, 1024);
    NormalizeAsRest(frame->entries + 2 * host::EntrySize, 1024);
    std::vector<std::uint32_t> before = Numbers(frame);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(Numbers(frame), before) << "the plug-in reloads to see the numbers";
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);

    std::vector<std::uint32_t> saved = Numbers(finale.Entries(2, 2, 0));
    // The rest that was already there keeps its number, and the two new entries get the next two.
    EXPECT_EQ(saved, (std::vector<std::uint32_t>{before[0], last + 1, last + 2}));
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);

    // A cancelled edit gives its numbers back to nobody.
    ASSERT_EQ(FX_StartFinaleEdit("Insert", ApiStamp), 1);
    frame = Load(2, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 1);
    NormalizeAsRest(frame->entries, 512);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    // The cancelled edit uses up last + 3. After the cancel the cell has its former numbers back,
    // but the next insertion gets last + 4, not last + 3 again.
    EXPECT_EQ(Numbers(finale.Entries(2, 2, 0)).front(), last + 3);
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(Numbers(finale.Entries(2, 2, 0)), saved);

    EditScope edit;
    frame = Load(2, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 1);
    NormalizeAsRest(frame->entries, 512);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(Numbers(finale.Entries(2, 2, 0)).front(), last + 4);
}

// Entry numbers live in one cell: a relabelled frame may replace another layer only with new
// entries.
TEST_F(FrameTest, ARelabelledFrameReplacesTheLayerItsHeaderNamesWithNewEntriesOnly) {
    EditScope edit;
    fx::Frame* first = Load(1, 1, 0);
    // The save goes to the cell the header names, not the one the frame was loaded from. It is
    // refused at first because these entry numbers already belong to layer 0.
    first->layerIndex = 1;
    EXPECT_EQ(FX_SaveTGF(first, ApiStamp), 0);
    ASSERT_EQ(finale.TakeViolations().size(), 1u);
    // Clearing the first four bytes of each entry makes the host take them as new entries, so the
    // same frame can now be saved.
    for (int index = 0; index < first->entryCount; ++index) {
        std::memset(first->entries + index * host::EntrySize, 0, 4);
    }
    EXPECT_EQ(FX_SaveTGF(first, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(first, ApiStamp), 1);
    // Layer 0 is untouched, and its copy has replaced the whole rest in the second layer.
    EXPECT_EQ(finale.Notation(),
              "staff \"Flute\" | 4/4 key 0 C4q D4q E4q F4q L2: C4q D4q E4q F4q | G4w |\n"
              "staff \"Oboe\" | C5h C5h | rw |\n");
}

TEST_F(FrameTest, RefusesFramesItDidNotHandOutOrThatWereFreed) {
    // A well-formed header is not enough: this one lies on the stack and was never lent. Its three
    // calls, the second free and the null save make up the five violations.
    fx::Frame stranger{};
    EXPECT_EQ(FX_SaveTGF(&stranger, ApiStamp), 0);
    EXPECT_EQ(FX_FreeTGF(&stranger, ApiStamp), 0);
    EXPECT_EQ(FX_InsertEXENTRY(&stranger, 0, 1, ApiStamp), 0);
    fx::Frame* frame = Load(1, 2, 0);
    ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 0);
    EXPECT_EQ(FX_SaveTGF(nullptr, ApiStamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 5u);
}

// Frames are found by address among many blocks of them: only a lent frame's own header counts.
TEST_F(FrameTest, FindsEveryLentFrameAmongManyAndNothingBesideThem) {
    std::vector<fx::Frame*> frames;
    // All three arguments depend on i % 4, so the frames cover just four cells: slot, measure and
    // layer 1/1/0, 2/1/1, 1/2/2 and 2/2/3. Each cell is lent 150 times at once, and the empty ones
    // count as well.
    for (int i = 0; i < 600; ++i) frames.push_back(Load(1 + i % 2, 1 + i / 2 % 2, i % 4));
    EXPECT_EQ(finale.LentFrames(), 600);
    // This address is one header past the start of a lent frame. The lookup must not round it to
    // that frame, or a free would end the wrong loan.
    EXPECT_EQ(FX_FreeTGF(frames[300] + 1, ApiStamp), 0) << "inside a frame, past its header";
    for (fx::Frame* frame : frames) EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frames[599], ApiStamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
}

TEST_F(FrameTest, RefusesAFrameThatWasNotNormalized) {
    EditScope edit;
    Bytes before = finale.Snapshot();
    fx::Frame* frame = Load(1, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 1, 1, ApiStamp), 1);
    // Sets a duration but no note, leaving entry 1 half finished.
    host::Write16(frame->entries + host::EntrySize + entryfield::Duration, 1024);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0) << "the new entry has no note";
    // A frame in this state takes no further insertions or deletions either, not just no save;
    // that makes three violations together with the save.
    EXPECT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 0);
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 0);
    std::vector<std::string> log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("not normalized: entry 1"), std::string::npos) << log[0];

    NormalizeAsRest(frame->entries + host::EntrySize, 1024);
    // Entry 1 is sound by now, so the zeroed ID in the original entry 0 is the one fault left.
    // Taking the log above emptied it, hence a single violation below.
    host::Write16(host::NoteAt(frame->entries, 0) + host::notefield::ID, 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0) << "a note without an ID";
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
}

// A chord's note IDs: each above 0, none repeated, each mirrored in its note's flags. IDs past 63
// and IDs 64 apart are sound too; the first fault is the one named.
TEST(NoteIDsOfAChord, AreCheckedNoteByNote) {
    struct Case {
        std::vector<std::uint16_t> ids;
        // Index of the note whose flags get a wrong copy of its ID, or -1 for none.
        int unmirrored;
        std::optional<std::string> fault;
    };
    // Where a case has two faults, the lower note index wins: in {4, 0, 4} note 1 is reported for
    // its zero ID before note 2 is looked at for its repeat and its flags.
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, -1, std::nullopt},
        {{100, 200, 7}, -1, std::nullopt},
        {{1, 65, 129}, -1, std::nullopt},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3}, -1, "note 11 repeats note ID 3"},
        {{1, 2, 3, 4, 5, 0, 7}, -1, "note 5 has note ID 0"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 7, "note 7's flag bits 16 to 20 do not repeat its ID 8"},
        {{70, 70}, -1, "note 1 repeats note ID 70"},
        {{4, 0, 4}, 2, "note 1 has note ID 0"},
    };
    for (const Case& c : cases) {
        // Every other field stays zero, the duration included; the cases without a fault show that
        // this check does not object to that.
        std::vector<std::uint8_t> entry(host::EntrySize, 0);
        host::Write16(entry.data() + entryfield::NoteCount,
                      static_cast<std::uint16_t>(c.ids.size()));
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            std::uint8_t* note = host::NoteAt(entry.data(), static_cast<int>(i));
            // Only the low five bits of the ID fit into flag bits 16 to 20. ID 70 is mirrored as
            // 6, and IDs 1, 65 and 129 all as 1, so equal mirrors do not mean equal IDs.
            std::uint32_t mirrored = static_cast<std::uint32_t>(c.ids[i] & 0x1F) << 16;
            // Flips the lowest mirrored bit, so that ID 8 is recorded as 9.
            if (static_cast<int>(i) == c.unmirrored) mirrored ^= 1u << 16;
            host::Write16(note + host::notefield::ID, c.ids[i]);
            host::Write32(note + host::notefield::Flags, host::NoteCreatedFlag | mirrored);
        }
        EXPECT_EQ(host::NormalizationFault(entry.data()), c.fault)
            << "note IDs " << ::testing::PrintToString(c.ids);
    }
}

TEST_F(FrameTest, RefusesAFrameWhoseBuffersOrNumbersAreNotTheHosts) {
    fx::Frame* frame = Load(1, 1, 0);
    std::int16_t count = frame->entryCount;
    frame->entryCount = 2;
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    frame->entryCount = count;
    host::Write32(frame->entries + entryfield::Number, finale.LastEntryNumber() + 10);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    host::Write32(frame->entries + entryfield::Number, NumberOf(frame->entries + host::EntrySize));
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.TakeViolations().size(), 3u);
}

TEST_F(FrameTest, ReadOnlyFramesLoadButAreNotChanged) {
    // Set before the load, since the test expects the frame's header to carry the state of its
    // cell.
    finale.SetReadOnly(1, 1, 0, true);
    fx::Frame* frame = Load(1, 1, 0);
    EXPECT_NE(frame->readOnly, 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 0);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
}

TEST_F(FrameTest, InsertionAndDeletionReplaceTheEntryBuffer) {
    EditScope edit;
    fx::Frame* frame = Load(1, 1, 0);
    std::vector<std::uint32_t> numbers = Numbers(frame);
    std::uint8_t* original = frame->entries;
    // Removes entries 1 and 2 of four, leaving the old 0 and 3. Pointers into the former buffer
    // must not be used after this; read frame->entries again.
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 1, 2, ApiStamp), 1);
    std::uint8_t* replaced = frame->entries;  // a copy: the packed header holds it unaligned
    EXPECT_NE(replaced, original);
    EXPECT_EQ(Numbers(frame), (std::vector<std::uint32_t>{numbers[0], numbers[3]}));
    // Two entries are left, so two starting at index 1 would run past the end.
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 1, 2, ApiStamp), 0) << "beyond the entries";
    // The highest index for an insertion is the entry count, here 2, which appends.
    EXPECT_EQ(FX_InsertEXENTRY(frame, 3, 1, ApiStamp), 0) << "beyond the end";
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
    // The two refused calls left the frame as it was, so it can still be saved.
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.Notation(),
              "staff \"Flute\" | 4/4 key 0 C4q F4q L2: rw | G4w |\n"
              "staff \"Oboe\" | C5h C5h | rw |\n");
}

// The failing write changes nothing and logs no violation; a call refused for breaking the
// protocol is no write and stays a violation.
TEST_F(FrameTest, TheHostFailsTheOneWriteItIsToldToFail) {
    host::KeyBlock keys = host::OtherKey(1, 0);
    Bytes record(24, 5);
    finale.PutRecord(ExpressionTag, keys, Bytes(24, 1));
    EditScope edit;
    fx::Frame* frame = Load(1, 1, 0);
    // Writes count from this call on. The deletion below is the first, the save the second, and
    // the next deletion the third, which fails; changing a lent frame's entries therefore counts
    // as a write too.
    finale.FailWrite(3);
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 1);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    Bytes saved = finale.Snapshot();
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 0);
    // One of four entries went with the first deletion, and the failed one took nothing.
    EXPECT_EQ(frame->entryCount, 3);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
    // The stored record has 24 bytes, so a length of 23 breaks the protocol. The call is logged as
    // a violation and leaves the write count at 3.
    EXPECT_EQ(FX_SaveEData(ExpressionTag, keys.data(), record.data(), 23, ApiStamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
    EXPECT_EQ(finale.WriteCount(), 3);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);

    // Starts the count afresh and fails the very next write. The identical call after it succeeds,
    // so the count ends at 2: failed writes are counted, and only the chosen one fails.
    finale.FailWrite(1);
    EXPECT_EQ(FX_SaveEData(ExpressionTag, keys.data(), record.data(), 24, ApiStamp), 0);
    EXPECT_EQ(finale.Snapshot(), saved);
    EXPECT_EQ(FX_SaveEData(ExpressionTag, keys.data(), record.data(), 24, ApiStamp), 1);
    EXPECT_EQ(finale.Record(ExpressionTag, keys), record);
    EXPECT_EQ(finale.WriteCount(), 2);
}

TEST_F(FrameTest, CancelledFrameEditsLeaveTheDocumentByteIdenticalAndUndoRedoThem) {
    Bytes before = finale.Snapshot();
    // The same edit runs twice, cancelled first and then committed. The second pass works only if
    // the first left nothing behind, as measure 2 has a single entry to delete.
    for (bool commit : {false, true}) {
        ASSERT_EQ(FX_StartFinaleEdit("Swap", ApiStamp), 1);
        fx::Frame* first = Load(2, 1, 0);
        fx::Frame* second = Load(2, 2, 0);
        ASSERT_EQ(FX_DeleteEXENTRY(first, 0, 1, ApiStamp), 1);
        ASSERT_EQ(FX_DeleteEXENTRY(second, 0, 1, ApiStamp), 1);
        ASSERT_EQ(FX_SaveTGF(first, ApiStamp), 1);
        ASSERT_EQ(FX_SaveTGF(second, ApiStamp), 1);
        EXPECT_EQ(FX_FreeTGF(first, ApiStamp), 1);
        EXPECT_EQ(FX_FreeTGF(second, ApiStamp), 1);
        // Saved frames show in the document at once, before the edit has ended.
        ASSERT_NE(finale.Snapshot(), before);
        ASSERT_EQ(commit ? FX_EndFinaleEdit(ApiStamp) : FX_CancelFinaleEdit(ApiStamp), 1);
    }
    Bytes after = finale.Snapshot();
    // The committed pass took one of the two halves in measure 1 and the only rest in measure 2,
    // which leaves that cell empty.
    EXPECT_EQ(finale.Notation(),
              "staff \"Flute\" | 4/4 key 0 C4q D4q E4q F4q L2: rw | G4w |\n"
              "staff \"Oboe\" | C5h | |\n");
    // One undo step must lead straight back to the first snapshot, so the two saves of the edit
    // are undone together.
    ASSERT_TRUE(finale.Undo());
    EXPECT_EQ(finale.Snapshot(), before);
    ASSERT_TRUE(finale.Redo());
    EXPECT_EQ(finale.Snapshot(), after);
}

}  // namespace

namespace {

// Deleting entries keeps each tuplet on the entries it had: the frame has eight eighth-note
// entries and one tuplet over entries 2 to 5.
TEST(TupletTableAfterDeletion, KeepsEachTupletOnItsEntries) {
    host::TupletSpan tuplet{2, 5, 0, host::DescribeTuplet({3, 512, 2, 512})};
    // Index and count are the arguments of the deletion; span is the tuplet's expected range, or
    // nullopt if the tuplet must be gone.
    struct Case {
        const char* what;
        int index;
        int count;
        std::optional<std::pair<int, int>> span;
    };
    // Entries deleted in front move both ends down: two before 2-5 give 0-3. Entries deleted from
    // within pull in only the last: removing 4 to 6 takes 4 and 5 from the tuplet and leaves 2-3.
    // A tuplet that loses its first entry is dropped, even if others remain.
    const Case cases[] = {
        {"before", 0, 2, std::pair{0, 3}},
        {"just before", 1, 1, std::pair{1, 4}},
        {"inside", 3, 2, std::pair{2, 3}},
        {"its last entries and beyond", 4, 3, std::pair{2, 3}},
        {"its first entry", 2, 1, std::nullopt},
        {"covering it", 1, 6, std::nullopt},
        {"after", 6, 2, std::pair{2, 5}},
        {"nothing", 3, 0, std::pair{2, 5}},
    };
    for (const Case& c : cases) {
        std::vector<host::TupletSpan> after = host::AfterDeletion({tuplet}, c.index, c.count);
        if (!c.span) {
            EXPECT_TRUE(after.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(after.size(), 1u) << c.what;
        EXPECT_EQ(after[0].first, c.span->first) << c.what;
        EXPECT_EQ(after[0].last, c.span->second) << c.what;
        EXPECT_EQ(after[0].description, tuplet.description) << c.what;
    }
}

TEST_F(HostTest, DeletingEntriesShiftsTheFramesTupletTable) {
    EditScope edit;
    finale.Build("staff | rq {3:2 C4e D4e E4e} {3:2 F4e G4e A4e} rq |");
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    ASSERT_EQ(frame->tupletCount, 2);
    // The rest in front goes, so the spans 1-3 and 4-6 become 0-2 and 3-5.
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 1);
    // Index 1 is now inside the first tuplet, which shrinks to 0-1, while the second moves to 2-4.
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 1, 1, ApiStamp), 1);
    std::vector<host::TupletSpan> table = host::DecodeTuplets(frame->tuplets, frame->tupletCount);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].first, 0);
    EXPECT_EQ(table[0].last, 1);
    EXPECT_EQ(table[1].first, 2);
    EXPECT_EQ(table[1].last, 4);
    // Entry 2 is where the second tuplet starts, so its table element goes with it.
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 2, 1, ApiStamp), 1);
    EXPECT_EQ(frame->tupletCount, 1) << "the second tuplet lost its first entry";
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
}

}  // namespace

namespace {

// The entry is an index from 0. Several tuplets may start at one entry, and then their order in
// the list gives their numbers there.
struct TupletAt {
    int entry;
    host::TupletRatio ratio;  // in the order of the tuplet's numbers at its entry
};

// Entries numbered from 1 with the given written durations, and the tuplets starting at them.
struct TupletFrame {
    Bytes entries;
    std::vector<TupletAt> tuplets;

    TupletFrame(const std::vector<std::uint16_t>& durations, std::vector<TupletAt> starts)
        : entries(durations.size() * host::EntrySize, 0), tuplets(std::move(starts)) {
        // Numbers are the index plus one; Spans relies on this to get from a number back to an
        // entry.
        for (std::size_t i = 0; i < durations.size(); ++i) {
            std::uint8_t* entry = EntryAt(entries, static_cast<int>(i));
            host::Write32(entry + entryfield::Number, static_cast<std::uint32_t>(i + 1));
            host::Write16(entry + entryfield::Duration, durations[i]);
        }
        // Goes through the member, as the parameter has been moved from by now. Tuplets that share
        // a start entry set the same flag, which changes nothing the second time.
        for (const TupletAt& tuplet : tuplets) {
            std::uint8_t* entry = EntryAt(entries, tuplet.entry);
            host::Write32(entry + entryfield::Flags,
                          Read32(entry + entryfield::Flags) | host::TupletStartFlag);
        }
    }

    // Has the host work out the spans, with a lookup that stands in for the document's tuplet
    // records: it is given an entry number and n, and returns the n-th tuplet at that entry,
    // counting from 0.
    std::vector<host::TupletSpan> Spans() const {
        return host::TupletSpans(entries, [this](std::uint32_t number, std::uint16_t n) {
            std::uint16_t seen = 0;
            for (const TupletAt& tuplet : tuplets) {
                if (tuplet.entry + 1 != static_cast<int>(number)) continue;
                // With two tuplets at entry number 1, n = 0 gives the first listed, n = 1 the
                // second, and n = 2 falls through to the empty result, meaning there are no more.
                if (seen++ == n) return std::optional(host::DescribeTuplet(tuplet.ratio));
            }
            // Spelled out in full because the lambda's return type is deduced, so both returns
            // must have the same type.
            return std::optional<host::TupletDescription>();
        });
    }
};

// An inner tuplet counts at its reference duration inside the outer one, and its entries are
// scaled by both.
TEST(TupletSpansOfAFrame, NestedTupletsCountAtTheirReferenceDuration) {
    constexpr host::TupletRatio TripletQuarters{3, 1024, 2, 1024};
    constexpr host::TupletRatio TripletEighths{3, 512, 2, 512};
    constexpr host::TupletRatio TripletSixteenths{3, 256, 2, 256};
    struct Case {
        const char* what;
        TupletFrame frame;
        std::vector<std::pair<int, int>> spans;
        std::vector<std::uint32_t> positions;
    };
    // Positions are rounded down only when written, not summed from rounded durations. A triplet
    // eighth lasts 512 * 2/3 = 341.33, giving 341, 682 and then exactly 1024, not 1023. Inside the
    // outer triplet a sixteenth lasts 256 * 4/9 = 113.78, so 341.33 is followed by 455.11, 568.89
    // and 682.67. Where both start at one entry, the outer tuplet is listed first.
    const Case cases[] = {
        {"two tuplets in a row",
         {{512, 512, 512, 512, 512, 512}, {{0, TripletEighths}, {3, TripletEighths}}},
         {{0, 2}, {3, 5}},
         {0, 341, 682, 1024, 1365, 1706}},
        {"sixteenths inside eighths",
         {{512, 256, 256, 256, 512, 1024}, {{0, TripletEighths}, {1, TripletSixteenths}}},
         {{0, 4}, {1, 3}},
         {0, 341, 455, 568, 682, 1024}},
        {"both starting at one entry",
         {{512, 512, 512, 1024, 1024, 1024}, {{0, TripletQuarters}, {0, TripletEighths}}},
         {{0, 4}, {0, 2}},
         {0, 227, 455, 682, 1365, 2048}},
    };
    for (const Case& c : cases) {
        std::vector<host::TupletSpan> spans = c.frame.Spans();
        std::vector<std::pair<int, int>> ranges;
        for (const host::TupletSpan& span : spans) ranges.emplace_back(span.first, span.last);
        EXPECT_EQ(ranges, c.spans) << c.what;
        // LayOut writes the positions into the entries it is given, and the case is const, so it
        // works on a copy.
        Bytes entries = c.frame.entries;
        host::LayOut(entries, spans, 0);
        std::vector<std::uint32_t> positions;
        for (int i = 0; i < host::EntryCount(entries); ++i) {
            positions.push_back(Read32(EntryAt(entries, i) + entryfield::Position));
        }
        EXPECT_EQ(positions, c.positions) << c.what;
    }
}

}  // namespace

namespace {

// Marks the voice-1 entry whose start the following voice-2 entries share; the voice-2 entries
// themselves carry host::VoiceTwoFlag.
constexpr std::uint32_t VoiceTwoStartFlag = 0x20000000;

// A voice-2 passage starts where the voice-1 entry before it starts, and voice 1 goes on after
// the passage as if it were not there.
TEST(LayOutOfAFrame, VoiceTwoPassagesRunFromTheirStartEntry) {
    struct Written {
        std::uint16_t duration;
        std::uint32_t flags;
    };
    struct Case {
        const char* what;
        std::vector<Written> entries;
        std::vector<std::uint32_t> positions;
    };
    const std::uint32_t start = VoiceTwoStartFlag;
    const std::uint32_t two = host::VoiceTwoFlag;
    // In the later-entry case the passage starts at 1024 with its entry and lasts 2048, to 3072.
    // Voice 1 still goes on at 1024 + 1024 = 2048, so a passage longer than its start entry does
    // not push voice 1 back.
    const Case cases[] = {
        {"one voice", {{1024, 0}, {1024, 0}, {2048, 0}}, {0, 1024, 2048}},
        {"a passage from the first entry",
         {{1024, start}, {512, two}, {512, two}, {1024, 0}, {2048, 0}},
         {0, 0, 512, 1024, 2048}},
        {"a passage from a later entry",
         {{1024, 0}, {1024, start}, {2048, two}, {2048, 0}},
         {0, 1024, 1024, 2048}},
        {"two passages",
         {{2048, start}, {1024, two}, {1024, two}, {2048, start}, {2048, two}},
         {0, 0, 1024, 2048, 2048}},
    };
    for (const Case& c : cases) {
        Bytes entries(c.entries.size() * host::EntrySize, 0);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            std::uint8_t* entry = EntryAt(entries, static_cast<int>(i));
            host::Write16(entry + entryfield::Duration, c.entries[i].duration);
            host::Write32(entry + entryfield::Flags, c.entries[i].flags);
        }
        // No tuplet spans are passed, so each entry counts with its full written duration.
        host::LayOut(entries, {}, 0);
        std::vector<std::uint32_t> positions;
        for (int i = 0; i < host::EntryCount(entries); ++i) {
            positions.push_back(Read32(EntryAt(entries, i) + entryfield::Position));
        }
        EXPECT_EQ(positions, c.positions) << c.what;
    }
}

}  // namespace
