// The note-name functions. MIDI keys and names agree with the document's note-name octave
// shift (the general preferences, semitones at offset 40), as Finale's own names do.
#include <cstring>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/pitch.h"
#include "host/session.h"

namespace host {
namespace {

// Turns note records into MIDI keys and MIDI keys into names. Both exported functions enter the
// host state, check the stamp and then their arguments, and leave the arithmetic to the pitch
// helpers; naming also reads the octave shift from the document's preferences.
constexpr std::uint32_t GeneralPrefsTag = 0x70666770;
constexpr int NoteNameShiftOffset = 40;

int NoteNameOctaveShift(const Document& document) {
    const Bytes* preferences = document.FindRecord(GeneralPrefsTag, OtherOrder(1));
    // A missing record, or one shorter than 42 bytes, means no shift.
    if (preferences == nullptr || preferences->size() < NoteNameShiftOffset + 2) return 0;
    // Division drops part octaves toward zero: 12 gives 1, -12 gives -1, and 7 or -7 gives 0.
    return ReadSigned16(preferences->data() + NoteNameShiftOffset) / 12;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" std::int16_t FXAPI FX_NoteToMidi(const void* noteRecord, std::uint16_t keyWord,
                                            fx::Stamp stamp) {
    constexpr const char* function = "FX_NoteToMidi";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (noteRecord == nullptr) return static_cast<std::int16_t>(Refuse(state, function, "no note"));
    const auto* note = static_cast<const std::uint8_t*>(noteRecord);
    std::int16_t displacement = ReadSigned16(note + notefield::Displacement);
    std::int16_t alteration = ReadSigned16(note + notefield::Alteration);
    // With key word 1 (G major), displacement 6 and alteration 0, the step above C is 4 + 6 = 10,
    // an F one octave up that the key sharpens: 60 + 12 + 5 + 1 = 78.
    return static_cast<std::int16_t>(MidiKeyOf(displacement, alteration, keyWord));
}

// Spelling 1 names black keys with sharps, 0 with flats.
extern "C" fx::Result16 FXAPI FX_MidiNoteToString(std::int16_t midiKey, char* buffer,
                                                  std::int32_t bufferSize, std::int32_t spelling,
                                                  fx::Stamp stamp) {
    constexpr const char* function = "FX_MidiNoteToString";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (buffer == nullptr || bufferSize <= 0) return Refuse(state, function, "no buffer");
    if (spelling != 0 && spelling != 1) {
        return Refuse(state, function, "spelling " + std::to_string(spelling));
    }
    // From here on a failure leaves an empty string.
    buffer[0] = '\0';
    auto name = NoteNameOf(midiKey, spelling == 1 ? Spelling::Sharps : Spelling::Flats,
                           NoteNameOctaveShift(state.document));
    // No name exists outside 0 to 127. The terminator needs room as well, so "C#4" takes a buffer
    // of 4.
    if (!name || static_cast<std::int32_t>(name->size()) >= bufferSize) return 0;
    std::memcpy(buffer, name->c_str(), name->size() + 1);
    return 1;
}
