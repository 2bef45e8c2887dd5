// Small scores of our own for the mapping's details and for each kind of file the import refuses.
#include <gtest/gtest.h>

#include "host/bytes.h"
#include "host/finale.h"
#include "host/frames.h"
#include "host/musicxml/export.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "host/smartshapes.h"
#include "notelist.h"
#include "tests/support/recordtags.h"

namespace {

std::string Score(const std::string& measures, const std::string& attributes =
                      "<divisions>2</divisions><time><beats>2</beats><beat-type>4</beat-type></time>") {
    return "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>Flute"
           "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>" +
           attributes + "</attributes>" + measures + "</measure></part></score-partwise>";
}

std::string Note(const std::string& pitch, int duration, const std::string& type,
                 const std::string& voice = "1", const std::string& extra = "") {
    return "<note>" + extra + "<pitch><step>" + pitch.substr(0, 1) + "</step><octave>" +
           pitch.substr(1) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + voice + "</voice><type>" + type + "</type></note>";
}

class MappingTest : public ::testing::Test {
protected:
    void SetUp() override { finale().NewDocument(); }
    void TearDown() override { EXPECT_EQ(finale().ProtocolViolations(), 0); }
    static host::Finale& finale() { return host::Finale::Instance(); }
};

TEST_F(MappingTest, VoicesBecomeLayersChordsOneEntryAndPitchesKeyRelative) {
    std::string music = Note("C5", 2, "quarter", "1") + Note("E5", 2, "quarter", "1", "<chord/>") +
                        Note("D5", 2, "quarter", "1") + "<backup><duration>4</duration></backup>" +
                        Note("G4", 4, "half", "2");
    musicxml::ImportScore(finale(), Score(music, "<divisions>2</divisions><key><fifths>1</fifths>"
                                                 "</key><time><beats>2</beats><beat-type>4</beat-type></time>"),
                          "fixture");
    EXPECT_EQ(finale().Notation(), "staff \"Flute\" | 2/4 key 1 <C5 E5>q D5q L2: G4h |\n");
}

TEST_F(MappingTest, ARefusedFileNamesFilePartAndMeasure) {
    std::string thirteen = Note("C4", 4, "half");
    for (int n = 1; n < 13; ++n) thirteen += Note("D4", 4, "half", "1", "<chord/>");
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
    const Case cases[] = {
        {"not MusicXML", "<html><body/></html>", "fixture: not MusicXML"},
        {"truncated", Score(Note("C4", 4, "half")).substr(0, 120), "fixture: not MusicXML"},
        {"thirteen notes in a chord", Score(thirteen), "part P1, measure 1: a chord of 13 notes"},
        {"five voices", Score(fiveVoices), "part P1, measure 1: more than 4 voices on staff 1"},
        {"a duration that does not fit",
         Score("<note><rest/><duration>300</duration><voice>1</voice></note>",
               "<divisions>1</divisions><time><beats>300</beats><beat-type>4</beat-type></time>"),
         "part P1, measure 1: a duration that does not fit"},
        {"a measure too long", Score(Note("C4", 4, "half") + Note("D4", 4, "half")),
         "part P1, measure 1: measure too long"},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        try {
            musicxml::ImportScore(finale(), test.xml, "fixture");
            ADD_FAILURE() << test.what << " was read";
        } catch (const musicxml::ScoreError& error) {
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
                << test.what << ": " << error.what();
        }
    }
}

TEST_F(MappingTest, WhatTheDocumentCannotHoldIsAWarningWithItsPlace) {
    std::string music = "<direction><direction-type><rehearsal>A</rehearsal></direction-type></direction>" +
                        Note("C5", 4, "half", "1", "") ;
    musicxml::Warnings warnings = musicxml::ImportScore(finale(), Score(music), "fixture");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(musicxml::Describe(warnings[0]), "part P1, measure 1: rehearsal not represented");
}

std::string Direction(const std::string& type) {
    return "<direction><direction-type>" + type + "</direction-type></direction>";
}

// Three measures of 2/4, two quarters each, with `before[m]` before and `after[m]` after the first
// quarter of measure m + 1.
std::string ThreeMeasures(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::string music;
    for (std::size_t m = 0; m < 3; ++m) {
        if (m > 0) music += "</measure><measure number=\"" + std::to_string(m + 1) + "\">";
        music += before[m] + Note("C5", 2, "quarter") + after[m] + Note("D5", 2, "quarter");
    }
    return Score(music);
}

TEST_F(MappingTest, SpannersBecomeMeasureAttachedShapesAndComeBack) {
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
    const Case cases[] = {
        {"a crescendo over a quarter",
         ThreeMeasures({Direction("<wedge type=\"crescendo\"/>"), none, none},
                       {Direction("<wedge type=\"stop\"/>"), none, none}),
         2, {1, 0}, {1, 1024}, "<wedge type=\"crescendo\""},
        {"an octave shift over three measures",
         ThreeMeasures({Direction("<octave-shift type=\"down\" size=\"8\"/>"), none, none},
                       {none, none, Direction("<octave-shift type=\"stop\" size=\"8\"/>")}),
         20, {1, 0}, {3, 1024}, "<octave-shift type=\"down\" number=\"2\" size=\"8\""},
        {"a pedal into the next measure",
         ThreeMeasures({none, none, none}, {Direction("<pedal type=\"start\" line=\"yes\"/>"),
                                            Direction("<pedal type=\"stop\" line=\"yes\"/>"), none}),
         26, {1, 1024}, {2, 1024}, "<pedal type=\"start\""},
        {"a bracket and its number",
         ThreeMeasures({none, Direction("<bracket type=\"start\" number=\"2\" line-end=\"none\"/>"),
                        Direction("<bracket type=\"stop\" number=\"2\" line-end=\"none\"/>")},
                       {none, none, none}),
         27, {2, 0}, {3, 0}, "<bracket type=\"start\""},
        {"dashes",
         ThreeMeasures({Direction("<dashes type=\"start\"/>"), none, none},
                       {none, Direction("<dashes type=\"stop\"/>"), none}),
         28, {1, 0}, {2, 1024}, "<dashes type=\"start\""},
    };
    for (const Case& test : cases) {
        finale().NewDocument();
        musicxml::Warnings warnings = musicxml::ImportScore(finale(), test.xml, "fixture");
        EXPECT_TRUE(warnings.empty()) << test.what << ": " << musicxml::Describe(warnings.front());
        auto shapes = finale().Records(host::SmartShapeTag);
        ASSERT_EQ(shapes.size(), 1u) << test.what;
        const host::Bytes& shape = shapes.front().second;
        EXPECT_EQ(static_cast<std::int16_t>(host::Read16(shape.data())), test.shape) << test.what;
        EXPECT_EQ(host::Read32(shape.data() + 2) & 0x40000000, 0u) << test.what;
        for (auto [end, at] : {std::pair{test.left, 6}, std::pair{test.right, 36}}) {
            EXPECT_EQ(host::Read16(shape.data() + at), finale().StaffOrder().front()) << test.what;
            EXPECT_EQ(host::Read16(shape.data() + at + 2), end.measure) << test.what;
            EXPECT_EQ(static_cast<int>(host::Read32(shape.data() + at + 4)), end.position) << test.what;
        }
        for (std::uint16_t m = 1; m <= 3; ++m) {
            bool crossed = m >= test.left.measure && m <= test.right.measure;
            auto mark = finale().Record(MeasureMarkTag, host::OtherKey(m, 0));
            ASSERT_EQ(mark.has_value(), crossed) << test.what << " measure " << m;
            if (!crossed) continue;
            bool middle = m > test.left.measure && m < test.right.measure;
            EXPECT_EQ(host::Read16(mark->data() + 2) != 0, middle) << test.what << " measure " << m;
        }
        std::string music = musicxml::MusicOf(finale());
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
        EXPECT_TRUE(finale().Records(host::SmartShapeTag).empty()) << test.warning;
    }
}

TEST_F(MappingTest, ASlurWhoseEntryIsGoneIsLeftOutAndReported) {
    std::string music =
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><notations><slur type=\"start\"/></notations></note>"
        "<note><pitch><step>D</step><octave>5</octave></pitch><duration>2</duration><voice>1</voice>"
        "<type>quarter</type><notations><slur type=\"stop\"/></notations></note>";
    musicxml::ImportScore(finale(), Score(music), "fixture");
    musicxml::Warnings none;
    EXPECT_NE(musicxml::ExportScore(finale(), none).find("<slur"), std::string::npos);
    EXPECT_TRUE(none.empty());
    host::Bytes entries = finale().Entries(1, 1, 0);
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
        marks += (flags & host::VoiceTwoFlag) ? '2' : (flags & 0x20000000) ? 's' : '-';
    }
    return marks;
}

