/*
 * Opens an edit in the host under the task's name, runs the handler inside it, then ends or
 * cancels the edit by the handler's answer.
 */
#include "shell/undoblock.h"

#include <algorithm>
#include <array>

#include "shell/hostinterface.h"
#include "shell/hostversion.h"

namespace {

std::u16string_view UnitsOf(const FCString& text) {
    return std::u16string_view(text.GetUnicodeString(), text.GetLength());
}

}  // namespace

bool FCUndoBlock::StartEdit(const FCString& undoText) {
    // Hosts before FirstUnicodeHost get the 8-bit text.
    if (!fx::HostIsAtLeast(fx::FirstUnicodeHost)) {
        FCString eightBit(undoText);
        return fx::StartFinaleEdit(eightBit.GetCString()) != 0;
    }
    // The extra element stays zero, so a text cut to 499 units is still terminated.
    std::array<char16_t, UndoTextUnits + 1> name{};
    std::u16string_view units = UnitsOf(undoText).substr(0, UndoTextUnits);
    std::copy(units.begin(), units.end(), name.begin());
    return fx::StartFinaleEdit_UTF16(name.data()) != 0;
}

bool FCUndoBlock::Run(__FCUndoBlockHandler* handler, const FCString* undoText) {
    if (handler == nullptr || undoText == nullptr) return false;
    if (!StartEdit(*undoText)) return false;
    // The handler can reach its block only during this run.
    handler->SetRunningBlock(this);
    running_ = true;
    bool changed = handler->Execute();
    running_ = false;
    // An edit the host would not end is no kept edit.
    if (changed) {
        changed = fx::EndFinaleEdit() != 0;
    } else {
        fx::CancelFinaleEdit();
    }
    handler->SetRunningBlock(nullptr);
    return changed;
}
