// Edits: one open at a time, named when started, committed to the undo history when ended and
// rolled back when cancelled. Any call out of turn is a protocol violation.
//
// The host never deletes a record on its own; an edit that ends with a detail or smart shape
// pointing at an entry no cell holds, or with a center shape or mark of a shape it deleted, is
// refused and rolled back, since the real program would keep a corrupt document.
#include <utility>

#include "host/entrydetails.h"
#include "host/functions.h"
#include "host/session.h"
#include "host/text.h"

namespace host {
namespace {

fx::Result16 OpenEdit(HostState& state, const char* function, std::u16string name) {
    if (state.edit) {
        return Refuse(state, function,
                      "an edit is already open (\"" + ToUtf8(state.edit->Name()) + "\")");
    }
    state.edit.emplace(std::move(name));
    ++state.editSerial;
    return 1;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" fx::Result16 FXAPI FX_StartFinaleEdit(const char* name, fx::Stamp stamp) {
    constexpr const char* function = "FX_StartFinaleEdit";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (name == nullptr) return Refuse(state, function, "no edit name");
    return OpenEdit(state, function, FromEightBit(name));
}

extern "C" fx::Result16 FXAPI FX_StartFinaleEdit_UTF16(const WCHAR* name, fx::Stamp stamp) {
    constexpr const char* function = "FX_StartFinaleEdit_UTF16";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (state.hostVersion < FirstUnicodeHost) {
        return Refuse(state, function,
                      "hosts before " + Hex(FirstUnicodeHost) + " have no UTF-16 edit names" +
                          " (host " + Hex(state.hostVersion) + ")");
    }
    if (name == nullptr) return Refuse(state, function, "no edit name");
    return OpenEdit(state, function, name);
}

extern "C" fx::Result16 FXAPI FX_EndFinaleEdit(fx::Stamp stamp) {
    constexpr const char* function = "FX_EndFinaleEdit";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp) || !CheckEditOpen(state, function)) return 0;
    std::vector<std::string> dangling = DanglingAttachments(state.document, &*state.edit);
    if (!dangling.empty()) {
        for (const std::string& line : dangling) Refuse(state, function, line);
        std::move(*state.edit).RollBack(state.document);
        state.edit.reset();
        return 0;
    }
    state.history.Record(std::move(*state.edit).Commit(state.document));
    state.edit.reset();
    return 1;
}

extern "C" fx::Result16 FXAPI FX_CancelFinaleEdit(fx::Stamp stamp) {
    constexpr const char* function = "FX_CancelFinaleEdit";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp) || !CheckEditOpen(state, function)) return 0;
    std::move(*state.edit).RollBack(state.document);
    state.edit.reset();
    return 1;
}
