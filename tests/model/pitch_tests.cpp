/*
 * Checks key signatures, note pitches and staff positions of the model against fixed expected
 * numbers. The key signature tests build bare key objects from a packed word and need no score.
 * The other tests build a small score in the test host from a text notation, load its entries as a
 * cell, and ask the notes for displacement, alteration, MIDI key, staff position or the lowest
 * note of a chord. The percussion tests also put staff, layout and note sound records into the
 * host first, because the places they expect come from those records.
 */
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/notation.h"
#include "host/percussion.h"
#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/noteentry.h"
#include "model/pitch.h"
#include "core/strings.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"

namespace {

// The count goes into the low byte as two's complement, flats being negative, and minor sets bit
// 0x0100. Three flats in minor give 0x0100 | 0xFD = 0x01FD; without the mask the sign bits of -3
// would fill the upper byte too.
std::uint16_t KeyWord(int sharps, bool minor) {
    return static_cast<std::uint16_t>((minor ? 0x0100 : 0) | (sharps & 0xFF));
}

// Takes the raw word instead of a count, so that words which are no standard key can be built as
// well.
std::unique_ptr<FCKeySignature> Key(std::uint16_t word) {
    auto key = std::make_unique<FCKeySignature>();
    key->SetKeyWord(word);
    return key;
}

TEST(KeySignatureTest, TonicLettersAndStepsOfEveryStandardKey) {
    // From 7 flats to 7 sharps; letters A = 0 ... G = 6.
    const int majorLetters[15] = {2, 6, 3, 0, 4, 1, 5, 2, 6, 3, 0, 4, 1, 5, 2};
    // With the same signature the minor tonic lies two letters below the major one: without sharps
    // or flats, C = 2 and A = 0.
    const int minorLetters[15] = {0, 4, 1, 5, 2, 6, 3, 0, 4, 1, 5, 2, 6, 3, 0};
    // Steps count up from C, so a step is the letter less 2, modulo 7: G gives 6 - 2 = 4 and A
    // gives 0 - 2 + 7 = 5. C flat major is the exception with 7 in place of 0.
    const int majorSteps[15] = {7, 4, 1, 5, 2, 6, 3, 0, 4, 1, 5, 2, 6, 3, 0};
    const int minorSteps[15] = {5, 2, 6, 3, 0, 4, 1, 5, 2, 6, 3, 0, 4, 1, 5};
    for (int sharps = -7; sharps <= 7; ++sharps) {
        auto major = Key(KeyWord(sharps, false));
        auto minor = Key(KeyWord(sharps, true));
        // Moves -7 to 7 onto the table indexes 0 to 14, so the key without sharps or flats is at
        // 7.
        int at = sharps + 7;
        EXPECT_EQ(major->GetTonicLetter(), majorLetters[at]) << sharps;
        EXPECT_EQ(minor->GetTonicLetter(), minorLetters[at]) << sharps;
        EXPECT_EQ(major->GetTonicStep(), majorSteps[at]) << sharps;
        EXPECT_EQ(minor->GetTonicStep(), minorSteps[at]) << sharps;
        // In a standard key the count of the other kind is 0, never negative, since -1 is the
        // answer for keys that are not standard.
        EXPECT_EQ(major->GetSharpCount(), sharps > 0 ? sharps : 0);
        EXPECT_EQ(major->GetFlatCount(), sharps < 0 ? -sharps : 0);
        EXPECT_TRUE(major->IsMajor() && !major->IsMinor() && minor->IsMinor());
    }
}

TEST(KeySignatureTest, LettersAlteredBySharpsAndFlatsInTheirOrder) {
    // F C G D A E B: the n-th sharp alters the n-th letter of that order; flats the reverse.
    const int sharpOrder[7] = {5, 2, 6, 3, 0, 4, 1};
    for (int count = 1; count <= 7; ++count) {
        auto sharpKey = Key(KeyWord(count, false));
        auto flatKey = Key(KeyWord(-count, false));
        for (int place = 0; place < 7; ++place) {
            EXPECT_EQ(sharpKey->SharpensLetter(sharpOrder[place]), place < count);
            // Reading the sharp order from its end gives the flats: for a count of 2, places 0 and
            // 1 are sharpOrder[6] = B and sharpOrder[5] = E.
            EXPECT_EQ(flatKey->FlattensLetter(sharpOrder[6 - place]), place < count);
            EXPECT_FALSE(sharpKey->FlattensLetter(sharpOrder[place]));
        }
        // A letter outside 0 to 6 gets false, even at seven sharps, where each real letter is
        // sharpened.
        EXPECT_FALSE(sharpKey->SharpensLetter(7));
        EXPECT_FALSE(sharpKey->SharpensLetter(-1));
    }
}

TEST(KeySignatureTest, KeysThatAreNotStandardGiveNoValues) {
    for (std::uint16_t word :
         {std::uint16_t{0x4001}, std::uint16_t{0x8000}, std::uint16_t{0x0201}}) {
        auto key = Key(word);
        EXPECT_FALSE(key->IsStandard());
        EXPECT_EQ(key->GetSharpCount(), -1);
        EXPECT_EQ(key->GetFlatCount(), -1);
        EXPECT_EQ(key->GetTonicLetter(), -1);
        EXPECT_EQ(key->GetTonicStep(), -1);
        // F is the telling letter: two of these words have 1 in the low byte, and a standard key
        // with one sharp does sharpen F.
        EXPECT_FALSE(key->SharpensLetter(5));
    }
    EXPECT_TRUE(Key(KeyWord(2, false))->IsSameKey(Key(KeyWord(2, false)).get()));
    // Both keys have two sharps, so only the minor bit tells them apart.
    EXPECT_FALSE(Key(KeyWord(2, false))->IsSameKey(Key(KeyWord(2, true)).get()));
    EXPECT_FALSE(Key(0)->IsSameKey(nullptr));
}

class NotePitchTest : public HostTest {
protected:
    // The entries of staff 1 in one measure, layer 1.
    std::unique_ptr<FCNoteEntryCell> Cell(int measure) {
        auto cell = std::make_unique<FCNoteEntryCell>(measure, 1);
        // A fatal ASSERT returns without a value and compiles only in void functions, so a failed
        // load is recorded here and the cell is returned all the same.
        EXPECT_TRUE(cell->Load());
        return cell;
    }
    // The note is reached through the cell's own items, so the caller keeps the cell alive for as
    // long as it uses the pointer.
    FCNote* FirstNote(FCNoteEntryCell& cell, int entry = 0) {
        return cell.GetItemAt(entry)->GetItemAt(0);
    }
};

// The displacement counts scale steps from the tonic of the key, and the alteration counts
// semitones relative to what the key signature already gives that letter.
struct NameCase {
    const char* name;
    int sharps;
    bool accepted;
    std::int16_t displacement;
    std::int16_t alteration;
};

// GoogleTest finds this function by its name and uses it to print the parameter; without it a
// failing case would be shown as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name << " key " << c.sharps; }

class NoteNames : public NotePitchTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NoteNames, AreReadAgainstTheKey) {
    const NameCase& c = GetParam();
    // The note starts as Bb2, below the tonic in C major, so a rejected name that still wrote a
    // displacement of 0 would be noticed.
    host::BuildScore(finale, "staff | key " + std::to_string(c.sharps) + " Bb2q |");
    auto cell = Cell(1);
    FCNote* note = FirstNote(*cell);
    std::int16_t before = note->GetDisplacement();
    FCString name(c.name);
    ASSERT_EQ(note->SetFromNoteName(&name), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(note->GetDisplacement(), before);
        // The last two numbers of a rejected case are not compared.
        return;
    }
    EXPECT_EQ(note->GetDisplacement(), c.displacement);
    EXPECT_EQ(note->GetRaiseLower(), c.alteration);
}

