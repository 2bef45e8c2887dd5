// `zklamello tasks` and `zklamello run` as a musician uses them: the task window driven through
// the stand-in, each result read back from the written score, and every refusal reported.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/finale.h"
#include "host/frames.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/musicxml/vocabulary.h"
#include "host/score.h"
#include "tests/support/casenames.h"
#include "tests/support/notesperlayer.h"
#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;
using ::PrintTo;

class TaskRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zk-run-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        // Checked after each test: the building, exporting and importing done here must keep to
        // the host's protocol as well. An expectation that fails in TearDown fails the test.
        EXPECT_EQ(finale_.ProtocolViolations(), 0);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // A score of our own in the compact notation, written as MusicXML.
    std::string WriteScore(const std::string& name, const std::string& notation) {
        finale_.NewDocument();
        finale_.Build(notation);
        // The warnings are not looked at. LayerTaskRun and the transpose test check the written
        // file itself before they run a task on it.
        musicxml::Warnings warnings;
        std::string xml = musicxml::ExportScore(finale_, warnings);
        std::string path = Path(name);
        musicxml::WriteScoreFile(path, xml);
        return path;
    }

    // Gives the note count of each staff and layer that has notes, as "staff.layer=count"; each
    // note of a chord counts, rests do not. TwoStaves reads "1.1=6 1.2=3 2.1=2": the upper staff
    // has 3 + 2 + 1 notes in layer 1 and E3, F3 and G3 in layer 2, the lower staff C3 and D3.
    // voiceTwoInLayerOne does for this reading what --voice2-in-layer1 does for the command.
    std::string NotesOf(const std::string& path, bool voiceTwoInLayerOne = false) {
        finale_.NewDocument();
        musicxml::ImportOptions options;
        options.voiceTwoInLayerOne = voiceTwoInLayerOne;
        musicxml::ImportFile(finale_, path, options);
        return NotesPerLayer(finale_);
    }

    // One instance for the whole test program, so its document outlives a single test.
    host::Finale& finale_ = host::Finale::Instance();
    fs::path folder_;
};

// Upper: chords in layer 1, a second layer of the same rhythm; Lower: one layer.
constexpr const char* TwoStaves =
    "staff \"Upper\" | <C4 E4 G4>h <D4 F4>h L2: E3h F3h | C4w L2: G3w |\n"
    "staff \"Lower\" bass | C3w | D3w |";

struct TaskRun {
    const char* name;
    const char* arguments;  // after the task
    // The strings NotesOf gives for the input and, below, for the output.
    const char* before;
    const char* after;
    // The summary's lines for the upper and the lower staff ("" for none).
    const char* upper;
    const char* lower;
};

class LayerTaskRun : public TaskRunTest, public ::testing::WithParamInterface<TaskRun> {};

