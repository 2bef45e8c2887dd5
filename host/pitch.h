// Finale's reading of key-relative pitches: a note record holds staff steps from the tonic of
// the key in effect and an alteration against that key. Displacement 0 is the tonic in the
// octave that begins at middle C (C4 = MIDI 60); the tonic lies 0 to 6 steps above C, counted
// from its letter. Keys the host does not model (non-standard ones) read as C major.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

constexpr int MiddleC = 60;

struct KeyOfWord {
    int sharps = 0;  // negative: flats
    bool minor = false;

    static KeyOfWord From(std::uint16_t keyWord);
    // Letters numbered A = 0 ... G = 6.
    int TonicLetter() const;
    // Staff steps from C up to the tonic, 0 to 6.
    int TonicStepAboveC() const;
    // +1 when the key sharpens the letter, -1 when it flattens it, else 0.
    int AccidentalOn(int letter) const;
};

// Staff steps above middle C of a displacement in a key.
int StepsAboveMiddleC(std::int16_t displacement, std::uint16_t keyWord);
int MidiKeyOf(std::int16_t displacement, std::int16_t alteration, std::uint16_t keyWord);

enum class Spelling { Flats, Sharps };
// "C#4" for MIDI 61 (sharps), with the octave numbers moved up by octaveShift; none outside
// 0 to 127.
std::optional<std::string> NoteNameOf(int midiKey, Spelling spelling, int octaveShift);

}  // namespace host