// With one sharp the tonic is G, so F#4 is one step below it with no alteration, while F4 is the
// same step with -1. A name without an octave is read as octave 0: E is 2 steps above C and four
// octaves below C4, 2 - 28 = -26. Lower case letters, H and the octaves 16 and -6 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteNames,
    ::testing::Values(NameCase{"C4", 0, true, 0, 0}, NameCase{"Cx5", 0, true, 7, 2},
                      NameCase{"Bbb3", 0, true, -1, -2}, NameCase{"E", 0, true, -26, 0},
                      NameCase{"G4", 1, true, 0, 0}, NameCase{"F#4", 1, true, -1, 0},
                      NameCase{"F4", 1, true, -1, -1}, NameCase{"Eb4", -3, true, 0, 0},
                      NameCase{"E4", -3, true, 0, 1}, NameCase{"c4", 0, false, 0, 0},
                      NameCase{"H2", 0, false, 0, 0}, NameCase{"C16", 0, false, 0, 0},
                      NameCase{"C-6", 0, false, 0, 0}, NameCase{"", 0, false, 0, 0}));

// MIDI key to name and back lands on the same key in every standard key, and with the
// document's note names shifted by an octave.
TEST_F(NotePitchTest, MidiKeysSurviveTheWayThroughNoteNamesInEveryKey) {
    for (int shift : {0, 12}) {
        // Clears the score of the first pass, so that the measures of the second count from 1
        // again.
        finale.NewDocument();
        std::string score = "staff |";
        // Each signature takes two measures, major then minor, 30 in all. A failure in measure 17
        // therefore means (17 - 1) / 2 - 7 = 1 sharp, major.
        for (int sharps = -7; sharps <= 7; ++sharps) {
            score += " key " + std::to_string(sharps) + " C4q |";
            score += " key " + std::to_string(sharps) + "m C4q |";
        }
        host::BuildScore(finale, score);
        host::Bytes preferences(66, 0);
        // Byte 40 of the preferences record carries the shift of the note names in semitones, 0 or
        // 12.
        preferences[40] = static_cast<std::uint8_t>(shift);
        finale.PutRecord(0x70666770, host::OtherKey(1), preferences);
        for (int measure = 1; measure <= 30; ++measure) {
            auto cell = Cell(measure);
            FCNote* note = FirstNote(*cell);
            for (std::int16_t midi = 30; midi <= 96; ++midi) {
                note->SetFromMIDIKey(midi);
                // Stops at the first mismatch, since one error in the conversion would otherwise
                // repeat over many of the 67 keys and 30 measures.
                ASSERT_EQ(note->CalcMIDIKey(), midi) << "measure " << measure << " shift " << shift;
            }
        }
    }
}

