// Staves, parts, instruments and the document preferences.
#pragma once

#include <cstdint>

#include "model/records.h"

class FCStaff : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCStaff"; }
    void* GetDataBuffer() override { return data_; }
    FCStaff* CreateElement() override { return new FCStaff; }
    std::uint32_t GetTag() override { return 0x534F4953; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override;

private:
    std::uint8_t data_[136] = {};
};

// The staff specification in effect at a place of the score, in the staff record's layout.
class FCCurrentStaffSpec : public FCStaff {
public:
    const char* ClassName() const override { return "FCCurrentStaffSpec"; }
    FCCurrentStaffSpec* CreateElement() override { return new FCCurrentStaffSpec; }
    std::uint32_t GetTag() override { return 0x534F5343; }
};

class FCPart : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCPart"; }
    void* GetDataBuffer() override { return data_; }
    FCPart* CreateElement() override { return new FCPart; }
    std::uint32_t GetTag() override { return 0x6F747044; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[12] = {};
};

class FCInstrumentDef : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCInstrumentDef"; }
    void* GetDataBuffer() override { return data_; }
    FCInstrumentDef* CreateElement() override { return new FCInstrumentDef; }
    std::uint32_t GetTag() override { return 0x6F744F43; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[12] = {};
};

class FCInstrumentPlaybackData : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCInstrumentPlaybackData"; }
    void* GetDataBuffer() override { return data_; }
    FCInstrumentPlaybackData* CreateElement() override { return new FCInstrumentPlaybackData; }
    std::uint32_t GetTag() override { return 0x4F04504C; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[48] = {};
};

class FCSystemStaff : public __FCInciOther {
public:
    const char* ClassName() const override { return "FCSystemStaff"; }
    void* GetDataBuffer() override { return data_; }
    FCSystemStaff* CreateElement() override { return new FCSystemStaff; }
    std::uint32_t GetTag() override { return 0x534F4975; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[24] = {};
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

private:
    std::uint8_t data_[66] = {};
};

class FCMiscDocPrefs : public __FCPrefsBase {
public:
    const char* ClassName() const override { return "FCMiscDocPrefs"; }
    void* GetDataBuffer() override { return data_; }
    FCMiscDocPrefs* CreateElement() override { return new FCMiscDocPrefs; }
    std::uint32_t GetTag() override { return 0x70664D53; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[104] = {};
};
