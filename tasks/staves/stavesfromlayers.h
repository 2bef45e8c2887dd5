// Distributing the layers, or the two voices of layer 1, of one staff onto the empty staves
// next to it, through the host's clipboard; each copy is then reduced to one layer or voice.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "core/strings.h"
#include "tasks/layers/layertoolkit.h"

class FCMusicRegion;

// A copy of the region over the same measures whose slots are the staff's.
FCMusicRegion NarrowToStaff(const FCMusicRegion& region, int staffID);
// No entry in any layer, shown or hidden, in the region's measures.
bool IsStaffEmpty(const FCMusicRegion& region, int staffID);
// Copies the staff's music onto the staff offset slots below (or above) it; false when the
// host did not copy or paste. An offset of 0 copies nothing.
[[nodiscard]] bool CopyStaffTo(const FCMusicRegion& region, int staffID, int offset,
                               bool downwards);
// Entries copied to another staff lose the stem freeze and the layout the host kept for them
// on their old staff.
[[nodiscard]] bool ResetMovedEntries(const FCMusicRegion& region);

class FCStavesFromLayersHandler : public __FCBase {
public:
    // 0 down, 1 up, 2 down and 3 up keeping the original staff.
    explicit FCStavesFromLayersHandler(int direction) : direction_(direction) {}
    const char* ClassName() const override { return "FCStavesFromLayersHandler"; }

    bool Split(const FCMusicRegion& region);
    bool CheckStaves(const FCMusicRegion& region);

    const FCString* GetErrorText() const { return &errorText_; }
    const FCString* GetErrorCaption() const { return &errorCaption_; }

private:
    bool Fail(const char* text);
    bool Downwards() const { return direction_ == 0 || direction_ == 2; }
    bool KeepsOriginal() const { return direction_ == 2 || direction_ == 3; }
    bool ReduceToLayer(const FCMusicRegion& region, int slot, int layer, int sourceStaffID);

    std::int32_t highestUsedLayer_ = 0;
    FCLayerToolkit toolkit_;
    FCString errorText_;
    FCString errorCaption_;
    int direction_;
};

class FCStavesFromVoicesHandler : public __FCBase {
public:
    // 0 downwards, any other value upwards.
    FCStavesFromVoicesHandler(int direction, bool singleNotesAsUnisons)
        : direction_(direction), singleNotesAsUnisons_(singleNotesAsUnisons) {}
    const char* ClassName() const override { return "FCStavesFromVoicesHandler"; }

    bool Split(const FCMusicRegion& region);
    bool CheckStaves(const FCMusicRegion& region);
    // The upper staff of the pair keeps voice 1, the lower one voice 2.
    bool KeepVoiceOneStaff(const FCMusicRegion& region);
    bool KeepVoiceTwoStaff(const FCMusicRegion& region);

    const FCString* GetErrorText() const { return &errorText_; }
    const FCString* GetErrorCaption() const { return &errorCaption_; }

private:
    bool Fail(const char* text);
    bool Downwards() const { return direction_ == 0; }
    int PairStaff(const FCMusicRegion& region, bool upper) const;

    std::int32_t voiceState_ = 0;
    FCString errorText_;
    FCString errorCaption_;
    int direction_;
    bool singleNotesAsUnisons_;
};
