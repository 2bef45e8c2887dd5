#include <cstdint>
#include <string>
#include <vector>

#include "host/functions.h"
#include "tests/support/hosttest.h"

namespace {

constexpr std::uint32_t ApiStamp = 0x12050000;
constexpr std::uint16_t MinorMode = 0x0100;

std::uint16_t KeyWord(int sharps, bool minor) {
    return static_cast<std::uint16_t>((minor ? MinorMode : 0) | (sharps & 0xFF));
}

int MidiOf(std::int16_t displacement, std::int16_t alteration, std::uint16_t keyWord) {
    std::uint8_t note[10] = {};
    note[0] = static_cast<std::uint8_t>(displacement);
    note[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(displacement) >> 8);
    note[2] = static_cast<std::uint8_t>(alteration);
    note[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(alteration) >> 8);
    return FX_NoteToMidi(note, keyWord, ApiStamp);
}

std::string NameOf(int midiKey, int spelling = 1) {
    char buffer[20] = "unwritten";
    if (FX_MidiNoteToString(static_cast<std::int16_t>(midiKey), buffer, 20, spelling, ApiStamp) ==
        0) {
        return "(none: " + std::string(buffer) + ")";
    }
    return buffer;
}

class PitchTest : public HostTest {};

// Displacement 0 is the tonic from middle C up; each step walks the key's own scale.
TEST_F(PitchTest, EveryStandardKeyWalksItsScaleFromItsTonic) {
    // MIDI keys of the tonics from 7 flats to 7 sharps: Cb Gb Db Ab Eb Bb F C G D A E B F# C#.
    const int majorTonics[15] = {59, 66, 61, 68, 63, 70, 65, 60, 67, 62, 69, 64, 71, 66, 61};
    const int majorScale[8] = {0, 2, 4, 5, 7, 9, 11, 12};
    const int minorScale[8] = {0, 2, 3, 5, 7, 8, 10, 12};
    for (int sharps = -7; sharps <= 7; ++sharps) {
        for (bool minor : {false, true}) {
            int tonic = majorTonics[sharps + 7] - (minor ? 3 : 0);
            std::uint16_t key = KeyWord(sharps, minor);
            int first = MidiOf(0, 0, key);
            // The tonic's letter lies from C4 up to B4, Cb4 (59) to B4 (71).
            EXPECT_EQ((first - tonic + 24) % 12, 0) << "sharps " << sharps << " minor " << minor;
            EXPECT_GE(first, 59);
            EXPECT_LE(first, 71);
            for (int step = 0; step < 8; ++step) {
                int expected = first + (minor ? minorScale[step] : majorScale[step]);
                EXPECT_EQ(MidiOf(static_cast<std::int16_t>(step), 0, key), expected)
                    << "sharps " << sharps << " minor " << minor << " step " << step;
                EXPECT_EQ(MidiOf(static_cast<std::int16_t>(step - 7), 0, key), expected - 12);
            }
        }
    }
}

TEST_F(PitchTest, AlterationsAndSoundingPitchesAcrossKeys) {
    EXPECT_EQ(MidiOf(0, 0, 0), 60);
    EXPECT_EQ(MidiOf(-1, 0, 0), 59);
    EXPECT_EQ(MidiOf(0, 1, 0), 61);
    EXPECT_EQ(MidiOf(0, -2, 0), 58);
    // G4 in C major and in G major; F#4 in G major carries no alteration of its own.
    EXPECT_EQ(MidiOf(4, 0, 0), MidiOf(0, 0, KeyWord(1, false)));
    EXPECT_EQ(MidiOf(-1, 0, KeyWord(1, false)), 66);
    EXPECT_EQ(MidiOf(-1, -1, KeyWord(1, false)), 65);
    // A key the host does not model reads as C major.
    EXPECT_EQ(MidiOf(4, 0, 0xC000 | 3), 67);
}

TEST_F(PitchTest, NamesOfMidiKeys) {
    EXPECT_EQ(NameOf(60), "C4");
    EXPECT_EQ(NameOf(61), "C#4");
    EXPECT_EQ(NameOf(61, 0), "Db4");
    EXPECT_EQ(NameOf(0), "C-1");
    EXPECT_EQ(NameOf(127), "G9");
    EXPECT_EQ(NameOf(128), "(none: )");
    EXPECT_EQ(NameOf(-1), "(none: )");

    char small[3] = "xx";
    EXPECT_EQ(FX_MidiNoteToString(61, small, 3, 1, ApiStamp), 0) << "C#4 and its end need four";
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(PitchTest, NamesFollowTheDocumentsOctaveShift) {
    host::Bytes preferences(66, 0);
    preferences[40] = 12;
    finale.PutRecord(0x70666770, host::OtherKey(1), preferences);
    EXPECT_EQ(NameOf(60), "C5");
    preferences[40] = static_cast<std::uint8_t>(-12);
    preferences[41] = 0xFF;
    finale.PutRecord(0x70666770, host::OtherKey(1), preferences);
    EXPECT_EQ(NameOf(60), "C3");
}

TEST_F(PitchTest, CallsOutsideTheProtocolAreRefused) {
    char buffer[20];
    EXPECT_EQ(FX_MidiNoteToString(60, nullptr, 20, 1, ApiStamp), 0);
    EXPECT_EQ(FX_MidiNoteToString(60, buffer, 20, 2, ApiStamp), 0);
    EXPECT_EQ(FX_MidiNoteToString(60, buffer, 20, 1, 0), 0);
    EXPECT_EQ(FX_NoteToMidi(nullptr, 0, ApiStamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 4u);
}

}  // namespace
