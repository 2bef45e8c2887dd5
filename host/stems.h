// The stem direction that Finale's entry metrics report, decided in this order:
// 1. a frozen stem (entry flag bit 8) points the way entry flag bit 0 says (set = up);
// 2. in a layer that holds two voices, voice-2 entries point down and voice-1 entries up;
// 3. when another layer of the cell holds notes, layers 1 and 3 point up, layers 2 and 4 down;
// 4. otherwise the note farthest from the middle line decides: below it, up; above it, or as
//    far above as the lowest note is below, down. A rest points down.
// Staff positions count steps from the top line of a five-line staff, so the middle line is
// at -4; a note's position is its steps above middle C plus the clef's position of middle C
// and the staff's transposition.
#pragma once

#include <cstdint>

namespace host {

constexpr int MiddleLinePosition = -4;

struct StemSituation {
    const std::uint8_t* entry;  // the entry record
    int layerIndex;             // 0 to 3
    bool layerHasVoiceTwo;      // some entry of the entry's layer is a voice-2 entry
    bool otherLayerHasNotes;    // another layer of the cell holds a note entry
    std::uint16_t keyWord;      // the key of the cell
    int middleCPosition;        // the clef's staff position of middle C
    int transpositionSteps;     // of the staff
};

bool StemPointsUp(const StemSituation& situation);

}  // namespace host
