// Small scores of our own for the mapping's details and for each kind of file the import refuses.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/finale.h"
#include "host/frames.h"
#include "host/musicxml/export.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "host/smartshapes.h"
#include "notelist.h"
#include "tests/support/recordtags.h"

namespace {

// Wraps the given measure content in a one-part score. Measure 1 is opened here and the last
// measure is closed here, so a caller adds measures by putting a closing and an opening measure
// tag inside the string. The attributes go into measure 1 alone. With the default of 2 divisions
// to a quarter, an eighth lasts 1, a quarter 2 and a half 4, and 4 fills the 2/4 measure. Nothing
// is escaped, which lets the refusal tests pass malformed values through unchanged.
std::string Score(
    const std::string& measures,
    const std::string& attributes =
        "<divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type></time>") {
    return "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>Flute"
           "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>" +
           attributes + "</attributes>" + measures + "</measure></part></score-partwise>";
}

// The pitch is one step letter followed by the octave, as in C5, so an altered note has to be
// written out by hand. Duration and type are separate arguments and are not checked against each
// other, which some tests use to make them disagree. The extra text goes in front of the pitch,
// where a chord element belongs; marks that must follow the type are inserted by the tests before
// the closing note tag instead.
std::string Note(const std::string& pitch, int duration, const std::string& type,
                 const std::string& voice = "1", const std::string& extra = "") {
    return "<note>" + extra + "<pitch><step>" + pitch.substr(0, 1) + "</step><octave>" +
           pitch.substr(1) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + voice + "</voice><type>" + type + "</type></note>";
}

// Moves the file's time position back, in divisions, so that the next voice can start earlier in
// the same measure. With the default divisions, a backup of 4 after a half note returns to the
// start of the measure.
std::string Backup(int duration) {
    return "<backup><duration>" + std::to_string(duration) + "</duration></backup>";
}

// Moves the time position ahead without a note, which leaves a gap in the voice that follows. What
// the import makes of such a gap depends on what else sounds there.
std::string Forward(int duration) {
    return "<forward><duration>" + std::to_string(duration) + "</duration></forward>";
}

// The host is one instance shared by all tests, so each test starts on a new document, and a test
// that imports more than once has to ask for a new one before each import. The check at the end
// counts protocol violations over the whole test, so one caused by an early case still fails it
// even when every comparison passed.
class MappingTest : public ::testing::Test {
protected:
    void SetUp() override { finale().NewDocument(); }
    void TearDown() override { EXPECT_EQ(finale().ProtocolViolations(), 0); }
    static host::Finale& finale() { return host::Finale::Instance(); }
};

// The backup of 4 returns to the start of the measure, so G4 sounds under both quarters and lands
// in layer 2. The chord's two notes become one entry. The key of one sharp is there to show that
// pitches survive being stored relative to the key: C5 must still read as C5 and not as a shifted
// or sharpened note.
TEST_F(MappingTest, VoicesBecomeLayersChordsOneEntryAndPitchesKeyRelative) {
    std::string music = Note("C5", 2, "quarter", "1") + Note("E5", 2, "quarter", "1", "<chord/>") +
                        Note("D5", 2, "quarter", "1") + "<backup><duration>4</duration></backup>" +
                        Note("G4", 4, "half", "2");
    musicxml::ImportScore(finale(),
                          Score(music,
                                "<divisions>2</divisions><key><fifths>1</fifths>"
                                "</key><time><beats>2</beats><beat-type>4</beat-type></time>"),
                          "fixture");
    EXPECT_EQ(finale().Notation(), "staff \"Flute\" | 2/4 key 1 <C5 E5>q D5q L2: G4h |\n");
}

TEST_F(MappingTest, ARefusedFileNamesFilePartAndMeasure) {
    // One C4 and twelve D4 notes marked as chord members make thirteen notes in a single chord,
    // the count that the expected message names.
    std::string thirteen = Note("C4", 4, "half");
    for (int n = 1; n < 13; ++n) thirteen += Note("D4", 4, "half", "1", "<chord/>");
    // Every voice but the last is followed by a backup, so all five halves begin at the start of
    // the measure and sound together, one more than the four layers of a staff.
    std::string fiveVoices;
    for (int voice = 1; voice <= 5; ++voice) {
        fiveVoices += Note("C5", 4, "half", std::to_string(voice)) +
                      (voice < 5 ? "<backup><duration>4</duration></backup>" : "");
    }
    struct Case {
        const char* what;
        std::string xml;
        std::string message;
    };
    // The first two cases fail before any part is reached, so their messages carry the source name
    // but no place; the others must name the part and measure. Cutting the score at 120 characters
    // ends it inside the start tag of the part, so it is not well-formed XML. The rest of 300
    // quarters fits its own 300/4 signature and fails on its length alone. In the last case 4 +
    // 2100 units at 2 to a quarter are 1052 quarters, or 263 whole notes.
    const Case cases[] = {
        {"not MusicXML", "<html><body/></html>", "fixture: not MusicXML"},
        {"truncated", Score(Note("C4", 4, "half")).substr(0, 120), "fixture: not MusicXML"},
        {"thirteen notes in a chord", Score(thirteen), "part P1, measure 1: a chord of 13 notes"},
        {"five voices at once", Score(fiveVoices),
         "part P1, measure 1: more than 4 voices sound at once on staff 1"},
        {"a duration that does not fit",
         Score("<note><rest/><duration>300</duration><voice>1</voice></note>",
               "<divisions>1</divisions><time><beats>300</beats><beat-type>4</beat-type></time>"),
         "part P1, measure 1: a duration that does not fit"},
        {"a measure longer than any time signature",
         Score(Note("C4", 4, "half") + "<forward><duration>2100</duration></forward>"),
         "part P1, measure 1: measure too long"},
    };
    for (const Case& test : cases) {
        // A refused import can stop partway, so each case gets a new document and cannot be
        // affected by what the one before it left behind.
        finale().NewDocument();
        try {
            musicxml::ImportScore(finale(), test.xml, "fixture");
            // Reaching this point means that the import did not throw. The failure is recorded
            // without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << test.what << " was read";
        } catch (const musicxml::ScoreError& error) {
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
                << test.what << ": " << error.what();
        }
    }
}

// A measure whose music outlasts its time signature gets one that holds it and shows the written
// one; the export writes the written one back and every note keeps its onset.
TEST_F(MappingTest, AMeasureLongerThanItsTimeSignatureKeepsItsMusicAndItsWrittenSignature) {
    struct Case {
        const char* what;
        std::string music;
        std::string time;  // as info tells it
    };
    // Closes measure 1 and fills measure 2 with exactly two quarters. It is appended to every case
    // so the test can see whether the written 2/4 returns after a measure that was given a longer
    // signature.
    const std::string secondMeasure =
        "</measure><measure number=\"2\">" + Note("E4", 2, "quarter") + Note("F4", 2, "quarter");
    // Three quarters need 3/4, and a half with an eighth is five eighths, so 5/8. In the third
    // case C4 lasts 2 units but is typed as a half; the note value wins, so a half and a quarter
    // again need 3/4. The pick-up is shorter than its signature and keeps 2/4; the newline in its
    // expected text proves that no written signature follows it.
    const Case cases[] = {
        {"three quarters in 2/4",
         Note("C4", 2, "quarter") + Note("D4", 2, "quarter") + Note("E4", 2, "quarter") +
             secondMeasure,
         "measure 1: time 3/4 (written 2/4)"},
        {"an eighth over", Note("C4", 4, "half") + Note("D4", 1, "eighth") + secondMeasure,
         "measure 1: time 5/8 (written 2/4)"},
        {"note values longer than their durations",
         Note("C4", 2, "half") + Note("D4", 2, "quarter") + secondMeasure,
         "measure 1: time 3/4 (written 2/4)"},
        {"a pick-up", Note("C4", 2, "quarter") + secondMeasure, "measure 1: time 2/4\n"},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        std::string xml = Score(test.music);
        musicxml::ImportScore(finale(), xml, "fixture");
        std::string info = musicxml::DescribeScore(finale());
        EXPECT_NE(info.find(test.time), std::string::npos) << test.what << "\n" << info;
        // The description lists a measure's signature where it changes. After a fitted measure,
        // measure 2 has to appear with 2/4 again; after the pick-up nothing changed, so measure 2
        // must not be listed. One flag, read from the expected text, covers both directions.
        bool fitted = test.time.find("written") != std::string::npos;
        EXPECT_EQ(info.find("measure 2: time 2/4\n") != std::string::npos, fitted) << test.what;
        std::string music = musicxml::MusicOf(finale());
        musicxml::Warnings none;
        std::string exported = musicxml::ExportScore(finale(), none);
        // The fitted signature belongs to the document alone. If the export wrote 3/4 instead of
        // the written 2/4, the original notation would be lost on the way out.
        EXPECT_EQ(exported.find("<beats>3</beats>"), std::string::npos) << test.what;
        // In this case the document keeps the half note value where the file had a duration of a
        // quarter, so D4 starts later than in the file and the notes cannot match. The round trip
        // of the document below is still checked for it.
        if (test.what != std::string("note values longer than their durations")) {
            EXPECT_EQ(musicxml::testing::NotesOf(exported), musicxml::testing::NotesOf(xml))
                << test.what;
        }
        finale().NewDocument();
        musicxml::ImportScore(finale(), exported, "export");
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "") << test.what;
    }
}

