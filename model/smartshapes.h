// Smart shapes with their segments, the host's two indexes of them (measure marks with center
// shapes, entry marks), and expressions.
#pragma once

#include <cstdint>
#include <memory>

#include "model/entryrecord.h"
#include "model/records.h"

class FCCell;
class FCMusicRegion;
class FCNoteEntry;
class FCSmartShape;

// A view on one end of a shape, inside the shape's own record: a load of the shape shows here at
// once, and a change here is a change of the shape's record.
class FCSmartShapeSegment : public __FCBase {
public:
    static constexpr int Size = 30;

    FCSmartShapeSegment(std::uint8_t* data, FCSmartShape* shape) : data_(data), shape_(shape) {}
    const char* ClassName() const override { return "FCSmartShapeSegment"; }

    std::uint16_t GetStaff() const { return bytes::Read16(data_, StaffOffset); }
    void SetStaff(std::uint16_t staffID) { bytes::Write16(data_, StaffOffset, staffID); }
    std::int16_t GetMeasure() const { return bytes::ReadSigned16(data_, MeasureOffset); }
    void SetMeasure(std::int16_t measure) {
        bytes::Write16(data_, MeasureOffset, static_cast<std::uint16_t>(measure));
    }
    // One field, read by the shape's attachment: an entry number for entry-attached shapes,
    // else the position of the end in its measure.
    std::uint32_t GetEntryNumber() const { return bytes::Read32(data_, PlaceOffset); }
    void SetEntryNumber(std::uint32_t number) { bytes::Write32(data_, PlaceOffset, number); }
    std::int32_t GetMeasurePos() const { return bytes::ReadSigned32(data_, PlaceOffset); }
    void SetMeasurePos(std::int32_t position) {
        bytes::Write32(data_, PlaceOffset, static_cast<std::uint32_t>(position));
    }
    // Attaches the end to the entry and marks the entry as carrying a shape; a null entry
    // only clears the entry number.
    void SetEntry(FCNoteEntry* entry);

    FCSmartShape* GetShape() const { return shape_; }

private:
    static constexpr int StaffOffset = 0;
    static constexpr int MeasureOffset = 2;
    static constexpr int PlaceOffset = 4;

    std::uint8_t* data_;
    FCSmartShape* shape_;
};

class FCSmartShape : public __FCNoInciOther {
public:
    static constexpr std::uint32_t NewShapeFlags = 0x00000200;
    static constexpr std::uint32_t EntryAttachedFlag = 0x40000000;

    // A shape ready to be saved as new: flags of a new shape, zero elsewhere.
    FCSmartShape();
    ~FCSmartShape() override;

