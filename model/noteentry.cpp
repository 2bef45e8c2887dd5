/*
 * Reads and edits host entry records in place: an entry object is a view on one record, and its
 * note objects are views on the note slots inside that record. Changes to the number of notes go
 * to the record first, then the note objects are destroyed and built again from it, so note
 * pointers taken before such a call must not be used afterwards. Entries are linked to their
 * predecessor and successor as they are built, and the grace, measure and beam questions walk
 * those links. The collection builds the entries of whole frames into blocks it owns, falling back
 * to single heap objects. The free functions at the end work on raw records and need no entry
 * object.
 */
#include "model/noteentry.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "model/entryrecord.h"
#include "model/records.h"
#include "model/staves.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"

namespace {

using namespace entryrecord;
constexpr std::uint16_t HighestNoteID = 31;

// The index is not checked. It may equal the count, which gives the address just behind the last
// used note.
std::uint8_t* NoteRecordOf(std::uint8_t* entryRecord, int index) {
    return entryRecord + FirstNoteOffset + FCNote::RecordSize * index;
}

int RecordNoteCount(const std::uint8_t* entryRecord) {
    // A count outside the record's note slots would point the notes past the record.
    return std::clamp<int>(bytes::ReadSigned16(entryRecord, NoteCountOffset), 0,
                           FCNoteEntry::MaximumNotes);
}

std::uint16_t NoteIDAt(std::uint8_t* entryRecord, int index) {
    return bytes::Read16(NoteRecordOf(entryRecord, index), NoteIDOffset);
}

// An index of -1 leaves no note out of the search, which is how SmallestFreeNoteID tests a
// candidate.
bool IDTakenByOtherNote(std::uint8_t* entryRecord, int count, int index, std::uint16_t noteID) {
    for (int other = 0; other < count; ++other) {
        if (other != index && NoteIDAt(entryRecord, other) == noteID) return true;
    }
    return false;
}

// The search ends by count + 1 at the latest, because count notes cannot hold more than count
// different IDs. Twelve notes with the IDs 1 to 12 give 13.
std::uint16_t SmallestFreeNoteID(std::uint8_t* entryRecord, int count) {
    std::uint16_t candidate = 1;
    while (IDTakenByOtherNote(entryRecord, count, -1, candidate)) ++candidate;
    return candidate;
}

// Most entries come with distinct IDs above 0, which a mask of the IDs shows in one pass; with
// no early exit, so that chords of many notes branch alike.
bool NoteIDsAreDistinct(std::uint8_t* entryRecord, int count) {
    std::uint64_t seen = 0;
    bool faulty = false;
    for (int index = 0; index < count; ++index) {
        std::uint16_t noteID = NoteIDAt(entryRecord, index);
        // A shift by 64 or more is undefined, so larger IDs get no bit. The zero bit then counts
        // as a fault below and sends the record through the slower pass.
        std::uint64_t bit = noteID < 64 ? std::uint64_t{1} << noteID : 0;
        // For the IDs 1, 2, 2 the mask is 2 after the first note and 6 after the second; the third
        // note's bit, 4, is already in it, so the record is faulty.
        faulty |= (noteID == 0) | (bit == 0) | ((seen & bit) != 0);
        seen |= bit;
    }
    return !faulty;
}

// Gives every note that has ID 0 or shares its ID with a later note an ID of its own. Only the
// low five bits of an ID reach the note flags, so an ID above 31 would alias another note.
void MakeNoteIDsUnique(std::uint8_t* entryRecord, int count) {
    if (NoteIDsAreDistinct(entryRecord, count)) return;
    std::uint16_t highest = 0;
    for (int index = 0; index < count; ++index) {
        highest = std::max(highest, NoteIDAt(entryRecord, index));
    }
    // Each new ID is in the record before the next note is looked at, so of several equal IDs the
    // last one stays. The IDs 2, 2, 5 become 6, 2, 5: the first 2 still has a twin, the second no
    // longer has one.
    for (int index = 0; index < count; ++index) {
        std::uint16_t noteID = NoteIDAt(entryRecord, index);
        if (noteID != 0 && !IDTakenByOtherNote(entryRecord, count, index, noteID)) continue;
        // Counting on from the highest ID avoids a search while there is room up to 31. With 31,
        // 0, 31 there is none, so the first note gets 1, the second gets 2, and the last keeps 31.
        std::uint16_t fresh = highest < HighestNoteID ? static_cast<std::uint16_t>(highest + 1)
                                                      : SmallestFreeNoteID(entryRecord, count);
        bytes::Write16(NoteRecordOf(entryRecord, index), NoteIDOffset, fresh);
        highest = std::max(highest, fresh);
    }
}

// Copies the low five bits of each ID into the note's flags and leaves the other flag bits alone.
// It has to run after the IDs have been made unique, or the flags would keep the old ones.
void MirrorNoteIDsIntoFlags(std::uint8_t* entryRecord, int count) {
    for (int index = 0; index < count; ++index) {
        std::uint8_t* note = NoteRecordOf(entryRecord, index);
        std::uint32_t flags = bytes::Read32(note, NoteFlagsOffset) & ~NoteIDMirrorMask;
        flags |= static_cast<std::uint32_t>(bytes::Read16(note, NoteIDOffset) & 0x1F)
                 << NoteIDMirrorShift;
        bytes::Write32(note, NoteFlagsOffset, flags);
    }
}

// With a full record the length is 0 and nothing is written.
void ZeroUnusedNoteRecords(std::uint8_t* entryRecord, int count) {
    std::memset(NoteRecordOf(entryRecord, count), 0,
                static_cast<std::size_t>(FCNote::RecordSize * (FCNoteEntry::MaximumNotes - count)));
}

// A rest needs one note record, the one that places it.
void GiveRestItsNote(std::uint8_t* entryRecord) {
    // Writes just the flags of the note, so the slot must have been zeroed before;
    // NormalizeEntryRecord does that through ZeroUnusedNoteRecords with a count of 0.
    bytes::Write16(entryRecord, NoteCountOffset, 1);
    bytes::Write32(NoteRecordOf(entryRecord, 0), NoteFlagsOffset, CreatedNoteFlags);
    std::uint32_t flags = bytes::Read32(entryRecord, FlagsOffset);
    bytes::Write32(entryRecord, FlagsOffset, flags | std::uint32_t{1} << FCNoteEntry::NoNotesBit);
}

std::int16_t StaffOfFrame(const fx::Frame* frame) {
    if (frame == nullptr) return 0;
    return fx::SlotToInst(static_cast<std::int16_t>(frame->slot), frame->staffList);
}

// Compares instead of subtracting, so the result is -1, 0 or 1 and cannot overflow.
int SignedCompare(std::int32_t left, std::int32_t right) { return (left > right) - (left < right); }

// Orders two notes by displacement, then by alteration.
int ComparePitch(const FCNote* left, const FCNote* right) {
    int byDisplacement = SignedCompare(left->GetDisplacement(), right->GetDisplacement());
    if (byDisplacement != 0) return byDisplacement;
    return SignedCompare(left->GetRaiseLower(), right->GetRaiseLower());
}

// Loads the preferences on each call. If they cannot be loaded, beamed rests start no groups.
bool BeamedRestsStartGroups() {
    FCMiscDocPrefs preferences;
    if (!preferences.Load(1)) return false;
    return preferences.GetBeamRestsRule();
}

bool InOtherLayer(const FCNoteEntry* entry, const FCNoteEntry* other) {
    const fx::Frame* frame = entry->GetFrame();
    const fx::Frame* otherFrame = other->GetFrame();
    // Two entries without a frame count as being in the same layer; an entry with a frame and one
    // without count as being in different layers.
    if (frame == nullptr || otherFrame == nullptr) return frame != otherFrame;
    return frame->layerIndex != otherFrame->layerIndex;
}

}  // namespace