TEST_F(NotePitchTest, TheSameSoundInTwoKeysIsTheSamePitch) {
    host::BuildScore(finale, "staff | G4q C4q | key 1 G4q C4q | key 1 G4q |");
    auto first = Cell(1);
    auto second = Cell(2);
    auto third = Cell(3);
    FCNote* gInC = FirstNote(*first);
    FCNote* cInC = FirstNote(*first, 1);
    FCNote* gInG = FirstNote(*second);
    // Makes sure the next check is a real one: G4 is displacement 4 in C major but 0 in G major,
    // so comparing the fields could not find them equal.
    ASSERT_NE(gInC->GetDisplacement(), gInG->GetDisplacement());
    EXPECT_TRUE(gInC->IsSamePitch(gInG));
    EXPECT_FALSE(cInC->IsSamePitch(gInG)) << "equal fields, different sounds";
    EXPECT_TRUE(gInG->IsSamePitch(FirstNote(*third)));
    EXPECT_FALSE(gInG->IsSamePitch(nullptr));
    FCNotePitch loose;
    loose.SetDisplacement(gInG->GetDisplacement());
    // The loose pitch belongs to no entry and has only the displacement 0, the same as cInC. It
    // still matches gInG, while cInC, which has a key of its own, does not.
    EXPECT_TRUE(loose.IsSamePitch(gInG));
}

