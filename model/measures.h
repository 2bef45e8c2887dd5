// Measures, cells, time signatures and the records of a cell.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/pitch.h"
#include "model/records.h"

class FCCompositeTimeSigTop;
class FCCompositeTimeSigBottom;
class FCMusicRegion;

// Filled from a measure or a cell; there is no host record of its own. With a composite top
// the beats are the number of the composite top records, with a composite bottom the beat
// duration is the number of the composite bottom records.
class FCTimeSignature : public __FCBaseData {
public:
    FCTimeSignature();

    const char* ClassName() const override { return "FCTimeSignature"; }
    void* GetDataBuffer() override { return data_; }
    FCTimeSignature* CreateElement() override { return new FCTimeSignature; }
    std::uint32_t GetTag() override { return 0; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetBeats() { return Field16(BeatsOffset); }
    std::uint16_t GetBeatDuration() { return Field16(BeatDurationOffset); }
    bool GetCompositeTop() { return Field8(CompositeTopOffset) != 0; }
    bool GetCompositeBottom() { return Field8(CompositeBottomOffset) != 0; }
    void SetBeats(std::uint16_t beats) { SetField16(BeatsOffset, beats); }
    void SetBeatDuration(std::uint16_t duration) { SetField16(BeatDurationOffset, duration); }
    void SetCompositeTop(bool on) { SetField8(CompositeTopOffset, on ? 1 : 0); }
    void SetCompositeBottom(bool on) { SetField8(CompositeBottomOffset, on ? 1 : 0); }

    // New collections that the caller owns; empty when the signature is not composite there.
    FCCompositeTimeSigTop* CreateCompositeTop();
    FCCompositeTimeSigBottom* CreateCompositeBottom();

    bool IsOnBeat(std::int32_t position);
    bool HasDottedBeat();

private:
    static constexpr int BeatsOffset = 0;
    static constexpr int BeatDurationOffset = 2;
    static constexpr int CompositeTopOffset = 4;
    static constexpr int CompositeBottomOffset = 5;

    bool IsOnCompositeBeat(std::int32_t position);

    std::uint8_t data_[7] = {};
};

// One element of a composite time signature: a beat count (top) or a beat duration in EDUs
// (bottom), and whether it opens a group.
struct CompositeElement {
    std::int16_t value;
    bool startsGroup;
};

// The elements of all records of one number, in record order, grouped by their markers: an
// element before the first marker belongs to no group.
class _FCCompositeTimeSigElements {
public:
    int GetElementCount() const { return static_cast<int>(elements_.size()); }
    const CompositeElement& GetElement(int index) const { return elements_[index]; }
    int GetGroupCount() const;
    // The element k (from 0) of group g (from 0), or null.
    const CompositeElement* FindGroupElement(int group, int index) const;

protected:
    void ClearElements() { elements_.clear(); }
    void AddElement(CompositeElement element) { elements_.push_back(element); }

private:
    std::vector<CompositeElement> elements_;
};

class __FCCompositeTimeSigTopElement : public __FCInciOther {
public:
    static constexpr int ElementsPerRecord = 2;

    const char* ClassName() const override { return "__FCCompositeTimeSigTopElement"; }
    void* GetDataBuffer() override { return data_; }
    __FCCompositeTimeSigTopElement* CreateElement() override {
        return new __FCCompositeTimeSigTopElement;
    }
    std::uint32_t GetTag() override { return 0x6F745455; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // The record's elements before the first empty one (all of its first four bytes zero).
    int CountElements();
    CompositeElement GetElement(int index);

private:
    static constexpr int ElementSize = 6;

    std::uint8_t data_[12] = {};
};

class __FCCompositeTimeSigBottomElement : public __FCInciOther {
public:
    static constexpr int ElementsPerRecord = 3;