    const char* ClassName() const override { return "FCSmartShape"; }
    void* GetDataBuffer() override { return data_; }
    FCSmartShape* CreateElement() override { return new FCSmartShape; }
    std::uint32_t GetTag() override { return 0x4F085378; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    // The host numbers the shape; only its cmper is unassigned.
    [[nodiscard]] bool SaveNew() override;

    // Attaches the ends to the entries that are not null, saves the shape as new and files
    // it under every measure it crosses and under both entries. False only when the shape
    // itself was not created.
    [[nodiscard]] bool SaveNewAttached(FCNoteEntry* leftEntry, FCNoteEntry* rightEntry);

    // The measure marks and center shapes of a saved shape: dropped from a range of measures
    // (the marks of other shapes there stay, in their order), or made anew for every measure
    // from the left end's to the right end's.
    [[nodiscard]] bool DeleteMeasureIndex(int firstMeasure, int lastMeasure);
    [[nodiscard]] bool SaveMeasureIndex();
    // Deletes an entry-attached shape with its measure index and the marks of the entries of
    // both ends, so that nothing is left naming it; loaded end entries may be given, so that
    // they lose their smart-shape bits when they carry no other shape.
    [[nodiscard]] bool DeleteWithIndex(FCNoteEntry* leftEntry = nullptr,
                                       FCNoteEntry* rightEntry = nullptr);
    // The slur kinds among the shape types.
    bool IsSlur();

    std::int16_t GetShapeType() { return SignedField16(ShapeTypeOffset); }
    void SetShapeType(std::int16_t type) {
        SetField16(ShapeTypeOffset, static_cast<std::uint16_t>(type));
    }
    std::uint32_t GetFlags() { return Field32(FlagsOffset); }
    void SetFlags(std::uint32_t flags) { SetField32(FlagsOffset, flags); }
    bool IsEntryAttached() { return (GetFlags() & EntryAttachedFlag) != 0; }
    void SetEntryAttached(bool on);

    // Made on first request; the shape owns them.
    FCSmartShapeSegment* GetLeftSegment();
    FCSmartShapeSegment* GetRightSegment();

    // Moves the loaded shape's end at one entry to another entry, filing it anew under its
    // measures and entries; the shape keeps its number.
    bool MoveEnd(FCNoteEntry* from, FCNoteEntry* to);

private:
    static constexpr int ShapeTypeOffset = 0;
    static constexpr int FlagsOffset = 2;
    static constexpr int LeftSegmentOffset = 6;
    static constexpr int RightSegmentOffset = 36;

    // Center shapes for the middle measures, a measure mark and the smart-shape bit for every
    // measure from the left end's to the right end's.
    [[nodiscard]] bool SaveMeasureIndex(std::uint16_t shapeNumber);
    [[nodiscard]] bool DeleteMarksOfMeasure(std::uint16_t measure);
    [[nodiscard]] bool SaveEntryMark(std::uint16_t shapeNumber, FCNoteEntry* entry);

    std::uint8_t data_[92] = {};
    std::unique_ptr<FCSmartShapeSegment> leftSegment_;
    std::unique_ptr<FCSmartShapeSegment> rightSegment_;
};

// The record of one middle measure of a shape; the host keeps its contents to itself.
class FCCenterSmartShape : public __FCNoInciDetail {
public:
    const char* ClassName() const override { return "FCCenterSmartShape"; }
    void* GetDataBuffer() override { return data_; }
    FCCenterSmartShape* CreateElement() override { return new FCCenterSmartShape; }
    std::uint32_t GetTag() override { return 0x44034378; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // Creates an empty center shape of the shape; the number the host gave it, 0 on failure.
    [[nodiscard]] std::uint16_t SaveNewForShape(std::uint16_t shapeNumber);

private:
    std::uint8_t data_[22] = {};
};

// A shape filed under a measure.
class FCSmartShapeMeasureMark : public __FCInciOther {
public:
    const char* ClassName() const override { return "FCSmartShapeMeasureMark"; }
    void* GetDataBuffer() override { return data_; }
    FCSmartShapeMeasureMark* CreateElement() override { return new FCSmartShapeMeasureMark; }
    std::uint32_t GetTag() override { return 0x6F744D78; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // 0 when the mark names no shape.
    std::uint16_t GetShapeNumber() { return Field16(0); }
    // 0 in the shape's first and last measure.
    std::uint16_t GetCenterShapeNumber() { return Field16(2); }
    // Makes the record a new mark of its own: the two numbers, zero elsewhere.
    void FillNew(std::uint16_t shapeNumber, std::uint16_t centerShapeNumber);

private:
    std::uint8_t data_[12] = {};
};

class FCSmartShapeMeasureMarks : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCSmartShapeMeasureMarks"; }
    FCSmartShapeMeasureMark* CreateElement() override { return new FCSmartShapeMeasureMark; }
    // The marks of every measure of the document, in measure order.
    int LoadAll() override;

    FCSmartShapeMeasureMark* GetItemAt(int index) const {
        return static_cast<FCSmartShapeMeasureMark*>(__FCCollection::GetItemAt(index));
    }

    // One mark for each shape whose both ends lie inside the region, in measure order; marks
    // that name no shape, or a shape that does not load, stay for the caller to skip.
    int LoadAllInRegion(const FCMusicRegion* region);
    // Keeps the first mark of each shape number; the survivors keep their order.
    void RemoveDuplicateShapes();

private:
    void AppendMarksOfMeasure(std::uint16_t measure);
    // Both ends of the mark's shape lie inside; a mark that cannot be resolved counts as inside.
    static bool IsMarkInside(FCSmartShapeMeasureMark* mark, const FCMusicRegion* region);
};

// A shape filed under a note entry. The entry is marked in its second flags word, not in the
// flags that mark the other entry details.
class FCSmartShapeEntryMark : public __FCEntryDetail {
public:
    static constexpr EntryMarkers Markers{0, entryrecord::SmartShapeFlag};

