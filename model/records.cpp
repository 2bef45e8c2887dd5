/*
 * Moves fixed-size records between objects and the host's store: a record is addressed by its tag
 * and a small key block, and its bytes pass through a buffer that the derived class supplies. The
 * derived kinds differ mainly in how they lay out and fill the key block before calling the shared
 * load, save, create and walk steps. Details of entries and cells take their keys from an owner,
 * which must be set first, and those of entries also keep flags in step with the stored records.
 * Collections read with one reused probe and keep a separate copy of each record found.
 */
#include "model/records.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/measures.h"
#include "model/entryrecord.h"
#include "model/noteentry.h"
#include "shell/hostinterface.h"

std::uint8_t* __FCBaseData::Data() {
    // Fetched on first use and then kept, because the buffer comes from a virtual call that a base
    // constructor could not direct to the derived class.
    if (data_ == nullptr) data_ = static_cast<std::uint8_t*>(GetDataBuffer());
    return data_;
}

bool __FCBaseData::LoadWithCurrentKeys() {
    // The size goes in as the room available and comes back as what the host reports. With a
    // 12-byte buffer, a reported 20 counts as a failed load and leaves the loaded size at 0.
    const std::int32_t capacity = GetDataSize();
    std::int32_t size = capacity;
    bool loaded = fx::LoadEData(GetTag(), keys_, Data(), &size, GetVersionStamp()) != 0;
    // A size beyond the buffer cannot be true of what the host wrote into it; saving or
    // copying that many bytes would run past the object.
    if (!loaded || size <= 0 || size > capacity) {
        loadedSize_ = 0;
        return false;
    }
    loadedSize_ = size;
    return true;
}

bool __FCBaseData::CreateWithCurrentKeys() {
    return fx::CreateEData(GetTag(), keys_, Data(), GetSaveSize(), GetVersionStamp()) != 0;
}

void __FCBaseData::CopyData(__FCBaseData* other) {
    // The copy is bounded by both sides: 20 loaded bytes going into a 12-byte buffer copy 12 and
    // record 12. A source that holds nothing gives 0, which skips the copy and leaves the old
    // bytes here, though they no longer count as loaded.
    std::int32_t size = std::clamp(other->loadedSize_, 0, GetDataSize());
    if (size > 0) std::memcpy(Data(), other->data_, static_cast<std::size_t>(size));
    loadedSize_ = size;
}

void __FCBaseData::CopyKeysFrom(const __FCBaseData* other) {
    std::memcpy(keys_, other->keys_, sizeof keys_);
}

bool __FCBaseData::SaveWithCurrentKeys() {
    return fx::SaveEData(GetTag(), keys_, Data(), GetSaveSize(), GetVersionStamp()) != 0;
}

bool __FCBaseData::Save() {
    if (!IsLoaded()) return false;
    return SaveWithCurrentKeys();
}

bool __FCBaseData::Reload() {
    if (!IsLoaded()) return false;
    return LoadWithCurrentKeys();
}

bool __FCBaseData::DeleteData() { return fx::DeleteEData(GetTag(), keys_, GetVersionStamp()) != 0; }

bool __FCBaseData::Delete() { return DeleteData(); }

bool __FCBaseData::LoadNext() {
    // The host moves the key block itself to the next record, so the load that follows reads from
    // the new keys. When that load fails, the keys have already moved on.
    if (fx::NextEData(GetTag(), keys_, GetVersionStamp()) == 0) return false;
    return LoadWithCurrentKeys();
}

void __FCOther::SetOtherKeys(std::uint16_t cmper, std::uint16_t inci) {
    SetKey16(0, cmper);
    SetKey16(2, inci);
}

bool __FCNoInciOther::Load(std::uint16_t cmper) {
    SetOtherKeys(cmper, 0);
    return LoadWithCurrentKeys();
}

bool __FCNoInciOther::SaveAs(std::uint16_t cmper) {
    // The new number is set before Save checks that there is data, so the keys stay changed even
    // when the save is refused.
    SetOtherKeys(cmper, 0);
    return Save();
}

bool __FCNoInciOther::SaveNew() {
    // Checked before the keys are touched, so that a refused save leaves the object addressing its
    // old record.
    if (!IsLoaded()) return false;
    SetOtherKeys(UnassignedKey, UnassignedKey);
    return CreateWithCurrentKeys();
}

bool __FCInciOther::Load(std::uint16_t cmper, std::uint16_t inci) {
    SetOtherKeys(cmper, inci);
    return LoadWithCurrentKeys();
}

bool __FCInciOther::SaveNew(std::uint16_t cmper) {
    if (!IsLoaded()) return false;
    // Only the second key is left for the host to assign; the new record joins those already under
    // this cmper.
    SetOtherKeys(cmper, UnassignedKey);
    return CreateWithCurrentKeys();
}

