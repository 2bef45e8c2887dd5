/*
 * Decides a stem's direction by trying rules in order of precedence, the first that applies
 * settling it. The notes' staff positions are worked out only when flags and layers leave the
 * question open.
 */
#include "host/stems.h"

#include <algorithm>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/pitch.h"

namespace host {
namespace {

constexpr std::uint32_t StemUpFlag = 0x00000001;
constexpr std::uint32_t FrozenStemFlag = 0x00000100;
std::uint32_t FlagsOf(const std::uint8_t* entry) { return Read32(entry + entryfield::Flags); }

int StaffPosition(const StemSituation& situation, int note) {
    std::int16_t displacement =
        ReadSigned16(NoteAt(situation.entry, note) + notefield::Displacement);
    return StepsAboveMiddleC(displacement, situation.keyWord) + situation.middleCPosition +
           situation.transpositionSteps;
}

bool NotesAskForStemUp(const StemSituation& situation) {
    // The clamp keeps the loop within MaximumNotes whatever count the record holds.
    int count =
        std::clamp<int>(ReadSigned16(situation.entry + entryfield::NoteCount), 0, MaximumNotes);
    if ((FlagsOf(situation.entry) & NoteEntryFlag) == 0 || count == 0) return false;
    int highest = StaffPosition(situation, 0);
    int lowest = highest;
    for (int note = 1; note < count; ++note) {
        highest = std::max(highest, StaffPosition(situation, note));
        lowest = std::min(lowest, StaffPosition(situation, note));
    }
    // With the lowest note at -7 and the highest at -2 the distances are 3 and 2, so up; equal
    // distances give down.
    return MiddleLinePosition - lowest > highest - MiddleLinePosition;
}

}  // namespace

bool StemPointsUp(const StemSituation& situation) {
    std::uint32_t flags = FlagsOf(situation.entry);
    if ((flags & FrozenStemFlag) != 0) return (flags & StemUpFlag) != 0;
    if ((flags & VoiceTwoFlag) != 0) return false;
    if (situation.layerHasVoiceTwo) return true;
    // The index counts from 0, so the even ones, 0 and 2, are layers 1 and 3.
    if (situation.otherLayerHasNotes) return situation.layerIndex % 2 == 0;
    return NotesAskForStemUp(situation);
}

}  // namespace host
