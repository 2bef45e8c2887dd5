/*
 * Runs one command over a list of files by starting this same program once per file and gathering
 * what each child prints. RunBatch drives it: Start launches children up to the job limit, Listen
 * collects their output through pipes and reaps those that end, and Report prints the results in
 * input order. The vector of Child records is the shared state; it keeps its size for the whole
 * run, so an index means the same file in it and in the batch. TakeBatchOptions and OutputsIn do
 * their work on arguments and paths before any child exists.
 */
#include "cli/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/progress.h"
#include "host/musicxml/files.h"

extern char** environ;

namespace cli {
namespace {

namespace fs = std::filesystem;

// These statuses have to agree with what a child exits with: 2, 64 and 70 are also defined in
// cli/main.cpp. A value changed in one place alone would be ranked or counted as something else
// here.
constexpr int BadFile = 2;
constexpr int ChangedNothing = 3;
constexpr int Refused = 4;
constexpr int InternalError = 70;
constexpr const char* MessagePrefix = "zklamello: ";
constexpr const char* SeeHelp = "(see 'zklamello help')";

// From the mildest to the worst: a file the plug-in would not touch is less than one that could
// not be read, and the command line or the plug-in at fault is worse than any one file.
constexpr std::array<int, 7> Severity{0, ChangedNothing, Refused, 1, BadFile, 64, InternalError};

// The position in Severity is the rank, so status 1 (rank 3) outranks status 4 (rank 2) although
// its number is smaller. A status that is not in the table gets rank 7, one past the end, and so
// counts as worse than 70.
int Rank(int status) {
    auto at = std::find(Severity.begin(), Severity.end(), status);
    return static_cast<int>(at - Severity.begin());
}

// "N", a count of one or more.
int Jobs(const std::string& text) {
    // The limit of four digits keeps std::stoi from overflowing or throwing; the largest count is
    // 9999. Zero stands for unusable text here, and a literal "0" gives the same result, so the
    // caller refuses both with one test.
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(text);
}

// Splits at line ends without an empty last line: "a\nb\n" and "a\nb" both give a and b, and empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A child and what it has said so far.
struct Child {
    // Zero or more while the child counts as running. It is -1 before the start, after a failed
    // start, and once RunBatch has taken the child off its running count.
    pid_t pid = -1;
    // Read ends owned by this process; -1 marks one that is closed, which Listen then passes over.
    std::array<int, 2> pipes{-1, -1};  // its standard output and error
    // Same indexes as the pipes: 0 holds standard output, 1 standard error.
    std::array<std::string, 2> said;
    int status = 0;
    std::string failure;  // why it could not run or end, when it did not
    // Set by Reap, or by Start when the launch fails. RunBatch reports a file once this is true,
    // so each way a child can end has to set it.
    bool finished = false;
};

// Takes the descriptor by reference and resets it to -1, so a second call does nothing and cannot
// close a descriptor number that has since been reused.
void ClosePipe(int& pipe) {
    if (pipe >= 0) ::close(pipe);
    pipe = -1;
}

// Follows the link the Linux kernel keeps to the running executable, so the children run the same
// program however it was called. On failure the result is empty, the spawn then fails, and every
// file is reported as one that could not be started.
std::string ThisProgram() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

// The child runs the program with fixed arguments (no shell), its standard input empty and its
// output into pipes of ours, so that nothing of it reaches the terminal unsorted.
void Start(const std::string& program, const BatchFile& file, Child& child) {
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> error{-1, -1};
    // O_CLOEXEC keeps these descriptors out of the other children. A sibling holding a copy of a
    // write end would keep the pipe open after its own child had ended, and Listen would go on
    // waiting for the end of file.
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(error.data(), O_CLOEXEC) != 0) {
        // The error text is taken before the pipes are closed, because close may change errno.
        std::string why = std::strerror(errno);
        for (int& end : out) ClosePipe(end);
        child.status = InternalError;
        child.failure = "cannot start: " + why;
        child.finished = true;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicates on 1 and 2 do not inherit close-on-exec, so they survive into the new program
    // while the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    std::vector<std::string> words{program};
    words.insert(words.end(), file.arguments.begin(), file.arguments.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of `words`, so `words` must not change or go away
    // between here and the spawn. The list has to end with a null pointer.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int spawned = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copies of the write ends. While it held them, read would not
    // report end of file, and Reap is called only after both pipes have reached it.
    ClosePipe(out[1]);
    ClosePipe(error[1]);
    child.pipes = {out[0], error[0]};
    // posix_spawn returns the error number instead of setting errno. The pid is put back to -1
    // because RunBatch takes a finished child with a pid of 0 or more off the running count, and
    // this one was not added to it.
    if (spawned != 0) {
        for (int& pipe : child.pipes) ClosePipe(pipe);
        child.pid = -1;
        child.status = InternalError;
        child.failure = std::string("cannot start: ") + std::strerror(spawned);
        child.finished = true;
    }
}

// A child whose pipes have both closed has ended, or is about to.
void Reap(Child& child) {
    int status = 0;
    // Waits without a timeout, so a child that closes both outputs early but keeps working holds
    // up the whole batch until it exits. A signal that interrupts the wait just starts it again.
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        child.status = WEXITSTATUS(status);
    } else {
        // A child killed by a signal has no exit status of its own, so it is given 70, and the
        // signal's number and name become the reason on its result line.
        child.status = InternalError;
        child.failure = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                        strsignal(WTERMSIG(status)) + ")";
    }
    child.finished = true;
}

// Reads what the running children say until at least one of them has ended.
void Listen(std::vector<Child>& children) {
    // `watched` and `owners` grow together, so the same index gives a descriptor and the child and
    // stream it belongs to. Watching both streams of all the children at once matters: a child
    // blocks when a pipe nobody reads is full.
    std::vector<pollfd> watched;
    std::vector<std::pair<Child*, int>> owners;
    for (Child& child : children) {
        for (int i = 0; i < 2; ++i) {
            if (child.pipes[i] < 0) continue;
            watched.push_back({child.pipes[i], POLLIN, 0});
            owners.emplace_back(&child, i);
        }
    }
    // Happens when none of the started children could be launched; polling nothing with no timeout
    // would wait forever.
    if (watched.empty()) return;
    if (::poll(watched.data(), watched.size(), -1) < 0) return;  // interrupted: look again
    std::array<char, 65536> buffer;
    for (std::size_t w = 0; w < watched.size(); ++w) {
        if (watched[w].revents == 0) continue;
        auto [child, which] = owners[w];
        // One read for each ready pipe, which cannot block because poll has just reported it.
        // Output beyond 65536 bytes stays in the pipe for the next call, so a call may return
        // before any child has ended; RunBatch simply calls again.
        ssize_t got = ::read(child->pipes[which], buffer.data(), buffer.size());
        if (got > 0) {
            child->said[which].append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            // End of file, or a read error other than an interruption, closes this stream. The
            // child is reaped when its second stream closes, whichever of the two that is.
            ClosePipe(child->pipes[which]);
            if (child->pipes[0] < 0 && child->pipes[1] < 0) Reap(*child);
        }
    }
}

// ResultLine adds each file to exactly one of these, so they sum to the number of files. Unchanged
// and refused can rise for BatchCommand::Run only.
struct Counts {
    int done = 0;
    int unchanged = 0;
    int refused = 0;
    int failed = 0;
};

// What went wrong, in one line: the child's own message, else its last word, else its status.
std::string Reason(const BatchFile& file, const Child& child, std::vector<std::string>& messages) {
    // For input a.xml, the child's line "zklamello: a.xml: cannot read" becomes "cannot read",
    // since the result line already names the file. The chosen line is removed from `messages`, or
    // Report would print it a second time.
    if (!child.failure.empty()) return child.failure;
    auto message = std::find_if(messages.begin(), messages.end(), [](const std::string& line) {
        return StartsWith(line, MessagePrefix);
    });
    if (message == messages.end() && !messages.empty()) message = messages.end() - 1;
    if (message == messages.end()) return "exit status " + std::to_string(child.status);
    std::string reason = *message;
    messages.erase(message);
    if (StartsWith(reason, MessagePrefix)) reason.erase(0, std::strlen(MessagePrefix));
    if (StartsWith(reason, file.input + ": ")) reason.erase(0, file.input.size() + 2);
    return reason;
}

// A round trip's child reports its file as the command does, "passed FILE" or "FAILED FILE:
// reason", and its own count, which the batch's count replaces.
std::string RoundTripReason(const BatchFile& file, std::vector<std::string>& lines) {
    // Drops the lines "passed FILE" and "1 passed, 0 failed" and lifts the reason out of the
    // "FAILED" line; what is left goes back into `lines`. The texts matched here are printed by
    // RoundTrips in cli/main.cpp, so both have to change together.
    std::string failed = "FAILED " + file.input + ": ";
    std::string reason;
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (StartsWith(line, failed)) {
            reason = line.substr(failed.size());
            if (StartsWith(reason, file.input + ": ")) reason.erase(0, file.input.size() + 2);
        } else if (line != "passed " + file.input && line.find(" passed, ") == std::string::npos) {
            kept.push_back(line);
        }
    }
    lines = kept;
    return reason;
}

std::string ResultLine(BatchCommand command, const BatchFile& file, int status,
                       const std::string& reason, Counts& counts) {
    std::string written = file.output.empty() ? "" : " -> " + file.output;
    if (status == 0) {
        ++counts.done;
        if (command == BatchCommand::RoundTrip) return "passed " + file.input + written;
        return (command == BatchCommand::Run ? "applied " : "converted ") + file.input + written;
    }
    // Statuses 3 and 4 have their own meaning for a task run alone. From a conversion or round
    // trip they would count as failed.
    if (command == BatchCommand::Run && status == ChangedNothing) {
        ++counts.unchanged;
        return "unchanged " + file.input + ": " + reason;
    }
    if (command == BatchCommand::Run && status == Refused) {
        ++counts.refused;
        return "refused " + file.input + ": " + reason;
    }
    ++counts.failed;
    return "FAILED " + file.input + ": " + reason;
}

// The file's result line, then what its child printed, each to where the child printed it.
void Report(BatchCommand command, const BatchFile& file, const Child& child, Counts& counts) {
    std::vector<std::string> out = Lines(child.said[0]);
    std::vector<std::string> messages = Lines(child.said[1]);
    // The hint that follows a child's usage error is removed first, or Reason could take it for
    // the child's last word.
    messages.erase(std::remove(messages.begin(), messages.end(), SeeHelp), messages.end());
    std::string reason;
    if (command == BatchCommand::RoundTrip) reason = RoundTripReason(file, out);
    if (child.status != 0 && reason.empty()) reason = Reason(file, child, messages);
    std::cout << ResultLine(command, file, child.status, reason, counts) << "\n";
    for (const std::string& line : out) std::cout << line << "\n";
    // Standard output is flushed before the messages go to standard error, so that on a terminal
    // showing both, the result line comes before its messages.
    std::cout << std::flush;
    for (const std::string& line : messages) std::cerr << line << "\n";
}

std::string CountsLine(BatchCommand command, const Counts& counts) {
    std::string failed = std::to_string(counts.failed) + " failed";
    switch (command) {
        case BatchCommand::RoundTrip:
            return std::to_string(counts.done) + " passed, " + failed;
        case BatchCommand::Convert:
            return std::to_string(counts.done) + " converted, " + failed;
        case BatchCommand::Run:
            return std::to_string(counts.done) + " applied, " + std::to_string(counts.unchanged) +
                   " unchanged, " + std::to_string(counts.refused) + " refused, " + failed;
    }
    return failed;
}

const char* CommandName(BatchCommand command) {
    switch (command) {
        case BatchCommand::RoundTrip:
            return "roundtrip";
        case BatchCommand::Convert:
            return "convert";
        case BatchCommand::Run:
            return "run";
    }
    return "";
}

// hardware_concurrency may return 0 when the count is unknown. At least one job is needed, because
// with none RunBatch would start nothing and loop without end.
int DefaultJobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace

BatchOptions TakeBatchOptions(std::vector<std::string>& arguments, std::string& problem) {
    BatchOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        // This test comes first so that the branches below may step to the next argument without
        // checking that it exists.
        if ((argument == "-d" || argument == "-j") && !hasValue) {
            problem = argument + " needs a value";
        } else if (argument == "-d") {
            options.outputFolder = arguments[++i];
            if (options.outputFolder.empty()) problem = "-d needs a folder";
        } else if (StartsWith(argument, "-j")) {
            // Both spellings end here: "-j 4" takes the next argument, "-j4" the text after the
            // first two characters.
            std::string count = argument == "-j" ? arguments[++i] : argument.substr(2);
            options.jobs = Jobs(count);
            if (options.jobs < 1)
                problem = "-j wants a number of files from 1, not '" + count + "'";
        } else {
            rest.push_back(argument);
        }
    }
    // After a problem this list lacks the arguments not yet looked at, so a caller has to check
    // `problem` before using it.
    arguments = rest;
    return options;
}