TEST_F(NotePitchTest, StaffPositionsCountFromTheClefsMiddleCAndTheTonic) {
    host::BuildScore(finale, "staff | C4q | key 1 G4q | staff bass | C4q | key 1 G4q |");
    auto inC = Cell(1);
    auto inG = Cell(2);
    ASSERT_EQ(FirstNote(*inG)->GetDisplacement(), 0);
    EXPECT_EQ(FirstNote(*inC)->CalcStaffPosition(), -10);
    // Middle C of the clef, plus the tonic step, plus the displacement: -10 + 4 + 0 = -6. On the
    // bass staff below, middle C is at 2, which gives 2 + 4 + 0 = 6.
    EXPECT_EQ(FirstNote(*inG)->CalcStaffPosition(), -6);
    FCNoteEntryCell bassInG(2, 2);
    ASSERT_TRUE(bassInG.Load());
    EXPECT_EQ(bassInG.GetItemAt(0)->GetItemAt(0)->CalcStaffPosition(), 6);
}

// Cb4 in the key of seven flats stands where C4 stands in C major, as its note name says.
TEST_F(NotePitchTest, StaffPositionsInTheKeyOfSevenFlatsKeepTheOctaveOfTheNoteName) {
    host::BuildScore(finale, "staff | C4q | key -7 Cb4q Fb4q |");
    auto inC = Cell(1);
    auto inSevenFlats = Cell(2);
    FCNote* cFlat = FirstNote(*inSevenFlats);
    ASSERT_EQ(cFlat->GetDisplacement(), 0);
    // The tonic step of C flat major is 7, and adding it plainly would give -10 + 7 = -3, an
    // octave too high. The position has to come out as -10.
    EXPECT_EQ(cFlat->CalcStaffPosition(), FirstNote(*inC)->CalcStaffPosition());
    FCString name("Fb4");
    ASSERT_TRUE(cFlat->SetFromNoteName(&name));
    EXPECT_EQ(cFlat->CalcStaffPosition(), FirstNote(*inC)->CalcStaffPosition() + 3);
}

// A percussion staff (staff 1) whose layout holds the snare (type 1) at 5 and its second copy
// at 3, the bass drum (type 2) at 9, and a tom (type 3) only as its second copy, at 7; staff 2
// is a percussion staff without a layout, staff 3 a pitched staff. The percussion clef puts
// middle C at -4.
class PercussionPlacementTest : public NotePitchTest {
protected:
    // Entry and note are indexes from 0 within measure 1 of staff 1.
    struct Sound {
        int entry;
        int note;
        std::uint16_t noteType;
    };

    void SetUp() override {
        NotePitchTest::SetUp();
        host::BuildScore(finale,
                         "staff percussion | <C4 E4 G4 B4>q <C4 E4>q <D4 F6>q rq |\n"
                         "staff percussion | <E4 C4>q rq rh |\n"
                         "staff | <E4 C4>q rq rh |\n");
        host::PutPercussionStaff(finale, 1, 0x4453, 7, 21);
        // Each pair is a note type and its layout position; 0x1000 added to the type marks the
        // second copy. Type 3 has no plain entry, which separates lookups by any copy from lookups
        // by the exact one.
        host::PutPercussionLayout(finale, 21, {{0x0001, 5}, {0x1001, 3}, {0x0002, 9}, {0x1003, 7}});
        host::PutPercussionStaff(finale, 2, 0x4453, 8, 0);
        // B4 in the first chord, E4 in the second and F6 in the third get no sound, so each chord
        // mixes notes with and without one.
        GiveSounds(
            {{0, 0, 0x0002}, {0, 1, 0x0001}, {0, 2, 0x0003}, {1, 0, 0x0002}, {2, 0, 0x0001}});
    }