TEST_P(LayerTaskRun, WritesTheTasksResult) {
    const TaskRun& c = GetParam();
    std::string input = WriteScore("in.musicxml", TwoStaves);
    // Stops here when the input is not what the row assumes, so that trouble in writing or reading
    // scores is not taken for a wrong task result.
    ASSERT_EQ(NotesOf(input), c.before);
    Outcome run =
        Command(std::string("run ") + c.arguments + " " + input + " -o " + Path("out.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(NotesOf(Path("out.musicxml")), c.after);
    for (auto [staff, notes] : {std::pair{"staff 1 \"Upper\": notes ", c.upper},
                                std::pair{"staff 2 \"Lower\": notes ", c.lower}}) {
        // The place of the staff's first summary line, or npos when it has none. An empty
        // expectation wants npos: the task left that staff alone.
        std::size_t line = run.output.find(staff);
        if (*notes == 0) {
            EXPECT_EQ(line, std::string::npos) << run.output;
        } else {
            // The counts must stand in that first line, not in a later one. Two misses would
            // compare equal as well, which the next check rules out.
            EXPECT_EQ(run.output.find(std::string(staff) + notes), line) << run.output;
            EXPECT_NE(line, std::string::npos) << run.output;
        }
    }
}

// Options not given take their defaults: Copy reads layer 1, Swap exchanges 1 and 2. In these
// results a staff's layers come back numbered without gaps: Copy fills layer 3 on both staves, but
// the lower one then uses only 1 and 3, read as 2.1 and 2.2; Move leaves the upper staff with 2
// and 4, read as 1.1=3 1.2=6. Remove takes only G3, in measure 2 of layer 2, hence 9 -> 8. Merge
// adds 6 and 3. "layers/move" and "to layer" show that case does not matter in names.
INSTANTIATE_TEST_SUITE_P(
    Layers, LayerTaskRun,
    ::testing::Values(TaskRun{"Copy", "Layers/Copy --set \"to layer=3\"", "1.1=6 1.2=3 2.1=2",
                              "1.1=6 1.2=3 1.3=6 2.1=2 2.2=2", "9 -> 15", "2 -> 4"},
                      TaskRun{"Move", "layers/move --set \"From layer=1\" --set \"To layer=4\"",
                              "1.1=6 1.2=3 2.1=2", "1.1=3 1.2=6 2.1=2", "9 -> 9", "2 -> 2"},
                      TaskRun{"Swap", "Layers/Swap --staves 1", "1.1=6 1.2=3 2.1=2",
                              "1.1=3 1.2=6 2.1=2", "9 -> 9", ""},
                      TaskRun{"Remove", "Layers/Remove --set Remove=2 --measures 2",
                              "1.1=6 1.2=3 2.1=2", "1.1=6 1.2=2 2.1=2", "9 -> 8", ""},
                      TaskRun{"Merge", "Layers/Merge --set \"Remove Unisons=off\"",
                              "1.1=6 1.2=3 2.1=2", "1.1=9 2.1=2", "9 -> 9", ""},
                      TaskRun{"Keep", "Layers/Keep --set Keep=2 --staves 1-1", "1.1=6 1.2=3 2.1=2",
                              "1.1=3 2.1=2", "9 -> 3", ""}),
    CaseName{});

// Chords of four and three notes over a one-layer bass.
constexpr const char* Chords =
    "staff \"Upper\" | <C4 E4 G4 B4>h <D4 F4 A4 C5>h | <C4 E4 G4>w |\n"
    "staff \"Lower\" bass | C3w | D3w |";

// Room below for the staff splits: empty staves.
constexpr const char* ChordsOverEmptyStaves =
    "staff \"Upper\" | <C4 E4 G4 B4>h <D4 F4 A4 C5>h | <C4 E4 G4>w |\n"
    "staff | | |\nstaff | | |\nstaff | | |";
// Splitting layers to staves needs an empty staff below. TwoStaves has notes there, and the same
// task turns it down in the NoEmptyDestination row.
constexpr const char* LayersOverAnEmptyStaff =
    "staff \"Upper\" | <C4 E4 G4>h <D4 F4>h L2: E3h F3h | C4w L2: G3w |\n"
    "staff | | |";

// A row that brings its own score, since these tasks need different staves around the music. The
// rows of TaskRun all share TwoStaves.
struct GroupRun {
    const char* name;
    const char* arguments;  // after the task
    const char* score;
    const char* after;
};

class OtherTaskRun : public TaskRunTest, public ::testing::WithParamInterface<GroupRun> {};

TEST_P(OtherTaskRun, WritesTheTasksResult) {
    const GroupRun& c = GetParam();
    std::string input = WriteScore("in.musicxml", c.score);
    Outcome run =
        Command(std::string("run ") + c.arguments + " " + input + " -o " + Path("out.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(NotesOf(Path("out.musicxml")), c.after) << run.output;
    EXPECT_NE(run.output.find("staff 1"), std::string::npos) << run.output;
}

// Chords has 4 + 4 + 3 = 11 notes in three chords over two bass notes. Add gives each chord one
// more, 14; deleting the top line takes one from each, 8; keeping the bottom line leaves 3.
// Staves/Split spreads the lines over four staves, and the last gets 2 because the third chord has
// only three notes. Staves/Swap moves both upper layers together, so 6 and 3 turn up under staff
// 2. Staves/Merge keeps all 11 notes of TwoStaves, now on staff 1.
INSTANTIATE_TEST_SUITE_P(
    StavesAndChordLines, OtherTaskRun,
    ::testing::Values(
        GroupRun{"StavesSwap", "Staves/Swap", TwoStaves, "1.1=2 2.1=6 2.2=3"},
        GroupRun{"StavesSplitFromLayers", "\"Staves/Split from Layers\" --staves 1",
                 LayersOverAnEmptyStaff, "1.1=6 2.1=3"},
        GroupRun{"StavesMerge", "Staves/Merge", TwoStaves, "1.1=6 1.2=4 1.3=1"},
        GroupRun{"StavesMergeToLayers", "\"Staves/Merge to Layers\"", Chords, "1.1=11 1.2=2"},
        GroupRun{"StavesSplit", "Staves/Split --staves 1", ChordsOverEmptyStaves,
                 "1.1=3 2.1=3 3.1=3 4.1=2"},
        // The chord lines' counts stay where a task moves notes rather than adds or deletes them;
        // the summary line shows the staff changed all the same.
        GroupRun{"ChordLinesAdd", "\"Chord Lines/Add\" --staves 1", Chords, "1.1=14 2.1=2"},
        GroupRun{"ChordLinesDelete", "\"Chord Lines/Delete\" --set \"Delete mode=Top line\"",
                 Chords, "1.1=8 2.1=2"},
        GroupRun{"ChordLinesDrop", "\"Chord Lines/Drop\"", Chords, "1.1=11 2.1=2"},
        GroupRun{"ChordLinesKeep", "\"Chord Lines/Keep\" --set \"Keep line(s)=Bottom line\"",
                 Chords, "1.1=3 2.1=2"},
        GroupRun{"ChordLinesRotate", "\"Chord Lines/Rotate\"", Chords, "1.1=11 2.1=2"},
        GroupRun{"ChordLinesSplitUnisons", "\"Chord Lines/Split Unisons\"", "staff | <C4 C4 E4>w |",
                 "1.1=3"}),
    CaseName{});

// The counts cannot show a transposition: the octaves of the written notes, in file order.
std::string OctavesIn(const std::string& path) {
    std::string xml = musicxml::ReadScoreFile(path);
    std::string octaves;
    const std::string tag = "<octave>";
    for (std::size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        // One character is enough, as MusicXML's octaves run from 0 to 9.
        octaves.push_back(xml[at + tag.size()]);
    }
    return octaves;
}

TEST_F(TaskRunTest, TransposeMovesOnlyTheChosenLine) {
    std::string input = WriteScore("in.musicxml", Chords);
    // By chord: 4444, then 4445 with its C5, then 444, and 33 for the bass. After the task the
    // last digit of each chord is one higher, 4445, 4446 and 445, and the rest stay, the bass
    // included.
    ASSERT_EQ(OctavesIn(input), "4444444544433");
    Outcome run = Command("run \"Chord Lines/Transpose\" --set \"Line=Top line\" " + input +
                          " -o " + Path("out.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(OctavesIn(Path("out.musicxml")), "4445444644533");
}

struct Refusal {
    const char* name;
    const char* arguments;
    // 4 is the task turning the run down with a message of its own, 3 a task that changed nothing,
    // 64 a wrong command line.
    int status;
    // A part of the output. For wrong names and values it is taken from the choices the command
    // offers instead.
    const char* message;
};

class TaskRunRefusal : public TaskRunTest, public ::testing::WithParamInterface<Refusal> {};

// Nothing is written when the task does not run.
TEST_P(TaskRunRefusal, ExitsWithItsStatusAndWritesNothing) {
    const Refusal& c = GetParam();
    std::string input = WriteScore("in.musicxml", TwoStaves);
    Outcome run =
        Command(std::string("run ") + c.arguments + " " + input + " -o " + Path("out.musicxml"));
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(Path("out.musicxml")));
    EXPECT_EQ(run.output.find("refused"), std::string::npos) << run.output;
}

// Every row runs on TwoStaves, and that decides the outcome: the upper staff's second layer stops
// Staves/Split, the filled lower staff stops Staves/Split from Layers, and removing layer 3 finds
// nothing, since neither staff uses it. The two Swap rows show the border between the statuses:
// 1,2,3 are all real layers but one too many for the task (4), while 7 is no layer at all (64).
// Staves 2-3 reaches past the two staves of the score.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskRunRefusal,
    ::testing::Values(
        Refusal{"ACheckFails", "Layers/Swap --set \"Swap contents between=1,2,3\"", 4,
                "Two Layers Required: Please mark exactly 2 layers that should be swapped."},
        Refusal{"NoLayerToRemove", "Layers/Remove --set Remove=", 4,
                "Layer Input Required: Please mark a layer that should be removed."},
        Refusal{"NoLayerToKeep", "Layers/Keep --set \"keep=\"", 4,
                "Layer Input Required: Please mark at least one layer that should be kept."},
        Refusal{"OtherLayersInUse", "Staves/Split --staves 1", 4,
                "Layered Notes: There are entries in other layers than layer 1."},
        Refusal{"NoEmptyDestination", "\"Staves/Split from Layers\" --staves 1", 4,
                "Layer to Staves Error: Destination staves are not empty."},
        Refusal{"NothingToDo", "Layers/Remove --set Remove=3", 3,
                "changed nothing (the plug-in beeped)"},
        Refusal{"UnknownTask", "Layers/Transmogrify", 64, "Layers/Split from Voices"},
        Refusal{"UnknownLabel", "Layers/Copy --set \"Into=2\"", 64, "Overwrite existing contents"},
        Refusal{"UnknownValue", "Layers/Copy --set \"To layer=5\"", 64, "it takes 1 | 2 | 3 | 4"},
        Refusal{"UnknownLayer", "Layers/Swap --set \"Swap contents between=1,7\"", 64,
                "1, 2, 3, 4"},
        Refusal{"StavesOutside", "Layers/Copy --staves 2-3", 64, "within 1-2"},
        Refusal{"YesAndNo", "Layers/Copy --yes --no", 64, "not both"}),
    CaseName{});

// The staff split asks before it writes over the music of the staff below.
struct Answer {
    const char* name;
    // Empty for the run that leaves the question open.
    const char* flag;
    int status;
    const char* after;  // "" when nothing is written
};

class TaskRunQuestion : public TaskRunTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(TaskRunQuestion, AppliesOnlyWhenAnsweredYes) {
    const Answer& c = GetParam();
    // A chord of two notes over a staff with two half notes. The split sends one chord note down,
    // so an overwritten staff 2 has 1 note where it had 2.
    std::string input =
        WriteScore("in.musicxml", "staff \"Upper\" | <C4 E4>w |\nstaff \"Lower\" | G4h G4h |");
    Outcome run = Command(std::string("run Staves/Split --staves 1 ") + c.flag + " " + input +
                          " -o " + Path("out.musicxml"));
    EXPECT_EQ(run.status, c.status) << run.output;
    // The question is shown in all three cases, also when a flag has already answered it.
    EXPECT_NE(
        run.output.find("Overwrite Existing Music?: The destination staves contain music entries."),
        std::string::npos)
        << run.output;
    // A no and a missing answer both end with status 4. The hint about --yes and --no tells them
    // apart, so it must come for the open question and for no other case.
    bool unanswered = *c.flag == 0;
    EXPECT_EQ(run.output.find("answer it with --yes or --no") != std::string::npos, unanswered)
        << run.output;
    if (*c.after == 0) {
        EXPECT_FALSE(fs::exists(Path("out.musicxml")));
    } else {
        EXPECT_EQ(NotesOf(Path("out.musicxml")), c.after) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TaskRunQuestion,
                         ::testing::Values(Answer{"Yes", "--yes", 0, "1.1=1 2.1=1"},
                                           Answer{"No", "--no", 4, ""},
                                           Answer{"Unanswered", "", 4, ""}),
                         CaseName{});

TEST_F(TaskRunTest, SplitPutsTheChordNotesIntoLayersOfTheirOwn) {
    std::string input =
        WriteScore("chords.musicxml", "staff | <C4 E4 G4>h <D4 F4>h | <C4 E4 G4>w |");
    Outcome run = Command("run Layers/Split " + input + " -o " + Path("split.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The middle chord has only two notes, so the third layer gets 2 and not 3.
    EXPECT_EQ(NotesOf(Path("split.musicxml")), "1.1=3 1.2=3 1.3=2");
}

// The sample's second voice, read into layer 1, goes back to a layer of its own: the sample's
// layers as they were.
TEST_F(TaskRunTest, SplitFromVoicesGivesTheSecondVoiceItsOwnLayer) {
    // Layers 1 and 2 of the first staff hold 6 and 3 notes; read into one layer they make 9. This
    // is the state the task starts from.
    ASSERT_EQ(NotesOf(ZK_SAMPLE, true), "1.1=9 2.1=2");
    Outcome run = Command(std::string("run \"Layers/Split from Voices\" --voice2-in-layer1 ") +
                          ZK_SAMPLE + " -o " + Path("voices.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    // Both sides are read without the option, which keeps the voices in layers of their own. The
    // next line pins the sample's counts, so the two cannot agree on something wrong.
    EXPECT_EQ(NotesOf(Path("voices.musicxml")), NotesOf(ZK_SAMPLE));
    EXPECT_EQ(NotesOf(ZK_SAMPLE), "1.1=6 1.2=3 2.1=2");
}

// The flute's second voice, read into layer 1, goes to the empty oboe staff below.
TEST_F(TaskRunTest, StavesSplitFromVoicesMovesTheSecondVoiceToTheStaffBelow) {
    std::string input =
        std::string(ZK_TEST_DATA_DIR) + "/cli/two-voices-over-an-empty-staff.musicxml";
    ASSERT_EQ(NotesOf(input, true), "1.1=3");
    Outcome run = Command("run \"Staves/Split from Voices\" --voice2-in-layer1 --staves 1 " +
                          input + " -o " + Path("voices.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("staff 2 \"Oboe\": notes 0 -> 1"), std::string::npos) << run.output;
    // Read with the option on, as the input was: a second voice still on the flute staff would
    // count into 1.1 and give 3 again.
    EXPECT_EQ(NotesOf(Path("voices.musicxml"), true), "1.1=2 2.1=1");
}

// Two voices of one staff, each with its own p at the same place.
TEST_F(TaskRunTest, ExpressionMergeLeavesOneDynamicForAllLayers) {
    std::string input = std::string(ZK_TEST_DATA_DIR) + "/cli/dynamics-in-two-layers.musicxml";
    Outcome run =
        Command("run \"Layers/Expression Merge\" " + input + " -o " + Path("merged.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("staff 1 \"Flute\": notes 2 -> 2, rests 0 -> 0, markings 2 -> 1"),
              std::string::npos)
        << run.output;
    // NotesOf counts notes only, so the merged file is imported again to look at its expression
    // records.
    finale_.NewDocument();
    musicxml::ImportFile(finale_, Path("merged.musicxml"));
    auto expressions = finale_.Records(musicxml::ExpressionTag);
    // Has to stop the test on a miss, because front() below needs a record.
    ASSERT_EQ(expressions.size(), 1u);
    // The low three bits of the 16-bit value at byte 10 hold the layer; the mask drops the other
    // bits.
    EXPECT_EQ(host::Read16(expressions.front().second.data() + 10) & 7, 0);  // no layer of its own

    // Run on its own result, the task finds one dynamic and nothing left to merge, which is status
    // 3.
    Outcome again = Command("run \"Layers/Expression Merge\" " + Path("merged.musicxml") + " -o " +
                            Path("again.musicxml"));
    EXPECT_EQ(again.status, 3) << again.output;
}

// The syllables in file order, "text@pitch", read back from a written score.
std::string SyllablesIn(const std::string& path) {
    std::string xml = musicxml::ReadScoreFile(path);
    std::string syllables;
    // Holds the last step letter seen. MusicXML puts a note's pitch before its lyrics, so at a
    // <text> this is the letter of the note that sings it. Octave and accidental are left out.
    std::string step;
    for (std::size_t at = 0; at < xml.size(); ++at) {
        // Both opening tags are six characters long, so 6 serves for the comparison and for
        // finding where the content starts.
        if (xml.compare(at, 6, "<step>") == 0) step = xml.substr(at + 6, 1);
        if (xml.compare(at, 6, "<text>") != 0) continue;
        std::size_t end = xml.find("</text>", at);
        syllables += (syllables.empty() ? "" : " ") + xml.substr(at + 6, end - at - 6) + "@" + step;
    }
    return syllables;
}

struct SungRun {
    const char* name;
    const char* arguments;  // after the task
    // Must follow the staff's name directly, with the four counts in this order.
    const char* summary;    // of the staff
    const char* syllables;  // in the written score
};

class SungTaskRun : public TaskRunTest, public ::testing::WithParamInterface<SungRun> {};

// Lyrics go with their entries as far as the task carries entry details, and go with them when
// it erases them: a syllable left behind would break the host's rules (status 70).
TEST_P(SungTaskRun, CarriesTheLyricsWithTheirEntries) {
    const SungRun& c = GetParam();
    std::string input = std::string(ZK_TEST_DATA_DIR) + "/cli/sung-in-two-layers.musicxml";
    Outcome run =
        Command(std::string("run ") + c.arguments + " " + input + " -o " + Path("out.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("staff 1 \"Choir\": ") + c.summary), std::string::npos)
        << run.output;
    // The lyrics count alone would also be right with the syllables on the wrong notes; the pitch
    // letters show where each one went.
    EXPECT_EQ(SyllablesIn(Path("out.musicxml")), c.syllables);
}

// The input has Glo and ria on C and D in layer 1 and Pax on E in layer 2. Removing layer 2 takes
// Pax away with its note. Copying layer 1 to layer 3 gives Glo and ria twice, 3 + 2 = 5, with the
// copies last because the layers are written in order. Swapping changes no count; only the order
// shows it, with Pax now first.
INSTANTIATE_TEST_SUITE_P(
    Lyrics, SungTaskRun,
    ::testing::Values(SungRun{"Remove", "Layers/Remove --set Remove=2",
                              "notes 3 -> 2, rests 0 -> 0, markings 0 -> 0, lyrics 3 -> 2",
                              "Glo@C ria@D"},
                      SungRun{"Copy", "Layers/Copy --set \"to layer=3\"",
                              "notes 3 -> 5, rests 0 -> 0, markings 0 -> 0, lyrics 3 -> 5",
                              "Glo@C ria@D Pax@E Glo@C ria@D"},
                      SungRun{"Swap", "Layers/Swap",
                              "notes 3 -> 3, rests 0 -> 0, markings 0 -> 0, lyrics 3 -> 3",
                              "Pax@E Glo@C ria@D"}),
    CaseName{});

// The corpus drum score: a drum set of several sounds over a cowbell staff; note type 1 is one
// sound of the drum set, played once. A staff left without notes is not counted.
struct PercussionRun {
    const char* name;
    const char* arguments;  // after the task
    const char* after;
};

class PercussionTaskRun : public TaskRunTest,
                          public ::testing::WithParamInterface<PercussionRun> {};

TEST_P(PercussionTaskRun, WritesTheTasksResult) {
    const PercussionRun& c = GetParam();
    std::string input = std::string(ZK_CORPUS_DIR) + "/music21-demos-drum_sample.xml";
    ASSERT_EQ(NotesOf(input), "1.1=20 1.2=8 2.1=8");
    // Without --all-groups the percussion tasks are not among those listed.
    Outcome run = Command(std::string("run --all-groups ") + c.arguments + " " + input + " -o " +
                          Path("out.musicxml"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(NotesOf(Path("out.musicxml")), c.after) << run.output;
}

// Delete takes the one note, 20 to 19. Keep leaves nothing but that note, so layer 2 and the
// cowbell staff drop out of the string. Add raises layer 1 by 15, one for each of its 16 entries
// except the one that had the sound, and layer 2 by 8, from one note per entry to two.
INSTANTIATE_TEST_SUITE_P(
    PercussionLines, PercussionTaskRun,
    ::testing::Values(
        PercussionRun{"Delete", "\"Percussion Lines/Delete\" --set \"Note Types to Delete=1\"",
                      "1.1=19 1.2=8 2.1=8"},
        PercussionRun{"Keep", "\"Percussion Lines/Keep\" --set \"Note Types to Keep=1\"", "1.1=1"},
        // Every drum entry without the sound gets it, one entry of layer 1 had it; the
        // cowbell's map and layout do not name it.
        PercussionRun{"Add", "\"Percussion Lines/Add\" --set \"Note Type to Add=1\"",
                      "1.1=35 1.2=16 2.1=8"}),
    CaseName{});

TEST_F(TaskRunTest, TasksListsEveryOfferedTaskWithItsOptionsInWindowOrder) {
    Outcome tasks = Command("tasks");
    ASSERT_EQ(tasks.status, 0) << tasks.output;
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < tasks.output.size()) {
        std::size_t end = tasks.output.find('\n', at);
        std::string line = tasks.output.substr(at, end - at);
        // Task names start at the margin and their options are indented, so the first character
        // tells them apart.
        if (!line.empty() && line[0] != ' ') names.push_back(line);
        // A last line without a newline gives npos: substr then takes the rest, and setting at to
        // the size ends the loop.
        at = end == std::string::npos ? tasks.output.size() : end + 1;
    }
    // Also guards names[9] and back() below against a short list.
    ASSERT_EQ(names.size(), 22u) << tasks.output;
    EXPECT_EQ(names.front(), "Layers/Copy");
    EXPECT_EQ(names[9], "Staves/Merge");
    EXPECT_EQ(names.back(), "Chord Lines/Split Unisons");
    // The value in brackets is the default. The runs that leave options out count on these: Copy
    // goes from layer 1 to layer 2.
    EXPECT_NE(tasks.output.find("Layers/Copy\n    From layer: 1 | 2 | 3 | 4  [1]\n"
                                "    To layer: 1 | 2 | 3 | 4  [2]\n"),
              std::string::npos)
        << tasks.output;
    EXPECT_NE(tasks.output.find("    Swap contents between: rows separated by commas from 1, 2, "
                                "3, 4  [1,2]\n"),
              std::string::npos);

    Outcome all = Command("tasks --all-groups");
    ASSERT_EQ(all.status, 0) << all.output;
    EXPECT_NE(all.output.find("Percussion Lines/Keep"), std::string::npos);
    // Looks in the first listing, the one made without --all-groups.
    EXPECT_EQ(tasks.output.find("Percussion"), std::string::npos);
}

// Options not given are the defaults, whatever an earlier run set.
TEST_F(TaskRunTest, ARunDoesNotDependOnAnEarlierOne) {
    std::string input = WriteScore("in.musicxml", TwoStaves);
    ASSERT_EQ(
        Command("run Layers/Copy " + input + " -o " + Path("a.musicxml") + " --set \"To layer=4\"")
            .status,
        0);
    // The target is layer 2 again. The upper staff's layer 2 keeps its own 3 notes, and the lower
    // staff's empty one gets C3 and D3, hence 1.2=3 and 2.2=2. Had layer 4 stuck from the run
    // before, the upper staff would show a third layer with 6 notes.
    ASSERT_EQ(Command("run Layers/Copy " + input + " -o " + Path("b.musicxml")).status, 0);
    EXPECT_EQ(NotesOf(Path("b.musicxml")), "1.1=6 1.2=3 2.1=2 2.2=2");
}

TEST_F(TaskRunTest, TheOutputIsNeverTheInputUnlessAsked) {
    std::string input = WriteScore("in.musicxml", TwoStaves);
    Outcome same = Command("run Layers/Copy " + input + " -o " + input);
    EXPECT_EQ(same.status, 64);
    // Source and result share one name here, so the counts below come from the replaced file:
    // layer 1 copied to layer 3 on both staves.
    Outcome overwrite =
        Command("run Layers/Copy --set \"To layer=3\" " + input + " -o " + input + " --overwrite");
    EXPECT_EQ(overwrite.status, 0) << overwrite.output;
    EXPECT_EQ(NotesOf(input), "1.1=6 1.2=3 1.3=6 2.1=2 2.2=2");
    // A missing input has status 2, like an unreadable one, and not the 64 of a wrong command
    // line.
    Outcome missing =
        Command("run Layers/Copy " + Path("missing.musicxml") + " -o " + Path("x.musicxml"));
    EXPECT_EQ(missing.status, 2) << missing.output;
}

}  // namespace