std::vector<std::string> OutputsIn(const std::string& folder,
                                   const std::vector<std::string>& inputs, bool overwrite,
                                   std::string& problem) {
    std::vector<std::string> outputs;
    std::map<std::string, std::string> inputOf;
    for (const std::string& input : inputs) {
        // Only the last part of the path is kept: scores/a.xml and old/a.xml both become a.xml in
        // the folder, which the map below catches. A path ending in a slash has no last part and
        // is refused.
        std::string output = (fs::path(folder) / fs::path(input).filename()).string();
        if (fs::path(input).filename().empty()) {
            problem = "'" + input + "' names no file";
            return {};
        }
        auto [at, added] = inputOf.emplace(output, input);
        if (!added) {
            problem = at->second + " and " + input + " would both be written as " + output;
            return {};
        }
        // `overwrite` lets a file replace its own input, but does not lift the refusal of two
        // inputs with one output.
        if (!overwrite && (input == output || musicxml::SameFile(input, output))) {
            problem = output + " is its input; add --overwrite to replace it";
            return {};
        }
        outputs.push_back(output);
    }
    return outputs;
}

int RunBatch(const Batch& batch) {
    if (!batch.outputFolder.empty()) {
        std::error_code error;
        fs::create_directories(batch.outputFolder, error);
        // Success is judged by whether the folder is there now, not by the return value, which is
        // false for a folder that already existed.
        if (!fs::is_directory(batch.outputFolder)) {
            std::cerr << MessagePrefix << "cannot make the folder " << batch.outputFolder
                      << (error ? ": " + error.message() : "") << "\n";
            return BadFile;
        }
    }
    std::string program = ThisProgram();
    int jobs = batch.jobs > 0 ? batch.jobs : DefaultJobs();
    std::vector<Child> children(batch.files.size());
    std::size_t started = 0;
    // Files below `reported` are printed and files below `started` are launched; `reported` cannot
    // pass `started`, because a child not yet launched is not finished.
    std::size_t reported = 0;
    int running = 0;
    int worst = 0;
    Counts counts;
    ProgressLine progress;
    auto showProgress = [&] {
        auto done = std::count_if(children.begin(), children.end(),
                                  [](const Child& child) { return child.finished; });
        progress.Show(std::string(CommandName(batch.command)) + ": " + std::to_string(done) +
                      " of " + std::to_string(batch.files.size()) + " files done, " +
                      std::to_string(running) + " running");
    };
    while (reported < children.size()) {
        // A child that failed to start is already finished and takes no job, so the loop goes
        // straight on to the next file.
        for (; started < children.size() && running < jobs; ++started) {
            Start(program, batch.files[started], children[started]);
            if (!children[started].finished) ++running;
        }
        showProgress();
        Listen(children);
        for (Child& child : children) {
            // Resetting the pid makes sure each ended child is subtracted once, though it may stay
            // in the list for many rounds before its turn to be printed. Without it `running`
            // would fall too low and more than `jobs` children would run.
            if (child.finished && child.pid >= 0) {
                --running;
                child.pid = -1;
            }
        }
        // In the order given, so that two runs over the same files print the same.
        for (; reported < children.size() && children[reported].finished; ++reported) {
            const Child& child = children[reported];
            progress.Erase();
            Report(batch.command, batch.files[reported], child, counts);
            // Compared by rank, not by number, so a refused file (4) does not hide a failed round
            // trip (1).
            if (Rank(child.status) > Rank(worst)) worst = child.status;
        }
    }
    progress.Erase();
    std::cout << CountsLine(batch.command, counts) << "\n";
    return worst;
}

}  // namespace cli
