/*
 * Checks an entry object against a raw byte array laid out as the host's record. Each test fills
 * the array, wraps it in an entry and compares what the getters return, or which bytes a setter
 * changed. The entry works on the array itself and not on a copy, so a test can alter the bytes
 * under a living entry and the array must outlive it.
 */
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "host/frames.h"
#include "model/noteentry.h"

namespace {

using host::entryfield::Flags;
using host::entryfield::NoteCount;
using host::entryfield::SecondFlags;
using EntryBytes = std::array<std::uint8_t, FCNoteEntry::RecordSize>;

// Stores the low byte first, so 3 becomes 03 00; offset + 1 must still lie inside the record.
void Put16(EntryBytes& record, int offset, std::uint16_t value) {
    record[offset] = static_cast<std::uint8_t>(value);
    record[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(NoteEntryRecord, ReadsNumberNotesAndFlagsFromTheRecord) {
    EntryBytes record{};
    // The bytes not listed become zero, so this must come before the other fields are set.
    record = {0x04, 0x03, 0x02, 0x01};
    record[Flags + 3] = 0x40;
    Put16(record, NoteCount, 3);
    for (int index = 0; index < 3; ++index) {
        // IDs run 7, 6, 5 against indexes 0, 1, 2, so mixing up the two cannot pass.
        Put16(record, host::entryfield::Notes + host::NoteSize * index + host::notefield::ID,
              static_cast<std::uint16_t>(7 - index));
    }
    FCNoteEntry entry(record.data(), nullptr, nullptr);

    EXPECT_EQ(entry.GetEntryNumber(), 0x01020304u);
    EXPECT_TRUE(entry.IsNote());
    ASSERT_EQ(entry.GetCount(), 3);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(entry.GetItemAt(index)->GetNoteID(), 7 - index);
        EXPECT_EQ(entry.GetItemAt(index)->GetIndex(), index);
        EXPECT_EQ(entry.GetItemAt(index)->GetEntry(), &entry);
    }
}

TEST(NoteEntryRecord, FlagBitsChangeAloneAndLeaveTheHostsBits) {
    EntryBytes record{};
    record[Flags] = 0xA5;
    record[SecondFlags] = 0x04;
    FCNoteEntry entry(record.data(), nullptr, nullptr);
    // Bit n lies in byte n / 8 of the flags: 31 is 0x80 of byte 3, 22 is 0x40 of byte 2, and
    // clearing 0 turns 0xA5 into 0xA4.
    entry.SetFlagBit(31, true);
    entry.SetFlagBit(0, false);
    entry.SetFlagBit(22, true);
    entry.SetSmartShapeFlag(true);
    EXPECT_EQ(record[Flags], 0xA4);
    EXPECT_EQ(record[Flags + 2], 0x40);
    EXPECT_EQ(record[Flags + 3], 0x80);
    EXPECT_EQ(record[SecondFlags], 0x24);
    EXPECT_TRUE(entry.GetFlagBit(22));
    EXPECT_FALSE(entry.GetFlagBit(0));
    EXPECT_TRUE(entry.GetSmartShapeFlag());
}

// A damaged count must not point notes past the twelve note records.
TEST(NoteEntryRecord, NotesStayInsideTheRecord) {
    EntryBytes record{};
    Put16(record, NoteCount, 40);
    EXPECT_EQ(FCNoteEntry(record.data(), nullptr, nullptr).GetCount(), FCNoteEntry::MaximumNotes);
    // As a signed 16-bit number this is -1, which must give no notes, not the maximum.
    Put16(record, NoteCount, 0xFFFF);
    EXPECT_EQ(FCNoteEntry(record.data(), nullptr, nullptr).GetCount(), 0);

    FCNoteEntry withoutRecord(nullptr, nullptr, nullptr);
    EXPECT_EQ(withoutRecord.GetEntryNumber(), 0u);
    EXPECT_EQ(withoutRecord.GetCount(), 0);
    EXPECT_FALSE(withoutRecord.IsNote());
}

// A note added after the record lost notes its objects still show must not take the place of
// one of them.
TEST(NoteEntryRecord, ANoteAddedAfterTheCountShrankIsAnObjectOfItsOwn) {
    EntryBytes record{};
    record[Flags + 3] = 0x40;
    Put16(record, NoteCount, 3);
    FCNoteEntry entry(record.data(), nullptr, nullptr);
    // Fetching a note while the count is 3 makes the objects that outlast the smaller count.
    FCNote* second = entry.GetItemAt(1);
    Put16(record, NoteCount, 1);

    FCNote* added = entry.AddNewNote();
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, second);
    EXPECT_EQ(entry.GetItemAt(1), second);
    // The new object follows the three existing ones at position 3, while its index is 1, the next
    // free note in a record that counts one.
    EXPECT_EQ(entry.GetItemAt(3), added);
    EXPECT_EQ(added->GetIndex(), 1);
    EXPECT_EQ(second->GetEntry(), &entry);
}

}  // namespace
