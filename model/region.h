// A region of the score: staves by slot, measures and the positions inside the first and last
// measure, in the host's own region layout so that it can be handed to the host as it is.
#pragma once

#include <cstdint>

#include "core/base.h"

class FCNoteEntry;

class FCMusicRegion : public __FCBase {
public:
    static constexpr int RecordSize = 20;
    // The end position that stands for the end of the measure.
    static constexpr std::int32_t EndOfMeasure = 0x7FFFFFFF;

    const char* ClassName() const override { return "FCMusicRegion"; }
    virtual bool IsEqual(const FCMusicRegion* other) const;

    bool SetCurrentSelection();
    bool MakeCurrentSelection() const;

    bool IsEmpty() const { return StartMeasureField() == 0 && EndMeasureField() == 0; }
    bool IsFullMeasures() const {
        return GetStartMeasurePos() == 0 && GetEndMeasurePos() == EndOfMeasure;
    }
    bool IsEntryIncluded(const FCNoteEntry* entry) const;
    // Whether a place of the score (a staff, a measure and a position in it) lies inside.
    bool IsPlaceIncluded(std::int16_t staffID, std::int16_t measure, std::int32_t position) const;
    bool SetAllStaves();

    // The staff in a slot, or 0 or less when the slot has none; and the slot of a staff, below 1
    // when the staff is not in the region's start staff list.
    std::int16_t CalcStaffInSlot(std::int16_t slot) const;
    std::int16_t CalcSlotOfStaff(std::int16_t staffID) const;

    bool CopyMusic();
    bool PasteMusic() const;
    // The task that copied releases the token with the host and then forgets it here.
    std::uint32_t GetClipboardToken() const { return clipboardToken_; }
    void ForgetClipboardToken() { clipboardToken_ = 0; }
    // Lets the host release the copied music; the token is forgotten only when it did.
    [[nodiscard]] bool ReleaseMusic();
    // Whether the host's current document is still the one the region was read in.
    bool IsInCurrentDocument() const;

    std::int16_t GetDocument() const { return document_; }

    std::uint16_t GetStartStaffList() const;
    std::uint16_t GetEndStaffList() const;
    std::int16_t GetStartSlot() const;
    std::int16_t GetEndSlot() const;
    // 0 when the region is empty.
    std::int16_t GetStartMeasure() const { return IsEmpty() ? 0 : StartMeasureField(); }
    std::int16_t GetEndMeasure() const { return IsEmpty() ? 0 : EndMeasureField(); }
    std::int32_t GetStartMeasurePos() const;
    std::int32_t GetEndMeasurePos() const;

    void SetStartStaffList(std::uint16_t staffList);
    void SetEndStaffList(std::uint16_t staffList);
    void SetStartSlot(std::int16_t slot);
    void SetEndSlot(std::int16_t slot);
    void SetStartMeasure(std::int16_t measure);
    void SetEndMeasure(std::int16_t measure);
    void SetStartMeasurePos(std::int32_t position);
    void SetEndMeasurePos(std::int32_t position);

    const std::uint8_t* GetRecord() const { return record_; }

private:
    std::int16_t StartMeasureField() const;
    std::int16_t EndMeasureField() const;
    // The request of the host's clipboard calls: the region, then two 32-bit ones.
    void BuildClipboardRequest(std::uint8_t* request) const;

    std::uint8_t record_[RecordSize] = {};
    std::int16_t document_ = 0;
    std::uint32_t clipboardToken_ = 0;
};
