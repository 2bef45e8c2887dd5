/*
 * Gives the FX_ functions their common steps: Enter fetches the shared state and counts the call,
 * the checks log a violation when they fail, and Change swaps a piece and hands its former state
 * to the open edit.
 */
#include "host/session.h"

#include <cstdio>

namespace host {

HostState& Enter(const char* function) {
    HostState& state = FinaleAccess::Current();
    ++state.calls[function];
    return state;
}

// Returns 0 so that a caller can log and fail in one return statement.
fx::Result16 Refuse(HostState& state, const char* function, const std::string& what) {
    state.violations.push_back(std::string(function) + ": " + what);
    return 0;
}

bool CheckApiStamp(HostState& state, const char* function, fx::Stamp stamp) {
    if (stamp == ApiStamp) return true;
    Refuse(state, function, "stamp " + Hex(stamp) + ", expected the API stamp " + Hex(ApiStamp));
    return false;
}

// The count rises before the comparison, so a failingWrite of 3 fails the third write alone, and 0
// does not match the first.
bool TakeWrite(HostState& state) { return ++state.writes != state.failingWrite; }

bool CheckEditOpen(HostState& state, const char* function) {
    if (state.edit) return true;
    Refuse(state, function, "no edit is open");
    return false;
}

bool Change(HostState& state, const char* function, const Piece& piece, PieceState after) {
    if (!CheckEditOpen(state, function)) return false;
    // A piece given the state it has changes nothing: the edit need not keep or compare it.
    const Bytes* current = state.document.Find(piece);
    // Equal means present with the same bytes, or absent and meant to be absent.
    if (current != nullptr ? after.has_value() && *after == *current : !after.has_value()) {
        return true;
    }
    // Exchange returns the former state, which the journal keeps for undoing; current must not be
    // used after it.
    state.edit->Keep(piece, state.document.Exchange(piece, std::move(after)));
    return true;
}

void ChangeSelection(HostState& state, const Piece& piece, PieceState after) {
    PieceState before = state.document.Exchange(piece, std::move(after));
    if (state.edit) state.edit->Keep(piece, std::move(before));
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace host
