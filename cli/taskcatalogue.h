// The task window's catalogue in a form programs read: every task the tree offers, with its
// description and its options as the window shows them. `zklamello serve` builds its page from it.
#pragma once

#include <string>

#include "cli/windowuser.h"

namespace cli {

// Chooses each task of the window in turn; a JSON array of
// {group, task, description, options: [{name, kind, choices, current}]}.
std::string CatalogueJson(const WindowUser& user);

}  // namespace cli
