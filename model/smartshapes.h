// Smart shapes, their measure and entry marks, and expressions.
#pragma once

#include <cstdint>

#include "model/records.h"

class FCSmartShape : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCSmartShape"; }
    void* GetDataBuffer() override { return data_; }
    FCSmartShape* CreateElement() override { return new FCSmartShape; }
    std::uint32_t GetTag() override { return 0x4F085378; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[92] = {};
};

class FCCenterSmartShape : public __FCNoInciDetail {
public:
    const char* ClassName() const override { return "FCCenterSmartShape"; }
    void* GetDataBuffer() override { return data_; }
    FCCenterSmartShape* CreateElement() override { return new FCCenterSmartShape; }
    std::uint32_t GetTag() override { return 0x44034378; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[22] = {};
};

class FCExpression : public __FCInciOther {
public:
    const char* ClassName() const override { return "FCExpression"; }
    void* GetDataBuffer() override { return data_; }
    FCExpression* CreateElement() override { return new FCExpression; }
    std::uint32_t GetTag() override { return 0x534F4459; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[24] = {};
};

class FCExpressions : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCExpressions"; }
    FCExpression* CreateElement() override { return new FCExpression; }
    FCExpression* GetItemAt(int index) const {
        return static_cast<FCExpression*>(__FCCollection::GetItemAt(index));
    }
};

class FCSmartShapeMeasureMark : public __FCInciOther {
public:
    const char* ClassName() const override { return "FCSmartShapeMeasureMark"; }
    void* GetDataBuffer() override { return data_; }
    FCSmartShapeMeasureMark* CreateElement() override { return new FCSmartShapeMeasureMark; }
    std::uint32_t GetTag() override { return 0x6F744D78; }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[12] = {};
};

class FCSmartShapeMeasureMarks : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCSmartShapeMeasureMarks"; }
    FCSmartShapeMeasureMark* CreateElement() override { return new FCSmartShapeMeasureMark; }
    FCSmartShapeMeasureMark* GetItemAt(int index) const {
        return static_cast<FCSmartShapeMeasureMark*>(__FCCollection::GetItemAt(index));
    }
};

// Marked on its entry in the second flags word, not in the flags of the other entry details.
class FCSmartShapeEntryMark : public __FCEntryDetail {
public:
    const char* ClassName() const override { return "FCSmartShapeEntryMark"; }
    void* GetDataBuffer() override { return data_; }
    FCSmartShapeEntryMark* CreateElement() override { return new FCSmartShapeEntryMark; }
    std::uint32_t GetTag() override { return 0x65644578; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override;

private:
    std::uint8_t data_[10] = {};
};

class FCSmartShapeEntryMarks : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCSmartShapeEntryMarks"; }
    FCSmartShapeEntryMark* CreateElement() override { return new FCSmartShapeEntryMark; }
    FCSmartShapeEntryMark* GetItemAt(int index) const {
        return static_cast<FCSmartShapeEntryMark*>(__FCCollection::GetItemAt(index));
    }
};