    const char* ClassName() const override { return "FCSmartShapeEntryMark"; }
    void* GetDataBuffer() override { return data_; }
    FCSmartShapeEntryMark* CreateElement() override { return new FCSmartShapeEntryMark; }
    std::uint32_t GetTag() override { return 0x65644578; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override;

    std::uint16_t GetShapeNumber() { return Field16(0); }
    void SetShapeNumber(std::uint16_t shapeNumber) { SetField16(0, shapeNumber); }
    // A new mark of an entry that is not loaded, whose smart-shape bit is set already.
    [[nodiscard]] bool SaveNewForEntryNumber(std::uint32_t entryNumber);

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

    // Drops the mark of one shape from the entry of that number. The host finds an entry's
    // marks by walking their increments from 0, so the others are written again without a gap.
    // When the entry is given (loaded) and has no marks left, it loses its smart-shape bit.
    [[nodiscard]] static bool DeleteMarkOf(std::uint32_t entryNumber, std::uint16_t shapeNumber,
                                           FCNoteEntry* entry = nullptr);
};

// An expression of a measure, on one staff and for all layers or one.
// Calls visit with each entry-attached smart shape whose mark the entry carries, loaded from its
// number; false as soon as visit gives false. The marks are read once, before any visit.
template <typename Visit>
bool ForEachShapeAttachedTo(FCNoteEntry* entry, Visit visit) {
    FCSmartShapeEntryMarks marks;
    marks.SetNoteEntry(entry);
    marks.LoadAll();
    for (int index = 0; index < marks.GetCount(); ++index) {
        FCSmartShape shape;
        if (!shape.Load(marks.GetItemAt(index)->GetShapeNumber()) || !shape.IsEntryAttached()) {
            continue;
        }
        if (!visit(shape)) return false;
    }
    return true;
}

class FCExpression : public __FCInciOther {
public:
    const char* ClassName() const override { return "FCExpression"; }
    void* GetDataBuffer() override { return data_; }
    FCExpression* CreateElement() override { return new FCExpression; }
    std::uint32_t GetTag() override { return 0x534F4459; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetStaff() { return Field16(StaffOffset); }
    void SetStaff(std::uint16_t staffID) { SetField16(StaffOffset, staffID); }
    std::uint16_t GetFlags() { return Field16(FlagsOffset); }
    // 0 = all layers, 1 to 4 = that layer.
    int GetLayerAssignment() { return GetFlags() & LayerMask; }
    void SetLayerAssignment(int layer) { SetFlagField(LayerMask, 0, layer); }
    // Rewritten together with the layer assignment by the layer tasks.
    int GetSecondLayer() { return (GetFlags() & SecondLayerMask) >> SecondLayerShift; }
    void SetSecondLayer(int layer) { SetFlagField(SecondLayerMask, SecondLayerShift, layer); }
    // The host's values that make two expressions the same expression, wherever they are
    // assigned.
    bool HasSameIdentityAs(FCExpression* other);

private:
    static constexpr int ValueOffset = 0;
    static constexpr int SecondValueOffset = 2;
    static constexpr int StaffOffset = 8;
    static constexpr int FlagsOffset = 10;
    static constexpr int ThirdValueOffset = 16;
    static constexpr std::uint16_t LayerMask = 0x0007;
    static constexpr std::uint16_t SecondLayerMask = 0x0070;
    static constexpr int SecondLayerShift = 4;
    static constexpr std::uint16_t IdentityFlag = 0x0800;

    void SetFlagField(std::uint16_t mask, int shift, int value);

    std::uint8_t data_[24] = {};
};

class FCExpressions : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCExpressions"; }
    FCExpression* CreateElement() override { return new FCExpression; }
    // The expressions of the cell's measure that belong to the cell's staff.
    virtual int LoadAllForCell(const FCCell* cell);

    FCExpression* GetItemAt(int index) const {
        return static_cast<FCExpression*>(__FCCollection::GetItemAt(index));
    }
};
