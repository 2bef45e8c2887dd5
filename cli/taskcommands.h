// `zklamello tasks` and `zklamello run`: the plug-in's task window, opened from the stand-in's
// menu and used the way a person uses it.
#pragma once

#include <string>
#include <vector>

namespace cli {

int ListTasks(std::vector<std::string> arguments);
int RunTask(std::vector<std::string> arguments);

extern const char* const TaskCommandsHelp;

}  // namespace cli