std::string Backup(int duration) {
    return "<backup><duration>" + std::to_string(duration) + "</duration></backup>";
}

std::string Forward(int duration) {
    return "<forward><duration>" + std::to_string(duration) + "</duration></forward>";
}

TEST_F(MappingTest, ASecondVoiceBecomesVoiceTwoOfLayerOneAndComesBackAsItsOwnVoice) {
    struct Case {
        const char* what;
        std::string music;
        std::string layerOne;  // VoiceMarks of layer 1
        int layerTwoEntries;
        std::string warning;
    };
    const std::string twoQuarters = Note("C5", 2, "quarter") + Note("D5", 2, "quarter") + Backup(4);
    const Case cases[] = {
        {"a half under two quarters", twoQuarters + Note("G4", 4, "half", "2"), "s2-", 0, ""},
        {"one passage at each quarter", twoQuarters + Note("G4", 1, "eighth", "2") + Forward(1) +
                                            Note("A4", 2, "quarter", "2"),
         "s2s2", 0, ""},
        {"a rest of the second voice inside a voice-1 half",
         Note("C5", 4, "half") + Backup(4) + Note("G4", 1, "eighth", "2") + Forward(1) +
             Note("A4", 2, "quarter", "2"),
         "s222", 0, ""},
        {"a second voice starting inside a voice-1 half",
         Note("C5", 4, "half") + Backup(2) + Note("A4", 2, "quarter", "2"), "-", 2,
         "part P1, measure 1: second voice kept in layer 2: it starts inside a voice-1 note or tuplet"},
    };
    const std::string sixths = "<divisions>6</divisions><time><beats>2</beats><beat-type>4</beat-type></time>";
    const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2"
                                "</normal-notes></time-modification>";
    const std::string tripletThenQuarter = Note("C5", 2, "eighth", "1", triplet) +
                                           Note("D5", 2, "eighth", "1", triplet) +
                                           Note("E5", 2, "eighth", "1", triplet) +
                                           Note("F5", 6, "quarter") + Backup(12);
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
    std::vector<std::pair<const Case*, std::string>> scores;
    for (const Case& test : cases) scores.push_back({&test, Score(test.music)});
    for (const Case& test : triplets) scores.push_back({&test, Score(test.music, sixths)});
    for (const auto& [testCase, xml] : scores) {
        const Case& test = *testCase;
        finale().NewDocument();
        musicxml::Warnings warnings = musicxml::ImportScore(finale(), xml, "fixture", options);
        std::uint16_t staff = finale().StaffOrder().front();
        EXPECT_EQ(VoiceMarks(finale().Entries(staff, 1, 0)), test.layerOne) << test.what;
        EXPECT_EQ(host::EntryCount(finale().Entries(staff, 1, 1)), test.layerTwoEntries) << test.what;
        std::string warned = warnings.empty() ? "" : musicxml::Describe(warnings.front());
        EXPECT_EQ(warned, test.warning) << test.what;

        std::string music = musicxml::MusicOf(finale());
        musicxml::Warnings none;
        std::string exported = musicxml::ExportScore(finale(), none);
        EXPECT_EQ(musicxml::testing::NotesOf(exported), musicxml::testing::NotesOf(xml)) << test.what;
        finale().NewDocument();
        musicxml::ImportScore(finale(), exported, "export", options);
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale())), "") << test.what;
    }
}

}  // namespace
