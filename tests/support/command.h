// The zklamello command run from a shell as a user runs it, for the command's tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct Outcome {
    int status;
    std::string output;
};

// Standard output and error together, as a terminal would show them without the display.
inline Outcome Command(const std::string& arguments) {
    std::string line = std::string(ZK_COMMAND) + " " + arguments + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
