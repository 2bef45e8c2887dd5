/*
 * Counts FX_ calls, lends entry frames, logs refusals and changes document pieces. A refusal
 * records a violation and yields 0 or false, so a caller can return it directly. A change swaps
 * the new state into the document and hands the old one to the open edit's journal.
 */
#include "host/session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace host {

void CallCounts::CountAnew(const char* function, Recent& recent) {
    int& count = counts_[function];
    ++count;
    // Map elements stay in place when the table rehashes, so this pointer holds until Clear.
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
    // The slots point into the map just emptied, so they must be reset with it.
    recent_.fill({});
}

LentFrame& FrameStore::Make() {
    // Growing a full block would move its frames, so the 257th frame opens a second block.
    if (blocks_.empty() || blocks_.back().size() == BlockSize) {
        std::vector<LentFrame>& block = blocks_.emplace_back();
        block.reserve(BlockSize);
        std::pair added{reinterpret_cast<std::uintptr_t>(block.data()), blocks_.size() - 1};
        // Blocks can lie at any address; sorted insertion keeps FindLent's binary search valid.
        blocksByAddress_.insert(
            std::upper_bound(blocksByAddress_.begin(), blocksByAddress_.end(), added), added);
    }
    LentFrame& lent = blocks_.back().emplace_back();
    lent.lent = true;
    ++lentCount_;
    return lent;
}

// Compares addresses as numbers: the pointer may be anything the plug-in passes.
LentFrame* FrameStore::FindLent(const fx::EntryFrame* frame) {
    auto address = reinterpret_cast<std::uintptr_t>(frame);
    // Finds the first block starting beyond the address; only the one before it can hold the
    // frame.
    auto after = std::upper_bound(
        blocksByAddress_.begin(), blocksByAddress_.end(), address,
        [](std::uintptr_t wanted, const auto& block) { return wanted < block.first; });
    if (after == blocksByAddress_.begin()) return nullptr;
    auto [start, blockIndex] = *std::prev(after);
    std::vector<LentFrame>& block = blocks_[blockIndex];
    std::size_t index = (address - start) / sizeof(LentFrame);
    if (index >= block.size()) return nullptr;
    LentFrame& lent = block[index];
    // The division rounds down, so a pointer into the middle of a frame gets this far; only the
    // exact header address passes.
    return &lent.header == frame && lent.lent ? &lent : nullptr;
}

void FrameStore::Free(LentFrame& lent) {
    lent.lent = false;
    --lentCount_;
}

void FrameStore::Clear() {
    blocks_.clear();
    blocksByAddress_.clear();
    lentCount_ = 0;
}

fx::Result16 Refuse(HostState& state, const char* function, const std::string& what) {
    state.violations.push_back(std::string(function) + ": " + what);
    return 0;
}

bool RefuseApiStamp(HostState& state, const char* function, fx::Stamp stamp) {
    Refuse(state, function, "stamp " + Hex(stamp) + ", expected the API stamp " + Hex(ApiStamp));
    return false;
}

// The count rises before the comparison: from 0, a failingWrite of 3 fails the third write.
bool TakeWrite(HostState& state) { return ++state.writes != state.failingWrite; }

bool RefuseNoEdit(HostState& state, const char* function) {
    Refuse(state, function, "no edit is open");
    return false;
}

bool Change(HostState& state, const char* function, const Piece& piece, PieceState after) {
    if (!CheckEditOpen(state, function)) return false;
    // A piece given the state it has changes nothing: the edit need not keep or compare it.
    const Bytes* current = state.document.Find(piece);
    // Absence is a state too: removing a missing piece succeeds and journals nothing.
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
