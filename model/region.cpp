/*
 * Keeps a stretch of the score as one record in the host's layout and answers questions about it
 * by reading fields at fixed offsets. SetCurrentSelection fills the record from the host and notes
 * the current document; MakeCurrentSelection hands the same bytes back. Staves are held as slots,
 * so a place is tested by first asking the host for the slot of its staff. The clipboard calls
 * share one token: CopyMusic obtains it, PasteMusic uses it, and ReleaseMusic or
 * ForgetClipboardToken must clear it before the next copy.
 */
#include "model/region.h"

#include <cstring>

#include "model/noteentry.h"
#include "model/records.h"
#include "shell/hostinterface.h"

namespace {

// The record has two halves of 10 bytes, each with three 16-bit fields and a 32-bit position. The
// start position fills bytes 6 to 9, so the end half begins at 10, and the end position at 16
// closes the record at 20. A plain struct would pad the position at 6 to a 4-byte boundary, so the
// fields are read by offset.
constexpr int StartStaffListOffset = 0;
constexpr int StartSlotOffset = 2;
constexpr int StartMeasureOffset = 4;
constexpr int StartPositionOffset = 6;
constexpr int EndStaffListOffset = 10;
constexpr int EndSlotOffset = 12;
constexpr int EndMeasureOffset = 14;
constexpr int EndPositionOffset = 16;

constexpr int ClipboardRequestSize = FCMusicRegion::RecordSize + 8;
constexpr std::int32_t ClipboardMode = 1;

// The entry's position in its measure: offset 136 of its record; an entry without a record
// sits at the measure's start.
std::int32_t MeasurePositionOf(const FCNoteEntry* entry) {
    if (entry->GetRecord() == nullptr) return 0;
    return bytes::ReadSigned32(entry->GetRecord(), 136);
}

}  // namespace

bool FCMusicRegion::SetCurrentSelection() {
    std::uint32_t unused = 0;
    std::uint8_t regionA[RecordSize] = {};
    std::uint8_t regionB[RecordSize] = {};
    bool read = fx::GetCurERegions(&unused, regionA, regionB) != 0;
    // A host that failed may have written nothing or half a region.
    if (read) std::memcpy(record_, regionA, RecordSize);
    // The document is noted even when the read failed, while the record then keeps the region it
    // held before.
    document_ = fx::GetCurrentEnigmaDocument();
    return read;
}

bool FCMusicRegion::MakeCurrentSelection() const { return fx::SetCurERegion(record_) != 0; }

std::int16_t FCMusicRegion::CalcStaffInSlot(std::int16_t slot) const {
    return fx::SlotToInst(slot, GetStartStaffList());
}

std::int16_t FCMusicRegion::CalcSlotOfStaff(std::int16_t staffID) const {
    return fx::InstToSlot(staffID, GetStartStaffList());
}

bool FCMusicRegion::IsEntryIncluded(const FCNoteEntry* entry) const {
    if (entry == nullptr) return false;
    return IsPlaceIncluded(entry->GetStaff(), entry->GetMeasure(), MeasurePositionOf(entry));
}

// Positions count only in the first and last measure, and both bounds are inclusive. In a region
// from measure 3, position 1024, to measure 5, position 2048, position 0 is outside in measure 3
// but inside in measure 4, and in measure 5 position 2048 is inside and 2049 is not.
bool FCMusicRegion::IsPlaceIncluded(std::int16_t staffID, std::int16_t measure,
                                    std::int32_t position) const {
    if (measure < GetStartMeasure() || measure > GetEndMeasure()) return false;
    std::int16_t slot = CalcSlotOfStaff(staffID);
    // The test against 1 stands on its own because a start slot of 0 or less would otherwise let
    // in a staff that has no slot.
    if (slot < 1 || slot < GetStartSlot() || slot > GetEndSlot()) return false;
    if (measure == GetStartMeasure() && position < GetStartMeasurePos()) return false;
    if (measure == GetEndMeasure() && position > GetEndMeasurePos()) return false;
    return true;
}

// Compares the staves behind the slots, not the slot numbers. The start staff lists must match,
// but the end lists may differ as long as the end slots lead to the same staff. The document and
// the clipboard token play no part.
bool FCMusicRegion::IsEqual(const FCMusicRegion* other) const {
    if (other == nullptr) return false;
    if (GetStartStaffList() != other->GetStartStaffList()) return false;
    if (fx::SlotToInst(GetStartSlot(), GetStartStaffList()) !=
        fx::SlotToInst(other->GetStartSlot(), other->GetStartStaffList())) {
        return false;
    }
    if (fx::SlotToInst(GetEndSlot(), GetEndStaffList()) !=
        fx::SlotToInst(other->GetEndSlot(), other->GetEndStaffList())) {
        return false;
    }
    return GetStartMeasure() == other->GetStartMeasure() &&
           GetEndMeasure() == other->GetEndMeasure() &&
           GetStartMeasurePos() == other->GetStartMeasurePos() &&
           GetEndMeasurePos() == other->GetEndMeasurePos();
}

