#include "model/noteentry.h"

#include <algorithm>

#include "model/records.h"

namespace {

constexpr int EntryNumberOffset = 0;
constexpr int FlagsOffset = 8;
constexpr int SecondFlagsOffset = 12;
constexpr int NoteCountOffset = 14;
constexpr int FirstNoteOffset = 16;
constexpr int NoteRecordSize = 10;
constexpr int NoteIDOffset = 4;
constexpr std::uint16_t SmartShapeFlag = 1 << 5;

}  // namespace

std::uint16_t FCNote::GetNoteID() const { return bytes::Read16(record_, NoteIDOffset); }

FCNoteEntry::FCNoteEntry(void* record, fx::Frame* frame, std::int16_t measure,
                         std::int16_t staffID)
    : record_(static_cast<std::uint8_t*>(record)),
      frame_(frame),
      measure_(measure),
      staffID_(staffID) {
    BuildNotes();
}

std::uint32_t FCNoteEntry::GetEntryNumber() const {
    if (record_ == nullptr) return 0;
    return bytes::Read32(record_, EntryNumberOffset);
}

bool FCNoteEntry::GetFlagBit(int bit) const {
    if (record_ == nullptr) return false;
    return (bytes::Read32(record_, FlagsOffset) >> bit & 1) != 0;
}

void FCNoteEntry::SetFlagBit(int bit, bool on) {
    if (record_ == nullptr) return;
    std::uint32_t flags = bytes::Read32(record_, FlagsOffset);
    std::uint32_t mask = std::uint32_t{1} << bit;
    bytes::Write32(record_, FlagsOffset, on ? flags | mask : flags & ~mask);
}

bool FCNoteEntry::GetSmartShapeFlag() const {
    if (record_ == nullptr) return false;
    return (bytes::Read16(record_, SecondFlagsOffset) & SmartShapeFlag) != 0;
}

void FCNoteEntry::SetSmartShapeFlag(bool on) {
    if (record_ == nullptr) return;
    std::uint16_t flags = bytes::Read16(record_, SecondFlagsOffset);
    flags = on ? flags | SmartShapeFlag : flags & ~SmartShapeFlag;
    bytes::Write16(record_, SecondFlagsOffset, flags);
}

void FCNoteEntry::BuildNotes() {
    ClearAll();
    if (record_ == nullptr) return;
    // A count outside the record's note slots would point the notes past the record.
    int count = std::clamp<int>(bytes::ReadSigned16(record_, NoteCountOffset), 0, MaximumNotes);
    for (int index = 0; index < count; ++index) {
        Add(new FCNote(this, index, record_ + FirstNoteOffset + NoteRecordSize * index));
    }
}
