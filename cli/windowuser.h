// The task window as the person at the command line would use it: only what the window shows
// (the tree's texts, the options' labels, their rows and states) and only the user driver's
// clicks and keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace cli {

struct TreeTask {
    std::string group;
    std::string task;
    HTREEITEM item{};
};

enum class OptionKind { Popup, CheckBox, LayerList, CheckList, Edit, ListBox };

// One option control the shown task uses, named by its label as the window shows it (without
// its trailing colon), or by its kind and number when it has no label.
struct ShownOption {
    std::string name;
    OptionKind kind{};
    HWND control{};
    // Popup, list box and check-list rows; empty for check boxes and edits.
    std::vector<std::string> choices;
    std::string current;
};

class WindowUser {
public:
    explicit WindowUser(HWND dialog) : dialog_(dialog) {}

    // Every task node under its group node, in the tree's order.
    std::vector<TreeTask> Tasks() const;
    bool Choose(const TreeTask& task) const;
    // The options of the shown task in the order a reader meets them, the respace box last.
    std::vector<ShownOption> Options() const;
    // The text under the tree: the shown task's description.
    std::string Description() const;
    // "" when the value was set, else what would be accepted.
    std::string Set(const ShownOption& option, const std::string& value) const;
    bool PressApply() const;
    bool PressClose() const;

private:
    HWND dialog_;
};

// What the value of a kind of option may be, for messages and the task list.
std::string Accepted(const ShownOption& option);
bool SameName(const std::string& a, const std::string& b);

}  // namespace cli
