// Staves, parts, instruments and the document preferences.
#pragma once

#include <cstdint>
#include <memory>

#include "model/records.h"
#include "core/strings.h"

class FCInstrumentDef;
class FCNoteEntry;
class FCPercussionStaff;

// The fields named here sit at the same offsets in the record of every host version.
class FCStaff : public __FCNoInciOther {
public:
    static constexpr std::uint16_t PercussionFlag = 0x2000;
    // Staves with this flag are left alone by the chord-line and layer-merge tasks.
    static constexpr std::uint16_t LeftAloneFlag = 0x0200;
    static constexpr std::uint16_t KeyIgnoredForMidi = 0x0001;
    static constexpr std::uint16_t CellTimesAllowed = 0x4000;
    static constexpr std::uint16_t CellKeysAllowed = 0x8000;

    const char* ClassName() const override { return "FCStaff"; }
    void* GetDataBuffer() override { return data_; }
    FCStaff* CreateElement() override { return new FCStaff; }
    std::uint32_t GetTag() override { return 0x534F4953; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override;

    std::uint16_t GetFlags() { return Field16(FlagsOffset); }
    bool HasFlag(std::uint16_t mask) { return (GetFlags() & mask) != 0; }
    bool IsPercussion() { return HasFlag(PercussionFlag); }
    // The staff's first clef, an FCClefDef number.
    std::uint8_t GetFirstClef() { return Field8(ClefOffset); }
    std::uint16_t GetTranspositionWord() { return Field16(TranspositionOffset); }
    std::uint16_t GetOptions() { return Field16(OptionsOffset); }
    bool HasOption(std::uint16_t mask) { return (GetOptions() & mask) != 0; }
    std::uint16_t GetPlaybackDataNumber() { return Field16(PlaybackDataOffset); }
    std::uint16_t GetPercussionStaffTypeCode() { return Field16(PercussionTypeCodeOffset); }
    std::uint16_t GetPercussionStaffNumber() { return Field16(PercussionNumberOffset); }
    // Both made with the percussion classes (percussion.cpp); the caller owns the result.
    // The staff's percussion staff record, or null when it is no percussion staff or has none.
    FCPercussionStaff* CreatePercussionStaff();
    // The instrument definition that plays a layer (1 to 4), or null.
    FCInstrumentDef* GetLayerInstrumentDef(int layer);

private:
    static constexpr int FlagsOffset = 10;
    static constexpr int ClefOffset = 12;
    static constexpr int TranspositionOffset = 20;
    static constexpr int OptionsOffset = 22;
    static constexpr int PlaybackDataOffset = 84;
    static constexpr int PercussionTypeCodeOffset = 90;
    static constexpr int PercussionNumberOffset = 92;

    std::uint8_t data_[136] = {};
};

// The staff as it is in effect at one place of the score, in the staff record's layout.
class FCCurrentStaffSpec : public FCStaff {
public:
    const char* ClassName() const override { return "FCCurrentStaffSpec"; }
    FCCurrentStaffSpec* CreateElement() override { return new FCCurrentStaffSpec; }
    std::uint32_t GetTag() override { return 0x534F5343; }

    bool LoadFor(std::uint16_t staffID, std::uint16_t measure, std::int32_t position);
    bool LoadForEntry(const FCNoteEntry* entry);
};

class FCPart : public __FCNoInciOther {
public:
    // Part IDs above this one stand for the host's current part.
    static constexpr std::int32_t HighestPartID = 65534;

    explicit FCPart(std::int32_t partID = 0);

    const char* ClassName() const override { return "FCPart"; }
    bool IsSameClass(const __FCBase* other) const override;
    void* GetDataBuffer() override { return data_; }
    FCPart* CreateElement() override { return new FCPart(partID_); }
    std::uint32_t GetTag() override { return 0x6F747044; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // Loads the record of the object's own part.
    [[nodiscard]] bool LoadPart() { return Load(partID_); }
    std::uint16_t GetPartID() const { return partID_; }
    std::int16_t GetDocument() const { return document_; }
    FCString* GetName() { return &name_; }

private:
    std::uint16_t partID_;
    std::int16_t document_;
    FCString name_;
    std::uint8_t data_[12] = {};
};

class FCParts : public __FCCollection {
public:
    const char* ClassName() const override { return "FCParts"; }
    int LoadAll();
    FCPart* GetItemAt(int index) const {
        return static_cast<FCPart*>(__FCCollection::GetItemAt(index));
    }

private:
    bool HasPart(std::uint16_t partID) const;
};

class FCInstrumentDef : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCInstrumentDef"; }
    void* GetDataBuffer() override { return data_; }
    FCInstrumentDef* CreateElement() override { return new FCInstrumentDef; }
    std::uint32_t GetTag() override { return 0x6F744F43; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetPercussionMapNumber() { return Field16(6); }

private:
    std::uint8_t data_[12] = {};
};

// A view on one layer's playback block inside the playback data that made it.
class FCLayerPlaybackData : public __FCBase {
public:
    static constexpr int BlockSize = 8;