// The accessors of a note do not test its record pointer, unlike those of the entry, so the note
// must be bound to a record.
std::int16_t FCNote::GetDisplacement() const {
    return bytes::ReadSigned16(record_, DisplacementOffset);
}

void FCNote::SetDisplacement(std::int16_t displacement) {
    bytes::Write16(record_, DisplacementOffset, static_cast<std::uint16_t>(displacement));
}

std::int16_t FCNote::GetRaiseLower() const {
    return bytes::ReadSigned16(record_, RaiseLowerOffset);
}

void FCNote::SetRaiseLower(std::int16_t raiseLower) {
    bytes::Write16(record_, RaiseLowerOffset, static_cast<std::uint16_t>(raiseLower));
}

std::uint16_t FCNote::GetNoteID() const { return bytes::Read16(record_, NoteIDOffset); }

void FCNote::SetNoteID(std::uint16_t noteID) { bytes::Write16(record_, NoteIDOffset, noteID); }

std::uint32_t FCNote::GetFlags() const { return bytes::Read32(record_, NoteFlagsOffset); }

bool FCNote::GetFlagBit(int bit) const { return (GetFlags() >> bit & 1) != 0; }

void FCNote::SetFlagBit(int bit, bool on) {
    std::uint32_t mask = std::uint32_t{1} << bit;
    bytes::Write32(record_, NoteFlagsOffset, on ? GetFlags() | mask : GetFlags() & ~mask);
}

