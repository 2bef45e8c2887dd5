// Many files at once (-d, -j) and the progress display, as a user runs them: one line per file
// in the order given, the worst status, outputs named as their inputs, and a display only on a
// terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

// In a child of ours: becomes the command.
[[noreturn]] void Execute(const std::vector<std::string>& arguments) {
    // The first entry is the command's own name, as a program expects. execv wants pointers to
    // non-const characters but does not change them, hence the casts; they point into the caller's
    // strings, which have to live until the call.
    std::vector<char*> argv{const_cast<char*>(ZK_COMMAND)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The null ends the list for execv. Should execv fail, the child leaves through _exit, which
    // skips the test program's exit handlers, with the shell's status for a command that was not
    // found.
    argv.push_back(nullptr);
    ::execv(ZK_COMMAND, argv.data());
    ::_exit(127);
}

// What the child said on `end` until it closed it, and how it ended.
Outcome Ended(pid_t child, int end) {
    // Reading comes before waiting: a child with more to say than the pipe or terminal holds would
    // block in its write, and a wait placed first would never return. The caller must have closed
    // its own copy of the writing side, or the end is not seen.
    std::string received;
    char buffer[512];
    // A terminal reads as ended (EIO) once the command has closed its side.
    for (ssize_t got; (got = ::read(end, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    ::close(end);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status; it gives -1, which none of the tests expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, received};
}

// The command with its standard error on a terminal of ours: what the terminal received.
Outcome OnTerminal(const std::vector<std::string>& arguments, const char* type = "xterm") {
    // openpty makes a connected pair: the command writes to the device, and the test reads what
    // arrives at the other side.
    int terminal = -1;
    int device = -1;
    if (openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) return {-1, ""};
    pid_t child = fork();
    if (child == 0) {
        // Standard output is thrown away, so that what the test receives is the error stream
        // alone.
        int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(device, STDERR_FILENO);
        ::setenv("TERM", type, 1);
        Execute(arguments);
    }
    ::close(device);
    // The parent's copy of the device is closed by now, so the command's exit leaves no writer and
    // ends the reading.
    return Ended(child, terminal);
}

// The command (words split at spaces) started with what `prepare` leaves it: signals, limits,
// the working folder. Its standard output and error together.
Outcome Prepared(const std::string& arguments, const std::function<void()>& prepare) {
    std::vector<std::string> words;
    // There is no quoting here: a path with a space in it would arrive as two arguments.
    std::istringstream in(arguments);
    for (std::string word; in >> word;) words.push_back(word);
    // The first is the reading end, the second the writing end.
    int ends[2];
    if (::pipe(ends) != 0) return {-1, ""};
    pid_t child = fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        // Run after the fork, so the changes touch this child and not the test program. Ignored
        // signals, resource limits and the working folder all survive execv, so the command starts
        // with them.
        prepare();
        Execute(words);
    }
    ::close(ends[1]);
    return Ended(child, ends[0]);
}

// One part with one measure in 4/4, counted at one division to the quarter note.
std::string Score(const std::string& notes) {
    return "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
           "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
           "<beat-type>4</beat-type></time></attributes>" +
           notes + "</measure></part></score-partwise>";
}

// A duration of 4 is a whole note at the divisions Score sets, so one note fills the measure. A
// note marked as a chord sounds together with the one before it and adds no time.
std::string Note(const char* step, bool chord = false) {
    return std::string("<note>") + (chord ? "<chord/>" : "") + "<pitch><step>" + step +
           "</step><octave>4</octave></pitch><duration>4</duration></note>";
}

// Gives each test a folder of its own with three inputs: one that Layers/Split changes, one it
// leaves alone and one that cannot be read. The outputs go below the same folder, so removing it
// clears up after the test.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running side by side out of each other's folder.
        folder_ = fs::temp_directory_path() / ("zk-batch-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // Layers/Split applies to a chord and changes nothing of a single note.
        Write("chord.musicxml", Score(Note("C") + Note("E", true)));
        Write("single.musicxml", Score(Note("C")));
        // Ends with its elements still open, so it is not well-formed XML.
        Write("broken.musicxml", "<score-partwise><part-list>");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a command reads it.
        std::ofstream(Path(name)) << text;
    }
    std::vector<std::string> Written(const std::string& folder) const {
        std::vector<std::string> names;
        // Iterating over a missing folder would throw; an empty list lets a test compare it like
        // the others.
        if (!fs::exists(Path(folder))) return names;
        for (const auto& entry : fs::directory_iterator(Path(folder))) {
            names.push_back(entry.path().filename().string());
        }
        // The file system lists entries in no fixed order, so they are sorted to compare with a
        // written list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// Wrong usage has status 64, the customary one for a bad command line, and has to be found while
// the arguments are checked, with no output made.
TEST_F(BatchTest, WrongArgumentsAreRefusedBeforeAnyFileIsDone) {
    fs::copy_file(Path("chord.musicxml"), Path("copy.xml"));
    fs::create_directories(Path("other"));
    // The same file name in another folder: with -d both inputs would end up as one output file.
    fs::copy_file(Path("chord.musicxml"), Path("other/chord.musicxml"));
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::string chord = Path("chord.musicxml");
    const std::string out = " -d " + Path("out");
    for (const Case& wrong : std::vector<Case>{
             {"convert " + chord + out + " -j 0", "-j wants a number of files from 1, not '0'"},
             {"convert " + chord + out + " -j many", "not 'many'"},
             {"roundtrip " + chord + " -j", "-j needs a value"},
             {"convert " + chord + " -d", "-d needs a value"},
             {"convert " + chord + " " + Path("copy.xml") + " -o " + Path("x.xml"),
              "several files need -d OUTDIR"},
             {"run Layers/Split " + chord + " " + Path("copy.xml") + " -o " + Path("x.xml"),
              "several files need -d OUTDIR"},
             {"convert " + chord + " -o " + Path("x.xml") + out, "give one of them"},
             {"convert " + chord + " " + Path("other/chord.musicxml") + out,
              "would both be written as " + Path("out/chord.musicxml")},
             {"convert " + chord + " -d " + folder_.string(), "is its input; add --overwrite"},
             {"run Layers/Nothing " + chord + out, "no task 'Layers/Nothing'"},
             {"run Layers/Split " + chord + out + " --set Nothing=1", "has no option 'Nothing'"},
         }) {
        Outcome run = Command(wrong.arguments);
        EXPECT_EQ(run.status, 64) << wrong.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(wrong.message), std::string::npos) << wrong.arguments << "\n"
                                                                     << run.output;
        // The output folder is missing too, so the refusal came before the first file was written.
        EXPECT_FALSE(fs::exists(Path("out"))) << wrong.arguments;
    }
}

// The word after an option that wants a value is that value, even if it looks like an option
// itself: "-d -j2" names a folder called -j2 and does not ask for two files at once.
TEST_F(BatchTest, AValueIsNeverReadAsAnOption) {
    const std::string chord = Path("chord.musicxml");
    const std::string single = Path("single.musicxml");
    struct Case {
        std::string arguments;
        std::string written;  // in the working folder
    };
    for (const Case& given : std::vector<Case>{
             {"convert " + chord + " " + single + " -d -jout", "-jout/single.musicxml"},
             {"convert " + chord + " -o -jazz.xml", "-jazz.xml"},
             {"roundtrip " + chord + " " + single + " -d -j2", "-j2/single.musicxml"},
             {"run Layers/Split " + chord + " -d -j3", "-j3/chord.musicxml"},
             {"run Layers/Split " + chord + " -o --quiet", "--quiet"},
         }) {
        // Run inside the test's folder, because a full path would begin with a slash and the
        // leading dash would be gone.
        Outcome run = Prepared(given.arguments, [this] { fs::current_path(folder_); });
        EXPECT_EQ(run.status, 0) << given.arguments << "\n" << run.output;
        EXPECT_TRUE(fs::exists(Path(given.written))) << given.arguments << "\n" << run.output;
    }
    // The value of --set is split into the name -j and the value 1, so the complaint is about an
    // option of the task and not about the number of files at once.
    Outcome setting = Command("run Layers/Split " + chord + " -o " + Path("x.xml") + " --set -j=1");
    EXPECT_EQ(setting.status, 64) << setting.output;
    EXPECT_NE(setting.output.find("has no option '-j'"), std::string::npos) << setting.output;
}

TEST_F(BatchTest, AFailingFileStopsNoOtherAndEachHasItsLineInTheOrderGiven) {
    fs::copy_file(ZK_SAMPLE, Path("sample.musicxml"));
    // With the broken file in the middle and three files allowed at once, the order of the lines
    // has to come from the arguments and not from which file is done first.
    Outcome convert = Command("convert " + Path("sample.musicxml") + " " + Path("broken.musicxml") +
                              " " + Path("chord.musicxml") + " -d " + Path("out/nested") + " -j 3");
    EXPECT_EQ(convert.status, 2) << convert.output;
    std::string expected = "converted " + Path("sample.musicxml") + " -> " +
                           Path("out/nested/sample.musicxml") + "\nFAILED " +
                           Path("broken.musicxml") + ": ";
    // Found at position 0, so nothing is printed ahead of the first file's line.
    EXPECT_EQ(convert.output.find(expected), 0u) << convert.output;
    EXPECT_NE(convert.output.find("\nconverted " + Path("chord.musicxml") + " -> " +
                                  Path("out/nested/chord.musicxml") + "\n2 converted, 1 failed\n"),
              std::string::npos)
        << convert.output;
    // The broken file's message is its result line alone, not repeated below it.
    EXPECT_EQ(convert.output.find("zklamello:"), std::string::npos) << convert.output;
    // The folder and its parent were made by the command, and the failed file left nothing in it.
    EXPECT_EQ(Written("out/nested"),
              (std::vector<std::string>{"chord.musicxml", "sample.musicxml"}));
}

// Worst does not mean the highest number: an unchanged file gives 3 and a failed one 2, yet the
// batch that has both ends with 2.
TEST_F(BatchTest, TheExitStatusIsTheWorstOfTheFiles) {
    struct Case {
        std::vector<std::string> files;
        int status;
        std::string counts;
    };
    for (const Case& batch : std::vector<Case>{
             {{"chord.musicxml"}, 0, "1 applied, 0 unchanged, 0 refused, 0 failed"},
             {{"single.musicxml", "chord.musicxml"},
              3,
              "1 applied, 1 unchanged, 0 refused, 0 failed"},
             {{"single.musicxml", "broken.musicxml", "chord.musicxml"},
              2,
              "1 applied, 1 unchanged, 0 refused, 1 failed"},
         }) {
        std::string files;
        for (const std::string& file : batch.files) files += " " + Path(file);
        // Cleared for each case, or a file left by the one before could satisfy the check of what
        // was written.
        fs::remove_all(Path("out"));
        Outcome run = Command("run Layers/Split" + files + " -d " + Path("out") + " -j 2");
        EXPECT_EQ(run.status, batch.status) << files << "\n" << run.output;
        EXPECT_NE(run.output.find(batch.counts), std::string::npos) << run.output;
        // Only the changed score is written; an unchanged or broken input gives no output file.
        EXPECT_EQ(Written("out"), std::vector<std::string>{"chord.musicxml"}) << files;
    }
    Outcome unchanged =
        Command("run Layers/Split " + Path("single.musicxml") + " -d " + Path("out"));
    EXPECT_NE(unchanged.output.find("unchanged " + Path("single.musicxml") +
                                    ": Layers/Split changed nothing (the plug-in beeped)\n"),
              std::string::npos)
        << unchanged.output;
}

// What the batch inherits from whoever started it must not change how each file is judged.
TEST_F(BatchTest, EachFileIsJudgedByHowItsChildEndedWhateverTheBatchInherited) {
    std::string many;
    // Thirty files at once with two pipes each would leave the parent holding at least sixty open
    // ends, well over the 40 set below, so the command has to manage with fewer children at a
    // time.
    for (int i = 0; i < 30; ++i) {
        fs::copy_file(Path("chord.musicxml"), Path("copy" + std::to_string(i) + ".musicxml"));
        many += " " + Path("copy" + std::to_string(i) + ".musicxml");
    }
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string files;
        int status;
        std::string counts;
    };
    for (const Case& batch : std::vector<Case>{
             // The system would reap the children itself, and waitpid learn nothing.
             {"SIGCHLD ignored", [] { ::signal(SIGCHLD, SIG_IGN); },
              " " + Path("broken.musicxml") + " " + Path("chord.musicxml"), 2,
              "FAILED " + Path("broken.musicxml") + ": not MusicXML"},
             // Two pipes a child: the files beyond what the limit allows wait their turn.
             {"few descriptors",
              [] {
                  // The first number is the soft limit and the second the hard one; with both at
                  // 40, an ordinary process cannot raise it again.
                  rlimit few{40, 40};
                  ::setrlimit(RLIMIT_NOFILE, &few);
              },
              many, 0, "30 converted, 0 failed"},
         }) {
        fs::remove_all(Path("out"));
        Outcome run =
            Prepared("convert" + batch.files + " -d " + Path("out") + " -j 30", batch.prepare);
        // The inherited state must not show in the result: a broken file still counts as failed,
        // and the thirty copies all succeed.
        EXPECT_EQ(run.status, batch.status) << batch.name << "\n" << run.output;
        EXPECT_NE(run.output.find(batch.counts), std::string::npos) << batch.name << "\n"
                                                                    << run.output;
    }
}

TEST_F(BatchTest, AFolderOrFileThatCannotBeWrittenIsStatusTwo) {
    // A link that points to itself, so that following a path through it can never end and the
    // system gives up.
    fs::create_symlink(Path("loop"), Path("loop"));
    // A folder that bears the output file's name, so that the file cannot take its place.
    fs::create_directories(Path("kept/chord.musicxml"));
    const std::string chord = Path("chord.musicxml");
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The failures differ in kind: a folder that cannot be made, a name of 300 characters where
    // common file systems allow 255, a missing folder that -o does not make, and an output that
    // cannot be replaced.
    for (const Case& wrong : std::vector<Case>{
             {"convert " + chord + " -d " + Path("loop/out"),
              "cannot make the folder " + Path("loop/out") + ": Too many levels of symbolic links"},
             {"run Layers/Split " + chord + " -d " + Path(std::string(300, 'n')),
              "File name too long"},
             {"roundtrip " + chord + " -o " + Path("missing/chord.musicxml"),
              "FAILED " + chord + ": " + Path("missing/chord.musicxml") + ": cannot write"},
             {"roundtrip " + chord + " " + Path("single.musicxml") + " -d " + Path("kept"),
              "FAILED " + chord + ": " + Path("kept/chord.musicxml") + ": cannot replace"},
         }) {
        Outcome run = Command(wrong.arguments);
        // Status 2 and not 64: the arguments are well formed, and it is the file system that
        // refuses.
        EXPECT_EQ(run.status, 2) << wrong.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(wrong.message), std::string::npos) << wrong.arguments << "\n"
                                                                     << run.output;
    }
}