    explicit FCLayerPlaybackData(const std::uint8_t* block) : block_(block) {}
    const char* ClassName() const override { return "FCLayerPlaybackData"; }
    // The 16-bit word at an index of the block (0 to 3); 0 outside.
    std::uint16_t GetWord(int index) const;

private:
    const std::uint8_t* block_;
};

class FCInstrumentPlaybackData : public __FCNoInciOther {
public:
    FCInstrumentPlaybackData();
    ~FCInstrumentPlaybackData() override;

    const char* ClassName() const override { return "FCInstrumentPlaybackData"; }
    void* GetDataBuffer() override { return data_; }
    FCInstrumentPlaybackData* CreateElement() override { return new FCInstrumentPlaybackData; }
    std::uint32_t GetTag() override { return 0x4F04504C; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // Layers 1 to 4; null for any other layer or when nothing is loaded. The data owns it.
    FCLayerPlaybackData* GetLayerData(int layer);

private:
    static constexpr int Layers = 4;
    static constexpr int FirstBlockOffset = 16;

    std::uint8_t data_[48] = {};
    std::unique_ptr<FCLayerPlaybackData> layers_[Layers];
};

// One staff in the list of a system; system 0 lists the staves of the score in their order.
// Besides its record it keeps a value of the staff in the system, kept by the host in a
// record of its own only when it differs from 100.
class FCSystemStaff : public __FCInciOther {
public:
    static constexpr std::uint16_t DefaultStaffValue = 100;

    const char* ClassName() const override { return "FCSystemStaff"; }
    void* GetDataBuffer() override { return data_; }
    FCSystemStaff* CreateElement() override { return new FCSystemStaff; }
    std::uint32_t GetTag() override { return 0x534F4975; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void CopyData(__FCBaseData* other) override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;
    [[nodiscard]] bool Load(std::uint16_t cmper, std::uint16_t inci) override;

    std::uint16_t GetStaff() { return Field16(0); }
    void SetStaff(std::uint16_t staffID) { SetField16(0, staffID); }
    std::uint16_t GetStaffValue() const { return staffValue_; }
    void SetStaffValue(std::uint16_t value) { staffValue_ = value; }

private:
    void LoadStaffValue();
    [[nodiscard]] bool SaveStaffValue();

    std::uint8_t data_[24] = {};
    std::uint16_t staffValue_ = DefaultStaffValue;
};

class FCSystemStaves : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCSystemStaves"; }
    FCSystemStaff* CreateElement() override { return new FCSystemStaff; }
    FCSystemStaff* GetItemAt(int index) const {
        return static_cast<FCSystemStaff*>(__FCCollection::GetItemAt(index));
    }
};

class FCGeneralPrefs : public __FCPrefsBase {
public:
    const char* ClassName() const override { return "FCGeneralPrefs"; }
    void* GetDataBuffer() override { return data_; }
    FCGeneralPrefs* CreateElement() override { return new FCGeneralPrefs; }
    std::uint32_t GetTag() override { return 0x70666770; }
    fx::Stamp GetVersionStamp() override { return 0x0D000000; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // The semitones by which the note names' octaves are shifted.
    std::int16_t GetNoteNameOffset() { return SignedField16(40); }

private:
    std::uint8_t data_[66] = {};
};

// The host keeps these preferences in its small option records, not as one record: loading
// assembles the fields from them and saving writes them back there.
class FCMiscDocPrefs : public __FCPrefsBase {
public:
    const char* ClassName() const override { return "FCMiscDocPrefs"; }
    void* GetDataBuffer() override { return data_; }
    FCMiscDocPrefs* CreateElement() override { return new FCMiscDocPrefs; }
    std::uint32_t GetTag() override { return 0x70664D53; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    std::int32_t GetSaveSize() override { return GetDataSize(); }
    [[nodiscard]] bool Load(std::uint16_t number) override;
    [[nodiscard]] bool LoadNext() override { return false; }
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;
    [[nodiscard]] bool DeleteData() override { return false; }

    // The rule that rests may open a beam group: bit 0 of byte 16.
    bool GetBeamRestsRule() { return (Field8(16) & 1) != 0; }
    // Newer hosts only; false on older ones.
    bool GetDocumentOption() const { return documentOption_; }
    void SetDocumentOption(bool on) { documentOption_ = on; }

private:
    [[nodiscard]] bool LoadFields();
    [[nodiscard]] bool SaveFields();
    [[nodiscard]] bool LoadDocumentOption();
    [[nodiscard]] bool SaveDocumentOption();

    std::uint8_t data_[104] = {};
    // Whether the last load assembled every field; a failed one leaves fields half filled.
    bool assembled_ = false;
    bool documentOption_ = false;
};
