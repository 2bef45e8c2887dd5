/*
 * Checks that records tied to an entry by its number agree with the entries that the cells hold,
 * above all when an edit ends. The fixture builds a measure of four entries, hangs details on the
 * second and third, and keeps a copy of the entries from which the tests read numbers. The tests
 * take the second entry out through a loaded frame, with or without deleting what refers to it. An
 * edit that would leave a dangling reference is refused as a whole, and the reasons are read from
 * the violation log.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/notation.h"
#include "host/session.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::EntryDetailKey;

constexpr std::uint32_t ApiStamp = 0x12050000;
// An entry with articulation or notehead records carries the matching bit in its flags; the
// fixture sets both along with the records.
constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t NoteDetailFlag = 0x00400000;

// The index counts from 0, so 1 is the second entry.
std::uint32_t NumberAt(const Bytes& entries, int index) {
    return host::Read32(host::EntryAt(entries, index) + host::entryfield::Number);
}

class EntryDetailConsistency : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::BuildScore(finale, "staff | C4q D4q E4q F4q |");
        entries = finale.Entries(1, 1, 0);
        // The second and third entries get the same three details each. The first and fourth stay
        // bare, so tests can use them as ends or give them records of their own.
        for (int index : {1, 2}) {
            std::uint8_t* entry = host::EntryAt(entries, index);
            // The bits are added to the flags already there, so whatever the score builder set is
            // kept.
            host::Write32(entry + host::entryfield::Flags,
                          host::Read32(entry + host::entryfield::Flags) | ArticulationFlag |
                              NoteDetailFlag);
            finale.PutRecord(ArticulationTag, EntryDetailKey(NumberAt(entries, index), 0),
                             Bytes(12, 1));
            finale.PutRecord(ArticulationTag, EntryDetailKey(NumberAt(entries, index), 1),
                             Bytes(12, 2));
            finale.PutRecord(NoteheadTag, EntryDetailKey(NumberAt(entries, index), 0),
                             Bytes(20, 3));
        }
        // The loop changed only the fixture's copy, so the new flags reach the document here.
        finale.PutEntries(1, 1, 0, entries);
    }

    // Saves the cell's layer 1 without its second entry, as the plug-in does after erasing it.
    void SaveWithoutSecondEntry() {
        // Needs an open edit. The deletion works on the loaded frame, and the document changes
        // only with the save; the frame has to be freed afterwards.
        fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(FX_DeleteEXENTRY(frame, 1, 1, ApiStamp), 1);
        ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
        ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    }

    // True as soon as one of the three records is left, so a false answer proves that all of them
    // are gone.
    bool HasDetails(std::uint32_t entryNumber) {
        return finale.Record(ArticulationTag, EntryDetailKey(entryNumber, 0)) ||
               finale.Record(ArticulationTag, EntryDetailKey(entryNumber, 1)) ||
               finale.Record(NoteheadTag, EntryDetailKey(entryNumber, 0));
    }

    // Stays as SetUp left it, so the number of the second entry can still be read here after the
    // entry has been erased.
    Bytes entries;

    // Needs an open edit and an entry that still has all three records from SetUp, since each
    // deletion must succeed. Notehead records are deleted with a stamp of their own.
    void DeleteDetailsOf(std::uint32_t entryNumber) {
        constexpr std::uint32_t NoteheadStamp = 0x11000000;
        struct Record {
            std::uint32_t tag;
            std::uint16_t inci;
            std::uint32_t stamp;
        };
        for (Record record :
             {Record{ArticulationTag, 0, ApiStamp}, Record{ArticulationTag, 1, ApiStamp},
              Record{NoteheadTag, 0, NoteheadStamp}}) {
            host::KeyBlock keys = EntryDetailKey(entryNumber, record.inci);
            ASSERT_EQ(FX_DeleteEData(record.tag, keys.data(), record.stamp), 1);
        }
    }
};

// The host deletes nothing on its own: an edit that erases an entry and leaves its details is
// refused whole, and one that deletes them too ends.
TEST_F(EntryDetailConsistency, AnEditThatLeavesDetailsOfAnErasedEntryIsRefused) {
    Bytes before = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    // The save itself goes through and leaves the details alone; the refusal comes only when the
    // edit ends.
    EXPECT_TRUE(HasDetails(NumberAt(entries, 1)));
    EXPECT_EQ(FX_EndFinaleEdit(ApiStamp), 0);
    std::vector<std::string> log = finale.TakeViolations();
    // One line for each detail left behind: articulations 0 and 1 and the notehead record.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("of entry " + std::to_string(NumberAt(entries, 1)) +
                          ": no cell holds the entry"),
              std::string::npos)
        << log[0];
    // The refused end also closes the edit and rolls it back, so no cancel is needed and a new
    // edit can start at once.
    EXPECT_FALSE(finale.OpenEdit().has_value());
    EXPECT_EQ(finale.Snapshot(), before);

    EditScope edit;
    SaveWithoutSecondEntry();
    DeleteDetailsOf(NumberAt(entries, 1));
    EXPECT_TRUE(HasDetails(NumberAt(entries, 2)));
}

// An entry number lives in one cell: a frame may not carry it into another cell, nor bring back
// the number of an entry that has left the document.
TEST_F(EntryDetailConsistency, AnEntryNumberLivesInOneCell) {
    EditScope edit;
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    ASSERT_NE(frame, nullptr);
    // Saving under the other layer would put the same four numbers into a second cell while the
    // first still holds them. The index is put back before the frame is freed.
    frame->layerIndex = 1;
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    frame->layerIndex = 0;
    ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    SaveWithoutSecondEntry();
    // The details have to go as well, or this edit could not end.
    DeleteDetailsOf(NumberAt(entries, 1));

    fx::Frame* other = FX_LoadTGF(0, 1, 1, 1, 1, ApiStamp);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(FX_InsertEXENTRY(other, 0, 1, ApiStamp), 1);
    // Copies the erased entry whole, its number included, over the freshly inserted one. By now no
    // cell holds that number, so the refusal gives a different reason from the first.
    std::memcpy(other->entries, host::EntryAt(entries, 1), host::EntrySize);
    EXPECT_EQ(FX_SaveTGF(other, ApiStamp), 0);
    ASSERT_EQ(FX_FreeTGF(other, ApiStamp), 1);

    std::vector<std::string> log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("which another cell holds"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("which has left the document"), std::string::npos) << log[1];
    // The refused save left the second layer as empty as it was.
    EXPECT_EQ(finale.Entries(1, 1, 1), Bytes());
}

// The host's count of the frames holding each entry must follow rollback, undo and redo, or the
// check at the end of an edit would miss an entry that is gone or blame one that is there.
TEST_F(EntryDetailConsistency, TheEntriesHeldFollowCancelUndoAndRedo) {
    // A reference to the live document, so each question below sees its state at that moment.
    const host::Document& document = host::FinaleAccess::Current().document;
    std::uint32_t second = NumberAt(entries, 1);
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    // The save had already taken the entry out of its frame, so the cancel must count it in again.
    EXPECT_TRUE(document.HoldsEntry(second));
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    DeleteDetailsOf(second);
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    EXPECT_FALSE(document.HoldsEntry(second));

    ASSERT_TRUE(finale.Undo());
    EXPECT_TRUE(document.HoldsEntry(second));
    // Entry and details left in the same edit, so a single undo brings both back.
    EXPECT_TRUE(HasDetails(second));
    ASSERT_TRUE(finale.Redo());
    EXPECT_FALSE(document.HoldsEntry(second));
    EXPECT_FALSE(HasDetails(second));
}

// A slur from the second to the fourth entry with its measure mark and entry marks: erasing
// the second entry and its details but not the slur dangles the slur and its marks.
TEST_F(EntryDetailConsistency, AShapeLeftOnAnErasedEntryIsRefused) {
    std::uint32_t second = NumberAt(entries, 1);
    Bytes shape(92, 0);
    host::Write32(shape.data() + 2, 0x40000200);
    host::Write16(shape.data() + 6, 1);
    host::Write16(shape.data() + 8, 1);
    // The left end's entry number sits at offset 10. The right end repeats the layout 30 bytes on,
    // so 6, 8 and 10 become 36, 38 and 40.
    host::Write32(shape.data() + 10, second);
    host::Write16(shape.data() + 36, 1);
    host::Write16(shape.data() + 38, 1);
    host::Write32(shape.data() + 40, NumberAt(entries, 3));
    finale.PutRecord(ShapeTag, host::OtherKey(1), shape);
    Bytes mark(12, 0);
    // Both kinds of mark name their shape in the first two bytes, here the 1 of the key above.
    host::Write16(mark.data(), 1);
    finale.PutRecord(MeasureMarkTag, host::OtherKey(1, 0), mark);
    Bytes entryMark(10, 0);
    host::Write16(entryMark.data(), 1);
    finale.PutRecord(EntryMarkTag, EntryDetailKey(NumberAt(entries, 3), 0), entryMark);

    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    DeleteDetailsOf(second);
    EXPECT_EQ(FX_EndFinaleEdit(ApiStamp), 0);
    std::vector<std::string> log = finale.TakeViolations();
    // Only the shape is reported: it still exists at this point, so its marks name something real.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("smart shape 1: its left end names entry " + std::to_string(second)),
              std::string::npos)
        << log[0];

    host::KeyBlock shapeKeys = host::OtherKey(1);
    // The refused end restored the entry and its details, so the same steps can run again, this
    // time with the shape deleted too.
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    DeleteDetailsOf(second);
    ASSERT_EQ(FX_DeleteEData(ShapeTag, shapeKeys.data(), ApiStamp), 1);
    EXPECT_EQ(FX_EndFinaleEdit(ApiStamp), 0);
    log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 2u) << "the shape's marks name it still";
    EXPECT_NE(log[0].find("a measure mark of smart shape 1"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("an entry mark of smart shape 1"), std::string::npos) << log[1];

    // The third round also deletes both marks, which leaves nothing dangling, so this edit can
    // end.
    EditScope edit;
    SaveWithoutSecondEntry();
    DeleteDetailsOf(second);
    host::KeyBlock markKeys = host::OtherKey(1, 0);
    // This mark hangs on the fourth entry, which stays; it is in the way only because it names the
    // deleted shape.
    host::KeyBlock entryMarkKeys = EntryDetailKey(NumberAt(entries, 3), 0);
    ASSERT_EQ(FX_DeleteEData(ShapeTag, shapeKeys.data(), ApiStamp), 1);
    ASSERT_EQ(FX_DeleteEData(MeasureMarkTag, markKeys.data(), ApiStamp), 1);
    ASSERT_EQ(FX_DeleteEData(EntryMarkTag, entryMarkKeys.data(), ApiStamp), 1);
}

TEST_F(EntryDetailConsistency, RecordsTheHostWouldNotShowAreListed) {
    HoldEntries({999});
    // SetUp did not touch the first entry's flags, so this articulation lacks its bit. The one
    // fault expected also shows that the flagged details on the second and third entries pass.
    finale.PutRecord(ArticulationTag, EntryDetailKey(NumberAt(entries, 0), 0), Bytes(12, 4));
    std::vector<std::string> faults = host::EntryDetailFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("lack"), std::string::npos) << faults[0];
}

}  // namespace
