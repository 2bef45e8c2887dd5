/*
 * Records the state each piece had before an edit, then either puts those states back or pairs
 * them with the final ones for undo and redo. Keep looks a piece up, appends it to kept_ and
 * indexes its place. Commit and RollBack use the journal up, leaving its indexes stale. A
 * committed edit moves between the two stacks of History, its last element being the next to undo
 * or redo.
 */
#include "host/journal.h"

#include <utility>

namespace host {

namespace {

std::uint64_t HashOf(const Piece& piece) {
    // The product is formed before the xor. The cast keeps the space within the low byte, clear of
    // the kind above it.
    std::uint64_t mixed =
        piece.key ^ (std::uint64_t{piece.kind} << 8 | static_cast<std::uint8_t>(piece.space)) *
                        0xC2B2AE3D27D4EB4Full;
    return mixed * 0x9E3779B97F4A7C15ull;
}

}  // namespace

// Linear probing from the hash's high bits; the index is at most half full.
std::size_t Journal::SlotOf(const Piece& piece) const {
    // The mask works because the size is a power of two, 64 doubled as needed; the index must not
    // be empty.
    std::size_t mask = index_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(HashOf(piece) >> 32) & mask;
    while (index_[slot] != 0 && kept_[index_[slot] - 1].piece != piece) slot = (slot + 1) & mask;
    // Either the piece's own slot or the free one where it belongs.
    return slot;
}

void Journal::GrowIndex() {
    // Slots depend on the size, so all are refilled from kept_, the newest piece included.
    index_.assign(index_.empty() ? 64 : 2 * index_.size(), 0);
    for (std::size_t at = 0; at < kept_.size(); ++at) {
        if (!IsFrame(kept_[at].piece)) {
            index_[SlotOf(kept_[at].piece)] = static_cast<std::uint32_t>(at + 1);
        }
    }
}

const Change* Journal::FindKept(const Piece& piece) const {
    std::uint32_t place = 0;
    if (IsFrame(piece)) {
        place = frames_.Get(piece.key);
    } else if (!index_.empty()) {
        // The emptiness test above is needed because SlotOf would read outside an empty index.
        place = index_[SlotOf(piece)];
    }
    return place == 0 ? nullptr : &kept_[place - 1];
}

// The piece just kept, the last in kept_.
void Journal::Index(const Piece& piece) {
    auto place = static_cast<std::uint32_t>(kept_.size());
    if (IsFrame(piece)) {
        frames_.Set(piece.key, place);
        return;
    }
    ++otherPieces_;
    // 64 slots serve 32 pieces; the 33rd makes 66 and doubles the index.
    if (2 * otherPieces_ > index_.size()) {
        GrowIndex();
    } else {
        index_[SlotOf(piece)] = place;
    }
}

void Journal::Keep(const Piece& piece, PieceState before) {
    if (FindKept(piece) != nullptr) return;
    // Must come before Index, which takes the place from the new size.
    kept_.push_back({piece, std::move(before), {}});
    Index(piece);
}

bool Journal::Removed(const Piece& piece, const Document& document) const {
    const Change* kept = FindKept(piece);
    // A piece the edit itself created has no state before, so its deletion does not count.
    return kept != nullptr && kept->before.has_value() && document.Find(piece) == nullptr;
}

void Journal::RollBack(Document& document) && {
    for (Change& change : kept_) document.Write(change.piece, std::move(change.before));
    kept_.clear();
}

CommittedEdit Journal::Commit(const Document& document) && {
    // Most touched pieces of a large edit end as they began (a layer saved unchanged); only the
    // others are recorded, sharing the document's bytes, moved forward over those dropped.
    auto recorded = kept_.begin();
    for (auto change = kept_.begin(); change != kept_.end(); ++change) {
        PieceState after = document.Read(change->piece);
        if (after == change->before) continue;
        change->after = std::move(after);
        // Skips moving an element onto itself, which could empty its states.
        if (recorded != change) *recorded = std::move(*change);
        ++recorded;
    }
    kept_.erase(recorded, kept_.end());
    return {std::move(name_), std::move(kept_)};
}

void History::Record(CommittedEdit edit) {
    done_.push_back(std::move(edit));
    undone_.clear();
}

bool History::Undo(Document& document) {
    if (done_.empty()) return false;
    // The edit retains both states, so it can be redone afterwards.
    for (const Change& change : done_.back().changes) document.Write(change.piece, change.before);
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return true;
}

bool History::Redo(Document& document) {
    if (undone_.empty()) return false;
    for (const Change& change : undone_.back().changes) document.Write(change.piece, change.after);
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return true;
}

// Oldest first; the last name is the edit that Undo takes next.
std::vector<std::u16string> History::UndoNames() const {
    std::vector<std::u16string> names;
    for (const CommittedEdit& edit : done_) names.push_back(edit.name);
    return names;
}

}  // namespace host