// Compares the stored fields and no key, so a match means the same pitch only where both notes are
// under the same key. FindSamePitchNote tests for that first.
bool FCNote::HasSamePitchFields(const FCNote* other) const {
    return other != nullptr && ComparePitch(this, other) == 0;
}

FCNoteEntry::FCNoteEntry(void* record, fx::Frame* frame, FCNoteEntry* previous)
    : FCNoteEntry(record, frame, previous, StaffOfFrame(frame)) {}

FCNoteEntry::FCNoteEntry(void* record, fx::Frame* frame, FCNoteEntry* previous,
                         std::int16_t staffID)
    : measure_(frame != nullptr ? static_cast<std::int16_t>(frame->measure) : 0),
      staffID_(staffID),
      record_(static_cast<std::uint8_t*>(record)),
      frame_(frame),
      previous_(previous) {
    // Starts out true for an entry with a number and false for one numbered 0 or without a record.
    // SetFlagBit turns it on later when it sets one of the bits in RestClearedDetailMask.
    mayHideClearedDetails_ = GetEntryNumber() != 0;
    // The storage has to be handed over before AddRecordNotes, which builds the first notes in it
    // and adds them to the collection.
    LendItemArray(noteItems_, NotesInEntry);
    SetItemStorage(noteStorage_, sizeof noteStorage_);
    // Passing the predecessor links both ways, so entries built in order form a chain that can be
    // walked in either direction.
    if (previous != nullptr) previous->SetNext(this);
    AddRecordNotes();
}

// The notes go while their storage still exists; those in it are plain views on the record,
// with nothing to free.
FCNoteEntry::~FCNoteEntry() { ClearAllLeavingStoredItems(); }

// As a destroying delete this runs in place of the usual destructor call and has to make that call
// itself. The flag is read first because the entry no longer exists afterwards. An entry in a
// block is destroyed without freeing its memory, which belongs to the collection's entryBlocks_.
void FCNoteEntry::operator delete(FCNoteEntry* entry, std::destroying_delete_t) {
    bool builtInBlock = entry->builtInBlock_;
    entry->~FCNoteEntry();
    if (!builtInBlock) ::operator delete(entry);
}

std::uint32_t FCNoteEntry::GetEntryNumber() const {
    if (record_ == nullptr) return 0;
    return bytes::Read32(record_, NumberOffset);
}

std::int32_t FCNoteEntry::GetDuration() const {
    if (record_ == nullptr) return 0;
    return bytes::Read16(record_, DurationOffset);
}

// Keeps the low 16 bits of the duration, so 65536 would be stored as 0.
void FCNoteEntry::SetDuration(std::int32_t duration) {
    if (record_ == nullptr) return;
    bytes::Write16(record_, DurationOffset, static_cast<std::uint16_t>(duration));
}

std::int32_t FCNoteEntry::GetMeasurePos() const {
    if (record_ == nullptr) return 0;
    return bytes::ReadSigned32(record_, MeasurePosOffset);
}

void FCNoteEntry::SetMeasurePos(std::int32_t position) {
    if (record_ == nullptr) return;
    bytes::Write32(record_, MeasurePosOffset, static_cast<std::uint32_t>(position));
}

std::int32_t FCNoteEntry::GetActualDuration() const {
    if (record_ == nullptr) return 0;
    return bytes::ReadSigned32(record_, ActualDurationOffset);
}

