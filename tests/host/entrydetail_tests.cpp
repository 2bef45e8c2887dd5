#include <cstdint>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/notation.h"
#include "host/session.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::EntryDetailKey;

constexpr std::uint32_t ApiStamp = 0x12050000;
constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t NoteDetailFlag = 0x00400000;

std::uint32_t NumberAt(const Bytes& entries, int index) {
    return host::Read32(host::EntryAt(entries, index) + host::entryfield::Number);
}

class EntryDetailConsistency : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::BuildScore(finale, "staff | C4q D4q E4q F4q |");
        entries = finale.Entries(1, 1, 0);
        for (int index : {1, 2}) {
            std::uint8_t* entry = host::EntryAt(entries, index);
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
        finale.PutEntries(1, 1, 0, entries);
    }

    // Saves the cell's layer 1 without its second entry, as the plug-in does after erasing it.
    void SaveWithoutSecondEntry() {
        fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(FX_DeleteEXENTRY(frame, 1, 1, ApiStamp), 1);
        ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
        ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    }

    bool HasDetails(std::uint32_t entryNumber) {
        return finale.Record(ArticulationTag, EntryDetailKey(entryNumber, 0)) ||
               finale.Record(ArticulationTag, EntryDetailKey(entryNumber, 1)) ||
               finale.Record(NoteheadTag, EntryDetailKey(entryNumber, 0));
    }

    Bytes entries;
};

TEST_F(EntryDetailConsistency, AnErasedEntryTakesItsDetailsAlongAndOthersKeepTheirs) {
    EXPECT_TRUE(host::EntryDetailFaults().empty());
    SaveWithoutSecondEntry();
    EXPECT_FALSE(HasDetails(NumberAt(entries, 1)));
    EXPECT_TRUE(HasDetails(NumberAt(entries, 2)));
    EXPECT_EQ(finale.Records(ArticulationTag).size(), 2u);
    EXPECT_TRUE(host::EntryDetailFaults().empty());
}

TEST_F(EntryDetailConsistency, ACancelledEraseBringsTheDetailsBack) {
    Bytes before = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
}

TEST_F(EntryDetailConsistency, AnEntryMovedToAnotherCellKeepsItsDetails) {
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    ASSERT_NE(frame, nullptr);
    frame->layerIndex = 1;
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    frame->layerIndex = 0;
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 0, 4, ApiStamp), 1);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_TRUE(HasDetails(NumberAt(entries, 1)));
    EXPECT_TRUE(host::EntryDetailFaults().empty());
}

// The host's count of the frames holding each entry must follow rollback, undo and redo, or a
// later save would keep the details of an entry no frame holds, or drop those of one it does.
TEST_F(EntryDetailConsistency, TheEntriesHeldFollowCancelUndoAndRedo) {
    const host::Document& document = host::FinaleAccess::Current().document;
    std::uint32_t second = NumberAt(entries, 1);
    ASSERT_EQ(FX_StartFinaleEdit("Copy", ApiStamp), 1);
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    ASSERT_NE(frame, nullptr);
    frame->layerIndex = 1;
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    EXPECT_FALSE(document.HoldsEntry(second));
    EXPECT_FALSE(HasDetails(second));

    ASSERT_TRUE(finale.Undo());
    EXPECT_TRUE(document.HoldsEntry(second));
    EXPECT_TRUE(HasDetails(second));
    ASSERT_TRUE(finale.Redo());
    EXPECT_FALSE(document.HoldsEntry(second));
    EXPECT_FALSE(HasDetails(second));
    ASSERT_TRUE(finale.Undo());
    SaveWithoutSecondEntry();
    EXPECT_FALSE(HasDetails(second));
    EXPECT_TRUE(host::EntryDetailFaults().empty());
}

// A slur from the second to the fourth entry, with its measure mark and entry marks, and a slur
// between the first and the third that stays.
TEST_F(EntryDetailConsistency, AShapeAttachedToAnErasedEntryGoesWithItsMarks) {
    auto slur = [&](std::uint16_t number, int from, int to) {
        Bytes shape(92, 0);
        host::Write32(shape.data() + 2, 0x40000200);
        host::Write16(shape.data() + 6, 1);
        host::Write16(shape.data() + 8, 1);
        host::Write32(shape.data() + 10, NumberAt(entries, from));
        host::Write16(shape.data() + 36, 1);
        host::Write16(shape.data() + 38, 1);
        host::Write32(shape.data() + 40, NumberAt(entries, to));
        finale.PutRecord(ShapeTag, host::OtherKey(number), shape);
        Bytes mark(12, 0);
        host::Write16(mark.data(), number);
        finale.PutRecord(MeasureMarkTag, host::OtherKey(1, number - 1), mark);
        Bytes entryMark(10, 0);
        host::Write16(entryMark.data(), number);
        for (int at : {from, to}) {
            finale.PutRecord(EntryMarkTag, EntryDetailKey(NumberAt(entries, at), 0), entryMark);
        }
    };
    slur(1, 1, 3);
    slur(2, 0, 2);
    Bytes before = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit("Erase", ApiStamp), 1);
    SaveWithoutSecondEntry();
    EXPECT_FALSE(finale.Record(ShapeTag, host::OtherKey(1)));
    EXPECT_TRUE(finale.Record(ShapeTag, host::OtherKey(2)));
    ASSERT_EQ(finale.Records(MeasureMarkTag).size(), 1u);
    EXPECT_EQ(host::Read16(finale.Records(MeasureMarkTag)[0].second.data()), 2);
    EXPECT_FALSE(finale.Record(EntryMarkTag, EntryDetailKey(NumberAt(entries, 3), 0)));
    EXPECT_TRUE(finale.Record(EntryMarkTag, EntryDetailKey(NumberAt(entries, 2), 0)));
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
}

TEST_F(EntryDetailConsistency, RecordsTheHostWouldNotShowAreListed) {
    finale.PutRecord(ArticulationTag, EntryDetailKey(NumberAt(entries, 0), 0), Bytes(12, 4));
    finale.PutRecord(ArticulationTag, EntryDetailKey(999, 0), Bytes(12, 5));
    std::vector<std::string> faults = host::EntryDetailFaults();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("lack"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("no cell holds"), std::string::npos) << faults[1];
}

}  // namespace
