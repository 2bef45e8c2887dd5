#include "host/pitch.h"

namespace host {
namespace {

constexpr int Letters = 7;
constexpr int LetterC = 2;
constexpr int NonStandardBits = 0xC000;
constexpr int MajorMode = 0;
constexpr int MinorMode = 1;

// Semitones above C of the natural notes C D E F G A B.
constexpr int NaturalSemitones[Letters] = {0, 2, 4, 5, 7, 9, 11};
// Sharps are added in the order F C G D A E B, flats in the reverse order.
constexpr int SharpOrder[Letters] = {5, 2, 6, 3, 0, 4, 1};
// Tonic letters by number of sharps (positive) or flats (negative index from the end).
constexpr int MajorTonics[Letters] = {2, 6, 3, 0, 4, 1, 5};
constexpr int FlatMajorTonics[Letters + 1] = {2, 5, 1, 4, 0, 3, 6, 2};

int FloorDivide(int value, int divisor) {
    int quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

int FloorModulo(int value, int divisor) { return value - FloorDivide(value, divisor) * divisor; }

int LetterOfStepAboveC(int step) { return (step + LetterC) % Letters; }

// Names of the twelve semitones above C, spelled each way.
constexpr const char* SharpNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
constexpr const char* FlatNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                       "Gb", "G",  "Ab", "A",  "Bb", "B"};

}  // namespace

KeyOfWord KeyOfWord::From(std::uint16_t keyWord) {
    int mode = keyWord >> 8 & 0x3F;
    if ((keyWord & NonStandardBits) != 0 || (mode != MajorMode && mode != MinorMode)) return {};
    int sharps = static_cast<std::int8_t>(keyWord & 0xFF);
    if (sharps > Letters || sharps < -Letters) return {};
    return {sharps, mode == MinorMode};
}

int KeyOfWord::TonicLetter() const {
    int major = sharps >= 0 ? MajorTonics[sharps % Letters] : FlatMajorTonics[-sharps];
    // The relative minor lies two letters below its major.
    return minor ? (major + Letters - 2) % Letters : major;
}

int KeyOfWord::TonicStepAboveC() const { return (TonicLetter() + Letters - LetterC) % Letters; }

int KeyOfWord::AccidentalOn(int letter) const {
    for (int place = 0; place < Letters; ++place) {
        if (place < sharps && SharpOrder[place] == letter) return 1;
        if (place < -sharps && SharpOrder[Letters - 1 - place] == letter) return -1;
    }
    return 0;
}

int StepsAboveMiddleC(std::int16_t displacement, std::uint16_t keyWord) {
    return displacement + KeyOfWord::From(keyWord).TonicStepAboveC();
}

int MidiKeyOf(std::int16_t displacement, std::int16_t alteration, std::uint16_t keyWord) {
    KeyOfWord key = KeyOfWord::From(keyWord);
    int step = StepsAboveMiddleC(displacement, keyWord);
    int octave = FloorDivide(step, Letters);
    int stepInOctave = FloorModulo(step, Letters);
    int letter = LetterOfStepAboveC(stepInOctave);
    return MiddleC + 12 * octave + NaturalSemitones[stepInOctave] + key.AccidentalOn(letter) +
           alteration;
}

std::optional<std::string> NoteNameOf(int midiKey, Spelling spelling, int octaveShift) {
    if (midiKey < 0 || midiKey > 127) return std::nullopt;
    const char* const* names = spelling == Spelling::Sharps ? SharpNames : FlatNames;
    int octave = midiKey / 12 - 1 + octaveShift;
    return std::string(names[midiKey % 12]) + std::to_string(octave);
}

}  // namespace host