std::uint16_t FCNoteEntry::GetClefIndex() const {
    if (record_ == nullptr) return 0;
    return bytes::Read16(record_, ClefIndexOffset);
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
    // Clearing a bit leaves the member as it is; it goes one way here, from false to true.
    if (on && (mask & RestClearedDetailMask) != 0) mayHideClearedDetails_ = true;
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

bool FCNoteEntry::GetUpdateFlag() const {
    if (record_ == nullptr) return false;
    return (bytes::Read16(record_, SecondFlagsOffset) & UpdateFlag) != 0;
}

// Does nothing on hosts from NewLayoutHost on, so there GetUpdateFlag does not report a mark from
// this call.
void FCNoteEntry::MarkForUpdate() {
    if (record_ == nullptr || fx::HostIsAtLeast(fx::NewLayoutHost)) return;
    std::uint16_t flags = bytes::Read16(record_, SecondFlagsOffset);
    bytes::Write16(record_, SecondFlagsOffset, flags | UpdateFlag);
}

std::uint16_t FCNoteEntry::GetHostLayoutField() const {
    return record_ != nullptr ? bytes::Read16(record_, HostLayoutOffset) : 0;
}

void FCNoteEntry::ResetHostLayoutField() {
    if (record_ != nullptr) bytes::Write16(record_, HostLayoutOffset, 0);
}

// Returns the clamped count of the record, which can differ from GetCount() while the record has
// been changed and BuildNotes has not yet run.
int FCNoteEntry::NoteCount() const { return record_ != nullptr ? RecordNoteCount(record_) : 0; }

// Writes without testing the record, so callers must have one. The note objects do not follow
// until BuildNotes runs or a note is added by hand, as AddNewNote does.
void FCNoteEntry::SetNoteCount(int count) {
    bytes::Write16(record_, NoteCountOffset, static_cast<std::uint16_t>(count));
}

std::uint8_t* FCNoteEntry::NoteRecord(int index) const { return NoteRecordOf(record_, index); }

// Without a slot the note goes on the heap, as happens for indexes from NotesInEntry on.
FCNote* FCNoteEntry::CreateNoteIn(void* slot, int index) {
    if (slot == nullptr) return new FCNote(this, index, NoteRecord(index));
    return new (slot) FCNote(this, index, NoteRecord(index));
}

// The entry's slot of the index, unless a note built before a change of the record still holds
// it; null for a heap block.
void* FCNoteEntry::FreeNoteSlot(int index) {
    if (index >= NotesInEntry) return nullptr;
    void* slot = noteStorage_[index];
    for (int item = 0; item < GetCount(); ++item) {
        if (GetItemAt(item) == slot) return nullptr;
    }
    return slot;
}

// Destroys all note objects, so pointers to them are dead after this call even when the record has
// not changed. The count must be in the record before, since the new notes are made from it.
void FCNoteEntry::BuildNotes() {
    ClearAll();
    AddRecordNotes();
}

void FCNoteEntry::AddRecordNotes() {
    int count = NoteCount();
    Reserve(count);
    for (int index = 0; index < count; ++index) {
        // The slot can be taken by index without asking FreeNoteSlot, because the list is empty
        // here: the entry is either being constructed or has just been cleared.
        Add(CreateNoteIn(index < NotesInEntry ? noteStorage_[index] : nullptr, index));
    }
}

// Moves the view to another record but keeps the note objects, so pointers to them stay good. The
// count is not read again: the new record must hold the same notes in the same slots.
void FCNoteEntry::Retarget(void* record, fx::Frame* frame) {
    record_ = static_cast<std::uint8_t*>(record);
    frame_ = frame;
    for (int index = 0; index < GetCount(); ++index) {
        GetItemAt(index)->Retarget(NoteRecord(GetItemAt(index)->GetIndex()));
    }
}

// An entry holds at most twelve notes, so one of the IDs 1 to 13 is free and a mask of the
// IDs below 64 finds it in one pass. IDs count from 1, so 0 counts as taken.
std::uint16_t FCNoteEntry::GetFreeNoteID() const {
    std::uint64_t taken = 1;
    for (int index = 0; index < GetCount(); ++index) {
        std::uint16_t id = GetItemAt(index)->GetNoteID();
        if (id < 64) taken |= std::uint64_t{1} << id;
    }
    // The number of unbroken low one bits is the lowest free ID. The IDs 1, 2 and 4 with the bit
    // for 0 give binary 10111, which has three low ones, so the result is 3.
    return static_cast<std::uint16_t>(std::countr_one(taken));
}

FCNote* FCNoteEntry::AddNewNote() {
    // Returns null for a rest, a full entry or one without a record. A rest has to go through
    // MakeNote first.
    if (record_ == nullptr || IsRest() || NoteCount() >= MaximumNotes) return nullptr;
    int index = NoteCount();
    std::memset(NoteRecord(index), 0, FCNote::RecordSize);
    // The earlier notes stay alive here, unlike in BuildNotes, so the slot must be checked for a
    // note that still sits in it.
    FCNote* note = CreateNoteIn(FreeNoteSlot(index), index);
    Add(note);
    note->SetFlagBit(FCNote::CreatedBit, true);
    // The new note is already in the list with ID 0, but that does not disturb the search, since 0
    // counts as taken anyway.
    note->SetNoteID(GetFreeNoteID());
    SetNoteCount(index + 1);
    return note;
}

bool FCNoteEntry::HasUnmarkedNote() const {
    for (int index = 0; index < GetCount(); ++index) {
        if (!GetItemAt(index)->IsMarkedForDeletion()) return true;
    }
    return false;
}

// Closes the gaps and keeps the order: with the second of three notes marked, the third moves to
// slot 1 and the count becomes 2. The kept notes are gathered in a separate buffer before the
// slots are overwritten.
void FCNoteEntry::PackUnmarkedNotes() {
    std::uint8_t kept[MaximumNotes * FCNote::RecordSize];
    int keptCount = 0;
    for (int index = 0; index < GetCount(); ++index) {
        const FCNote* note = GetItemAt(index);
        if (note->IsMarkedForDeletion()) continue;
        std::memcpy(kept + FCNote::RecordSize * keptCount++, note->GetRecord(), FCNote::RecordSize);
    }
    std::memcpy(NoteRecord(0), kept, static_cast<std::size_t>(FCNote::RecordSize * keptCount));
    SetNoteCount(keptCount);
    BuildNotes();
}

bool FCNoteEntry::DeleteNote(FCNote* note) {
    // Takes just a note that is still the entry's current object at its index; one of another
    // entry is refused.
    if (note == nullptr || note->GetEntry() != this || GetItemAt(note->GetIndex()) != note) {
        return false;
    }
    // Deletion goes through the mark, so other notes marked earlier disappear in the same call. If
    // no unmarked note is left, the entry becomes a rest.
    note->MarkForDeletion(true);
    if (HasUnmarkedNote()) {
        PackUnmarkedNotes();
    } else {
        MakeRest();
    }
    return true;
}

void FCNoteEntry::RemoveMarkedNotes() {
    bool anyMarked = false;
    for (int index = 0; index < GetCount() && !anyMarked; ++index) {
        anyMarked = GetItemAt(index)->IsMarkedForDeletion();
    }
    if (!anyMarked) return;
    if (HasUnmarkedNote()) {
        PackUnmarkedNotes();
        return;
    }
    // With all notes marked the entry ends up with no notes and its note bit off. Unlike MakeRest,
    // this leaves the flags in RestClearedDetailBits as they are.
    SetNoteCount(0);
    SetFlagBit(NoteEntryBit, false);
    BuildNotes();
}

// Leaves the rest without any note record, not even the one that places it; ResetRestNote writes
// that one.
void FCNoteEntry::MakeRest() {
    if (record_ == nullptr) return;
    SetNoteCount(0);
    BuildNotes();
    SetFlagBit(NoteEntryBit, false);
    for (int bit : RestClearedDetailBits) SetFlagBit(bit, false);
}

void FCNoteEntry::MakeNote() {
    if (record_ == nullptr) return;
    SetFlagBit(NoteEntryBit, true);
    // An entry that has notes keeps them all; the first alone is set back to displacement 0,
    // alteration 0 and ID 0. Without notes a single new one is written and built.
    if (GetCount() > 0) {
        FCNote* first = GetItemAt(0);
        first->SetDisplacement(0);
        first->SetRaiseLower(0);
        first->SetNoteID(0);
        return;
    }
    std::memset(NoteRecord(0), 0, FCNote::RecordSize);
    bytes::Write32(NoteRecord(0), NoteFlagsOffset, CreatedNoteFlags);
    SetNoteCount(1);
    BuildNotes();
}

// Replaces all notes with the one that places a rest, known by RestNoteID, and clears NoNotesBit
// to match. NoteEntryBit is not touched.
void FCNoteEntry::ResetRestNote() {
    if (record_ == nullptr) return;
    ClearAll();
    std::memset(NoteRecord(0), 0, FCNote::RecordSize);
    bytes::Write32(NoteRecord(0), NoteFlagsOffset, CreatedNoteFlags);
    bytes::Write16(NoteRecord(0), NoteIDOffset, FCNote::RestNoteID);
    SetNoteCount(1);
    BuildNotes();
    SetFlagBit(NoNotesBit, false);
}

void FCNoteEntry::SetTieFlags(bool on) {
    if (!IsNote()) return;
    for (int index = 0; index < GetCount(); ++index) GetItemAt(index)->SetTie(on);
}

bool FCNoteEntry::HasTiedNote() const {
    if (!IsNote()) return false;
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetTie()) return true;
    }
    return false;
}

