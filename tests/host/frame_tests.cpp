#include <cstdint>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/functions.h"
#include "tests/support/hosttest.h"

namespace {

using host::Bytes;
using host::EntryAt;
using host::Read16;
using host::Read32;
namespace entryfield = host::entryfield;

constexpr std::uint32_t ApiStamp = 0x12050000;

std::uint32_t NumberOf(const std::uint8_t* entry) { return Read32(entry + entryfield::Number); }

std::vector<std::uint32_t> Numbers(const fx::Frame* frame) {
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < frame->entryCount; ++i) {
        numbers.push_back(NumberOf(frame->entries + i * host::EntrySize));
    }
    return numbers;
}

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
    host::Write32(entry + entryfield::Flags, host::EmptyRestFlag);
    host::Write32(host::NoteAt(entry, 0) + host::notefield::Flags, host::NoteCreatedFlag);
}

class FrameTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        finale.Build(
            "staff \"Flute\" | C4q D4q E4q F4q L2: rw | G4w |\n"
            "staff \"Oboe\"  | C5h C5h | rw |");
    }

    void TearDown() override {
        EXPECT_EQ(finale.LentFrames(), 0);
        HostTest::TearDown();
    }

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
        EXPECT_EQ(Read32(entry + entryfield::Position), 1024u * i);
        EXPECT_EQ(Read32(entry + entryfield::ActualDuration), 1024u);
        EXPECT_EQ(host::NormalizationFault(entry), std::nullopt);
    }
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
}

TEST_F(FrameTest, SavingAnUnchangedFrameLeavesTheDocumentAsItWas) {
    Bytes before = finale.Snapshot();
    fx::Frame* frame = Load(2, 1, 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
}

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

TEST_F(FrameTest, SavedEntriesGetNewNumbersUniqueAndNeverReused) {
    std::uint32_t last = finale.LastEntryNumber();
    fx::Frame* frame = Load(2, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 1, 2, ApiStamp), 1);
    NormalizeAsRest(frame->entries + 1 * host::EntrySize, 1024);
    NormalizeAsRest(frame->entries + 2 * host::EntrySize, 1024);
    std::vector<std::uint32_t> before = Numbers(frame);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(Numbers(frame), before) << "the plug-in reloads to see the numbers";
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);

    std::vector<std::uint32_t> saved = Numbers(finale.Entries(2, 2, 0));
    EXPECT_EQ(saved, (std::vector<std::uint32_t>{before[0], last + 1, last + 2}));

    // A cancelled edit gives its numbers back to nobody.
    ASSERT_EQ(FX_StartFinaleEdit("Insert", ApiStamp), 1);
    frame = Load(2, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 1);
    NormalizeAsRest(frame->entries, 512);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(Numbers(finale.Entries(2, 2, 0)).front(), last + 3);
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(Numbers(finale.Entries(2, 2, 0)), saved);

    frame = Load(2, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 1);
    NormalizeAsRest(frame->entries, 512);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(Numbers(finale.Entries(2, 2, 0)).front(), last + 4);
}