// A staff may use more voices over a piece than it has layers: each measure gives its voices
// layers free for their time spans, voices keeping their layers where they can.
TEST_F(MappingTest, MoreVoicesThanLayersOnAStaffTakeLayersMeasureByMeasure) {
    // Four halves starting together use all four layers for the whole of measure 1. There is no
    // backup after the last voice, so the position is at the end of the measure when the next one
    // begins.
    std::string fourVoices;
    for (int voice = 1; voice <= 4; ++voice) {
        fourVoices += Note("C5", 4, "half", std::to_string(voice)) + (voice < 4 ? Backup(4) : "");
    }
    const std::string next = "</measure><measure number=\"2\">";
    // Here the backup follows every voice, the last one too, so the position ends at the start of
    // the measure. The forward of 2 in the second case then puts voice 5 on the second quarter,
    // after the other four have fallen silent.
    std::string fourQuarters;
    for (int voice = 1; voice <= 4; ++voice) {
        fourQuarters += Note("D5", 2, "quarter", std::to_string(voice)) + Backup(2);
    }
    // An empty layers text means that the layout of measure 2 is not compared, and the case rests
    // on its warning and the round trip.
    struct Case {
        const char* what;
        std::string music;
        std::string layers;  // of measure 2, as MusicOf shows them
        std::string warning;
    };
    // In the first case voice 2 is silent in measure 2, so its layer is free and voice 5 takes it
    // for that measure. In the second all four layers are in use, but just for the first quarter,
    // so voice 5 shares layer 1 behind voice 1. Either way two voices of the file end up in one
    // layer, which the import has to report because the export cannot tell them apart again.
    const Case cases[] = {
        {"a fifth voice where the second is silent",
         fourVoices + next + Note("D5", 4, "half", "1") + Backup(4) + Note("E5", 4, "half", "5"),
         " m2 clef 0 L1 --- L2 ---",
         "part P1, measure 2: voice 5 of staff 1 takes layer 2 of voice 2; they come back as one voice"},
        {"a fifth voice after the other four in the measure",
         fourVoices + next + fourQuarters + Forward(2) + Note("E5", 2, "quarter", "5"), "",
         "part P1, measure 2: voices 1 and 5 of staff 1 share layer 1 and come back as one voice"},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        std::string xml = Score(test.music);
        musicxml::Warnings warnings = musicxml::ImportScore(finale(), xml, "fixture");
        std::string music = musicxml::MusicOf(finale());
        if (!test.layers.empty()) {
            // The added newline anchors the end of the line, so a third layer in that measure
            // would fail the search.
            EXPECT_NE(music.find(test.layers + "\n"), std::string::npos) << music;
        }
        std::vector<std::string> told;
        for (const musicxml::Warning& warning : warnings)
            told.push_back(musicxml::Describe(warning));
        // The expected warning is searched for among all of them, so further warnings about the
        // same score do not fail the case.
        EXPECT_NE(std::find(told.begin(), told.end(), test.warning), told.end())
            << test.what << ": " << ::testing::PrintToString(told);
        musicxml::Warnings none;
        std::string exported = musicxml::ExportScore(finale(), none);
        // Voices that share a layer come back as one, so comparing voice by voice would fail. Per
        // staff, the pitches and their times must still all be there.
        EXPECT_EQ(musicxml::testing::PerStaff(musicxml::testing::NotesOf(exported)),
                  musicxml::testing::PerStaff(musicxml::testing::NotesOf(xml)))
            << test.what;
        finale().NewDocument();
        musicxml::ImportScore(finale(), exported, "export");
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "") << test.what;
    }
}

// Before, each note of a chord on the other staff was an entry of its own there, the second
// overlapping the first ("overlapping notes of voice 1 moved to a layer of their own"); now the
// chord's notes on each staff are one entry there, and the voice comes back as the file had it.
TEST_F(MappingTest, AChordAcrossStavesIsOneChordOnEachStaff) {
    // A note helper with a staff and a chord mark, which the shared one lacks. A chord member
    // takes the onset of the note before it, so no backup is needed even when the two are on
    // different staves.
    auto note = [](const std::string& pitch, int staff, bool chord) {
        return "<note>" + std::string(chord ? "<chord/>" : "") + "<pitch><step>" +
               pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
               "</octave></pitch><duration>2</duration><voice>1</voice><type>quarter</type>"
               "<staff>" +
               std::to_string(staff) + "</staff></note>";
    };
    // The first chord begins on staff 1 and continues on staff 2; the second begins on staff 2 and
    // continues on staff 1. In the second chord every note on staff 1 is therefore marked as a
    // chord member, and the import must still make an entry of them there, although the note they
    // join is on the other staff.
    std::string music = note("C5", 1, false) + note("G4", 1, true) + note("E3", 2, true) +
                        note("C3", 2, true) + note("D3", 2, false) + note("B2", 2, true) +
                        note("B4", 1, true) + note("G4", 1, true);
    std::string xml = Score(music,
                            "<divisions>2</divisions><time><beats>2</beats><beat-type>4"
                            "</beat-type></time><staves>2</staves>");
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), xml, "fixture");
    // The message after the check is evaluated when the check fails, which here means the list is
    // not empty, so taking its first element is valid. The same form is used in the tests below.
    EXPECT_TRUE(warnings.empty()) << musicxml::Describe(warnings.front());
    EXPECT_EQ(finale().Notation(),
              "staff \"Flute\" | 2/4 key 0 <C5 G4>q <B4 G4>q |\n"
              "staff \"Flute\" | <E3 C3>q <D3 B2>q |\n");
    musicxml::Warnings none;
    // Compared with the voices kept, because both staves' entries belong to voice 1 of the file
    // and must return under it.
    EXPECT_EQ(musicxml::testing::NotesOf(musicxml::ExportScore(finale(), none)),
              musicxml::testing::NotesOf(xml));
}

// A file whose divisions cannot hold a triplet rounds its durations (1, 2, 1 for three triplet
// eighths at 4 to a quarter). Before, the note rounded up took another time modification, the
// triplet was "not represented" and the measure lasted 5/8; now the triplet is held exactly and
// comes back on the file's grid.
TEST_F(MappingTest, ATupletsRoundedDurationsAreItsNotesExactly) {
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
        "</time-modification>";
    std::string music;
    int step = 0;
    // A triplet eighth is a third of a quarter, 1.33 units at 4 to a quarter. The ends of the
    // three notes fall at 1.33, 2.67 and 4 and round to 1, 3 and 4, which gives durations of 1, 2
    // and 1. Their sum is still the 4 units of a full quarter, so F5 starts exactly on the second
    // beat.
    for (int duration : {1, 2, 1}) {
        music += Note(std::string(1, "CDE"[step++]) + "5", duration, "eighth");
        // The last closing tag in the string is that of the note just added, so each pass marks
        // its own note and leaves the earlier ones alone.
        music.insert(music.rfind("</note>"), triplet);
    }
    music += Note("F5", 4, "quarter");
    std::string xml = Score(music,
                            "<divisions>4</divisions><time><beats>2</beats><beat-type>4"
                            "</beat-type></time>");
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), xml, "fixture");
    EXPECT_TRUE(warnings.empty()) << musicxml::Describe(warnings.front());
    // A gap between the triplet's notes would have to be filled, so a count of zero hidden rests
    // shows that the three notes follow each other directly.
    EXPECT_NE(musicxml::DescribeScore(finale()).find("hidden rests: 0"), std::string::npos);
    musicxml::Warnings none;
    // The second argument puts the exported notes on a grid of 4 to a quarter. The export holds
    // exact thirds, and without that grid they would not equal the file's rounded values.
    EXPECT_EQ(musicxml::testing::NotesOf(musicxml::ExportScore(finale(), none), 4),
              musicxml::testing::NotesOf(xml));
}