void FCNoteEntry::CopyNotesFrom(const FCNoteEntry* other) {
    if (record_ == nullptr || other == nullptr || other->record_ == nullptr) return;
    int count = other->NoteCount();
    // The two entries may be views on the same record, so the copy must allow for overlap.
    std::memmove(NoteRecord(0), other->NoteRecord(0),
                 static_cast<std::size_t>(FCNote::RecordSize * count));
    SetNoteCount(count);
    BuildNotes();
}

void FCNoteEntry::SetToSingleNote(const FCNote* note) {
    if (record_ == nullptr || note == nullptr || note->GetRecord() == nullptr) return;
    // The note may be one of this entry's own, even the one in slot 0, so its record is copied out
    // before the slot is overwritten. Such a note object is gone after BuildNotes.
    std::uint8_t copied[FCNote::RecordSize];
    std::memcpy(copied, note->GetRecord(), FCNote::RecordSize);
    std::memcpy(NoteRecord(0), copied, FCNote::RecordSize);
    bytes::Write16(NoteRecord(0), NoteIDOffset, 1);
    SetNoteCount(1);
    SetFlagBit(NoteEntryBit, true);
    BuildNotes();
}

void FCNoteEntry::CopyContentsFrom(const FCNoteEntry* other) {
    if (record_ == nullptr || other == nullptr) return;
    // The kind of the entry is settled first, because MakeRest and MakeNote change the notes;
    // copying them earlier would lose or alter them.
    if (other->IsRest()) {
        MakeRest();
    } else {
        MakeNote();
    }
    SetDuration(other->GetDuration());
    // A rest can carry one note that places it, known by its ID. It is copied as well, or the rest
    // would lose its position.
    bool restWithPlacingNote =
        other->GetCount() > 0 && other->GetItemAt(0)->GetNoteID() == FCNote::RestNoteID;
    if (other->IsNote() || restWithPlacingNote) CopyNotesFrom(other);
    SetFlagBit(RewrittenBit, true);
}

