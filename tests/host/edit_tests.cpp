/*
 * Runs edits through the host's FX_ functions and checks their effect on the document behind
 * `finale`. The main path is to start a named edit, change records, then cancel or end it.
 * Whole-document snapshots taken at each stage show whether cancel, undo and redo restore exactly
 * the right bytes. The tests also count protocol violations: none where the calls come in a legal
 * order, a known number where changes or edit calls come out of turn. The parameterized cases at
 * the end cover edit calls made out of turn.
 */
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/functions.h"
#include "tests/support/casenames.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::KeyBlock;

constexpr std::uint32_t Stamp = 0x12050000;
// Goes with the edit and frame calls, while Stamp goes with the record calls. The values are equal
// here, yet a start stamped 0x12000000 is refused, as the last parameterized case shows.
constexpr std::uint32_t ApiStamp = 0x12050000;

class EditTest : public HostTest {
protected:
    // Puts the starting records straight into the document with no edit open, so they leave
    // nothing to undo. The differing fill bytes 1, 2 and 3 let a snapshot tell the records apart.
    void SetUp() override {
        HostTest::SetUp();
        finale.PutRecord(ExpressionTag, host::OtherKey(1, 0), Bytes(24, 1));
        finale.PutRecord(ExpressionTag, host::OtherKey(1, 1), Bytes(24, 2));
        finale.PutRecord(TupletTag, host::EntryDetailKey(7), Bytes(30, 3));
        HoldEntries({7});
    }

    // The key block is taken by value, so whatever the call might write into it stays out of the
    // caller's sight. A failed ASSERT in this helper leaves only the helper; the test itself runs
    // on.
    void Save(std::uint32_t tag, KeyBlock keys, std::uint8_t value, std::int32_t size) {
        Bytes data(static_cast<std::size_t>(size), value);
        ASSERT_EQ(FX_SaveEData(tag, keys.data(), data.data(), size, Stamp), 1);
    }

    void Create(std::uint32_t tag, KeyBlock keys, std::uint8_t value, std::int32_t size) {
        Bytes data(static_cast<std::size_t>(size), value);
        ASSERT_EQ(FX_CreateEData(tag, keys.data(), data.data(), size, Stamp), 1);
    }

    void Delete(std::uint32_t tag, KeyBlock keys) {
        ASSERT_EQ(FX_DeleteEData(tag, keys.data(), Stamp), 1);
    }

    // Changes, creates and deletes, touching one record twice.
    void ChangeEverything() {
        Save(ExpressionTag, host::OtherKey(1, 0), 9, 24);
        // The second save of the same record tests that the host keeps the state from before the
        // edit: cancel must bring back fill 1, not the 9 saved in between.
        Save(ExpressionTag, host::OtherKey(1, 0), 10, 24);
        // Created while incis 0 and 1 both exist, so the new record gets inci 2, which the "Swap"
        // edit deletes later. The deletion of inci 1 must therefore stay after this line.
        Create(ExpressionTag, host::OtherKey(1, 0xFFFF), 11, 24);
        Delete(ExpressionTag, host::OtherKey(1, 1));
        Delete(TupletTag, host::EntryDetailKey(7));
        Create(TupletTag, host::EntryDetailKey(7, 0xFFFF), 12, 30);
    }
};

