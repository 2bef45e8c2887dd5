#include <cstdint>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/notation.h"
#include "tests/support/hosttest.h"

namespace {

using host::Bytes;
using host::EntryDetailKey;

constexpr std::uint32_t ApiStamp = 0x12050000;
constexpr std::uint32_t ArticulationTag = 0x6564494D;
constexpr std::uint32_t NoteheadTag = 0x4502636E;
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

TEST_F(EntryDetailConsistency, RecordsTheHostWouldNotShowAreListed) {
    finale.PutRecord(ArticulationTag, EntryDetailKey(NumberAt(entries, 0), 0), Bytes(12, 4));
    finale.PutRecord(ArticulationTag, EntryDetailKey(999, 0), Bytes(12, 5));
    std::vector<std::string> faults = host::EntryDetailFaults();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("lack"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("no cell holds"), std::string::npos) << faults[1];
}

}  // namespace
