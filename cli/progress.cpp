#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

constexpr const char* EraseLine = "\r\033[K";
constexpr std::size_t AssumedWidth = 80;

// A line as wide as the terminal would wrap, and then \r could no longer take it back.
std::size_t TerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1u;
    return AssumedWidth - 1;
}

void WriteAll(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t now = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (now <= 0) return;  // a display is worth no error of its own
        written += static_cast<std::size_t>(now);
    }
}

// Cut at the width, never inside a UTF-8 character.
std::string Clipped(const std::string& text, std::size_t width) {
    if (text.size() <= width) return text;
    std::size_t end = width;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A terminal that cannot erase a line (TERM=dumb, as in an editor's shell) would keep every
// redraw.
bool CanRedraw() {
    const char* terminal = std::getenv("TERM");
    return ::isatty(STDERR_FILENO) == 1 &&
           !(terminal != nullptr && std::strcmp(terminal, "dumb") == 0);
}

}  // namespace

ProgressLine::ProgressLine() : terminal_(CanRedraw()), width_(terminal_ ? TerminalWidth() : 0) {}

ProgressLine::~ProgressLine() { Erase(); }

void ProgressLine::Show(const std::string& step) { Draw(step); }

void ProgressLine::Show(const std::string& step, std::size_t done, std::size_t total) {
    if (total == 0) return Draw(step);
    Draw(step + " " + std::to_string(done * 100 / total) + "%");
}

musicxml::Progress ProgressLine::Reporter(const std::string& step) {
    if (!terminal_) return {};
    return [this, step](std::size_t done, std::size_t total) { Show(step, done, total); };
}

void ProgressLine::Erase() {
    if (shown_.empty()) return;
    WriteAll(EraseLine);
    shown_.clear();
}

void ProgressLine::Draw(const std::string& text) {
    if (!terminal_) return;
    std::string line = Clipped(text, width_);
    if (line == shown_) return;
    WriteAll(EraseLine + line);
    shown_ = line;
}

}  // namespace cli