// With the second voice as voice 2 of layer 1, layer 2 is free for a fifth voice. Before, five
// voices at once were refused with the option as without it.
TEST_F(MappingTest, AFifthVoiceTakesLayerTwoWhereTheSecondIsVoiceTwoOfLayerOne) {
    // Voice 2 can share layer 1 because it starts together with voice 1, at the beginning of the
    // measure. That leaves layers 2 to 4 for voices 3 to 5, so five voices fit and no warning is
    // due.
    musicxml::ImportOptions options;
    options.voiceTwoInLayerOne = true;
    std::string fiveVoices;
    for (int voice = 1; voice <= 5; ++voice) {
        fiveVoices += Note("C5", 4, "half", std::to_string(voice)) + (voice < 5 ? Backup(4) : "");
    }
    std::string xml = Score(fiveVoices);
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), xml, "fixture", options);
    EXPECT_TRUE(warnings.empty()) << musicxml::Describe(warnings.front());
    std::string music = musicxml::MusicOf(finale());
    // Layer 1 shows two entries: the first, marked s, starts a voice-2 passage and the second,
    // marked 2, is the note in it. The other three layers hold one unmarked entry each.
    EXPECT_NE(music.find(" m1 clef 0 L1 --s--2 L2 --- L3 --- L4 ---\n"), std::string::npos)
        << music;
    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    EXPECT_EQ(musicxml::testing::PerStaff(musicxml::testing::NotesOf(exported)),
              musicxml::testing::PerStaff(musicxml::testing::NotesOf(xml)));
    finale().NewDocument();
    // The second import needs the same options as the first. With the defaults it would read the
    // second voice into a layer of its own, and the two documents would differ although the export
    // is right.
    musicxml::ImportScore(finale(), exported, "export", options);
    EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "");

    // Where the second voice cannot be voice 2 of layer 1, five voices are one too many.
    std::string late = Note("C5", 4, "half", "1") + Backup(2) + Note("D5", 2, "quarter", "2");
    // Each of these voices also backs up 2 and plays on the second quarter, so all five sound
    // there while the second voice still needs a layer of its own.
    for (int voice = 3; voice <= 5; ++voice) {
        late += Backup(2) + Note("E5", 2, "quarter", std::to_string(voice));
    }
    finale().NewDocument();
    try {
        musicxml::ImportScore(finale(), Score(late), "fixture", options);
        ADD_FAILURE() << "five voices read";
    } catch (const musicxml::ScoreError& error) {
        // The whole text is compared here, because the ending is what tells this refusal from the
        // plain one for too many voices: the option was on and still could not help.
        EXPECT_EQ(std::string(error.what()),
                  "fixture: part P1, measure 1: more than 4 voices sound at once on staff 1, and "
                  "its second voice cannot be voice 2 of layer 1 here");
    }
}

// The rest has a duration of 1 and no type. At 3 divisions to a quarter its ratio of 3 in the time
// of 2 scales that to 1 * 3 / 2 = 1.5 units, half a quarter, so it is an eighth. Taken unscaled, a
// third of a quarter would match no plain note value and the triplet would break apart at the
// rest.
TEST_F(MappingTest, ARestWithoutANoteValueInATupletTakesTheValueItsDurationScales) {
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2"
        "</normal-notes></time-modification>";
    std::string music = Note("C5", 1, "eighth", "1", triplet) +
                        "<note><rest/><duration>1</duration><voice>1</voice>" + triplet +
                        "</note>" + Note("D5", 1, "eighth", "1", triplet) +
                        Note("E5", 3, "quarter");
    musicxml::ImportScore(finale(),
                          Score(music,
                                "<divisions>3</divisions><time><beats>2</beats>"
                                "<beat-type>4</beat-type></time>"),
                          "fixture");
    EXPECT_EQ(finale().Notation(), "staff \"Flute\" | 2/4 key 0 {3:2 C5e re D5e} E5q |\n");
}

// Music whose length no count of its own beats reaches (an odd number of EDUs beyond 32767)
// fills whole written beats, the last one partly empty (found by fuzzing: such an export did not
// import).
TEST_F(MappingTest, AMeasureLongerThanBeatsCanCountFillsWholeWrittenBeats) {
    // With 1024 divisions to a quarter one unit is one EDU, so the rest lasts 32769 EDUs, which is
    // 32 quarters and one EDU. The signature is rounded up to whole quarters: 33 quarters are
    // 33792 EDUs, and the last beat holds just one EDU of music. The expected text names 33/4 for
    // that reason.
    std::string xml =
        Score("<note><rest/><duration>32769</duration><voice>1</voice></note>",
              "<divisions>1024</divisions><time><beats>2</beats><beat-type>4</beat-type></time>");
    musicxml::ImportScore(finale(), xml, "fixture");
    std::string info = musicxml::DescribeScore(finale());
    EXPECT_NE(info.find("measure 1: time 33/4 (written 2/4)"), std::string::npos) << info;
    std::string music = musicxml::MusicOf(finale());
    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    finale().NewDocument();
    musicxml::ImportScore(finale(), exported, "export");
    EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "");
}

