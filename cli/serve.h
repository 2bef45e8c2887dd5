// `zklamello serve`: a page on 127.0.0.1 where a musician opens a MusicXML score, runs any task
// of the window on a selection and sees the score before and after.
#pragma once

#include <string>
#include <vector>

namespace cli {

int Serve(std::vector<std::string> arguments);

extern const char* const ServeHelp;

}  // namespace cli