    const char* ClassName() const override { return "__FCCompositeTimeSigBottomElement"; }
    void* GetDataBuffer() override { return data_; }
    __FCCompositeTimeSigBottomElement* CreateElement() override {
        return new __FCCompositeTimeSigBottomElement;
    }
    std::uint32_t GetTag() override { return 0x6F74544C; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // The record's elements before the first with duration 0.
    int CountElements();
    CompositeElement GetElement(int index);

private:
    static constexpr int ElementSize = 4;

    std::uint8_t data_[12] = {};
};

class FCCompositeTimeSigTop : public __FCCollectionInciOther, public _FCCompositeTimeSigElements {
public:
    const char* ClassName() const override { return "FCCompositeTimeSigTop"; }
    __FCCompositeTimeSigTopElement* CreateElement() override {
        return new __FCCompositeTimeSigTopElement;
    }
    int LoadAllForItem(std::uint16_t cmper) override;
    __FCCompositeTimeSigTopElement* GetItemAt(int index) const {
        return static_cast<__FCCompositeTimeSigTopElement*>(__FCCollection::GetItemAt(index));
    }
};

class FCCompositeTimeSigBottom : public __FCCollectionInciOther,
                                 public _FCCompositeTimeSigElements {
public:
    const char* ClassName() const override { return "FCCompositeTimeSigBottom"; }
    __FCCompositeTimeSigBottomElement* CreateElement() override {
        return new __FCCompositeTimeSigBottomElement;
    }
    int LoadAllForItem(std::uint16_t cmper) override;
    __FCCompositeTimeSigBottomElement* GetItemAt(int index) const {
        return static_cast<__FCCompositeTimeSigBottomElement*>(__FCCollection::GetItemAt(index));
    }
};

// The measure record; its key and time signature are made from it on first request and
// written back by Save.
class FCMeasure : public __FCNoInciOther {
public:
    static constexpr std::uint16_t CompositeTopFlag = 0x0080;
    static constexpr std::uint16_t CompositeBottomFlag = 0x0040;
    static constexpr std::uint16_t SmartShapeFlag = 0x2000;

    const char* ClassName() const override { return "FCMeasure"; }
    void* GetDataBuffer() override { return data_; }
    FCMeasure* CreateElement() override { return new FCMeasure; }
    std::uint32_t GetTag() override { return 0x534F4D53; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override;
    [[nodiscard]] bool Load(std::uint16_t measure) override;
    [[nodiscard]] bool LoadNext() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;

    std::uint16_t GetKeyWord() { return Field16(KeyWordOffset); }
    std::uint16_t GetBeats() { return Field16(BeatsOffset()); }
    std::uint16_t GetBeatDuration() { return Field16(BeatDurationOffset()); }
    std::uint16_t GetFlags() { return Field16(FlagsOffset()); }
    void SetFlags(std::uint16_t flags) { SetField16(FlagsOffset(), flags); }
    bool GetSmartShapeFlag() { return (GetFlags() & SmartShapeFlag) != 0; }
    void SetSmartShapeFlag(bool on);

    // Null when nothing is loaded; the measure owns them.
    FCKeySignature* GetKeySignature();
    FCTimeSignature* GetTimeSignature();

private:
    static constexpr int KeyWordOffset = 2;
    // The newer layout moved the time signature and the flags by four bytes.
    static int LayoutShift();
    static int BeatsOffset() { return 4 + LayoutShift(); }
    static int BeatDurationOffset() { return 6 + LayoutShift(); }
    static int FlagsOffset() { return 8 + LayoutShift(); }

    // Another record is coming: what was made from the old one must not outlive it.
    void DropSignatures();
    void SetFlag(std::uint16_t flag, bool on);

    std::uint8_t data_[30] = {};
    std::unique_ptr<FCKeySignature> keySignature_;
    std::unique_ptr<FCTimeSignature> timeSignature_;
};

// One staff in one measure: the owner of cell records, with the key and time signature in
// effect there.
class FCCell : public __FCBase {
public:
    FCCell(std::int32_t measure, std::int32_t staffID);
    ~FCCell() override;
    FCCell(const FCCell&) = delete;
    FCCell& operator=(const FCCell&) = delete;

    const char* ClassName() const override { return "FCCell"; }
    std::int32_t GetMeasure() const { return measure_; }
    std::int32_t GetStaff() const { return staffID_; }