bool __FCPrefsBase::Load(std::uint16_t number) {
    SetKey16(0, number);
    SetKey16(2, 0);
    return LoadWithCurrentKeys();
}

bool __FCGlobals::Load(std::uint16_t number) {
    SetKey16(0, number);
    SetKey16(2, 0);
    return LoadWithCurrentKeys();
}

void __FCDetail::SetDetailKeys(std::uint16_t first, std::uint16_t second, std::uint16_t inci) {
    // Three 16-bit keys at byte offsets 0, 2 and 4. Entry details use the same block differently:
    // a 32-bit entry number fills the first four bytes and the inci stays at 4.
    SetKey16(0, first);
    SetKey16(2, second);
    SetKey16(4, inci);
}

bool __FCNoInciDetail::Load(std::uint16_t first, std::uint16_t second) {
    SetDetailKeys(first, second, 0);
    return LoadWithCurrentKeys();
}

EntryMarkers EntryMarkers::CarriedBy(const FCNoteEntry* entry) {
    const std::uint8_t* record = entry != nullptr ? entry->GetRecord() : nullptr;
    // No entry, or an entry without a record, gives default markers instead of reading through
    // null.
    if (record == nullptr) return {};
    return {bytes::Read32(record, entryrecord::FlagsOffset),
            bytes::Read16(record, entryrecord::SecondFlagsOffset)};
}

void __FCEntryDetail::SetEntryDetailKeys(std::uint32_t entryNumber, std::uint16_t inci) {
    SetKey32(0, entryNumber);
    SetKey16(4, inci);
}

bool __FCEntryDetail::Load(std::uint32_t entryNumber, std::uint16_t inci) {
    SetEntryDetailKeys(entryNumber, inci);
    return LoadWithCurrentKeys();
}

bool __FCEntryDetail::LoadFirst() {
    if (owner_ == nullptr) return false;
    return Load(owner_->GetEntryNumber(), 0);
}

bool __FCEntryDetail::LoadNext() {
    // The step is to the next inci of the same entry, so the walk cannot run into another entry as
    // the host's own walk would. On failure the old inci is put back, so the keys still name the
    // last record reached, but the failed load has reset the loaded size.
    std::uint16_t inci = GetItemInci();
    SetKey16(4, static_cast<std::uint16_t>(inci + 1));
    if (LoadWithCurrentKeys()) return true;
    SetKey16(4, inci);
    return false;
}

void __FCEntryDetail::SetNoteEntry(FCNoteEntry* entry) {
    // The pointer is kept, so the entry must outlive its use here. The inci part of the keys is
    // not changed.
    owner_ = entry;
    SetKey32(0, entry != nullptr ? entry->GetEntryNumber() : 0);
}

bool __FCEntryDetail::SaveNew() {
    if (owner_ == nullptr) return false;
    std::uint32_t entryNumber = owner_->GetEntryNumber();
    SetEntryDetailKeys(entryNumber, UnassignedKey);
    if (!CreateWithCurrentKeys()) return false;
    std::uint16_t inci = GetItemInci();
    // The host may leave the inci key as it was sent; the new record is then taken to be the
    // entry's last. If 0 and 1 existed before, the search ends at 2.
    if (inci == UnassignedKey) inci = FindLastInci(entryNumber);
    if (inci == UnassignedKey) return false;
    SetEntryDetailKeys(entryNumber, inci);
    TakeSaveSizeAsLoaded();
    // Set only once the record exists and its keys are known, so a failed creation does not mark
    // the entry.
    SetEntryFlag(owner_, true);
    return true;
}

bool __FCEntryDetail::DeleteAllOfEntry(std::uint32_t entryNumber) {
    // Starts at inci 0, but a failed first load is no end: the walk then looks for the next record
    // by key. An entry with no records therefore gives true. Afterwards the keys may name a record
    // of another entry.
    SetEntryDetailKeys(entryNumber, 0);
    bool atRecord = LoadWithCurrentKeys();
    for (;;) {
        if (!atRecord && (fx::NextEData(GetTag(), KeyBlock(), GetVersionStamp()) == 0 ||
                          GetItemEntryNumber() != entryNumber)) {
            return true;
        }
        if (!DeleteData()) return false;
        // The keys now name a deleted record, so the next round must ask the host to move on
        // before anything is deleted again.
        atRecord = false;
    }
}

std::uint16_t __FCEntryDetail::FindLastInci(std::uint32_t entryNumber) {
    // A separate object does the walking, so the keys and data of this one survive the search.
    std::unique_ptr<__FCEntryDetail> probe(CreateElement());
    probe->SetCustomTag(GetCustomTag());
    if (!probe->Load(entryNumber, 0)) return UnassignedKey;
    std::uint16_t lastInci = 0;
    // The host walks records in key order, so the entry's records end where another entry's
    // begin.
    while (fx::NextEData(probe->GetTag(), probe->KeyBlock(), probe->GetVersionStamp()) != 0 &&
           probe->GetItemEntryNumber() == entryNumber && probe->LoadWithCurrentKeys()) {
        lastInci = probe->GetItemInci();
    }
    return lastInci;
}