// Each value outside its schema type or beyond what any score uses stops the file with one message
// naming it and its place; none of them may reach the arithmetic of pitches and times.
TEST_F(MappingTest, AValueOutsideItsTypeOrRangeIsRefusedWithItsPlace) {
    // The three helpers each put the bad value in a different place: inside a pitch, elsewhere in
    // a note, or in the attributes. Everything around it is valid, so the message that comes back
    // can only be about the value under test.
    auto pitched = [](const std::string& pitch, const std::string& rest = "") {
        return Score("<note><pitch>" + pitch + "</pitch><duration>4</duration><type>half</type>" +
                     rest + "</note>");
    };
    auto note = [](const std::string& inside) {
        return Score("<note><pitch><step>C</step><octave>4</octave></pitch>" + inside + "</note>");
    };
    // These attributes replace the default ones entirely, so each case has to bring its own
    // divisions and time signature; the rest is there to give the measure some content.
    auto attributes = [](const std::string& inside) {
        return Score("<note><rest/><duration>4</duration></note>", inside);
    };
    const std::string time = "<time><beats>2</beats><beat-type>4</beat-type></time>";
    std::string fortyDots;
    for (int dot = 0; dot < 40; ++dot) fortyDots += "<dot/>";
    struct Case {
        std::string xml;
        std::string message;
    };
    // Several values are chosen because a lenient reader would accept them: 3x starts with a
    // digit, nan and 1e3 parse as floating-point numbers, and 655361 is 10 * 65536 + 1, which
    // becomes staff 1 when cut to 16 bits. Ranges from 1 to 1 appear because the part declares no
    // staves and so has one. A signature of 32767/1 has valid numbers but lasts 32767 whole notes,
    // far beyond the 256 that the message allows.
    const Case cases[] = {
        {pitched("<step>H</step><octave>4</octave>"), "<step>H</step> is not a step from A to G"},
        {pitched("<step>C</step><octave>999999999994</octave>"),
         "<octave>999999999994</octave> is not a whole number from 0 to 9"},
        {pitched("<step>C</step><octave>4.5</octave>"),
         "<octave>4.5</octave> is not a whole number"},
        {pitched("<step>C</step>"), "a pitch without <octave>"},
        {pitched("<step>C</step><alter>sharp</alter><octave>4</octave>"),
         "<alter>sharp</alter> is not a number from -3 to 3"},
        {pitched("<step>C</step><alter>12</alter><octave>4</octave>"), "<alter>12</alter>"},
        {note("<duration>nan</duration>"), "<duration>nan</duration> is not a whole number"},
        {note("<duration>-2</duration>"), "<duration>-2</duration>"},
        {note("<duration>4</duration><type>half</type><staff>655361</staff>"),
         "<staff>655361</staff> is not a whole number from 1 to 1"},
        {note("<duration>4</duration><type>half</type><time-modification><actual-notes>99999999"
              "</actual-notes><normal-notes>2</normal-notes></time-modification>"),
         "<actual-notes>99999999</actual-notes>"},
        {note("<duration>4</duration><type>half</type>" + fortyDots), "40 dots on a half note"},
        {note("<duration>4</duration><type>half</type><notations><slur type=\"start\" "
              "number=\"17\"/></notations>"),
         "<slur number=\"17\"> is not a whole number from 1 to 16"},
        {note("<duration>4</duration><type>half</type><lyric><syllabic>start</syllabic>"
              "<text>la</text></lyric>"),
         "<syllabic>start</syllabic> is not single, begin, middle or end"},
        {note("<duration>4</duration><type>half</type><lyric><text>la</text>"
              "<extend type=\"on\"/></lyric>"),
         "<extend type=\"on\"> is not start, stop or continue"},
        {attributes("<divisions>2.5</divisions>" + time), "<divisions>2.5</divisions>"},
        {attributes("<divisions>0</divisions>" + time), "<divisions>0</divisions>"},
        {attributes("<divisions>1e3</divisions>" + time), "<divisions>1e3</divisions>"},
        {attributes("<divisions>2</divisions><key><fifths>two</fifths></key>" + time),
         "<fifths>two</fifths>"},
        {attributes(
             "<divisions>2</divisions><time><beats>3x</beats><beat-type>4</beat-type></time>"),
         "the beats '3x' are not numbers"},
        {attributes(
             "<divisions>2</divisions><time><beats>2</beats><beat-type>4.2</beat-type></time>"),
         "a beat type of 4.2 does not fit"},
        {attributes(
             "<divisions>2</divisions><time><beats>32767</beats><beat-type>1</beat-type></time>"),
         "a time signature longer than 256 whole notes"},
        {attributes("<divisions>2</divisions>" + time + "<staves>1000000</staves>"),
         "<staves>1000000</staves> is not a whole number from 1 to 16"},
        {attributes("<divisions>2</divisions>" + time +
                    "<clef><sign>G</sign><line>x2</line></clef>"),
         "<line>x2</line> is not a whole number"},
        {attributes("<divisions>2</divisions>" + time + "<clef><sign>Q</sign></clef>"),
         "no such clef sign: 'Q'"},
        {attributes("<divisions>2</divisions>" + time + "<clef number=\"3\"><sign>G</sign></clef>"),
         "<clef number=\"3\"> is not a whole number from 1 to 1"},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        try {
            musicxml::ImportScore(finale(), test.xml, "fixture");
            ADD_FAILURE() << test.message << ": the file was read";
        } catch (const musicxml::ScoreError& error) {
            std::string message = error.what();
            // Searching backwards from position 0 matches at the very start alone, so the source,
            // part and measure must open the message and not merely occur in it.
            EXPECT_EQ(message.rfind("fixture: part P1, measure 1: ", 0), 0u) << message;
            EXPECT_NE(message.find(test.message), std::string::npos) << message;
        }
    }
}

// An alteration of 0.5 lies exactly between C and C sharp. The expected notation fixes the
// direction: it goes up to C sharp, and the loss is reported once.
TEST_F(MappingTest, AQuarterToneIsRoundedToTheNearestSemitoneWithAWarning) {
    std::string music =
        "<note><pitch><step>C</step><alter>0.5</alter><octave>5</octave></pitch>"
        "<duration>4</duration><type>half</type></note>";
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    EXPECT_EQ(finale().Notation(), "staff \"Flute\" | 2/4 key 0 C#5h |\n");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(musicxml::Describe(warnings[0]),
              "part P1, measure 1: microtone rounded to the nearest semitone");
}

// The rehearsal mark is dropped but the import does not fail: it costs one warning, and the text
// names the element along with its part and measure.
TEST_F(MappingTest, WhatTheDocumentCannotHoldIsAWarningWithItsPlace) {
    std::string music =
        "<direction><direction-type><rehearsal>A</rehearsal></direction-type></direction>" +
        Note("C5", 4, "half", "1", "");
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(musicxml::Describe(warnings[0]), "part P1, measure 1: rehearsal not represented");
}

// The direction carries no staff and no duration. It takes its time from where it stands among the
// notes, which is how the spanner tests place their ends.
std::string Direction(const std::string& type) {
    return "<direction><direction-type>" + type + "</direction-type></direction>";
}

// Three measures of 2/4, two quarters each, with `before[m]` before and `after[m]` after the first
// quarter of measure m + 1.
std::string ThreeMeasures(const std::vector<std::string>& before,
                          const std::vector<std::string>& after) {
    std::string music;
    // Both lists are indexed without a check, so they need three elements each, with empty strings
    // where nothing is wanted. Text from the first list stands at position 0 of its measure, and
    // text from the second one quarter later, at 1024 EDUs.
    for (std::size_t m = 0; m < 3; ++m) {
        if (m > 0) music += "</measure><measure number=\"" + std::to_string(m + 1) + "\">";
        music += before[m] + Note("C5", 2, "quarter") + after[m] + Note("D5", 2, "quarter");
    }
    return Score(music);
}

TEST_F(MappingTest, SpannersBecomeMeasureAttachedShapesAndComeBack) {
    // Positions are in EDUs from the start of the measure, 1024 to a quarter.
    struct End {
        int measure;
        int position;
    };
    struct Case {
        const char* what;
        std::string xml;
        std::int16_t shape;
        End left;
        End right;
        std::string exported;
    };
    const std::string none;
    // The expected ends follow from where the directions stand. The pedal starts after the first
    // quarter of measure 1 and stops after the first quarter of measure 2, so it runs from 1024 in
    // measure 1 to 1024 in measure 2. The bracket's directions stand before the notes of measures
    // 2 and 3, so both its ends are at 0. The octave shift has no number in the file, yet the
    // export is expected to write one.
    const Case cases[] = {
        {"a crescendo over a quarter",
         ThreeMeasures({Direction("<wedge type=\"crescendo\"/>"), none, none},
                       {Direction("<wedge type=\"stop\"/>"), none, none}),
         2,
         {1, 0},
         {1, 1024},
         "<wedge type=\"crescendo\""},
        {"an octave shift over three measures",
         ThreeMeasures({Direction("<octave-shift type=\"down\" size=\"8\"/>"), none, none},
                       {none, none, Direction("<octave-shift type=\"stop\" size=\"8\"/>")}),
         20,
         {1, 0},
         {3, 1024},
         "<octave-shift type=\"down\" number=\"2\" size=\"8\""},
        {"a pedal into the next measure",
         ThreeMeasures({none, none, none},
                       {Direction("<pedal type=\"start\" line=\"yes\"/>"),
                        Direction("<pedal type=\"stop\" line=\"yes\"/>"), none}),
         26,
         {1, 1024},
         {2, 1024},
         "<pedal type=\"start\""},
        {"a bracket and its number",
         ThreeMeasures({none, Direction("<bracket type=\"start\" number=\"2\" line-end=\"none\"/>"),
                        Direction("<bracket type=\"stop\" number=\"2\" line-end=\"none\"/>")},
                       {none, none, none}),
         27,
         {2, 0},
         {3, 0},
         "<bracket type=\"start\""},
        {"dashes",
         ThreeMeasures({Direction("<dashes type=\"start\"/>"), none, none},
                       {none, Direction("<dashes type=\"stop\"/>"), none}),
         28,
         {1, 0},
         {2, 1024},
         "<dashes type=\"start\""},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        musicxml::Warnings warnings = musicxml::ImportScore(finale(), test.xml, "fixture");
        EXPECT_TRUE(warnings.empty()) << test.what << ": " << musicxml::Describe(warnings.front());
        auto shapes = finale().Records(host::SmartShapeTag);
        // Stops the test when there is not exactly one record, because the next line takes the
        // first element and would be invalid on an empty list.
        ASSERT_EQ(shapes.size(), 1u) << test.what;
        const host::Bytes& shape = shapes.front().second;
        EXPECT_EQ(static_cast<std::int16_t>(host::Read16(shape.data())), test.shape) << test.what;
        EXPECT_EQ(host::Read32(shape.data() + 2) & 0x40000000, 0u) << test.what;
        // Both ends of the shape record have the same layout, at byte 6 for the left and byte 36
        // for the right: a 16-bit staff, a 16-bit measure 2 bytes on, and a 32-bit position 4
        // bytes on. The left end's position is therefore read at byte 10 and the right end's at
        // byte 40.
        for (auto [end, at] : {std::pair{test.left, 6}, std::pair{test.right, 36}}) {
            EXPECT_EQ(host::Read16(shape.data() + at), finale().StaffOrder().front()) << test.what;
            EXPECT_EQ(host::Read16(shape.data() + at + 2), end.measure) << test.what;
            EXPECT_EQ(static_cast<int>(host::Read32(shape.data() + at + 4)), end.position)
                << test.what;
        }
        // Every measure from the left end to the right end has a mark record, and no other measure
        // has one. The word at byte 2 is set just in measures strictly between the ends. For the
        // octave shift over measures 1 to 3 that is measure 2; the pedal from 1 to 2 has two
        // marks, no middle, and nothing in measure 3.
        for (std::uint16_t m = 1; m <= 3; ++m) {
            bool crossed = m >= test.left.measure && m <= test.right.measure;
            auto mark = finale().Record(MeasureMarkTag, host::OtherKey(m, 0));
            ASSERT_EQ(mark.has_value(), crossed) << test.what << " measure " << m;
            // Outside the shape there is no record, so there is nothing to read below.
            if (!crossed) continue;
            bool middle = m > test.left.measure && m < test.right.measure;
            EXPECT_EQ(host::Read16(mark->data() + 2) != 0, middle) << test.what << " measure " << m;
        }
        std::string music = musicxml::MusicOf(finale());
        // Within the loop this name is the list of export warnings and hides the empty string of
        // the same name that the cases were built with.
        musicxml::Warnings none;
        std::string exported = musicxml::ExportScore(finale(), none);
        EXPECT_NE(exported.find(test.exported), std::string::npos) << test.what << "\n" << exported;
        EXPECT_TRUE(none.empty()) << test.what;
        finale().NewDocument();
        musicxml::ImportScore(finale(), exported, "export");
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "") << test.what;
    }
}