    // Null when neither the cell nor its measure give one; the cell owns them.
    FCKeySignature* GetKeySignature();
    // The same, reading the measure's record into the measure given unless it holds it already,
    // so that the cells of one measure read it once.
    FCKeySignature* GetKeySignature(FCMeasure& measure);
    FCTimeSignature* GetTimeSignature();

private:
    std::int32_t measure_;
    std::int32_t staffID_;
    std::unique_ptr<FCKeySignature> keySignature_;
    std::unique_ptr<FCTimeSignature> timeSignature_;
};

class FCCellFrameHold : public __FCNoInciCellDetail {
public:
    // Set: the tasks leave the clef of the hold as it is.
    static constexpr std::uint16_t FixedClefFlag = 0x0400;

    FCCellFrameHold();

    const char* ClassName() const override { return "FCCellFrameHold"; }
    void* GetDataBuffer() override { return data_; }
    FCCellFrameHold* CreateElement() override { return new FCCellFrameHold; }
    std::uint32_t GetTag() override { return 0x53444746; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetClef() { return Field16(ClefOffset); }
    void SetClef(std::uint16_t clef) { SetField16(ClefOffset, clef); }
    std::uint16_t GetFlags() { return Field16(FlagsOffset); }
    bool IsClefFixed() { return (GetFlags() & FixedClefFlag) != 0; }

private:
    static constexpr int ClefOffset = 0;
    static constexpr int FlagsOffset = 2;

    std::uint8_t data_[10] = {};
};

// The frame holds of one cell, or of every cell of a region.
class FCCellFrameHolds : public __FCCollectionNoInciCellDetail {
public:
    const char* ClassName() const override { return "FCCellFrameHolds"; }
    FCCellFrameHold* CreateElement() override { return new FCCellFrameHold; }
    // The holds of the owner cell; none without one. Each hold keeps the cell as its owner.
    int LoadAll() override;
    int LoadAllForCell(FCCell* cell);
    // The holds of the region's cells, staff by staff and measure by measure. The cells are
    // gone after the load, so the holds keep no owner; Save needs none.
    int LoadAllInRegion(const FCMusicRegion* region);

    FCCell* GetCell() const { return cell_; }
    void SetCell(FCCell* cell) { cell_ = cell; }
    FCCellFrameHold* GetItemAt(int index) const {
        return static_cast<FCCellFrameHold*>(__FCCollection::GetItemAt(index));
    }

private:
    // Appends the holds of one cell; each gets the owner given.
    void AppendHoldsOf(FCCell* cell, FCCell* owner);

    FCCell* cell_ = nullptr;
};

// A cell's own key and time signature, where its staff allows them.
class FCIndependentCellDetail : public __FCNoInciCellDetail {
public:
    static constexpr std::uint16_t OwnKeyFlag = 0x0800;
    static constexpr std::uint16_t OwnTimeFlag = 0x0400;
    static constexpr std::uint16_t CompositeTopFlag = 0x0080;
    static constexpr std::uint16_t CompositeBottomFlag = 0x0040;

    const char* ClassName() const override { return "FCIndependentCellDetail"; }
    void* GetDataBuffer() override { return data_; }
    FCIndependentCellDetail* CreateElement() override { return new FCIndependentCellDetail; }
    std::uint32_t GetTag() override { return 0x4402464C; }
    fx::Stamp GetVersionStamp() override { return 0x06000000; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetKeyWord() { return Field16(KeyWordOffset); }
    std::uint16_t GetBeats() { return Field16(BeatsOffset); }
    std::uint16_t GetBeatDuration() { return Field16(BeatDurationOffset); }
    std::uint16_t GetFlags() { return Field16(FlagsOffset); }
    bool HasFlag(std::uint16_t flag) { return (GetFlags() & flag) != 0; }

private:
    static constexpr int KeyWordOffset = 0;
    static constexpr int BeatsOffset = 2;
    static constexpr int BeatDurationOffset = 4;
    static constexpr int FlagsOffset = 8;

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

    // The staff position of middle C under this clef.
    std::int16_t GetMiddleCPosition() { return SignedField16(0); }

private:
    std::uint8_t data_[20] = {};
};