void __FCEntryDetail::SetEntryFlagBit(FCNoteEntry* entry, int bit, bool on) {
    if (entry != nullptr) entry->SetFlagBit(bit, on);
}

void __FCEntryDetailNoteID::SetEntryFlag(FCNoteEntry* entry, bool on) {
    SetEntryFlagBit(entry, EntryFlagBit, on);
}

bool __FCEntryDetailNoteID::SaveNew() {
    // Success here also proves that there is an owner, which is why the entry is used below
    // without a null check.
    if (!__FCEntryDetail::SaveNew()) return false;
    FCNoteEntry* entry = GetNoteEntry();
    if (entry->IsNote()) {
        // The flag goes on every note of the entry, whereas SaveForNote marks just the one it
        // saves for.
        for (int index = 0; index < entry->GetCount(); ++index) {
            SetNoteFlag(entry->GetItemAt(index), true);
        }
    }
    return true;
}

std::uint16_t __FCEntryDetailNoteID::FindInciForNote(FCNoteEntry* entry, std::uint16_t noteID) {
    std::unique_ptr<__FCEntryDetailNoteID> probe(CreateElement());
    probe->SetCustomTag(GetCustomTag());
    std::uint32_t entryNumber = entry != nullptr ? entry->GetEntryNumber() : 0;
    // Tries inci 0, 1, 2 and so on until a load fails, so a gap in the numbers ends the search. If
    // the records are for notes 1, 3 and 3, asking for 3 gives inci 1, the first match.
    for (std::uint16_t inci = 0; inci != UnassignedKey && probe->Load(entryNumber, inci); ++inci) {
        if (probe->IsForNoteID(noteID)) return inci;
    }
    return UnassignedKey;
}

bool __FCEntryDetailNoteID::LoadForNote(FCNote* note) {
    // The note's flag is tested before any record is read: without it the answer is false even if
    // a record exists, so code that stores a record must set the flag too.
    if (note == nullptr || note->GetEntry() == nullptr || !HasNoteFlag(note)) return false;
    std::uint16_t inci = FindInciForNote(note->GetEntry(), note->GetNoteID());
    if (inci == UnassignedKey) return false;
    return Load(note->GetEntry()->GetEntryNumber(), inci);
}

bool __FCEntryDetailNoteID::SaveForNote(FCNote* note) {
    if (note == nullptr || note->GetEntry() == nullptr) return false;
    FCNoteEntry* entry = note->GetEntry();
    std::uint32_t entryNumber = entry->GetEntryNumber();
    // The search result decides between the two ways of saving: a found inci is overwritten, while
    // UnassignedKey serves directly as the key that asks for a new record. The search uses its own
    // probe, so the data waiting here to be saved is not overwritten.
    std::uint16_t inci = FindInciForNote(entry, note->GetNoteID());
    SetNoteID(note->GetNoteID());
    SetEntryDetailKeys(entryNumber, inci);
    if (inci == UnassignedKey) {
        if (!CreateWithCurrentKeys()) return false;
        // The new record's number is found by searching for the note again, which works because
        // the note ID was put into the data before it was created.
        inci = FindInciForNote(entry, note->GetNoteID());
        if (inci == UnassignedKey) return false;
    } else if (!SaveWithCurrentKeys()) {
        return false;
    }
    SetEntryDetailKeys(entryNumber, inci);
    TakeSaveSizeAsLoaded();
    SetNoteFlag(note, true);
    return true;
}

void __FCEntryDetailNoteID::SetNoteEntryFlagBit(FCNote* note, int bit, bool on) {
    if (note != nullptr) SetEntryFlagBit(note->GetEntry(), bit, on);
}

bool __FCEntryDetailNoteID::NoteEntryFlagBit(FCNote* note, int bit) {
    return note != nullptr && note->GetEntry() != nullptr && note->GetEntry()->GetFlagBit(bit);
}

void __FCCellDetail::SetCellKeys(std::uint16_t staffID, std::uint16_t measure, std::uint16_t inci) {
    // The staff comes before the measure here, the reverse of the order in which FCCell's
    // constructor takes them.
    SetKey16(0, staffID);
    SetKey16(2, measure);
    SetKey16(4, inci);
}

bool __FCCellDetail::LoadFirst() {
    if (owner_ == nullptr) return false;
    SetCellKeys(static_cast<std::uint16_t>(owner_->GetStaff()),
                static_cast<std::uint16_t>(owner_->GetMeasure()), 0);
    return LoadWithCurrentKeys();
}