TEST_F(MappingTest, ASpannerTheDocumentCannotHoldIsAWarningWithItsPlace) {
    const std::string none;
    struct Case {
        std::string xml;
        std::string warning;
    };
    // Each case has one fault and expects one warning. The wedge that never ends can be recognised
    // only after the whole part has been read, but the warning must still name measure 2, where it
    // began. The octave shift is refused for its size of 7 and the pedal for its type, change,
    // which is neither a start nor a stop.
    const Case cases[] = {
        {ThreeMeasures({none, Direction("<wedge type=\"diminuendo\"/>"), none}, {none, none, none}),
         "part P1, measure 2: wedge that never ends not represented"},
        {ThreeMeasures({none, none, Direction("<wedge type=\"stop\"/>")}, {none, none, none}),
         "part P1, measure 3: a wedge end without its start not represented"},
        {ThreeMeasures({Direction("<octave-shift type=\"up\" size=\"7\"/>"), none, none},
                       {none, none, none}),
         "part P1, measure 1: octave-shift up of size 7 not represented"},
        {ThreeMeasures({none, none, none}, {none, Direction("<pedal type=\"change\"/>"), none}),
         "part P1, measure 2: pedal change not represented"},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        musicxml::Warnings warnings = musicxml::ImportScore(finale(), test.xml, "fixture");
        ASSERT_EQ(warnings.size(), 1u) << test.warning;
        EXPECT_EQ(musicxml::Describe(warnings.front()), test.warning);
        // No half-built shape may remain after the warning, since the export would try to write
        // it.
        EXPECT_TRUE(finale().Records(host::SmartShapeTag).empty()) << test.warning;
    }
}

// Slur starts and stops pair by number within their voice and by time, whatever their order
// in the file.
TEST_F(MappingTest, SlursPairByNumberWithinTheirVoiceAndByTime) {
    // The number defaults to 1, the same as a slur written without one, so most cases use a single
    // number and test the pairing by voice and time.
    auto slur = [](const std::string& type, int number = 1) {
        return "<notations><slur type=\"" + type + "\" number=\"" + std::to_string(number) +
               "\"/></notations>";
    };
    // Every note is an eighth, so four of them fill the measure and a backup of 4 returns to its
    // start.
    auto note = [](const std::string& pitch, const std::string& voice, const std::string& notations,
                   int staff = 1) {
        return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
               "</octave></pitch><duration>1</duration><voice>" + voice + "</voice><type>eighth" +
               "</type><staff>" + std::to_string(staff) + "</staff>" + notations + "</note>";
    };
    struct Case {
        const char* what;
        std::string music;
        std::size_t slurs;
        bool twoStaves = false;
    };
    // In the first case the stop stands in voice 1, which has no open slur, so it must find the
    // start in voice 2 at the earlier onset although that comes later in the file. In the second,
    // voice 2's short slur is read while voice 1's is still open under the same number, and
    // pairing by number alone would mix them. In the third, E5 must close the slur from C5 and
    // open the one to F5, though its start is written first. The last case crosses both staves and
    // voices.
    const Case cases[] = {
        {"a stop in voice 1 before the start in voice 2 that it ends",
         note("C5", "1", "") + note("D5", "1", slur("stop")) + note("E5", "1", "") +
             note("F5", "1", "") + Backup(4) + note("G4", "2", slur("start")) +
             note("A4", "2", "") + note("B4", "2", "") + note("C5", "2", ""),
         1},
        {"one number open in two voices at once, the second voice first in the file",
         note("C5", "1", "") + note("D5", "1", "") + note("E5", "1", "") +
             note("F5", "1", slur("start")) + "</measure><measure number=\"2\">" +
             note("G4", "2", slur("start")) + note("A4", "2", slur("stop")) + note("B4", "2", "") +
             note("C5", "2", "") + Backup(4) + note("C5", "1", slur("stop")) + note("D5", "1", "") +
             note("E5", "1", "") + note("F5", "1", ""),
         2},
        {"a note that starts a slur before it stops the last",
         note("C5", "1", slur("start")) + note("D5", "1", "") +
             note("E5", "1", "<notations><slur type=\"start\"/><slur type=\"stop\"/></notations>") +
             note("F5", "1", slur("stop")),
         2},
        {"a slur up from the lower staff into the next measure, then one down",
         note("C5", "1", "") + note("D5", "1", "") + note("E5", "1", "") + note("F5", "1", "") +
             Backup(4) + note("C3", "5", slur("start"), 2) + note("D3", "5", "", 2) +
             note("E3", "5", "", 2) + note("F3", "5", "", 2) + "</measure><measure number=\"2\">" +
             note("G5", "1", slur("stop")) + note("A5", "1", slur("start")) + note("B5", "1", "") +
             note("C6", "1", "") + Backup(4) + note("G3", "5", "", 2) +
             note("A3", "5", slur("stop"), 2) + note("B3", "5", "", 2) + note("C4", "5", "", 2),
         2, true},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        std::string attributes =
            "<divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type>"
            "</time>" +
            std::string(test.twoStaves ? "<staves>2</staves>" : "");
        musicxml::Warnings warnings =
            musicxml::ImportScore(finale(), Score(test.music, attributes), "fixture");
        EXPECT_TRUE(warnings.empty()) << test.what << ": " << musicxml::Describe(warnings.front());
        std::size_t slurs = 0;
        for (const auto& [keys, shape] : finale().Records(host::SmartShapeTag)) {
            // The first 16-bit word of a shape record is its type, and 1 is a slur. Counting by
            // type keeps other shapes out of the total.
            slurs += host::Read16(shape.data()) == 1 ? 1 : 0;
        }
        EXPECT_EQ(slurs, test.slurs) << test.what;
        std::string music = musicxml::MusicOf(finale());
        musicxml::Warnings none;
        std::string exported = musicxml::ExportScore(finale(), none);
        finale().NewDocument();
        musicxml::ImportScore(finale(), exported, "export");
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "") << test.what;
    }
}