// Returns how many notes were added. If the entry fills up on the way, those added so far stay and
// the remaining ones are dropped.
int FCNoteEntry::MergeNotesFrom(FCNoteEntry* other, bool copyTies) {
    if (other == nullptr || !IsNote() || !other->IsNote()) return 0;
    int added = 0;
    for (int index = 0; index < other->GetCount(); ++index) {
        FCNote* source = other->GetItemAt(index);
        // The search includes the notes added in this loop, so under a shared key a pitch that
        // stands twice in the other entry is added at most once.
        if (FindSamePitchNote(source) != nullptr) continue;
        FCNote* note = AddNewNote();
        if (note == nullptr) break;
        note->SetDisplacement(source->GetDisplacement());
        note->SetRaiseLower(source->GetRaiseLower());
        if (copyTies) note->SetTie(source->GetTie());
        ++added;
    }
    if (added > 0) MarkForUpdate();
    return added;
}

// The notes of an entry share its cell, so the key test is made once for all of them.
FCNote* FCNoteEntry::FindSamePitchNote(FCNote* note) const {
    if (!IsNote() || note == nullptr || GetCount() == 0) return nullptr;
    // Under different keys the stored fields cannot be compared, so the MIDI keys decide. C sharp
    // and D flat then count as the same note, while under a shared key their displacements differ
    // and they do not match.
    if (!GetItemAt(0)->SharesKeyWith(note)) {
        std::int16_t midiKey = note->CalcMIDIKey();
        for (int index = 0; index < GetCount(); ++index) {
            if (GetItemAt(index)->CalcMIDIKey() == midiKey) return GetItemAt(index);
        }
        return nullptr;
    }
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->HasSamePitchFields(note)) return GetItemAt(index);
    }
    return nullptr;
}

// Without a given note this returns the highest one, and below the lowest it returns null, so
// feeding each result back in walks the chord downwards. Displacements 0, 4, 2 come out as 4, 2,
// 0. Unison twins come one after the other in record order.
FCNote* FCNoteEntry::FindNextLowerNote(const FCNote* given) const {
    FCNote* result = nullptr;
    bool seen = false;
    for (int index = 0; index < GetCount(); ++index) {
        FCNote* candidate = GetItemAt(index);
        if (given != nullptr && candidate->HasSamePitchFields(given)) {
            if (candidate == given) {
                seen = true;
                continue;
            }
            // Nothing lies closer below than a unison twin.
            if (seen) return candidate;
        }
        if (given != nullptr && ComparePitch(candidate, given) >= 0) continue;
        // The strict comparison keeps the first of several equal notes. The walk needs that: from
        // the first twin it can go on to the second, but starting at the second it would miss the
        // first.
        if (result == nullptr || ComparePitch(candidate, result) > 0) result = candidate;
    }
    return result;
}

// The mirror of FindNextLowerNote, starting from the lowest note. Unison twins come in record
// order here too, so with twins the upward walk is not the exact reverse of the downward one.
FCNote* FCNoteEntry::FindNextHigherNote(const FCNote* given) const {
    FCNote* result = nullptr;
    bool seen = false;
    for (int index = 0; index < GetCount(); ++index) {
        FCNote* candidate = GetItemAt(index);
        if (given != nullptr && candidate->HasSamePitchFields(given)) {
            if (candidate == given) {
                seen = true;
                continue;
            }
            if (seen) return candidate;
        }
        if (given != nullptr && ComparePitch(candidate, given) <= 0) continue;
        if (result == nullptr || ComparePitch(candidate, result) < 0) result = candidate;
    }
    return result;
}

