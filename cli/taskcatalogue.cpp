/*
 * Writes every task of the window, with its description and options, as a JSON array.
 * CatalogueJson chooses each task in turn on the given user and reads back what is then shown, so
 * the last task remains chosen afterwards.
 */
#include "cli/taskcatalogue.h"

#include <nlohmann/json.hpp>

namespace cli {
namespace {

const char* KindName(OptionKind kind) {
    switch (kind) {
        case OptionKind::Popup:
            return "popup";
        case OptionKind::CheckBox:
            return "checkbox";
        case OptionKind::LayerList:
            return "layers";
        case OptionKind::CheckList:
            return "list";
        case OptionKind::Edit:
            return "edit";
        case OptionKind::ListBox:
            return "choice";
    }
    // Reached only by a value outside the listed kinds; without a default case, compilers can warn
    // when a new kind is not handled.
    return "option";
}

nlohmann::json OptionJson(const ShownOption& option) {
    return {{"name", option.name},
            {"kind", KindName(option.kind)},
            {"choices", option.choices},
            {"current", option.current}};
}

}  // namespace

std::string CatalogueJson(const WindowUser& user) {
    nlohmann::json tasks = nlohmann::json::array();
    for (const TreeTask& task : user.Tasks()) {
        // Options and Description take no task and answer for the chosen one, so this must come
        // first.
        user.Choose(task);
        nlohmann::json options = nlohmann::json::array();
        for (const ShownOption& option : user.Options()) options.push_back(OptionJson(option));
        tasks.push_back({{"group", task.group},
                         {"task", task.task},
                         {"description", user.Description()},
                         {"options", options}});
    }
    // Replacement characters rather than an exception for a text that is not UTF-8.
    return tasks.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace cli