// The dynamic is part of the note's notations and not a direction, so it belongs to a voice. A4
// follows a quarter in voice 2, which puts the expression at 1024 and in layer 2. The note is
// spelled out because its notations have to come after the type.
TEST_F(MappingTest, ADynamicAtANoteIsAnExpressionAtItsOnsetInItsVoicesLayer) {
    const std::string forte = "<notations><dynamics><f/></dynamics></notations>";
    std::string music =
        Note("C5", 4, "half") + Backup(4) + Note("G4", 2, "quarter", "2") +
        "<note><pitch><step>A</step><octave>4</octave></pitch><duration>2</duration>"
        "<voice>2</voice><type>quarter</type>" +
        forte + "</note>";
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    EXPECT_TRUE(warnings.empty());
    std::string held = musicxml::MusicOf(finale());
    EXPECT_NE(held.find("expression m1 at 1024 staff 1 layer 2 dynamics:f"), std::string::npos)
        << held;
    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    finale().NewDocument();
    musicxml::ImportScore(finale(), exported, "export");
    EXPECT_EQ(musicxml::FirstDifference(held, musicxml::MusicOf(finale())), "");
}

// Directions on the second staff of a part before and after its notes and before the first
// staff's own come back where they were, each on its staff, in their order.
TEST_F(MappingTest, DirectionsOnBothStavesOfAPartComeBackInPlace) {
    auto direction = [](const std::string& type, int staff) {
        return "<direction><direction-type>" + type + "</direction-type><staff>" +
               std::to_string(staff) + "</staff></direction>";
    };
    // Staff 1 gets voice 1 and staff 2 gets voice 5 (4 * 2 - 3), so each staff has a voice of its
    // own.
    auto note = [](const std::string& pitch, int staff) {
        return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
               "</octave></pitch><duration>2</duration><voice>" + std::to_string(staff * 4 - 3) +
               "</voice><type>quarter</type><staff>" + std::to_string(staff) + "</staff></note>";
    };
    // The first direction is for staff 2 but stands before any note of staff 1. Fine is also for
    // staff 2 and stands after both quarters of staff 1, so its time is 2048, the end of the
    // measure, before staff 2 has a single note in the file. After the backup the dynamic falls
    // between C3 and D3, at 1024. D.C. then joins Fine at 2048.
    std::string music = direction("<words>cresc.</words>", 2) +
                        direction("<words>dolce</words>", 1) + note("C5", 1) + note("D5", 1) +
                        direction("<words>Fine</words>", 2) + Backup(4) + note("C3", 2) +
                        direction("<dynamics><p/></dynamics>", 2) + note("D3", 2) +
                        direction("<words>D.C.</words>", 2);
    musicxml::ImportScore(finale(),
                          Score(music,
                                "<divisions>2</divisions><time><beats>2</beats>"
                                "<beat-type>4</beat-type></time><staves>2</staves>"),
                          "fixture");
    std::string held = musicxml::MusicOf(finale());
    // Layer 0 stands for a direction that belongs to the staff as a whole, in contrast to a
    // dynamic attached to a note, which names its voice's layer.
    for (const char* expression :
         {"at 0 staff 1 layer 0 words:dolce", "at 0 staff 2 layer 0 words:cresc.",
          "at 1024 staff 2 layer 0 dynamics:p", "at 2048 staff 2 layer 0 words:Fine",
          "at 2048 staff 2 layer 0 words:D.C."}) {
        EXPECT_NE(held.find(expression), std::string::npos) << expression << " in\n" << held;
    }
    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    finale().NewDocument();
    musicxml::ImportScore(finale(), exported, "export");
    EXPECT_EQ(musicxml::FirstDifference(held, musicxml::MusicOf(finale())), "");
}

// A clef change within a measure holds from its place on: the host lays the entries after it out
// in the new clef, and the export writes it back there, not again at the next measure.
TEST_F(MappingTest, AClefChangeWithinAMeasureIsHeldAtItsPlace) {
    // The attributes element between the two quarters changes the clef and nothing else, so the
    // divisions and the time signature from the start of the measure stay in force.
    const std::string bass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    std::string music = Note("C5", 2, "quarter") + bass + Note("D3", 2, "quarter") +
                        "</measure><measure number=\"2\">" + Note("E3", 4, "half");
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    EXPECT_TRUE(warnings.empty()) << musicxml::Describe(warnings.front());
    std::uint16_t staff = finale().StaffOrder().front();
    // The layer argument counts from 0, so this reads layer 1. The count is asserted first because
    // the entries are then read by index.
    host::Bytes entries = finale().Entries(staff, 1, 0);
    ASSERT_EQ(host::EntryCount(entries), 2);
    EXPECT_EQ(host::Read16(host::EntryAt(entries, 0) + host::entryfield::Clef), 0);
    // The clef is stored with each entry. D3 must have the bass clef, which is 3 here, while C5
    // before the change keeps 0.
    EXPECT_EQ(host::Read16(host::EntryAt(entries, 1) + host::entryfield::Clef), 3);
    // The change has to carry over into the next measure, where the file says nothing about a
    // clef.
    EXPECT_EQ(
        host::Read16(host::EntryAt(finale().Entries(staff, 2, 0), 0) + host::entryfield::Clef), 3);
    std::string held = musicxml::MusicOf(finale());
    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    std::size_t clefs = 0;
    for (std::size_t at = exported.find("<clef"); at != std::string::npos;
         at = exported.find("<clef", at + 1))
        ++clefs;
    // One clef opens the part, although the file wrote none, and one marks the change. A third
    // would mean that the export repeated the bass clef at measure 2.
    EXPECT_EQ(clefs, 2u) << exported;
    finale().NewDocument();
    musicxml::ImportScore(finale(), exported, "export");
    EXPECT_EQ(musicxml::FirstDifference(held, musicxml::MusicOf(finale())), "");
}

// Tremolos, wavy lines, accidental marks, arpeggios and technical marks are kept at their notes
// and written back as the file had them.
TEST_F(MappingTest, NoteMarksComeBackAtTheirNotesAsTheFileHadThem) {
    // The accidental mark stands inside the ornaments on the first note and directly under the
    // notations on the second. The import must keep the two apart, and the expected text checks
    // for the first by including the closing ornaments tag.
    const std::string first =
        "<notations><ornaments><wavy-line type=\"start\"/><tremolo type=\"single\">3</tremolo>"
        "<accidental-mark>sharp</accidental-mark></ornaments><technical><fingering>4</fingering>"
        "<up-bow/><bend><bend-alter>1</bend-alter></bend></technical><arpeggiate direction=\"up\"/>"
        "</notations>";
    const std::string second =
        "<notations><ornaments><wavy-line type=\"stop\"/></ornaments>"
        "<articulations><staccato/><other-articulation>snap</other-articulation>"
        "</articulations><accidental-mark>flat</accidental-mark></notations>";
    std::string music = Note("C5", 2, "quarter", "1", "") + Note("D5", 2, "quarter", "1", "");
    // The first closing tag belongs to C5 and the last to D5. The second position is looked up
    // after the first insertion, so the shift it caused does not matter.
    music.insert(music.find("</note>"), first);
    music.insert(music.rfind("</note>"), second);
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    EXPECT_TRUE(warnings.empty()) << musicxml::Describe(warnings.front());
    std::string held = musicxml::MusicOf(finale());
    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    // Spaces and line breaks are removed so that indentation cannot affect the search. That also
    // joins element names to their attributes, which is why the expected marks are written without
    // spaces.
    std::string compact;
    for (char c : exported) {
        if (c != '\n' && c != ' ') compact += c;
    }
    for (const char* mark :
         {"<wavy-linetype=\"start\"/>", "<tremolotype=\"single\">3</tremolo>",
          "<accidental-mark>sharp</accidental-mark></ornaments>", "<fingering>4</fingering>",
          "<up-bow/>", "<bend><bend-alter>1</bend-alter></bend></technical>",
          "<arpeggiatedirection=\"up\"/>", "<wavy-linetype=\"stop\"/>",
          "<other-articulation>snap</other-articulation>",
          "<accidental-mark>flat</accidental-mark>"}) {
        EXPECT_NE(compact.find(mark), std::string::npos) << mark << " in\n" << exported;
    }
    finale().NewDocument();
    musicxml::ImportScore(finale(), exported, "export");
    EXPECT_EQ(musicxml::FirstDifference(held, musicxml::MusicOf(finale())), "");
}