TEST_F(BatchTest, OutputsKeepTheNameAndTheKindOfTheirInput) {
    Outcome convert = Command("convert " + Path("chord.musicxml") + " -o " + Path("chord.mxl"));
    // An assertion that stops the test, since the steps after it read the file made here.
    ASSERT_EQ(convert.status, 0) << convert.output;
    Outcome batch = Command("convert " + Path("chord.mxl") + " " + Path("single.musicxml") +
                            " -d " + Path("out"));
    EXPECT_EQ(batch.status, 0) << batch.output;
    EXPECT_EQ(Written("out"), (std::vector<std::string>{"chord.mxl", "single.musicxml"}));
    // Compressed as its name says: the zip archive's signature.
    std::ifstream archive(Path("out/chord.mxl"), std::ios::binary);
    // Zeroed, so that a file that is missing or too short compares as different instead of leaving
    // the bytes undefined.
    char signature[2] = {};
    archive.read(signature, 2);
    EXPECT_EQ(std::string(signature, 2), "PK");

    // Takes the compressed file written just before as its input, which also shows that the
    // command can read its own archives.
    Outcome roundtrip = Command("roundtrip " + Path("out/chord.mxl") + " " +
                                Path("broken.musicxml") + " -d " + Path("kept") + " -j 1");
    EXPECT_EQ(roundtrip.status, 2) << roundtrip.output;
    EXPECT_NE(roundtrip.output.find("passed " + Path("out/chord.mxl") + " -> " +
                                    Path("kept/chord.mxl") + "\nFAILED " + Path("broken.musicxml") +
                                    ": not MusicXML"),
              std::string::npos)
        << roundtrip.output;
    EXPECT_NE(roundtrip.output.find("\n1 passed, 1 failed\n"), std::string::npos)
        << roundtrip.output;
    EXPECT_EQ(Written("kept"), std::vector<std::string>{"chord.mxl"});
}