// Counts the grace entries directly before this one in the same measure: the third of a run gets
// 2, the first gets 0. An entry that is no grace note gets -1.
std::int32_t FCNoteEntry::GetGraceIndex() const {
    if (!IsGrace()) return -1;
    std::int32_t index = 0;
    for (const FCNoteEntry* before = previous_;
         before != nullptr && before->IsGrace() && before->GetMeasure() == measure_;
         before = before->GetPrevious()) {
        ++index;
    }
    return index;
}

bool FCNoteEntry::IsInTuplet() const {
    if (frame_ == nullptr || frame_->tuplets == nullptr) return false;
    std::uint32_t number = GetEntryNumber();
    for (int tuplet = 0; tuplet < frame_->tupletCount; ++tuplet) {
        const std::uint8_t* element = frame_->tuplets + fx::TupletElementSize * tuplet;
        // The bounds are clamped to the frame before records are read. A range from -1 to 9 in a
        // frame of six entries is searched from 0 to 5.
        int first = std::max<int>(bytes::ReadSigned16(element, TupletFirstOffset), 0);
        int last =
            std::min<int>(bytes::ReadSigned16(element, TupletLastOffset), frame_->entryCount - 1);
        for (int index = first; index <= last; ++index) {
            // Compared by entry number, not by address, so the answer holds even if the entry's
            // record lies outside the frame.
            if (bytes::Read32(FrameRecord(frame_, index), NumberOffset) == number) return true;
        }
    }
    return false;
}

// Finds tuplets that begin at this entry, not those that merely contain it as IsInTuplet does. The
// buffer must have room for TupletDescriptionSize bytes and stays untouched when the result is
// false.
bool FCNoteEntry::GetFrameTuplet(int n, std::uint8_t* description) const {
    if (frame_ == nullptr || frame_->tuplets == nullptr) return false;
    std::uint32_t number = GetEntryNumber();
    for (int tuplet = 0; tuplet < frame_->tupletCount; ++tuplet) {
        const std::uint8_t* element = frame_->tuplets + fx::TupletElementSize * tuplet;
        int first = bytes::ReadSigned16(element, TupletFirstOffset);
        if (first < 0 || first >= frame_->entryCount) continue;
        if (bytes::Read32(FrameRecord(frame_, first), NumberOffset) != number) continue;
        if (bytes::Read16(element, TupletNumberOffset) != n) continue;
        std::memcpy(description, element + TupletDescriptionOffset, TupletDescriptionSize);
        return true;
    }
    return false;
}

bool FCNoteEntry::IsLastOfMeasure() const {
    return next_ == nullptr || next_->GetMeasure() != measure_;
}

bool FCNoteEntry::NoteEntryStartsBeamGroup() const {
    if (GetFlagBit(BeamBreakBit) || previous_ == nullptr) return true;
    // A quarter or longer carries no beam, so it stands as a group of its own.
    if (GetDuration() >= QuarterDuration) return true;
    if (IsLastOfMeasure() && previous_->GetDuration() != GetDuration() &&
        previous_->GetDuration() >= QuarterDuration) {
        return true;
    }
    // Across a barline or a change of layer the predecessor decides nothing more, so without a
    // beam break the entry continues the group. Within the same measure and layer it starts one if
    // a rest comes before it.
    if (previous_->GetMeasure() != measure_ || InOtherLayer(this, previous_)) return false;
    return previous_->IsRest();
}

// A beamed rest starts a group only where the document lets it and a note follows in its beam.
bool FCNoteEntry::RestStartsBeamGroup() const {
    // For a rest the break bit is required, whereas for a note it is one of several grounds to
    // start a group.
    if (GetDuration() >= QuarterDuration || !GetFlagBit(BeamBreakBit)) return false;
    if (!BeamedRestsStartGroups()) return false;
    for (const FCNoteEntry* after = next_; after != nullptr; after = after->GetNext()) {
        // Each of these ends the beam before a note was reached, so the rest would stand in it
        // alone.
        if (after->GetFlagBit(BeamBreakBit) || after->GetDuration() >= QuarterDuration ||
            after->GetMeasure() != measure_ || InOtherLayer(this, after)) {
            return false;
        }
        if (after->IsNote()) return true;
    }
    return false;
}

bool FCNoteEntry::IsBeamGroupStart() const {
    return IsNote() ? NoteEntryStartsBeamGroup() : RestStartsBeamGroup();
}

// The entries must be destroyed here, while entryBlocks_ still exists; a base destructor would run
// after the members, and with them the blocks, are gone.
__FCNoteEntryCollection::~__FCNoteEntryCollection() { ClearAll(); }