TEST_F(FrameTest, ARelabelledFrameReplacesTheLayerItsHeaderNames) {
    fx::Frame* first = Load(1, 1, 0);
    fx::Frame* second = Load(1, 1, 1);
    std::vector<std::uint32_t> layer1 = Numbers(first);
    std::vector<std::uint32_t> layer2 = Numbers(second);
    first->layerIndex = 1;
    second->layerIndex = 0;
    EXPECT_EQ(FX_SaveTGF(first, ApiStamp), 1);
    EXPECT_EQ(FX_SaveTGF(second, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(first, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(second, ApiStamp), 1);
    EXPECT_EQ(Numbers(finale.Entries(1, 1, 0)), layer2);
    EXPECT_EQ(Numbers(finale.Entries(1, 1, 1)), layer1);
    EXPECT_EQ(finale.Notation(),
              "staff \"Flute\" | 4/4 key 0 rw L2: C4q D4q E4q F4q | G4w |\n"
              "staff \"Oboe\" | C5h C5h | rw |\n");
}

TEST_F(FrameTest, RefusesFramesItDidNotHandOutOrThatWereFreed) {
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

TEST_F(FrameTest, RefusesAFrameThatWasNotNormalized) {
    Bytes before = finale.Snapshot();
    fx::Frame* frame = Load(1, 2, 0);
    ASSERT_EQ(FX_InsertEXENTRY(frame, 1, 1, ApiStamp), 1);
    host::Write16(frame->entries + host::EntrySize + entryfield::Duration, 1024);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0) << "the new entry has no note";
    EXPECT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 0);
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 0);
    std::vector<std::string> log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("not normalized: entry 1"), std::string::npos) << log[0];

    NormalizeAsRest(frame->entries + host::EntrySize, 1024);
    host::Write16(host::NoteAt(frame->entries, 0) + host::notefield::ID, 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0) << "a note without an ID";
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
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
    finale.SetReadOnly(1, 1, 0, true);
    fx::Frame* frame = Load(1, 1, 0);
    EXPECT_NE(frame->readOnly, 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 0);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
}

TEST_F(FrameTest, InsertionAndDeletionReplaceTheEntryBuffer) {
    fx::Frame* frame = Load(1, 1, 0);
    std::vector<std::uint32_t> numbers = Numbers(frame);
    std::uint8_t* original = frame->entries;
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 1, 2, ApiStamp), 1);
    std::uint8_t* replaced = frame->entries;  // a copy: the packed header holds it unaligned
    EXPECT_NE(replaced, original);
    EXPECT_EQ(Numbers(frame), (std::vector<std::uint32_t>{numbers[0], numbers[3]}));
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 1, 2, ApiStamp), 0) << "beyond the entries";
    EXPECT_EQ(FX_InsertEXENTRY(frame, 3, 1, ApiStamp), 0) << "beyond the end";
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    EXPECT_EQ(finale.Notation(),
              "staff \"Flute\" | 4/4 key 0 C4q F4q L2: rw | G4w |\n"
              "staff \"Oboe\" | C5h C5h | rw |\n");
}

TEST_F(FrameTest, CancelledFrameEditsLeaveTheDocumentByteIdenticalAndUndoRedoThem) {
    Bytes before = finale.Snapshot();
    for (bool commit : {false, true}) {
        ASSERT_EQ(FX_StartFinaleEdit("Swap", ApiStamp), 1);
        fx::Frame* first = Load(2, 1, 0);
        fx::Frame* second = Load(2, 2, 0);
        first->measure = 2;
        second->measure = 1;
        ASSERT_EQ(FX_DeleteEXENTRY(first, 0, 1, ApiStamp), 1);
        ASSERT_EQ(FX_SaveTGF(first, ApiStamp), 1);
        ASSERT_EQ(FX_SaveTGF(second, ApiStamp), 1);
        EXPECT_EQ(FX_FreeTGF(first, ApiStamp), 1);
        EXPECT_EQ(FX_FreeTGF(second, ApiStamp), 1);
        ASSERT_NE(finale.Snapshot(), before);
        ASSERT_EQ(commit ? FX_EndFinaleEdit(ApiStamp) : FX_CancelFinaleEdit(ApiStamp), 1);
    }
    Bytes after = finale.Snapshot();
    EXPECT_EQ(finale.Notation(),
              "staff \"Flute\" | 4/4 key 0 C4q D4q E4q F4q L2: rw | G4w |\n"
              "staff \"Oboe\" | rw | C5h |\n");
    ASSERT_TRUE(finale.Undo());
    EXPECT_EQ(finale.Snapshot(), before);
    ASSERT_TRUE(finale.Redo());
    EXPECT_EQ(finale.Snapshot(), after);
}

}  // namespace
