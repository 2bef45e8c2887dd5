// One run of the zklamello command as a child of the server: fixed arguments, no shell, its
// scratch files in a folder the server owns, and killed when it takes too long.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

struct ChildOutcome {
    // The exit status; -1 when the child was killed or could not start.
    int status = -1;
    bool timedOut = false;
    std::string output;
    std::string errors;
    double seconds = 0;
};

// Runs this program with the arguments, TMPDIR set to `scratch`; waits at most `limit`.
ChildOutcome RunChild(const std::vector<std::string>& arguments,
                      const std::filesystem::path& scratch, std::chrono::milliseconds limit);

}  // namespace cli