    void GiveSounds(const std::vector<Sound>& sounds) {
        EditScope edit;
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        for (const Sound& sound : sounds) {
            FCPercussionNoteMod mod;
            mod.SetNoteType(sound.noteType);
            ASSERT_TRUE(mod.SaveForNote(cell.GetItemAt(sound.entry)->GetItemAt(sound.note)));
        }
        // Saving a note's record also marks its entry in the loaded cell, so the cell is saved
        // last to carry those marks to the host.
        ASSERT_TRUE(cell.Save());
    }

    std::unique_ptr<FCNoteEntryCell> StaffCell(int staffID) {
        auto cell = std::make_unique<FCNoteEntryCell>(1, staffID);
        EXPECT_TRUE(cell->Load());
        return cell;
    }
};

TEST_F(PercussionPlacementTest, NotesSitWhereTheLayoutPutsTheirSoundElseByTheClef) {
    EditScope edit;
    auto cell = StaffCell(1);
    FCNoteEntry* chord = cell->GetItemAt(0);
    struct Case {
        const char* what;
        int note;
        std::int16_t position;
    };
    // A layout position is turned into a staff position by subtracting 10. The snare takes its
    // first copy, 5 - 10 = -5, not the second, 3 - 10 = -7. B4 has no sound and stands 6 steps
    // above the clef's middle C, -4 + 6 = 2.
    for (const Case& c : {Case{"bass drum", 0, 9 - 10}, Case{"snare, its first copy", 1, 5 - 10},
                          Case{"tom, by any copy", 2, 7 - 10}, Case{"no sound: B4", 3, -4 + 6}}) {
        EXPECT_EQ(chord->GetItemAt(c.note)->CalcStaffPosition(), c.position) << c.what;
    }
    auto withoutLayout = StaffCell(2);
    EXPECT_EQ(withoutLayout->GetItemAt(0)->GetItemAt(0)->CalcStaffPosition(), -4 + 2)
        << "a percussion staff without a layout places by the clef";
}

// A sound of the layout counts by its own position, a note without one by its clef position
// less 8; only the exact copy of a sound counts.
TEST_F(PercussionPlacementTest, TheLowestStaffNote) {
    EditScope edit;
    auto drums = StaffCell(1);
    struct Case {
        const char* what;
        FCNoteEntry* entry;
        int lowest;
    };
    // Here sounds found in the layout count by the bare layout position, without the 10 taken off.
    // The first chord compares 9, 5, 7 - 10 - 8 = -11 and 2 - 8 = -6, so note 2 wins. In the
    // third, F6 is at -4 + 17 = 13 and 13 - 8 ties with the snare's 5, so a later note must be
    // strictly lower to win.
    for (const Case& c : {
             Case{"the tom lacks its first copy: 7 - 10 - 8", drums->GetItemAt(0), 2},
             Case{"E4 without a sound: -2 - 8 against the bass drum's 9", drums->GetItemAt(1), 1},
             Case{"the snare at 5 and F6 at 13 - 8: the earlier stays", drums->GetItemAt(2), 0},
         }) {
        FCNote* lowest = c.entry->FindLowestStaffNote();
        ASSERT_NE(lowest, nullptr) << c.what;
        EXPECT_EQ(lowest->GetIndex(), c.lowest) << c.what;
    }
    auto withoutLayout = StaffCell(2);
    FCNote* lowest = withoutLayout->GetItemAt(0)->FindLowestStaffNote();
    ASSERT_NE(lowest, nullptr);
    // The chord is written as E4 then C4, so index 1 shows that positions are compared and the
    // first note is not simply taken.
    EXPECT_EQ(lowest->GetIndex(), 1) << "placed by the clef alone";
    auto pitched = StaffCell(3);
    // A pitched staff has no lowest staff note in this sense, so callers must expect null.
    EXPECT_EQ(pitched->GetItemAt(0)->FindLowestStaffNote(), nullptr);
}

}  // namespace
