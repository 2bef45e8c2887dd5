// The stem directions of a voice, recorded before its entries change layers and given back to
// the entries at the same places afterwards, where the host would now turn them.
#pragma once

#include <cstdint>

#include "core/base.h"

class FCNoteEntry;
class FCNoteEntryLayer;

class FCStemDirection : public __FCBase {
public:
    FCStemDirection(std::int16_t measure, std::int32_t measurePos, std::int32_t duration,
                    bool stemUp)
        : measure_(measure), measurePos_(measurePos), duration_(duration), stemUp_(stemUp) {}

    const char* ClassName() const override { return "FCStemDirection"; }
    std::int16_t GetMeasure() const { return measure_; }
    std::int32_t GetMeasurePos() const { return measurePos_; }
    std::int32_t GetDuration() const { return duration_; }
    bool IsStemUp() const { return stemUp_; }
    bool IsAt(const FCNoteEntry* entry) const;

private:
    std::int16_t measure_;
    std::int32_t measurePos_;
    std::int32_t duration_;
    bool stemUp_;
};

class FCStemDirections : public __FCCollection {
public:
    const char* ClassName() const override { return "FCStemDirections"; }
    FCStemDirection* GetItemAt(int index) const {
        return static_cast<FCStemDirection*>(__FCCollection::GetItemAt(index));
    }

    // The note entries of one voice of the layer (voice 1, or voice 2) as the host now lays
    // them out; the number recorded.
    int Collect(FCNoteEntryLayer* layer, bool voiceOne);
    // Freezes the recorded direction on each beam group's first entry that the host now turns
    // the other way, and saves the layer when any changed. False only when that save failed.
    bool Apply(FCNoteEntryLayer* layer);
};