TEST_F(BatchTest, TheProgressShowsOnlyOnATerminalAndIsErasedAtTheEnd) {
    // A carriage return goes to the start of the line and the escape sequence clears from there to
    // its end. Each state of the display is drawn after it, so the searches below look for the two
    // together.
    const std::string erase = "\r\033[K";
    Outcome terminal = OnTerminal({"convert", ZK_SAMPLE, "-o", Path("copy.musicxml")});
    EXPECT_EQ(terminal.status, 0) << terminal.output;
    EXPECT_NE(terminal.output.find(erase + "reading " + ZK_SAMPLE + " 100%"), std::string::npos)
        << terminal.output;
    EXPECT_NE(terminal.output.find(erase + "writing " + Path("copy.musicxml") + " 100%"),
              std::string::npos)
        << terminal.output;
    // Guards the subtraction below: on shorter output it would wrap around to a huge position and
    // substr would throw.
    ASSERT_GE(terminal.output.size(), erase.size());
    // With the erasing sequence as the very last output, no progress text is left on the line.
    EXPECT_EQ(terminal.output.substr(terminal.output.size() - erase.size()), erase);

    Outcome batch = OnTerminal({"convert", ZK_SAMPLE, Path("chord.musicxml"), "-d", Path("out")});
    EXPECT_EQ(batch.status, 0) << batch.output;
    // With several files the display counts finished files; the count starts at 0, before the
    // first one is done.
    EXPECT_NE(batch.output.find("convert: 0 of 2 files done"), std::string::npos) << batch.output;

    // A terminal that cannot erase a line gets none of it either.
    Outcome dumb = OnTerminal({"convert", ZK_SAMPLE, "-o", Path("dumb.musicxml")}, "dumb");
    EXPECT_EQ(dumb.status, 0);
    EXPECT_EQ(dumb.output, "");

    // The same display must stay out of a pipe for single files, for each of the three commands
    // and for a batch.
    for (const std::string& arguments :
         {"convert " + std::string(ZK_SAMPLE) + " -o " + Path("piped.musicxml"),
          "roundtrip " + std::string(ZK_SAMPLE),
          "run Layers/Split " + std::string(ZK_SAMPLE) + " -o " + Path("split.musicxml"),
          "convert " + std::string(ZK_SAMPLE) + " -d " + Path("piped")}) {
        Outcome piped = Command(arguments);
        EXPECT_EQ(piped.status, 0) << arguments << "\n" << piped.output;
        // Neither a carriage return nor an escape may appear, whatever the text around them; the
        // search for the word then catches progress printed as plain text.
        EXPECT_EQ(piped.output.find_first_of("\r\033"), std::string::npos) << arguments << "\n"
                                                                           << piped.output;
        EXPECT_EQ(piped.output.find("reading"), std::string::npos) << piped.output;
    }
}

}  // namespace