void __FCNoteEntryCollection::ClearEntries() {
    ClearAll();
    entryBlocks_.clear();
    nextSlot_ = nullptr;
    slotsLeft_ = 0;
    entriesToPlace_ = 0;
}

// Empties the collection first, so it has to be called once with the total before the frames are
// appended, not once for each frame.
void __FCNoteEntryCollection::PrepareEntries(int count) {
    ClearEntries();
    if (count <= 0) return;
    Reserve(count);
    entriesToPlace_ = count;
    entryBlocks_.reserve(static_cast<std::size_t>((count + EntriesPerBlock - 1) / EntriesPerBlock));
}

// Hands out slots in order and allocates a block when the last is used up. If blocks held 64
// entries, 100 prepared ones would get a block of 64 and one of 36. Blocks are not resized, so
// entries keep their addresses and the links between them hold. Null means that more entries came
// than were prepared.
void* __FCNoteEntryCollection::NextEntrySlot() {
    if (slotsLeft_ == 0) {
        if (entriesToPlace_ <= 0) return nullptr;
        int size = std::min(entriesToPlace_, EntriesPerBlock);
        entryBlocks_.emplace_back(new EntrySlot[static_cast<std::size_t>(size)]);
        nextSlot_ = entryBlocks_.back().get();
        slotsLeft_ = size;
        entriesToPlace_ -= size;
    }
    --slotsLeft_;
    return (nextSlot_++)->bytes;
}

// The frame's entries share its staff, so the host is asked once.
FCNoteEntry* __FCNoteEntryCollection::AppendFrameEntries(fx::Frame* frame, FCNoteEntry* previous) {
    std::int16_t staffID = StaffOfFrame(frame);
    for (int index = 0; index < frame->entryCount; ++index) {
        void* slot = NextEntrySlot();
        std::uint8_t* record = FrameRecord(frame, index);
        FCNoteEntry* entry = nullptr;
        if (slot != nullptr) {
            entry = new (slot) FCNoteEntry(record, frame, previous, staffID);
            // Must be set before the entry can be deleted, since operator delete reads it to
            // decide whether to free the memory.
            entry->builtInBlock_ = true;
        } else {
            entry = new FCNoteEntry(record, frame, previous, staffID);
        }
        Add(entry);
        previous = entry;
    }
    // The last entry, to be passed in as the predecessor of the next frame so that the chain runs
    // on. An empty frame returns the predecessor it was given.
    return previous;
}

FCNoteEntry* __FCNoteEntryCollection::FindEntryByNumber(std::uint32_t number) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetEntryNumber() == number) return GetItemAt(index);
    }
    return nullptr;
}

std::uint8_t* FrameRecord(const fx::Frame* frame, int index) {
    return frame->entries + fx::EntryRecordSize * index;
}

// The inverse of FrameRecord: gives the index of a record, or -1 if the address is not the start
// of one of the frame's records.
int IndexOfRecordInFrame(const fx::Frame* frame, const std::uint8_t* record) {
    if (frame == nullptr || frame->entries == nullptr || record == nullptr) return -1;
    // Addresses compared as numbers: the record may lie in another buffer altogether.
    auto base = reinterpret_cast<std::uintptr_t>(frame->entries);
    auto at = reinterpret_cast<std::uintptr_t>(record);
    if (at < base) return -1;
    std::uintptr_t offset = at - base;
    // An address inside a record, not at its start, leaves a remainder and is refused.
    if (offset % fx::EntryRecordSize != 0) return -1;
    std::uintptr_t index = offset / fx::EntryRecordSize;
    if (index >= static_cast<std::uintptr_t>(std::max<int>(frame->entryCount, 0))) return -1;
    return static_cast<int>(index);
}

void NormalizeEntryRecord(std::uint8_t* record) {
    int count = RecordNoteCount(record);
    // The order matters: unique IDs before they are mirrored into the flags, and the unused slots
    // zeroed before a rest gets its note in slot 0.
    MakeNoteIDsUnique(record, count);
    MirrorNoteIDsIntoFlags(record, count);
    ZeroUnusedNoteRecords(record, count);
    // Stores the clamped count, so a count of -1 becomes 0 and one of 20 becomes the maximum of
    // twelve.
    bytes::Write16(record, NoteCountOffset, static_cast<std::uint16_t>(count));
    if (count == 0) GiveRestItsNote(record);
}

void NormalizeEntryFrame(fx::Frame* frame) {
    if (frame == nullptr || frame->entries == nullptr) return;
    for (int index = 0; index < frame->entryCount; ++index) {
        NormalizeEntryRecord(FrameRecord(frame, index));
    }
}
