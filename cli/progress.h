// A one-line display of long work on standard error, redrawn in place and erased at the end;
// only when standard error is a terminal, so that scripts and logs get none of it.
#pragma once

#include <cstddef>
#include <string>

#include "host/musicxml/progress.h"

namespace cli {

class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();

    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // A step of the work ("reading score.musicxml"), shown at once.
    void Show(const std::string& step);
    // The same step with how far it has come; drawn only when the figure shown changes.
    void Show(const std::string& step, std::size_t done, std::size_t total);
    // The step's progress as the bridge reports it.
    musicxml::Progress Reporter(const std::string& step);
    // Erases the line, so that a message can go to standard error; the next Show draws again.
    void Erase();

private:
    void Draw(const std::string& text);

    bool terminal_;
    std::size_t width_;
    std::string shown_;
};

}  // namespace cli