bool FCMusicRegion::SetAllStaves() {
    if (IsEmpty()) return false;
    if (CalcStaffInSlot(1) < 1) return false;
    // Slots are probed upwards until one has no staff: with staves in slots 1 to 4 and none in 5,
    // last ends at 4. The INT16_MAX bound keeps last + 1 within the range of the cast.
    std::int16_t last = 1;
    while (last < INT16_MAX && CalcStaffInSlot(static_cast<std::int16_t>(last + 1)) > 0) ++last;
    SetStartSlot(1);
    SetEndSlot(last);
    return true;
}

void FCMusicRegion::BuildClipboardRequest(std::uint8_t* request) const {
    std::memcpy(request, record_, RecordSize);
    bytes::Write32(request, RecordSize, 1);
    bytes::Write32(request, RecordSize + 4, 1);
}

bool FCMusicRegion::CopyMusic() {
    // A held token blocks another copy, since overwriting it would lose the only value with which
    // the host can release the first one.
    if (clipboardToken_ != 0 || IsEmpty()) return false;
    std::uint8_t request[ClipboardRequestSize];
    BuildClipboardRequest(request);
    clipboardToken_ = fx::CopyCutMusic(request, ClipboardMode);
    return clipboardToken_ != 0;
}

// Pastes to the bounds the region has now, which may have been changed since the copy. The token
// stays, so the same music can be pasted again.
bool FCMusicRegion::PasteMusic() const {
    if (clipboardToken_ == 0 || IsEmpty()) return false;
    std::uint8_t request[ClipboardRequestSize];
    BuildClipboardRequest(request);
    return fx::InsertMergeMusic(clipboardToken_, request, ClipboardMode) != 0;
}

bool FCMusicRegion::ReleaseMusic() {
    if (clipboardToken_ == 0) return false;
    // When the host refuses, the token is kept so that the release can be tried again.
    if (fx::DisposeFinClipFileToken(clipboardToken_) == 0) return false;
    clipboardToken_ = 0;
    return true;
}

bool FCMusicRegion::IsInCurrentDocument() const {
    return fx::GetCurrentEnigmaDocument() == document_;
}

std::uint16_t FCMusicRegion::GetStartStaffList() const {
    return bytes::Read16(record_, StartStaffListOffset);
}

std::uint16_t FCMusicRegion::GetEndStaffList() const {
    return bytes::Read16(record_, EndStaffListOffset);
}

std::int16_t FCMusicRegion::GetStartSlot() const {
    return bytes::ReadSigned16(record_, StartSlotOffset);
}

std::int16_t FCMusicRegion::GetEndSlot() const {
    return bytes::ReadSigned16(record_, EndSlotOffset);
}

// The raw field, for IsEmpty: GetStartMeasure calls IsEmpty itself, so using it there would
// recurse without end.
std::int16_t FCMusicRegion::StartMeasureField() const {
    return bytes::ReadSigned16(record_, StartMeasureOffset);
}

std::int16_t FCMusicRegion::EndMeasureField() const {
    return bytes::ReadSigned16(record_, EndMeasureOffset);
}

std::int32_t FCMusicRegion::GetStartMeasurePos() const {
    return bytes::ReadSigned32(record_, StartPositionOffset);
}

std::int32_t FCMusicRegion::GetEndMeasurePos() const {
    return bytes::ReadSigned32(record_, EndPositionOffset);
}

void FCMusicRegion::SetStartStaffList(std::uint16_t staffList) {
    bytes::Write16(record_, StartStaffListOffset, staffList);
}

void FCMusicRegion::SetEndStaffList(std::uint16_t staffList) {
    bytes::Write16(record_, EndStaffListOffset, staffList);
}

void FCMusicRegion::SetStartSlot(std::int16_t slot) {
    bytes::Write16(record_, StartSlotOffset, static_cast<std::uint16_t>(slot));
}

void FCMusicRegion::SetEndSlot(std::int16_t slot) {
    bytes::Write16(record_, EndSlotOffset, static_cast<std::uint16_t>(slot));
}

void FCMusicRegion::SetStartMeasure(std::int16_t measure) {
    bytes::Write16(record_, StartMeasureOffset, static_cast<std::uint16_t>(measure));
}

void FCMusicRegion::SetEndMeasure(std::int16_t measure) {
    bytes::Write16(record_, EndMeasureOffset, static_cast<std::uint16_t>(measure));
}

void FCMusicRegion::SetStartMeasurePos(std::int32_t position) {
    bytes::Write32(record_, StartPositionOffset, static_cast<std::uint32_t>(position));
}

void FCMusicRegion::SetEndMeasurePos(std::int32_t position) {
    bytes::Write32(record_, EndPositionOffset, static_cast<std::uint32_t>(position));
}
