/*
 * Checks the text notation in which tests write scores: Build turns a string into a document, and
 * Notation prints it back. Beyond the round trip, the tests look at what is stored, namely pitches
 * relative to the key, tuplet records and entry positions, and at the errors for malformed text. A
 * document takes one Build, so the loops call NewDocument before each.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/functions.h"
#include "tests/support/hosttest.h"

namespace {

using host::Read16;

TEST_F(HostTest, NotationPrintsBackWhatItBuilt) {
    // Each string has to be in the exact form Notation prints, with time and key spelled out in
    // the first staff's first measure and a newline after each staff, because the texts are
    // compared whole.
    const char* scores[] = {
        "staff \"Flute\" | 3/4 key 1 F#5q G5h | {3:2 A5e B5e C6e} <D5 F#5>h~ |\n"
        "staff \"Cello\" bass | G2h. L2: rq D3h | ^A3s G3h. |\n",
        "staff | 6/8 key -3m Eb4q. Bb3e. Ab3s G3e | 2*1536 key 0 <C4~ E4>h. | key @49152 rh. |\n",
        "staff \"Drums\" percussion | 4/4 key 0 L4: Cx4q Bbb3q r@600 rh. | |\n",
    };
    for (const char* score : scores) {
        finale.NewDocument();
        finale.Build(score);
        EXPECT_EQ(finale.Notation(), score);
    }
}

TEST_F(HostTest, NotationStoresPitchesRelativeToTheKey) {
    finale.Build("staff | key 1 G4q F#4q F4q A3q | key -3m C4w |");
    struct Case {
        int measure;
        int entry;
        std::int16_t displacement;
        std::int16_t alteration;
    };
    // Displacement counts scale steps from the tonic, alteration half steps from what the key
    // gives. In key 1 the tonic is G4: F#4 is one step down and unaltered, F4 the same step
    // lowered by one, A3 six steps down.
    for (const Case& c : {Case{1, 0, 0, 0}, Case{1, 1, -1, 0}, Case{1, 2, -1, -1},
                          Case{1, 3, -6, 0}, Case{2, 0, 0, 0}}) {
        host::Bytes entries = finale.Entries(1, static_cast<std::uint16_t>(c.measure), 0);
        const std::uint8_t* note = host::NoteAt(host::EntryAt(entries, c.entry), 0);
        EXPECT_EQ(static_cast<std::int16_t>(Read16(note)), c.displacement)
            << "measure " << c.measure << " entry " << c.entry;
        EXPECT_EQ(static_cast<std::int16_t>(Read16(note + 2)), c.alteration)
            << "measure " << c.measure << " entry " << c.entry;
    }
}

// Names written near the octave's edge, where a tonic counted from the wrong C shows.
TEST_F(HostTest, NotationPitchesSoundAsNamedInEveryStandardKey) {
    const std::string notes = " Cb4e C4e B#3e B3e Fx4e Gbb4e A4e Bb4e |";
    // Spelling decides the sound, not the key: Cb4 equals B3 at 59, B#3 equals C4 at 60, and the
    // same values hold in all 30 keys.
    const std::vector<int> midi = {59, 60, 60, 59, 67, 65, 69, 70};
    std::string score = "staff |";
    std::vector<std::uint16_t> keyWords;
    for (int sharps = -7; sharps <= 7; ++sharps) {
        for (bool minor : {false, true}) {
            score += " key " + std::to_string(sharps) + (minor ? "m" : "") + notes;
            // The low byte holds the sharps in two's complement and 0x0100 marks minor, so three
            // flats in minor give 0x01FD.
            keyWords.push_back(static_cast<std::uint16_t>((minor ? 0x0100 : 0) | (sharps & 0xFF)));
        }
    }
    finale.Build(score);
    for (std::size_t measure = 1; measure <= keyWords.size(); ++measure) {
        host::Bytes entries = finale.Entries(1, static_cast<std::uint16_t>(measure), 0);
        std::uint16_t keyWord = keyWords[measure - 1];
        for (std::size_t i = 0; i < midi.size(); ++i) {
            const std::uint8_t* note = host::NoteAt(host::EntryAt(entries, static_cast<int>(i)), 0);
            EXPECT_EQ(FX_NoteToMidi(note, keyWord, 0x12050000), midi[i])
                << "key word 0x" << std::hex << keyWord << std::dec << " note " << i;
        }
    }
}

TEST_F(HostTest, TupletsOfTheNotationAreRecordsAndFrameTables) {
    finale.Build("staff | {3:2 C4e D4e E4e} rq rh |");
    host::Bytes entries = finale.Entries(1, 1, 0);
    auto position = [&entries](int i) {
        return host::Read32(host::EntryAt(entries, i) + host::entryfield::Position);
    };
    EXPECT_EQ(position(1), 341u);
    EXPECT_EQ(position(2), 682u);
    EXPECT_EQ(position(3), 1024u) << "the triplet ends on the beat";
    // The tuplet record is filed under the number of the entry that starts it; the ratio's 3 and 2
    // lie at offsets 0 and 4.
    std::uint32_t first = host::Read32(host::EntryAt(entries, 0) + host::entryfield::Number);
    auto record = finale.Record(host::TupletTag, host::EntryDetailKey(first));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(Read16(record->data()), 3);
    EXPECT_EQ(Read16(record->data() + 4), 2);
}

TEST_F(HostTest, NotationNamesWhereItGoesWrong) {
    const char* wrong[] = {
        "staff | C4 |",                           // no duration
        "staff | H4q |",                          // no such letter
        "staff | L5: C4q |",                      // four layers
        "staff | {3:2 {3:2 C4e D4e E4e}} |",      // nested tuplets
        "staff | C4q | \nstaff | C4q | D4q |",    // measure counts differ
        "staff | 3/4 C4q | \nstaff | 2/4 C4q |",  // time signatures disagree
        "staff | rq~ |",                          // a tied rest
    };
    for (const char* score : wrong) {
        finale.NewDocument();
        EXPECT_THROW(finale.Build(score), std::invalid_argument) << score;
    }
    finale.NewDocument();
    // This text is valid by itself; the second Build fails because the document already holds a
    // score.
    finale.Build("staff | C4q |");
    EXPECT_THROW(finale.Build("staff | C4q |"), std::logic_error);
}

}  // namespace