// The attributes must begin with a space of their own, because they are joined directly to the
// element name; an empty string gives a lyric without attributes.
std::string Lyric(const std::string& attributes, const std::string& inside) {
    return "<lyric" + attributes + ">" + inside + "</lyric>";
}

// Before, every lyric was a warning "lyrics not represented"; now each is a syllable record of
// its entry, written back at its note.
TEST_F(MappingTest, LyricsAreSyllablesOfTheirEntriesAndComeBackAtTheirNotes) {
    // The lyrics cover the different forms: two verses on one note, a syllable that starts an
    // extension, a lyric that has no text and just ends the extension, and one with a bare
    // extension and no syllabic. The last goes on G5, the second note of the chord, to show that
    // it moves to the chord's entry.
    const std::string hal =
        Lyric(" number=\"1\" name=\"verse\"", "<syllabic>begin</syllabic><text>Hal</text>") +
        Lyric(" number=\"2\"", "<syllabic>single</syllabic><text>Sing</text>");
    const std::string le = Lyric(" number=\"1\" name=\"verse\"",
                                 "<syllabic>end</syllabic><text>le</text><extend type=\"start\"/>");
    const std::string held = Lyric(" number=\"1\" name=\"verse\"", "<extend type=\"stop\"/>");
    const std::string chordLyric = Lyric(" number=\"2\"", "<text>out</text><extend/>");
    std::string music = Note("C5", 1, "eighth") + Note("D5", 1, "eighth") +
                        Note("E5", 2, "quarter") + Note("G5", 2, "quarter", "1", "<chord/>");
    // Each search starts behind the text just inserted plus the 7 characters of the closing note
    // tag, so it finds the end of the following note. Without that offset the same tag would be
    // found again and all lyrics would collect on C5. The chord's last note is reached from the
    // end of the string.
    std::size_t first = music.find("</note>");
    music.insert(first, hal);
    std::size_t second = music.find("</note>", first + hal.size() + 7);
    music.insert(second, le);
    std::size_t third = music.find("</note>", second + le.size() + 7);
    music.insert(third, held);
    music.insert(music.rfind("</note>"), chordLyric);
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    EXPECT_TRUE(warnings.empty()) << musicxml::Describe(warnings.front());
    // Two on C5, one on D5 and two on the chord's single entry, one from each of its notes.
    EXPECT_EQ(finale().Records(LyricTag).size(), 5u);
    EXPECT_TRUE(host::EntryDetailFaults().empty());
    std::string before = musicxml::MusicOf(finale());
    // Behind each lyric's number come its name, syllabic, text and extension, divided by slashes.
    // Hal has syllabic 2 for begin and Sing has 1 for single, both with extension 0. On entry 3
    // the textless lyric has syllabic 0 and extension 3 for stop, and the word out, also without a
    // syllabic, has extension 1 for a bare one.
    EXPECT_NE(before.find("[1 lyr:1\tverse/2/Hal/0 lyr:2\t/1/Sing/0]"), std::string::npos)
        << before;
    EXPECT_NE(before.find("[3 lyr:1\tverse/0//3 lyr:2\t/0/out/1]"), std::string::npos) << before;

    musicxml::Warnings none;
    std::string exported = musicxml::ExportScore(finale(), none);
    EXPECT_TRUE(none.empty());
    std::string compact;
    for (char c : exported) {
        if (c != '\n' && c != ' ') compact += c;
    }
    for (const char* lyric :
         {"<lyricnumber=\"1\"name=\"verse\"><syllabic>begin</syllabic><text>Hal</text></lyric>",
          "<lyricnumber=\"2\"><syllabic>single</syllabic><text>Sing</text></lyric>",
          "<text>le</text><extendtype=\"start\"/></lyric>",
          "<lyricnumber=\"1\"name=\"verse\"><extendtype=\"stop\"/></lyric>",
          "<lyricnumber=\"2\"><text>out</text><extend/></lyric>"}) {
        EXPECT_NE(compact.find(lyric), std::string::npos) << lyric << " in\n" << exported;
    }
    EXPECT_EQ(compact.find("<lyric", compact.find("<chord/>")), std::string::npos)
        << "a chord's lyrics are written once, at its first note";
    finale().NewDocument();
    musicxml::ImportScore(finale(), exported, "export");
    EXPECT_EQ(musicxml::FirstDifference(before, musicxml::MusicOf(finale())), "");
}

// The elision joins two syllables in one lyric, and just the first, A, is kept. Humming has no
// syllable at all, so it leaves no record. That is why two lyrics give two warnings and one
// record.
TEST_F(MappingTest, WhatALyricSingsBeyondOneSyllableIsAWarning) {
    std::string music = Note("C5", 4, "half");
    music.insert(music.find("</note>"),
                 Lyric("", "<syllabic>begin</syllabic><text>A</text><elision/><text>ve</text>") +
                     Lyric(" number=\"2\"", "<humming/>"));
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    std::vector<std::string> texts;
    for (const musicxml::Warning& warning : warnings) texts.push_back(warning.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"lyric elisions: syllables after the first not represented",
                                        "humming not represented"}));
    EXPECT_EQ(finale().Records(LyricTag).size(), 1u);
}

TEST_F(MappingTest, ASlurWhoseEntryIsGoneIsLeftOutAndReported) {
    std::string music =
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><notations><slur type=\"start\"/></notations></note>"
        "<note><pitch><step>D</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><notations><slur type=\"stop\"/></notations></note>";
    musicxml::ImportScore(finale(), Score(music), "fixture");
    musicxml::Warnings none;
    // A check beforehand: with both entries present the slur is written and nothing is reported.
    // Without it, the missing slur further down could have had some other cause.
    EXPECT_NE(musicxml::ExportScore(finale(), none).find("<slur"), std::string::npos);
    EXPECT_TRUE(none.empty());
    host::Bytes entries = finale().Entries(1, 1, 0);
    // Shortening the frame to one entry removes D5 but leaves the slur's own record in place,
    // still pointing to an entry that is gone. The export must notice this, omit the slur and say
    // so.
    entries.resize(host::EntrySize);  // the slur's end entry is erased
    finale().PutEntries(1, 1, 0, entries);
    musicxml::Warnings warnings;
    std::string xml = musicxml::ExportScore(finale(), warnings);
    EXPECT_EQ(xml.find("<slur"), std::string::npos);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].text.find("no longer exists"), std::string::npos);
}

// Each entry of a frame: 's' starts a voice-2 passage, '2' is in one, '-' neither.
std::string VoiceMarks(const host::Bytes& entries) {
    std::string marks;
    for (int i = 0; i < host::EntryCount(entries); ++i) {
        std::uint32_t flags = host::Read32(host::EntryAt(entries, i) + host::entryfield::Flags);
        // The voice-2 flag is tested first, so an entry that is itself in voice 2 reads as 2
        // whatever its other flag says. The second flag marks the voice-1 entry after which the
        // passage follows.
        marks += (flags & host::VoiceTwoFlag) ? '2' : (flags & 0x20000000) ? 's' : '-';
    }
    return marks;
}