TEST_F(EditTest, CancelLeavesTheDocumentByteIdentical) {
    Bytes before = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Copy", ApiStamp), 1);
    EXPECT_EQ(finale.OpenEdit(), u"Copy");
    ChangeEverything();
    // Without this check the test would also pass if the changes had never reached the document.
    ASSERT_NE(finale.Snapshot(), before);

    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
    EXPECT_FALSE(finale.OpenEdit().has_value());
    EXPECT_TRUE(finale.UndoNames().empty());
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(EditTest, CommittedEditsUndoAndRedoInOrder) {
    Bytes original = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit("Move", ApiStamp), 1);
    ChangeEverything();
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    Bytes afterMove = finale.Snapshot();

    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Swap", ApiStamp), 1);
    Save(ExpressionTag, host::OtherKey(1, 0), 20, 24);
    Delete(ExpressionTag, host::OtherKey(1, 2));
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    Bytes afterSwap = finale.Snapshot();
    // Names are listed oldest first, while undo takes the newest first: "Swap" goes, then "Move",
    // and a third undo has nothing left and fails.
    EXPECT_EQ(finale.UndoNames(), (std::vector<std::u16string>{u"Move", u"Swap"}));

    ASSERT_TRUE(finale.Undo());
    EXPECT_EQ(finale.Snapshot(), afterMove);
    ASSERT_TRUE(finale.Undo());
    EXPECT_EQ(finale.Snapshot(), original);
    EXPECT_FALSE(finale.Undo());

    ASSERT_TRUE(finale.Redo());
    EXPECT_EQ(finale.Snapshot(), afterMove);
    ASSERT_TRUE(finale.Redo());
    EXPECT_EQ(finale.Snapshot(), afterSwap);
    EXPECT_FALSE(finale.Redo());
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

// Enough pieces that the edit's index of them grows several times: each is saved twice, some end
// as they began, and a new one is deleted again, so that cancel and undo must find every first
// state and the recorded changes must skip the unchanged.
TEST_F(EditTest, ALargeEditCancelsUndoesAndRedoesEveryPiece) {
    // The loops start at 2 because SetUp already uses cmper 1, so 298 records are added.
    constexpr std::uint16_t Pieces = 300;
    for (std::uint16_t cmper = 2; cmper < Pieces; ++cmper) {
        finale.PutRecord(ExpressionTag, host::OtherKey(cmper, 0), Bytes(24, 1));
    }
    auto changeAll = [this] {
        for (std::uint16_t cmper = 2; cmper < Pieces; ++cmper) {
            Save(ExpressionTag, host::OtherKey(cmper, 0), 5, 24);
            // SetUp-style fill 1 is what these records began with, so every third one ends
            // unchanged: cmper 6 goes 1, 5, 1, while cmper 8 goes 1, 5, 6.
            Save(ExpressionTag, host::OtherKey(cmper, 0), cmper % 3 == 0 ? 1 : 6, 24);
            if (cmper % 7 == 0) Create(ExpressionTag, host::OtherKey(cmper, 0xFFFF), 7, 24);
            // Each multiple of 14 is also a multiple of 7, so the record at inci 1 was created
            // just above. Cmper 7 keeps its new record, 14 loses it again, and 42 ends the edit
            // wholly as it began.
            if (cmper % 14 == 0) Delete(ExpressionTag, host::OtherKey(cmper, 1));
        }
    };
    Bytes original = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Cancelled", ApiStamp), 1);
    changeAll();
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), original);

    // The same changes run again from the restored document, so the second pass also relies on the
    // cancel having removed the created records.
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Kept", ApiStamp), 1);
    changeAll();
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    Bytes changed = finale.Snapshot();
    ASSERT_TRUE(finale.Undo());
    EXPECT_EQ(finale.Snapshot(), original);
    ASSERT_TRUE(finale.Redo());
    EXPECT_EQ(finale.Snapshot(), changed);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(EditTest, ANewEditDropsWhatWasUndone) {
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"First", ApiStamp), 1);
    Save(ExpressionTag, host::OtherKey(1, 0), 9, 24);
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    ASSERT_TRUE(finale.Undo());

    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Second", ApiStamp), 1);
    Save(ExpressionTag, host::OtherKey(1, 1), 9, 24);
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);

    // "First" was already undone, so it is missing here, and committing "Second" also takes away
    // its redo.
    EXPECT_EQ(finale.UndoNames(), (std::vector<std::u16string>{u"Second"}));
    EXPECT_FALSE(finale.Redo());
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

// Nothing could undo a change made outside an edit, so the host takes none.
TEST_F(EditTest, ChangesOutsideAnEditAreRefused) {
    // Gives the frame load below a staff and a measure to work on. Both are added before the
    // snapshot, so they don't count as a change.
    finale.AddStaff();
    finale.AddMeasures(1);
    Bytes before = finale.Snapshot();
    KeyBlock existing = host::OtherKey(1, 0);
    KeyBlock fresh = host::OtherKey(1, 0xFFFF);
    Bytes data(24, 9);

    EXPECT_EQ(FX_SaveEData(ExpressionTag, existing.data(), data.data(), 24, Stamp), 0);
    EXPECT_EQ(FX_CreateEData(ExpressionTag, fresh.data(), data.data(), 24, Stamp), 0);
    EXPECT_EQ(FX_DeleteEData(ExpressionTag, existing.data(), Stamp), 0);
    fx::Frame* frame = FX_LoadTGF(0, 1, 1, 0, 1, ApiStamp);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FX_InsertEXENTRY(frame, 0, 1, ApiStamp), 0);
    EXPECT_EQ(FX_DeleteEXENTRY(frame, 0, 0, ApiStamp), 0);
    EXPECT_EQ(FX_SaveTGF(frame, ApiStamp), 0);
    // Loading and freeing a frame change nothing in the document, so they succeed without an edit
    // and add nothing to the log. The six entries come from the three record calls and the insert,
    // delete and save of the frame.
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);

    EXPECT_EQ(finale.Snapshot(), before);
    EXPECT_TRUE(finale.UndoNames().empty());
    std::vector<std::string> log = finale.TakeViolations();
    EXPECT_EQ(log.size(), 6u);
    for (const std::string& line : log) {
        EXPECT_NE(line.find("no edit is open"), std::string::npos) << line;
    }
}

