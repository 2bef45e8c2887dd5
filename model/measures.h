// Measures, cells, time signatures and the records of a cell.
#pragma once

#include <cstdint>

#include "model/records.h"

class FCMeasure : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCMeasure"; }
    void* GetDataBuffer() override { return data_; }
    FCMeasure* CreateElement() override { return new FCMeasure; }
    std::uint32_t GetTag() override { return 0x534F4D53; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override;

private:
    std::uint8_t data_[30] = {};
};

// Filled from a measure or a cell; there is no host record of its own.
class FCTimeSignature : public __FCBaseData {
public:
    const char* ClassName() const override { return "FCTimeSignature"; }
    void* GetDataBuffer() override { return data_; }
    FCTimeSignature* CreateElement() override { return new FCTimeSignature; }
    std::uint32_t GetTag() override { return 0; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[7] = {};
};

class __FCCompositeTimeSigTopElement : public __FCInciOther {
public:
    const char* ClassName() const override { return "__FCCompositeTimeSigTopElement"; }
    void* GetDataBuffer() override { return data_; }
    __FCCompositeTimeSigTopElement* CreateElement() override {
        return new __FCCompositeTimeSigTopElement;
    }
    std::uint32_t GetTag() override { return 0x6F745455; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[12] = {};
};

class __FCCompositeTimeSigBottomElement : public __FCInciOther {
public:
    const char* ClassName() const override { return "__FCCompositeTimeSigBottomElement"; }
    void* GetDataBuffer() override { return data_; }
    __FCCompositeTimeSigBottomElement* CreateElement() override {
        return new __FCCompositeTimeSigBottomElement;
    }
    std::uint32_t GetTag() override { return 0x6F74544C; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[12] = {};
};

class FCCompositeTimeSigTop : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCCompositeTimeSigTop"; }
    __FCCompositeTimeSigTopElement* CreateElement() override {
        return new __FCCompositeTimeSigTopElement;
    }
    __FCCompositeTimeSigTopElement* GetItemAt(int index) const {
        return static_cast<__FCCompositeTimeSigTopElement*>(__FCCollection::GetItemAt(index));
    }
};

class FCCompositeTimeSigBottom : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCCompositeTimeSigBottom"; }
    __FCCompositeTimeSigBottomElement* CreateElement() override {
        return new __FCCompositeTimeSigBottomElement;
    }
    __FCCompositeTimeSigBottomElement* GetItemAt(int index) const {
        return static_cast<__FCCompositeTimeSigBottomElement*>(__FCCollection::GetItemAt(index));
    }
};

// One staff in one measure: the owner of cell records.
class FCCell : public __FCBase {
public:
    FCCell(std::int32_t measure, std::int32_t staffID) : measure_(measure), staffID_(staffID) {}

    const char* ClassName() const override { return "FCCell"; }
    std::int32_t GetMeasure() const { return measure_; }
    std::int32_t GetStaff() const { return staffID_; }

private:
    std::int32_t measure_;
    std::int32_t staffID_;
};

class FCCellFrameHold : public __FCNoInciCellDetail {
public:
    const char* ClassName() const override { return "FCCellFrameHold"; }
    void* GetDataBuffer() override { return data_; }
    FCCellFrameHold* CreateElement() override { return new FCCellFrameHold; }
    std::uint32_t GetTag() override { return 0x53444746; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[10] = {};
};

class FCCellFrameHolds : public __FCCollectionNoInciCellDetail {
public:
    const char* ClassName() const override { return "FCCellFrameHolds"; }
    FCCellFrameHold* CreateElement() override { return new FCCellFrameHold; }
    FCCellFrameHold* GetItemAt(int index) const {
        return static_cast<FCCellFrameHold*>(__FCCollection::GetItemAt(index));
    }
};

class FCIndependentCellDetail : public __FCNoInciCellDetail {
public:
    const char* ClassName() const override { return "FCIndependentCellDetail"; }
    void* GetDataBuffer() override { return data_; }
    FCIndependentCellDetail* CreateElement() override { return new FCIndependentCellDetail; }
    std::uint32_t GetTag() override { return 0x4402464C; }
    fx::Stamp GetVersionStamp() override { return 0x06000000; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[20] = {};
};

class FCClefDef : public __FCGlobals {
public:
    const char* ClassName() const override { return "FCClefDef"; }
    void* GetDataBuffer() override { return data_; }
    FCClefDef* CreateElement() override { return new FCClefDef; }
    std::uint32_t GetTag() override { return 0x67626366; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override;

private:
    std::uint8_t data_[20] = {};
};