bool __FCCellDetail::SaveNew() {
    if (owner_ == nullptr || !IsLoaded()) return false;
    SetCellKeys(static_cast<std::uint16_t>(owner_->GetStaff()),
                static_cast<std::uint16_t>(owner_->GetMeasure()), UnassignedKey);
    return CreateWithCurrentKeys();
}

__FCBaseData* __FCCollectionData::CopyOfProbe(__FCBaseData* probe) {
    __FCBaseData* item = CreateElement();
    // Keys, tag and data are all that is copied. An owner is not, so collections that need one
    // attach it afterwards. The caller takes over the new item.
    item->CopyKeysFrom(probe);
    item->SetCustomTag(probe->GetCustomTag());
    item->CopyData(probe);
    return item;
}

int __FCCollectionData::LoadFromProbe(__FCBaseData* probe,
                                      const std::function<void(__FCBaseData*)>& attach) {
    // The probe's own LoadFirst and LoadNext decide where the walk starts and ends. The count
    // returned is that of the whole collection, so callers clear it first.
    for (bool loaded = probe->LoadFirst(); loaded; loaded = probe->LoadNext()) {
        __FCBaseData* item = CopyOfProbe(probe);
        attach(item);
        Add(item);
    }
    return GetCount();
}

int __FCCollectionData::LoadAll() {
    ClearAll();
    std::unique_ptr<__FCBaseData> probe(CreateElement());
    probe->SetCustomTag(customTag_);
    return LoadFromProbe(probe.get(), [](__FCBaseData*) {});
}

bool __FCCollectionData::SaveAll() {
    for (int index = 0; index < GetCount(); ++index) {
        __FCBaseData* item = GetItemAt(index);
        item->SetCustomTag(customTag_);
        // Stops at the first failure; items before it stay saved.
        if (!item->Save()) return false;
    }
    return true;
}

__FCInciOther* __FCCollectionInciOther::CreateProbe() {
    __FCInciOther* probe = CreateElement();
    probe->SetCustomTag(GetCustomTag());
    return probe;
}

int __FCCollectionInciOther::CountRecords(__FCInciOther* probe, std::uint16_t cmper) {
    int count = 0;
    while (count < UnassignedKey && probe->Load(cmper, static_cast<std::uint16_t>(count))) ++count;
    return count;
}

bool __FCCollectionInciOther::DeleteAllRecords(std::uint16_t cmper) {
    std::unique_ptr<__FCInciOther> probe(CreateProbe());
    // From the last down, so that no record is renumbered under the walk.
    for (int inci = CountRecords(probe.get(), cmper) - 1; inci >= 0; --inci) {
        if (!probe->Load(cmper, static_cast<std::uint16_t>(inci))) return false;
        if (!probe->DeleteData()) return false;
    }
    return true;
}

int __FCCollectionInciOther::LoadAllForItem(std::uint16_t cmper) {
    ClearAll();
    std::unique_ptr<__FCInciOther> probe(CreateProbe());
    for (int inci = 0; inci < UnassignedKey; ++inci) {
        if (!probe->Load(cmper, static_cast<std::uint16_t>(inci))) break;
        Add(CopyOfProbe(probe.get()));
    }
    return GetCount();
}

bool __FCCollectionInciOther::SaveAllAsNew(std::uint16_t cmper) {
    // The old records go first, so the collection must already hold all that is to be kept. An
    // empty collection simply clears the cmper, and a failure further down leaves only the items
    // saved so far.
    if (!DeleteAllRecords(cmper)) return false;
    for (int index = 0; index < GetCount(); ++index) {
        __FCInciOther* item = GetItemAt(index);
        item->SetCustomTag(GetCustomTag());
        if (!item->SaveNew(cmper)) return false;
    }
    return true;
}

int __FCCollectionEntryDetail::LoadAll() {
    ClearAll();
    // Entry number 0 is treated as having no details, and the host is not asked.
    if (owner_ == nullptr || owner_->GetEntryNumber() == 0) return 0;
    std::unique_ptr<__FCEntryDetail> probe(CreateElement());
    probe->SetCustomTag(GetCustomTag());
    probe->SetNoteEntry(owner_);
    return LoadFromProbe(probe.get(), [this](__FCBaseData* item) {
        static_cast<__FCEntryDetail*>(item)->SetNoteEntry(owner_);
    });
}

bool __FCCollectionEntryDetail::SaveAll() {
    for (int index = 0; index < GetCount(); ++index) {
        __FCEntryDetail* item = GetItemAt(index);
        item->SetCustomTag(GetCustomTag());
        item->SetNoteEntry(owner_);
        // Each item becomes a new record with a new inci; records the entry already has are
        // neither overwritten nor removed.
        if (!item->SaveNew()) return false;
    }
    return true;
}