TEST_F(EditTest, UndoWaitsWhileAnEditIsOpen) {
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"First", ApiStamp), 1);
    // An edit that changed nothing is still recorded, which is why the undo at the end succeeds.
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Second", ApiStamp), 1);
    // Refused although "First" could be undone, but not counted as a violation.
    EXPECT_FALSE(finale.Undo());
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_TRUE(finale.Undo());
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, EightBitEditNamesCarryOneUnitPerByte) {
    // The byte E9 becomes the single unit U+00E9. Read as UTF-8 it would be malformed, since no
    // continuation byte follows. The escape ends at "m", which is not a hex digit.
    ASSERT_EQ(FX_StartFinaleEdit("Tr\xE9molo", ApiStamp), 1);
    EXPECT_EQ(finale.OpenEdit(), u"Trémolo");
    ASSERT_EQ(FX_EndFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(finale.UndoNames(), (std::vector<std::u16string>{u"Trémolo"}));
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

struct OutOfTurnCase {
    const char* name;
    std::uint32_t hostVersion;
    std::function<void()> calls;
    // Name of the edit that must still be open after the calls, or nullopt if none may be.
    std::optional<std::u16string> openAfterwards;
};

class EditOutOfTurn : public HostTest, public ::testing::WithParamInterface<OutOfTurnCase> {};

TEST_P(EditOutOfTurn, IsRefusedOnceAndLeavesTheOpenEditAlone) {
    UseHostVersion(GetParam().hostVersion);
    GetParam().calls();
    EXPECT_EQ(finale.OpenEdit(), GetParam().openAfterwards);
    // Exactly one violation per case: the legal calls that lead up to the refused one must not add
    // any.
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
    // The cases that start twice leave "Copy" open, so it is closed before the fixture is torn
    // down.
    if (finale.OpenEdit()) FX_CancelFinaleEdit(ApiStamp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditOutOfTurn,
    ::testing::Values(
        OutOfTurnCase{"EndWithNoneOpen", 0x12050000,
                      [] { EXPECT_EQ(FX_EndFinaleEdit(ApiStamp), 0); }, std::nullopt},
        OutOfTurnCase{"CancelWithNoneOpen", 0x12050000,
                      [] { EXPECT_EQ(FX_CancelFinaleEdit(ApiStamp), 0); }, std::nullopt},
        OutOfTurnCase{"EndAfterCancel", 0x12050000,
                      [] {
                          EXPECT_EQ(FX_StartFinaleEdit_UTF16(u"Copy", ApiStamp), 1);
                          EXPECT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
                          EXPECT_EQ(FX_EndFinaleEdit(ApiStamp), 0);
                      },
                      std::nullopt},
        OutOfTurnCase{"StartWhileOpen", 0x12050000,
                      [] {
                          EXPECT_EQ(FX_StartFinaleEdit_UTF16(u"Copy", ApiStamp), 1);
                          // A second start neither nests nor replaces the first, so "Copy" stays
                          // the open edit.
                          EXPECT_EQ(FX_StartFinaleEdit_UTF16(u"Move", ApiStamp), 0);
                      },
                      u"Copy"},
        OutOfTurnCase{"EightBitStartWhileOpen", 0x10000000,
                      [] {
                          // The 8-bit start works on the 0x10000000 host, which refuses the UTF-16
                          // one in the next case.
                          EXPECT_EQ(FX_StartFinaleEdit("Copy", ApiStamp), 1);
                          EXPECT_EQ(FX_StartFinaleEdit("Move", ApiStamp), 0);
                      },
                      u"Copy"},
        OutOfTurnCase{"UnicodeStartOnAnOldHost", 0x10000000,
                      [] { EXPECT_EQ(FX_StartFinaleEdit_UTF16(u"Copy", ApiStamp), 0); },
                      std::nullopt},
        OutOfTurnCase{"StartWithoutName", 0x12050000,
                      [] { EXPECT_EQ(FX_StartFinaleEdit_UTF16(nullptr, ApiStamp), 0); },
                      std::nullopt},
        OutOfTurnCase{"StartWithARecordStamp", 0x12050000,
                      [] { EXPECT_EQ(FX_StartFinaleEdit_UTF16(u"Copy", 0x12000000), 0); },
                      std::nullopt}),
    CaseName());

}  // namespace