TEST_F(MappingTest, ASecondVoiceBecomesVoiceTwoOfLayerOneAndComesBackAsItsOwnVoice) {
    struct Case {
        const char* what;
        std::string music;
        std::string layerOne;  // VoiceMarks of layer 1
        int layerTwoEntries;
        std::string warning;
    };
    // Ends with a backup to the start of the measure, so whatever a case appends for voice 2
    // begins together with C5.
    const std::string twoQuarters = Note("C5", 2, "quarter") + Note("D5", 2, "quarter") + Backup(4);
    // In the second case the gap after G4 needs no rest, since D5 starts a new passage at the
    // second quarter: s2s2. Under a voice-1 half no such entry exists, so the passage runs on and
    // a rest fills the gap, giving C5, G4, rest and A4 as s222. In the last case voice 2 enters in
    // the middle of the half, so it goes to layer 2, where two entries are expected although the
    // voice has one note.
    const Case cases[] = {
        {"a half under two quarters", twoQuarters + Note("G4", 4, "half", "2"), "s2-", 0, ""},
        {"one passage at each quarter",
         twoQuarters + Note("G4", 1, "eighth", "2") + Forward(1) + Note("A4", 2, "quarter", "2"),
         "s2s2", 0, ""},
        {"a rest of the second voice inside a voice-1 half",
         Note("C5", 4, "half") + Backup(4) + Note("G4", 1, "eighth", "2") + Forward(1) +
             Note("A4", 2, "quarter", "2"),
         "s222", 0, ""},
        {"a second voice starting inside a voice-1 half",
         Note("C5", 4, "half") + Backup(2) + Note("A4", 2, "quarter", "2"), "-", 2,
         "part P1, measure 1: second voice kept in layer 2: it starts inside a voice-1 note or tuplet"},
    };
    // Six divisions to a quarter allow both plain and triplet eighths in whole numbers: a plain
    // eighth is 3, a triplet eighth 2, and the measure 12.
    const std::string sixths =
        "<divisions>6</divisions><time><beats>2</beats><beat-type>4</beat-type></time>";
    const std::string triplet =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2"
        "</normal-notes></time-modification>";
    const std::string tripletThenQuarter =
        Note("C5", 2, "eighth", "1", triplet) + Note("D5", 2, "eighth", "1", triplet) +
        Note("E5", 2, "eighth", "1", triplet) + Note("F5", 6, "quarter") + Backup(12);
    // A forward of 6 starts voice 2 at F5, so its triplet forms a passage there. A forward of 4
    // starts it at E5, the triplet's last note, which is accepted: G4 runs from 4 to 10 and
    // follows E5 in the frame, before F5. With no forward it would start at the triplet's first
    // note, and the voice is kept in layer 2 with G4 as its one entry.
    const Case triplets[] = {
        {"a voice-2 triplet under a voice-1 quarter",
         tripletThenQuarter + Forward(6) + Note("A4", 2, "eighth", "2", triplet) +
             Note("B4", 2, "eighth", "2", triplet) + Note("C5", 2, "eighth", "2", triplet),
         "---s222", 0, ""},
        {"a passage from a voice-1 triplet's last note",
         tripletThenQuarter + Forward(4) + Note("G4", 6, "quarter", "2"), "--s2-", 0, ""},
        {"a second voice starting inside a voice-1 triplet",
         tripletThenQuarter + Note("G4", 6, "quarter", "2"), "----", 1,
         "part P1, measure 1: second voice kept in layer 2: it starts inside a voice-1 note or tuplet"},
    };
    musicxml::ImportOptions options;
    options.voiceTwoInLayerOne = true;
    // The two sets differ in their attributes, so each score is built here with the right ones.
    // The pointers refer to the two arrays above, which outlive this list.
    std::vector<std::pair<const Case*, std::string>> scores;
    for (const Case& test : cases) scores.push_back({&test, Score(test.music)});
    for (const Case& test : triplets) scores.push_back({&test, Score(test.music, sixths)});
    for (const auto& [testCase, xml] : scores) {
        const Case& test = *testCase;
        finale().NewDocument();
        musicxml::Warnings warnings = musicxml::ImportScore(finale(), xml, "fixture", options);
        std::uint16_t staff = finale().StaffOrder().front();
        EXPECT_EQ(VoiceMarks(finale().Entries(staff, 1, 0)), test.layerOne) << test.what;
        EXPECT_EQ(host::EntryCount(finale().Entries(staff, 1, 1)), test.layerTwoEntries)
            << test.what;
        // A case without a warning expects an empty text, so a single comparison covers both an
        // unexpected warning and a missing one.
        std::string warned = warnings.empty() ? "" : musicxml::Describe(warnings.front());
        EXPECT_EQ(warned, test.warning) << test.what;

        std::string music = musicxml::MusicOf(finale());
        musicxml::Warnings none;
        std::string exported = musicxml::ExportScore(finale(), none);
        // Compared with the voices kept, which holds in every case: whether the second voice
        // shares layer 1 or stays in layer 2, it must return as a voice of its own.
        EXPECT_EQ(musicxml::testing::NotesOf(exported), musicxml::testing::NotesOf(xml))
            << test.what;
        finale().NewDocument();
        musicxml::ImportScore(finale(), exported, "export", options);
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "") << test.what;
    }
}

}  // namespace

namespace {

// Each written note as "pitch colour" ("rest" for a rest; no colour when it has none).
std::vector<std::string> ColouredNotes(const std::string& xml) {
    // The elements are followed without null checks, so the text must be a complete score in which
    // every pitch has a step and an octave, as in the exports read here. Notes come out in file
    // order, part by part and measure by measure.
    tinyxml2::XMLDocument document;
    document.Parse(xml.c_str(), xml.size());
    std::vector<std::string> notes;
    for (auto* part = document.RootElement()->FirstChildElement("part"); part;
         part = part->NextSiblingElement("part")) {
        for (auto* measure = part->FirstChildElement("measure"); measure;
             measure = measure->NextSiblingElement("measure")) {
            for (auto* note = measure->FirstChildElement("note"); note;
                 note = note->NextSiblingElement("note")) {
                auto* pitch = note->FirstChildElement("pitch");
                // The alteration is not read, so C sharp 5 would also be given as C5. The fixture
                // has no altered notes.
                std::string what = pitch
                                       ? std::string(pitch->FirstChildElement("step")->GetText()) +
                                             pitch->FirstChildElement("octave")->GetText()
                                       : "rest";
                const char* color = note->Attribute("color");
                notes.push_back(color ? what + " " + color : what);
            }
        }
    }
    return notes;
}

}  // namespace

// Layers in their colours, voice 2 of a layer lighter, and chord notes and rests like the rest of
// their voice; without the option nothing is coloured.
TEST_F(MappingTest, LayerColoursFollowLayerAndVoice) {
    // Voice 1 has a chord and then a rest, so one pass covers a lead note, a chord member and a
    // rest. The colour must be written on each of them, because every note element carries its
    // own.
    std::string music =
        Note("C5", 2, "quarter") + Note("E5", 2, "quarter", "1", "<chord/>") +
        "<note><rest/><duration>2</duration><voice>1</voice><type>quarter</type></note>" +
        Backup(4) + Note("G4", 4, "half", "2");
    struct Case {
        const char* what;
        bool voiceTwoInLayerOne;
        bool colorLayers;
        std::vector<std::string> notes;
    };
    // The same G4 changes colour with the import option: as layer 2 it has that layer's own
    // colour, and as voice 2 of layer 1 it has the lighter shade of layer 1. The notes of voice 1
    // are in layer 1 either way and keep theirs.
    const Case cases[] = {
        {"second voice in layer 2",
         false,
         true,
         {"C5 #1F5FBF", "E5 #1F5FBF", "rest #1F5FBF", "G4 #C0392B"}},
        {"second voice as voice 2 of layer 1",
         true,
         true,
         {"C5 #1F5FBF", "E5 #1F5FBF", "rest #1F5FBF", "G4 #7FA8E6"}},
        {"not coloured", false, false, {"C5", "E5", "rest", "G4"}},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        musicxml::ImportOptions importOptions;
        importOptions.voiceTwoInLayerOne = test.voiceTwoInLayerOne;
        musicxml::ImportScore(finale(), Score(music), "fixture", importOptions);
        musicxml::Warnings none;
        musicxml::ExportOptions exportOptions;
        exportOptions.colorLayers = test.colorLayers;
        std::string exported = musicxml::ExportScore(finale(), none, exportOptions);
        EXPECT_EQ(ColouredNotes(exported), test.notes) << test.what;
        // Checks the whole text and not just the notes, so that with the option off no other
        // element gets a colour either.
        EXPECT_EQ(exported.find("color=") != std::string::npos, test.colorLayers) << test.what;
    }
}
