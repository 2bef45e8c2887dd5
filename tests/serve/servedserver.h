// A `zklamello serve` started for a test: its own temporary folder, a port the system picks, and
// a client that speaks to it as the page does.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

class ServedServer {
public:
    // Extra arguments of serve, e.g. {"--timeout", "0.001"}.
    explicit ServedServer(const std::vector<std::string>& options = {}) {
        static int started = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("zk-serve-" + std::to_string(getpid()) + "-" + std::to_string(++started));
        std::filesystem::create_directories(folder_);
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        std::vector<std::string> texts{ZK_COMMAND, "serve", "--port", "0"};
        texts.insert(texts.end(), options.begin(), options.end());
        std::vector<std::string> environment{"TMPDIR=" + folder_.string()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::string_view(*variable).rfind("TMPDIR=", 0) != 0)
                environment.emplace_back(*variable);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        std::vector<char*> argv = Pointers(texts);
        std::vector<char*> envp = Pointers(environment);
        posix_spawn(&pid_, ZK_COMMAND, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipe[1]);
        // The first line names the address: "zklamello serve: http://127.0.0.1:PORT/".
        FILE* output = fdopen(pipe[0], "r");
        char line[256] = {};
        if (std::fgets(line, sizeof line, output) != nullptr) {
            std::string text(line);
            std::size_t colon = text.rfind(':');
            port_ = std::atoi(text.c_str() + colon + 1);
        }
        std::fclose(output);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_read_timeout(600, 0);
    }

    ~ServedServer() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    ServedServer(const ServedServer&) = delete;
    ServedServer& operator=(const ServedServer&) = delete;

    // Ends the server as Ctrl-C does; its exit status.
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int Port() const { return port_; }
    httplib::Client& Client() { return *client_; }
    // TMPDIR of the server: what it keeps on disk is under here.
    const std::filesystem::path& Folder() const { return folder_; }

private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    std::filesystem::path folder_;
    pid_t pid_ = 0;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};
