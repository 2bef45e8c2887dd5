/*
 * Runs this same program again as a child process and collects what it prints. RunChild makes one
 * pipe for standard output and one for standard error, builds the argument and environment lists,
 * and spawns the child. It then polls both pipes until each reaches its end or the deadline
 * passes. Last it kills a child that ran out of time, reaps it and fills in the outcome. An early
 * return leaves the outcome at its defaults, with status -1.
 */
#include "cli/servechild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace cli {
namespace {

// More than any run prints; the rest is read and dropped so that the child never blocks.
constexpr std::size_t MaximumCapture = 1 << 20;

// An error gives an empty path instead of an exception.
std::filesystem::path ThisProgram() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The server's environment with TMPDIR replaced.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& scratch) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // Searching back from position 0 tests only the start of the text, so a variable such as
        // MYTMPDIR stays.
        if (std::string_view(*variable).rfind("TMPDIR=", 0) != 0) variables.emplace_back(*variable);
    }
    variables.push_back("TMPDIR=" + scratch.string());
    return variables;
}

// The result points into the strings themselves, so the vector must outlive it unchanged. The null
// at the end marks where the list stops for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class Pipe {
public:
    Pipe() {
        if (pipe2(ends_.data(), O_CLOEXEC) != 0) ends_ = {-1, -1};
    }
    ~Pipe() {
        CloseReading();
        CloseWriting();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Open() const { return ends_[0] >= 0; }
    int Reading() const { return ends_[0]; }
    int Writing() const { return ends_[1]; }
    void CloseReading() { Close(ends_[0]); }
    void CloseWriting() { Close(ends_[1]); }

private:
    static void Close(int& end) {
        if (end >= 0) close(end);
        // With -1 stored, a second close, such as the destructor's, does nothing and cannot hit a
        // descriptor number that has been reused.
        end = -1;
    }
    std::array<int, 2> ends_{};
};

// Reads what is there; false at the end of the stream.
bool Drain(int descriptor, std::string& into) {
    char buffer[8192];
    ssize_t count = read(descriptor, buffer, sizeof buffer);
    // An interrupted or empty read leaves the stream open for another try; any other error ends
    // it.
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    // With 1048000 bytes held, 576 more fit, so a read of 8192 keeps its first 576.
    std::size_t room = MaximumCapture > into.size() ? MaximumCapture - into.size() : 0;
    into.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    return true;
}

}  // namespace

ChildOutcome RunChild(const std::vector<std::string>& arguments,
                      const std::filesystem::path& scratch, std::chrono::milliseconds limit) {
    ChildOutcome outcome;
    Pipe output;
    Pipe errors;
    if (!output.Open() || !errors.Open()) return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across exec, while the pipes' own descriptors close there
    // through O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, output.Writing(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.Writing(), STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string program = ThisProgram().string();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = ChildEnvironment(scratch);
    std::vector<char*> argumentPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argumentPointers.data(),
                              environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a writing end, the pipe never reports its end and the loop below
    // would run until the deadline.
    output.CloseWriting();
    errors.CloseWriting();
    if (spawned != 0) return outcome;

    auto deadline = start + limit;
    std::array<pollfd, 2> streams{pollfd{output.Reading(), POLLIN, 0},
                                  pollfd{errors.Reading(), POLLIN, 0}};
    std::array<std::string*, 2> into{&outcome.output, &outcome.errors};
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Leaving here also keeps a negative timeout, which means wait forever, away from poll.
        if (left.count() <= 0) {
            outcome.timedOut = true;
            break;
        }
        if (poll(streams.data(), streams.size(), static_cast<int>(left.count())) < 0 &&
            errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd >= 0 && streams[i].revents != 0 && !Drain(streams[i].fd, *into[i])) {
                // poll skips negative descriptors; the Pipe still owns the real one and closes it.
                streams[i].fd = -1;
            }
        }
    }
    if (outcome.timedOut) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal has no exit status, so -1 stays.
    if (!outcome.timedOut && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    return outcome;
}

}  // namespace cli
