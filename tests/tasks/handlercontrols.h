// What a user sees in the option controls a task lays out: one line per control with its place,
// so that a task's whole layout and its loaded values compare as one table.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell/taskcontrolinfos.h"
#include "tests/shell/handlerfixture.h"

namespace handlertest {

// A task and the controls it shows, one line each as `ShownControlsTest::Shown` gives them.
struct ShownCase {
    std::int32_t task;
    std::vector<std::string> controls;
};

// Without a printer GoogleTest prints the case's bytes, padding included, which valgrind
// reports as reads of uninitialised memory.
inline void PrintTo(const ShownCase& c, std::ostream* out) { *out << "task " << c.task; }

class ShownControlsTest : public HandlerTest {
protected:
    template <typename Handler>
    std::unique_ptr<Handler> Make(std::int32_t taskID) {
        auto handler = std::make_unique<Handler>(taskID, ui());
        handler->SetControls(controls());
        return handler;
    }

    // Each control the task lays out after LoadControls and UpdateControls.
    std::vector<std::string> Shown(FCLMTaskBlockHandler* handler) {
        FCTaskControlInfos infos;
        handler->RegisterControls(infos);
        handler->LoadControls();
        handler->UpdateControls();
        std::vector<std::string> shown;
        for (int index = 0; index < infos.GetCount(); ++index) {
            const FCTaskControlInfo* info = infos.GetItemAt(index);
            shown.push_back(
                Describe(info->GetControl()) + " @" + std::to_string(info->GetXPercent()) + "," +
                std::to_string(info->GetWidthPercent()) + "," + std::to_string(info->GetYRule()));
        }
        return shown;
    }

    std::string Describe(FCControl* control) {
        const TaskOptionControls& c = controls();
        std::string state = control->IsEnabled() ? "" : "(off) ";
        if (control == c.DataList1) {
            std::string ticks;
            for (bool ticked : ShownTicks()) ticks += ticked ? 'x' : '-';
            return state + "layers " + ticks;
        }
        for (FCCtrlPopup* popup : {c.Popup1, c.Popup2, c.Popup3, c.Popup4}) {
            if (control == popup) return state + "popup " + Rows(popup);
        }
        for (FCCtrlCheckbox* check : {c.Check1, c.Check2, c.Check3}) {
            if (control == check) {
                return state + (check->GetCheck() != 0 ? "[x] " : "[ ] ") + Text(check);
            }
        }
        if (control == c.Edit1) return state + "edit " + Text(control);
        return state + "label " + Text(control);
    }

    // The rows of a popup, the selected one in brackets.
    static std::string Rows(FCCtrlPopup* popup) {
        std::string rows;
        int selected = popup->GetSelectedItem();
        std::vector<std::string> items = PopupRows(popup);
        for (int row = 0; row < static_cast<int>(items.size()); ++row) {
            rows += (row + 1 == selected ? "[" + items[row] + "]" : items[row]) + "|";
        }
        return rows;
    }
};

}  // namespace handlertest
