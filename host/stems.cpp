#include "host/stems.h"

#include <algorithm>

#include "host/pitch.h"

namespace host {
namespace {

constexpr std::uint32_t StemUpFlag = 0x00000001;
constexpr std::uint32_t FrozenStemFlag = 0x00000100;
constexpr std::uint32_t VoiceTwoEntryFlag = 0x10000000;
constexpr std::uint32_t NoteEntryFlag = 0x40000000;
constexpr int FlagsOffset = 8;
constexpr int NoteCountOffset = 14;
constexpr int FirstNoteOffset = 16;
constexpr int NoteSize = 10;
constexpr int MaximumNotes = 12;

std::uint32_t FlagsOf(const std::uint8_t* entry) {
    const std::uint8_t* at = entry + FlagsOffset;
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::int16_t Signed16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

int StaffPosition(const StemSituation& situation, int note) {
    std::int16_t displacement = Signed16(situation.entry + FirstNoteOffset + NoteSize * note);
    return StepsAboveMiddleC(displacement, situation.keyWord) + situation.middleCPosition +
           situation.transpositionSteps;
}

bool NotesAskForStemUp(const StemSituation& situation) {
    int count = std::clamp<int>(Signed16(situation.entry + NoteCountOffset), 0, MaximumNotes);
    if ((FlagsOf(situation.entry) & NoteEntryFlag) == 0 || count == 0) return false;
    int highest = StaffPosition(situation, 0);
    int lowest = highest;
    for (int note = 1; note < count; ++note) {
        highest = std::max(highest, StaffPosition(situation, note));
        lowest = std::min(lowest, StaffPosition(situation, note));
    }
    return MiddleLinePosition - lowest > highest - MiddleLinePosition;
}

}  // namespace

bool StemPointsUp(const StemSituation& situation) {
    std::uint32_t flags = FlagsOf(situation.entry);
    if ((flags & FrozenStemFlag) != 0) return (flags & StemUpFlag) != 0;
    if ((flags & VoiceTwoEntryFlag) != 0) return false;
    if (situation.layerHasVoiceTwo) return true;
    if (situation.otherLayerHasNotes) return situation.layerIndex % 2 == 0;
    return NotesAskForStemUp(situation);
}

}  // namespace host
