// Host records: the objects that load, save, create and delete one record each through the
// host's record functions, and the collections that hold every record of a kind.
#pragma once

#include <cstdint>
#include <functional>

#include "core/base.h"
#include "shell/finaleapi.h"

class FCNoteEntry;
class FCNote;
class FCCell;

// Little-endian fields at byte offsets of host buffers. Host data is never cast onto structs:
// its fields are unaligned and its byte order is fixed.
namespace bytes {

inline std::uint8_t Read8(const void* buffer, int offset) {
    return static_cast<const std::uint8_t*>(buffer)[offset];
}

inline std::uint16_t Read16(const void* buffer, int offset) {
    const auto* at = static_cast<const std::uint8_t*>(buffer) + offset;
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint32_t Read32(const void* buffer, int offset) {
    const auto* at = static_cast<const std::uint8_t*>(buffer) + offset;
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline std::int16_t ReadSigned16(const void* buffer, int offset) {
    return static_cast<std::int16_t>(Read16(buffer, offset));
}

inline std::int32_t ReadSigned32(const void* buffer, int offset) {
    return static_cast<std::int32_t>(Read32(buffer, offset));
}

inline void Write8(void* buffer, int offset, std::uint8_t value) {
    static_cast<std::uint8_t*>(buffer)[offset] = value;
}

inline void Write16(void* buffer, int offset, std::uint16_t value) {
    auto* at = static_cast<std::uint8_t*>(buffer) + offset;
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Write32(void* buffer, int offset, std::uint32_t value) {
    auto* at = static_cast<std::uint8_t*>(buffer) + offset;
    for (int index = 0; index < 4; ++index)
        at[index] = static_cast<std::uint8_t>(value >> 8 * index);
}

}  // namespace bytes

// A key the host has yet to assign: the host writes the new number over it.
constexpr std::uint16_t UnassignedKey = 0xFFFF;

// The version stamp of record kinds whose layout never changed.
constexpr fx::Stamp CurrentRecordStamp = 0x12050000;

class __FCBaseData : public __FCBase {
public:
    __FCBaseData() = default;
    // The data pointer points into the object itself, so objects are never copied.
    __FCBaseData(const __FCBaseData&) = delete;
    __FCBaseData& operator=(const __FCBaseData&) = delete;

    const char* ClassName() const override { return "__FCBaseData"; }
    virtual void* GetDataBuffer() = 0;
    virtual void ReleaseDataBuffer() {}
    virtual bool IsDataBufferStale() { return false; }
    virtual __FCBaseData* CreateElement() = 0;
    virtual std::uint32_t GetTag() = 0;
    virtual fx::Stamp GetVersionStamp() { return CurrentRecordStamp; }
    virtual std::int32_t GetDataSize() = 0;
    virtual std::int32_t GetSaveSize() { return loadedSize_; }
    virtual void CopyData(__FCBaseData* other);
    [[nodiscard]] virtual bool Save();
    [[nodiscard]] virtual bool Reload();
    [[nodiscard]] virtual bool DeleteData();
    [[nodiscard]] virtual bool Delete();
    [[nodiscard]] virtual bool LoadFirst() { return false; }
    [[nodiscard]] virtual bool LoadNext();

    std::uint32_t GetCustomTag() const { return customTag_; }
    void SetCustomTag(std::uint32_t tag) { customTag_ = tag; }
    std::int32_t GetLoadedSize() const { return loadedSize_; }
    bool IsLoaded() const { return loadedSize_ > 0; }
    void CopyKeysFrom(const __FCBaseData* other);

protected:
    // The load behind every Load, LoadFirst, LoadNext and Reload, with the keys already set.
    [[nodiscard]] bool LoadWithCurrentKeys();
    // The create behind SaveNew of other and cell records, the unassigned keys already set.
    [[nodiscard]] bool CreateWithCurrentKeys();
    // Save without asking whether anything was loaded, for data made in place.
    [[nodiscard]] bool SaveWithCurrentKeys();
    // After a create or save of data that was not loaded.
    void TakeSaveSizeAsLoaded() { loadedSize_ = GetSaveSize(); }
    // For a record filled in by the plug-in itself, so that it can be saved without a load.
    void TakeDataSizeAsLoaded() { loadedSize_ = GetDataSize(); }
    // The code of a custom kind: the object's custom code when set, else the kind's own.
    std::uint32_t CustomTagOr(std::uint32_t tag) const {
        return customTag_ != 0 ? customTag_ : tag;
    }

    void* KeyBlock() { return keys_; }
    std::uint16_t Key16(int offset) const { return bytes::Read16(keys_, offset); }
    std::uint32_t Key32(int offset) const { return bytes::Read32(keys_, offset); }
    void SetKey16(int offset, std::uint16_t value) { bytes::Write16(keys_, offset, value); }
    void SetKey32(int offset, std::uint32_t value) { bytes::Write32(keys_, offset, value); }

    // The record data, taken from GetDataBuffer on first use.
    std::uint8_t* Data();
    std::uint8_t Field8(int offset) { return bytes::Read8(Data(), offset); }
    std::uint16_t Field16(int offset) { return bytes::Read16(Data(), offset); }
    std::int16_t SignedField16(int offset) { return bytes::ReadSigned16(Data(), offset); }
    std::uint32_t Field32(int offset) { return bytes::Read32(Data(), offset); }
    std::int32_t SignedField32(int offset) { return bytes::ReadSigned32(Data(), offset); }
    void SetField8(int offset, std::uint8_t value) { bytes::Write8(Data(), offset, value); }
    void SetField16(int offset, std::uint16_t value) { bytes::Write16(Data(), offset, value); }
    void SetField32(int offset, std::uint32_t value) { bytes::Write32(Data(), offset, value); }

private:
    std::uint32_t customTag_ = 0;
    std::uint8_t* data_ = nullptr;
    std::int32_t loadedSize_ = 0;
    std::uint8_t keys_[8] = {};
};

// Records keyed by (cmper, inci).
class __FCOther : public __FCBaseData {
public:
    const char* ClassName() const override { return "__FCOther"; }
    std::uint16_t GetItemCmper() const { return Key16(0); }
    std::uint16_t GetItemInci() const { return Key16(2); }

protected:
    void SetOtherKeys(std::uint16_t cmper, std::uint16_t inci);
};

class __FCNoInciOther : public __FCOther {
public:
    const char* ClassName() const override { return "__FCNoInciOther"; }
    [[nodiscard]] bool LoadFirst() override { return Load(1); }
    [[nodiscard]] virtual bool Load(std::uint16_t cmper);
    [[nodiscard]] virtual bool SaveAs(std::uint16_t cmper);
    [[nodiscard]] virtual bool SaveNew();
    virtual std::uint16_t GetItemNo() const { return GetItemCmper(); }
};

class __FCInciOther : public __FCOther {
public:
    const char* ClassName() const override { return "__FCInciOther"; }
    [[nodiscard]] virtual bool Load(std::uint16_t cmper, std::uint16_t inci);
    [[nodiscard]] virtual bool SaveNew(std::uint16_t cmper);
};

class __FCPrefsBase : public __FCBaseData {
public:
    const char* ClassName() const override { return "__FCPrefsBase"; }
    [[nodiscard]] bool LoadFirst() override { return Load(1); }
    [[nodiscard]] virtual bool Load(std::uint16_t number);
    std::uint16_t GetItemNo() const { return Key16(0); }
};

// Numbered 0, 1, 2 ... without gaps, so the next one is found without asking the host.
class __FCGlobals : public __FCBaseData {
public:
    const char* ClassName() const override { return "__FCGlobals"; }
    [[nodiscard]] bool LoadFirst() override { return Load(0); }
    [[nodiscard]] bool LoadNext() override {
        return Load(static_cast<std::uint16_t>(GetItemNo() + 1));
    }
    [[nodiscard]] bool Load(std::uint16_t number);
    std::uint16_t GetItemNo() const { return Key16(0); }
};

// Records keyed by two numbers and an inci.
class __FCDetail : public __FCBaseData {
public:
    const char* ClassName() const override { return "__FCDetail"; }
    std::uint16_t GetFirstNumber() const { return Key16(0); }
    std::uint16_t GetSecondNumber() const { return Key16(2); }
    std::uint16_t GetItemInci() const { return Key16(4); }

protected:
    void SetDetailKeys(std::uint16_t first, std::uint16_t second, std::uint16_t inci);
};

class __FCNoInciDetail : public __FCDetail {
public:
    const char* ClassName() const override { return "__FCNoInciDetail"; }
    [[nodiscard]] bool Load(std::uint16_t first, std::uint16_t second);
};

// The bits of an entry record that tell the host to look for an entry's records of one kind;
// the host shows them only when the entry carries all of these bits.
struct EntryMarkers {
    std::uint32_t flags = 0;
    std::uint16_t secondFlags = 0;

    static constexpr EntryMarkers OfFlagBits(int bit, int otherBit) {
        return {std::uint32_t{1} << bit | std::uint32_t{1} << otherBit, 0};
    }
    static constexpr EntryMarkers OfFlagBit(int bit) { return OfFlagBits(bit, bit); }
    // Every bit of the entry's two flags words; none without a record.
    static EntryMarkers CarriedBy(const FCNoteEntry* entry);

    // Whether the host shows the records of the kind of an entry that carries these bits.
    constexpr bool AreAllIn(const EntryMarkers& carried) const {
        return (carried.flags & flags) == flags &&
               (carried.secondFlags & secondFlags) == secondFlags;
    }
    // Whether an entry that carries these bits may hold records of the kind, shown or not.
    constexpr bool AnyIn(const EntryMarkers& carried) const {
        return (carried.flags & flags) != 0 || (carried.secondFlags & secondFlags) != 0;
    }
    bool AreAllOn(const FCNoteEntry* entry) const { return AreAllIn(CarriedBy(entry)); }
    bool operator==(const EntryMarkers&) const = default;
};

// Records attached to one note entry, keyed by (entry number, inci); the owner entry carries
// a flag bit per kind that tells the host to look for them.
class __FCEntryDetail : public __FCBaseData {
public:
    const char* ClassName() const override { return "__FCEntryDetail"; }
    __FCEntryDetail* CreateElement() override = 0;
    std::int32_t GetSaveSize() override { return GetDataSize(); }
    [[nodiscard]] bool Reload() override { return LoadWithCurrentKeys(); }
    [[nodiscard]] bool LoadFirst() override;
    [[nodiscard]] bool LoadNext() override;
    [[nodiscard]] virtual bool Load(std::uint32_t entryNumber, std::uint16_t inci);
    virtual void SetNoteEntry(FCNoteEntry* entry);
    [[nodiscard]] virtual bool SaveNew();
    virtual void SetEntryFlag(FCNoteEntry* entry, bool on) = 0;
    // Deletes every record of this kind the entry has, whatever increments are missing.
    [[nodiscard]] bool DeleteAllOfEntry(std::uint32_t entryNumber);

    FCNoteEntry* GetNoteEntry() const { return owner_; }
    std::uint32_t GetItemEntryNumber() const { return Key32(0); }
    std::uint16_t GetItemInci() const { return Key16(4); }

protected:
    void SetEntryDetailKeys(std::uint32_t entryNumber, std::uint16_t inci);
    // Sets or clears one bit of the entry record's flags; null entries are left alone.
    static void SetEntryFlagBit(FCNoteEntry* entry, int bit, bool on);

private:
    // The inci of the entry's last record of this kind, or UnassignedKey when it has none.
    std::uint16_t FindLastInci(std::uint32_t entryNumber);

    FCNoteEntry* owner_ = nullptr;
};

// Entry details that belong to one note of the entry, found by the note ID in their data.
class __FCEntryDetailNoteID : public __FCEntryDetail {
public:
    // Every note-attached kind marks its entry with this bit, besides the kind's note flag.
    static constexpr int EntryFlagBit = 22;

    const char* ClassName() const override { return "__FCEntryDetailNoteID"; }
    __FCEntryDetailNoteID* CreateElement() override = 0;
    [[nodiscard]] bool SaveNew() override;
    virtual void SetNoteID(std::uint16_t noteID) { SetField16(NoteIDOffset, noteID); }
    virtual bool IsForNoteID(std::uint16_t noteID) { return Field16(NoteIDOffset) == noteID; }
    virtual void SetNoteFlag(FCNote* note, bool on) = 0;
    virtual bool HasNoteFlag(FCNote* note) = 0;
    void SetEntryFlag(FCNoteEntry* entry, bool on) override;

    std::uint16_t FindInciForNote(FCNoteEntry* entry, std::uint16_t noteID);
    [[nodiscard]] bool LoadForNote(FCNote* note);
    [[nodiscard]] bool SaveForNote(FCNote* note);

protected:
    static constexpr int NoteIDOffset = 0;
    // Sets, clears or reads one bit of the flags of the note's entry.
    static void SetNoteEntryFlagBit(FCNote* note, int bit, bool on);
    static bool NoteEntryFlagBit(FCNote* note, int bit);
};

// Records of one cell (staff in a measure), keyed by (staff ID, measure, inci).
class __FCCellDetail : public __FCBaseData {
public:
    const char* ClassName() const override { return "__FCCellDetail"; }
    std::int32_t GetSaveSize() override { return GetDataSize(); }
    [[nodiscard]] bool LoadFirst() override;
    [[nodiscard]] bool LoadNext() override { return false; }
    [[nodiscard]] virtual bool SaveNew();

    FCCell* GetCell() const { return owner_; }
    void SetCell(FCCell* cell) { owner_ = cell; }
    std::uint16_t GetItemStaff() const { return Key16(0); }
    std::uint16_t GetItemMeasure() const { return Key16(2); }
    std::uint16_t GetItemInci() const { return Key16(4); }

protected:
    void SetCellKeys(std::uint16_t staffID, std::uint16_t measure, std::uint16_t inci);

private:
    FCCell* owner_ = nullptr;
};

class __FCNoInciCellDetail : public __FCCellDetail {
public:
    const char* ClassName() const override { return "__FCNoInciCellDetail"; }
};

class __FCCollectionData : public __FCCollection {
public:
    const char* ClassName() const override { return "__FCCollectionData"; }
    virtual __FCBaseData* CreateElement() = 0;
    virtual int LoadAll();
    [[nodiscard]] virtual bool SaveAll();

    std::uint32_t GetCustomTag() const { return customTag_; }
    void SetCustomTag(std::uint32_t tag) { customTag_ = tag; }
    __FCBaseData* GetItemAt(int index) const {
        return static_cast<__FCBaseData*>(__FCCollection::GetItemAt(index));
    }

protected:
    // Walks the probe from its first record on (LoadFirst, then LoadNext) and appends a copy
    // of each record; attach gives each copy what the probe had beyond keys and data.
    int LoadFromProbe(__FCBaseData* probe, const std::function<void(__FCBaseData*)>& attach);
    // A new item that holds a copy of the probe's keys, custom code and record.
    __FCBaseData* CopyOfProbe(__FCBaseData* probe);

private:
    std::uint32_t customTag_ = 0;
};

// All increments of one cmper are loaded, replaced and deleted together.
class __FCCollectionInciOther : public __FCCollectionData {
public:
    const char* ClassName() const override { return "__FCCollectionInciOther"; }
    __FCInciOther* CreateElement() override = 0;
    [[nodiscard]] virtual bool DeleteAllRecords(std::uint16_t cmper);
    virtual int LoadAllForItem(std::uint16_t cmper);
    [[nodiscard]] virtual bool SaveAllAsNew(std::uint16_t cmper);

    __FCInciOther* GetItemAt(int index) const {
        return static_cast<__FCInciOther*>(__FCCollection::GetItemAt(index));
    }

protected:
    __FCInciOther* CreateProbe();

private:
    // The number of records (cmper, 0), (cmper, 1) ... before the first that does not load.
    int CountRecords(__FCInciOther* probe, std::uint16_t cmper);
};

// The entry details of one kind of one owner entry. Saving makes them new records of the
// owner, so a collection loaded from one entry can be saved onto another.
class __FCCollectionEntryDetail : public __FCCollectionData {
public:
    const char* ClassName() const override { return "__FCCollectionEntryDetail"; }
    __FCEntryDetail* CreateElement() override = 0;
    int LoadAll() override;
    [[nodiscard]] bool SaveAll() override;

    FCNoteEntry* GetNoteEntry() const { return owner_; }
    void SetNoteEntry(FCNoteEntry* entry) { owner_ = entry; }
    __FCEntryDetail* GetItemAt(int index) const {
        return static_cast<__FCEntryDetail*>(__FCCollection::GetItemAt(index));
    }

private:
    FCNoteEntry* owner_ = nullptr;
};

class __FCCollectionDetail : public __FCCollectionData {
public:
    const char* ClassName() const override { return "__FCCollectionDetail"; }
};

class __FCCollectionNoInciCellDetail : public __FCCollectionData {
public:
    const char* ClassName() const override { return "__FCCollectionNoInciCellDetail"; }
};
