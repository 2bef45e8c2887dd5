#include "host/session.h"

#include <cstdint>
#include <cstdio>

namespace host {

void CallCounts::CountAnew(const char* function, Recent& recent) {
    int& count = counts_[function];
    ++count;
    recent = {function, &count};
}

int CallCounts::Of(const std::string& functionName) const {
    int count = 0;
    for (const auto& [name, calls] : counts_) {
        if (functionName == name) count += calls;
    }
    return count;
}

void CallCounts::Clear() {
    counts_.clear();
    recent_.fill({});
}

LentFrame& FrameStore::Make() {
    if (blocks_.empty() || blocks_.back().size() == BlockSize) {
        blocks_.emplace_back().reserve(BlockSize);
    }
    return blocks_.back().emplace_back();
}

void FrameStore::Clear() { blocks_.clear(); }

fx::Result16 Refuse(HostState& state, const char* function, const std::string& what) {
    state.violations.push_back(std::string(function) + ": " + what);
    return 0;
}

bool RefuseApiStamp(HostState& state, const char* function, fx::Stamp stamp) {
    Refuse(state, function, "stamp " + Hex(stamp) + ", expected the API stamp " + Hex(ApiStamp));
    return false;
}

bool TakeWrite(HostState& state) { return ++state.writes != state.failingWrite; }

bool RefuseNoEdit(HostState& state, const char* function) {
    Refuse(state, function, "no edit is open");
    return false;
}

bool Change(HostState& state, const char* function, const Piece& piece, PieceState after) {
    if (!CheckEditOpen(state, function)) return false;
    // A piece given the state it has changes nothing: the edit need not keep or compare it.
    const Bytes* current = state.document.Find(piece);
    if (current != nullptr ? after.has_value() && *after == *current : !after.has_value()) {
        return true;
    }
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
