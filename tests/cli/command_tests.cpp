// The zklamello command as a user runs it: exit statuses, messages, and files written whole or
// not at all.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder that lasts as long as the test. The tests put inputs there, run
// the command on them through Command, and judge its status, its output text and the files it
// leaves. No test relies on the files of another, so the order they run in does not matter.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // program get the same path in turn, which works because TearDown removes it in between.
        folder_ = fs::temp_directory_path() / ("zk-cli-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    // Runs after a failed or skipped test too, so a left-over out.musicxml cannot upset the next
    // test that expects none.
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

TEST_F(CommandTest, ConvertsTheSampleAndItsCopyComesBackTheSame) {
    // One name for plain and one for compressed MusicXML. The roundtrip reads the written copy,
    // not the sample, so it also fails when convert writes something that cannot be read back.
    for (const char* name : {"copy.musicxml", "copy.mxl"}) {
        Outcome convert = Command(std::string("convert ") + ZK_SAMPLE + " -o " + Path(name));
        EXPECT_EQ(convert.status, 0) << convert.output;
        Outcome roundtrip = Command("roundtrip " + Path(name));
        EXPECT_EQ(roundtrip.status, 0) << roundtrip.output;
        EXPECT_NE(roundtrip.output.find("1 passed, 0 failed"), std::string::npos);
    }
}

TEST_F(CommandTest, InfoNamesWhatTheScoreHolds) {
    Outcome info = Command(std::string("info ") + ZK_SAMPLE);
    EXPECT_EQ(info.status, 0);
    // Entries are note entries and rests; note heads are counted on their own.
    for (const char* line : {"staves: 2", "measures: 2", "layers 1 2", "chords: 1", "ties: 1",
                             "entries: 12 (note entries 10, rests 2;", "note heads: 11",
                             "tuplets: 1", "slurs: 1", "expressions: 1", "time 3/4"}) {
        // The figures agree with each other: 10 note entries and 2 rests make 12 entries, and 11
        // heads on 10 note entries leave two notes for the single chord.
        EXPECT_NE(info.output.find(line), std::string::npos) << line << " in\n" << info.output;
    }
}

TEST_F(CommandTest, SecondVoicesGoToLayerOneWhenAskedAndComeBackTheSame) {
    const char* corpus = std::getenv("ZK_CORPUS");  // set by the test runner
    // GTEST_SKIP returns from the test body, which keeps the null pointer from reaching fs::path
    // below.
    if (corpus == nullptr) GTEST_SKIP() << "ZK_CORPUS names no corpus";
    std::string twoVoices = (fs::path(corpus) / "music21-demos-two-voices.xml").string();
    if (!fs::exists(twoVoices)) GTEST_SKIP() << twoVoices << " is not there";
    Outcome info = Command("info --voice2-in-layer1 " + twoVoices);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("layers 1 3; voice 2 in use"), std::string::npos) << info.output;
    // The option stands after the input here and before it in the info call; both places have to
    // work.
    Outcome convert =
        Command("convert " + twoVoices + " --voice2-in-layer1 -o " + Path("two.musicxml"));
    EXPECT_EQ(convert.status, 0) << convert.output;
    Outcome roundtrip =
        Command("roundtrip --voice2-in-layer1 " + twoVoices + " " + Path("two.musicxml"));
    EXPECT_EQ(roundtrip.status, 0) << roundtrip.output;
    EXPECT_NE(roundtrip.output.find("2 passed, 0 failed"), std::string::npos) << roundtrip.output;
    // Without the option the sample shows layers 1 2; with it the second voice is read into layer
    // 1 and only that layer is left.
    Outcome sample = Command(std::string("info --voice2-in-layer1 ") + ZK_SAMPLE);
    EXPECT_NE(sample.output.find("layers 1; voice 2 in use"), std::string::npos) << sample.output;
}

TEST_F(CommandTest, ABadFileGetsOneMessageStatusTwoAndNoOutput) {
    // This file ends with its elements still open, so it is not well-formed XML; the next one
    // parses but names a step H, outside MusicXML's A to G. Each stream is a temporary that closes
    // at the end of its statement, so the text is written before the command runs.
    std::ofstream(Path("broken.musicxml")) << "<score-partwise><part-list><score-part id=\"P1\">";
    std::ofstream(Path("step.musicxml"))
        << "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
           "<measure number=\"1\"><note><pitch><step>H</step><octave>4</octave></pitch>"
           "<duration>4</duration></note></measure></part></score-partwise>";
    for (const char* name : {"broken.musicxml", "step.musicxml"}) {
        Outcome convert = Command("convert " + Path(name) + " -o " + Path("out.musicxml"));
        EXPECT_EQ(convert.status, 2) << convert.output;
        EXPECT_NE(convert.output.find(name), std::string::npos) << convert.output;
        EXPECT_EQ(std::count(convert.output.begin(), convert.output.end(), '\n'), 1)
            << convert.output;
        EXPECT_FALSE(fs::exists(Path("out.musicxml")));
        // Finds leftovers under a longer name too, such as out.musicxml.tmp. Neither input's name
        // contains "out.", so they do not set it off.
        for (const auto& file : fs::directory_iterator(Path("."))) {
            EXPECT_EQ(file.path().filename().string().find("out."), std::string::npos);
        }
    }
}

TEST_F(CommandTest, WarningsComeOneLinePerKindAndPartAndQuietLeavesThemOut) {
    std::string measures;
    for (int m = 1; m <= 5; ++m) {
        // Measure 4 goes without the mark, so the warning has to join 1, 2 and 3 into a range and
        // name 5 apart.
        std::string mark = m == 4 ? ""
                                  : "<direction><direction-type><rehearsal>A</rehearsal>"
                                    "</direction-type></direction>";
        measures += "<measure number=\"" + std::to_string(m) + "\">" + mark +
                    "<note><rest/><duration>4</duration></note></measure>";
    }
    std::ofstream(Path("marks.musicxml"))
        << "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
        << measures << "</part></score-partwise>";
    Outcome told = Command("info " + Path("marks.musicxml"));
    EXPECT_EQ(told.status, 0) << told.output;
    EXPECT_NE(
        told.output.find("warning: part P1: rehearsal not represented in measures 1\u20133, 5\n"),
        std::string::npos)
        << told.output;
    // The first and the last place are the same only when the word comes once: four marks, one
    // line.
    EXPECT_EQ(told.output.find("warning"), told.output.rfind("warning")) << told.output;
    Outcome quiet = Command("info --quiet " + Path("marks.musicxml"));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output.find("warning"), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("measures: 5"), std::string::npos) << quiet.output;
}

TEST_F(CommandTest, NeverWritesOverTheInputUnlessAsked) {
    // Works on a copy, since the allowed run replaces its input.
    fs::copy_file(ZK_SAMPLE, Path("score.musicxml"));
    Outcome refused =
        Command("convert " + Path("score.musicxml") + " -o " + Path("score.musicxml"));
    EXPECT_EQ(refused.status, 64);
    Outcome allowed = Command("convert " + Path("score.musicxml") + " -o " +
                              Path("score.musicxml") + " --overwrite");
    EXPECT_EQ(allowed.status, 0) << allowed.output;
}

// A file that is no score is one that could not be read (2), not one that came back changed (1).
TEST_F(CommandTest, RoundtripCountsFailuresAndAnUnreadableFileIsStatusTwo) {
    std::ofstream(Path("notes.txt")) << "not a score";
    // The good file still counts as passed, while the status follows the unreadable one.
    Outcome run = Command(std::string("roundtrip ") + ZK_SAMPLE + " " + Path("notes.txt"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("1 passed, 1 failed"), std::string::npos) << run.output;
}

TEST_F(CommandTest, HelpListsTheCommandsAndExitStatuses) {
    Outcome help = Command("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"info FILE", "convert IN -o OUT", "roundtrip FILE...",
                             "--voice2-in-layer1", "exit status"}) {
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(Command("transmogrify").status, 64);
}

}  // namespace
