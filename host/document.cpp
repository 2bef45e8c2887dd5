/*
 * Stores a document as pieces addressed by space, kind and key, and keeps quick answers about them
 * up to date. Frames live in a table by staff and cell, other pieces in one sorted map per kind.
 * Writes pass through Exchange, which returns the state it replaced and refreshes what is derived
 * from the pieces: how many frames hold an entry, the measure count, each part's slots and the
 * staff index. Changing a piece by another way would leave those stale.
 */
#include "host/document.h"

#include <algorithm>
#include <stdexcept>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/score.h"

namespace host {
namespace {

bool SameEntryNumbers(const Bytes& one, const Bytes& other) {
    if (EntryCount(one) != EntryCount(other)) return false;
    for (int i = 0; i < EntryCount(one); ++i) {
        if (Read32(EntryAt(one, i) + entryfield::Number) !=
            Read32(EntryAt(other, i) + entryfield::Number)) {
            return false;
        }
    }
    return true;
}

void AppendLittleEndian(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Cells that PlaceOfCell cannot place in the table are kept in others_. A place beyond the table
// and an empty state inside it both mean there is no frame. The pointer holds only until the table
// next grows.
const PieceState* FrameShelf::Find(KeyOrder cell) const {
    std::size_t staff = 0;
    std::size_t at = 0;
    if (!PlaceOfCell(cell, staff, at)) {
        auto found = others_.find(cell);
        return found == others_.end() ? nullptr : &found->second;
    }
    if (staff >= staves_.size() || at >= staves_[staff].size() || !staves_[staff][at]) {
        return nullptr;
    }
    return &staves_[staff][at];
}

// Puts the new state in and hands back the old one; an empty state clears the cell. Clearing a
// cell beyond the table returns early, so that it does not make the table grow.
PieceState FrameShelf::Exchange(KeyOrder cell, PieceState state) {
    std::size_t staff = 0;
    std::size_t at = 0;
    if (!PlaceOfCell(cell, staff, at)) {
        auto found = others_.find(cell);
        if (found == others_.end()) {
            if (state) others_.emplace(cell, std::move(state));
            return PieceState();
        }
        std::swap(found->second, state);
        if (!found->second) others_.erase(found);
        return state;
    }
    if (staff >= staves_.size()) {
        if (!state) return PieceState();
        staves_.resize(staff + 1);
    }
    std::vector<PieceState>& cells = staves_[staff];
    if (at >= cells.size()) {
        if (!state) return PieceState();
        // At least doubling keeps regrowth rare as cells are added in order: from 10 cells, index
        // 10 grows to 20 and index 50 to 51.
        cells.resize(std::max(at + 1, 2 * cells.size()));
    }
    std::swap(cells[at], state);
    return state;
}

const PieceState* Document::StateOf(const Piece& piece) const {
    if (IsFrame(piece)) return frames_.Find(piece.key);
    auto shelf = shelves_.find(ShelfOf(piece.space, piece.kind));
    if (shelf == shelves_.end()) return nullptr;
    auto found = shelf->second.find(piece.key);
    return found == shelf->second.end() ? nullptr : &found->second;
}

const Bytes* Document::Find(const Piece& piece) const {
    const PieceState* state = StateOf(piece);
    return state == nullptr ? nullptr : state->get();
}

const Bytes* Document::FindRecord(std::uint32_t tag, KeyOrder key) const {
    return Find(RecordPiece(tag, key));
}

std::optional<KeyOrder> Document::NextKey(std::uint32_t tag, KeyOrder after) const {
    const auto& records = Pieces(Space::Records, tag);
    auto next = records.upper_bound(after);
    if (next == records.end()) return std::nullopt;
    return next->first;
}

// Both bounds are inclusive. With keys 3, 8 and 12, the range 5 to 10 gives 8, while 9 to 11 steps
// back to 8, finds it below the lowest and gives nothing.
std::optional<KeyOrder> Document::HighestKey(std::uint32_t tag, KeyOrder lowest,
                                             KeyOrder highest) const {
    const auto& records = Pieces(Space::Records, tag);
    auto beyond = records.upper_bound(highest);
    if (beyond == records.begin()) return std::nullopt;
    auto last = std::prev(beyond);
    if (last->first < lowest) return std::nullopt;
    return last->first;
}

// The bytes are copied, so a caller can change the document while going through the result.
std::vector<std::pair<KeyOrder, Bytes>> Document::Records(std::uint32_t tag) const {
    std::vector<std::pair<KeyOrder, Bytes>> records;
    for (const auto& [key, record] : Pieces(Space::Records, tag))
        records.emplace_back(key, *record);
    return records;
}

std::vector<std::uint32_t> Document::RecordTags() const {
    std::vector<std::uint32_t> tags;
    for (Shelf shelf : orderedShelves_) {
        if (SpaceOf(shelf) == Space::Records) tags.push_back(KindOf(shelf));
    }
    return tags;
}

const PieceMap& Document::Pieces(Space space, std::uint32_t kind) const {
    // The frames live in their own table; an empty answer here would read as a score without music.
    if (IsFrame({space, kind, 0})) throw std::logic_error("frames are walked with WalkFrames");
    // Static, so that a kind without pieces can also be answered by reference. A reference to a
    // real shelf ends when its last piece is erased, because Erase then drops the shelf.
    static const PieceMap none;
    auto shelf = shelves_.find(ShelfOf(space, kind));
    return shelf == shelves_.end() ? none : shelf->second;
}

PieceState Document::Read(const Piece& piece) const {
    const PieceState* state = StateOf(piece);
    return state == nullptr ? PieceState() : *state;
}

void Document::Write(const Piece& piece, PieceState state) { Exchange(piece, std::move(state)); }

// The order matters. Entries are recounted first, while the old frame can still be found and the
// new state has not been moved away; presence is noted before that move for the same reason. The
// other indexes follow the store because they look up what is now in the document.
PieceState Document::Exchange(const Piece& piece, PieceState state) {
    if (piece.space == Space::Frames) RecountEntries(Find(piece), state.get());
    bool present = state.has_value();
    PieceState before = present ? Store(piece, std::move(state)) : Erase(piece);
    if (piece.space == Space::Records && piece.kind == MeasureTag) {
        CountMeasures(piece.key, present);
    }
    if (piece.space == Space::Parts) IndexSlots(piece.key, Find(piece));
    if (piece.space == Space::Records && (piece.kind == StaffTag || piece.kind == StaffSpecTag)) {
        IndexStaff(piece, before.has_value(), present);
    }
    return before;
}

PieceState Document::Store(const Piece& piece, PieceState state) {
    if (IsFrame(piece)) return frames_.Exchange(piece.key, std::move(state));
    auto [stored, added] = ShelfFor(piece).try_emplace(piece.key);
    PieceState before;
    if (!added) before = std::move(stored->second);
    stored->second = std::move(state);
    return before;
}

PieceState Document::Erase(const Piece& piece) {
    if (IsFrame(piece)) return frames_.Exchange(piece.key, PieceState());
    auto shelf = shelves_.find(ShelfOf(piece.space, piece.kind));
    if (shelf == shelves_.end()) return std::nullopt;
    auto found = shelf->second.find(piece.key);
    if (found == shelf->second.end()) return std::nullopt;
    PieceState before = std::move(found->second);
    shelf->second.erase(found);
    // Empty shelves are dropped so that RecordTags names only kinds that hold a record.
    if (shelf->second.empty()) RemoveShelf(shelf);
    return before;
}

PieceMap& Document::ShelfFor(const Piece& piece) {
    Shelf key = ShelfOf(piece.space, piece.kind);
    auto [shelf, added] = shelves_.try_emplace(key);
    if (added) {
        // Inserted at its sorted place, which lets RecordTags and Snapshot walk the shelves in
        // order without sorting.
        orderedShelves_.insert(
            std::lower_bound(orderedShelves_.begin(), orderedShelves_.end(), key), key);
    }
    return shelf->second;
}

void Document::RemoveShelf(Shelves::iterator shelf) {
    // Goes before the erase below, which would invalidate the iterator whose key is read here.
    orderedShelves_.erase(
        std::lower_bound(orderedShelves_.begin(), orderedShelves_.end(), shelf->first));
    shelves_.erase(shelf);
}

// Low numbers have a counter in a vector, where zero means not held. High ones are in a map from
// which CountEntries removes zero counts, so being present is enough.
bool Document::HoldsEntry(std::uint32_t entryNumber) const {
    if (entryNumber < HighEntryNumber) {
        return entryNumber < holdersByNumber_.size() && holdersByNumber_[entryNumber] != 0;
    }
    return holdersOfHighNumbers_.contains(entryNumber);
}

int Document::SlotOf(KeyOrder part, std::uint16_t staffID) const {
    auto slots = slots_.find(part);
    if (slots == slots_.end()) return 0;
    auto slot = slots->second.find(staffID);
    return slot == slots->second.end() ? 0 : slot->second;
}

// The staff number is the key's group in a staff record but its top 16 bits in the other kind.
// Removing a record of a staff beyond the index does not make the index grow.
void Document::IndexStaff(const Piece& piece, bool wasPresent, bool present) {
    KeyOrder staff = piece.kind == StaffTag ? GroupOf(piece.key) : piece.key >> 48;
    // Only a staff record of inci 0 is the staff's; fixtures may key others beyond 16 bits.
    if (piece.kind == StaffTag && (InciOf(piece.key) != 0 || staff > 0xFFFF)) return;
    if (staff >= staves_.size()) {
        if (!present) return;
        staves_.resize(staff + 1);
    }
    StaffIndex& index = staves_[staff];
    if (piece.kind == StaffTag) {
        // Looked up again after each write, as the bytes it pointed to may have been replaced;
        // null once the record is erased.
        index.record = Find(piece);
    } else {
        // Adds 1 for a new record, 0 for an overwritten one and -1 for a removed one.
        index.changes += static_cast<int>(present) - static_cast<int>(wasPresent);
    }
}

// A measure record of inci 0 just past the run extends it (and may join the run to measures
// already there); one removed inside the run ends it before.
void Document::CountMeasures(KeyOrder changed, bool present) {
    constexpr int MostMeasures = 0xFFFE;
    KeyOrder measure = GroupOf(changed);
    if (InciOf(changed) != 0 || measure == 0) return;
    if (!present) {
        // Taking measure 4 out of a run of 10 leaves a count of 3, though records 5 to 10 stay.
        // When 4 returns, the loop below climbs past them to 10 again.
        if (measure <= static_cast<KeyOrder>(measureCount_)) {
            measureCount_ = static_cast<int>(measure) - 1;
        }
        return;
    }
    if (measure != static_cast<KeyOrder>(measureCount_) + 1) return;
    while (measureCount_ < MostMeasures &&
           FindRecord(MeasureTag, Join(static_cast<KeyOrder>(measureCount_) + 1, 0)) != nullptr) {
        ++measureCount_;
    }
}

// Rebuilds the part's slots from a list of 16-bit staff numbers. Slots count from 1, so the staff
// at byte 4 is in slot 3, which leaves 0 free for SlotOf to mean none. A staff listed twice keeps
// its first slot, and an odd last byte is ignored.
void Document::IndexSlots(KeyOrder part, const Bytes* staves) {
    slots_.erase(part);
    if (staves == nullptr) return;
    auto& slots = slots_[part];
    for (std::size_t at = 0; at + 1 < staves->size(); at += 2) {
        slots.try_emplace(Read16(staves->data() + at), static_cast<int>(at / 2) + 1);
    }
}

// A frame saved again mostly keeps its entries in their order; only a change counts them. New
// before old, so that an entry the frame keeps is never counted out and in again.
void Document::RecountEntries(const Bytes* old, const Bytes* entries) {
    if (old != nullptr && entries != nullptr && SameEntryNumbers(*old, *entries)) return;
    if (entries != nullptr) CountEntries(*entries, +1);
    if (old != nullptr) CountEntries(*old, -1);
}

void Document::CountEntries(const Bytes& entries, int step) {
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint32_t number = Read32(EntryAt(entries, i) + entryfield::Number);
        if (number == 0) continue;
        int& holders = HoldersOf(number);
        holders += step;
        // Ends the life of the reference held in holders, so nothing may use it after this.
        if (holders == 0 && number >= HighEntryNumber) holdersOfHighNumbers_.erase(number);
    }
}

// Makes a zero counter for a number not seen before. The reference may dangle after the next call,
// which can resize the vector.
int& Document::HoldersOf(std::uint32_t entryNumber) {
    if (entryNumber >= HighEntryNumber) return holdersOfHighNumbers_[entryNumber];
    if (entryNumber >= holdersByNumber_.size()) {
        holdersByNumber_.resize(
            std::max<std::size_t>(entryNumber + 1, 2 * holdersByNumber_.size()));
    }
    return holdersByNumber_[entryNumber];
}

namespace {

// Each piece is a header of 1 + 4 + 8 + 4 = 17 bytes followed by its data, so 10 bytes of data
// take 27.
void AppendPiece(Bytes& snapshot, Space space, std::uint32_t kind, KeyOrder key,
                 const Bytes& data) {
    AppendLittleEndian(snapshot, static_cast<std::uint8_t>(space), 1);
    AppendLittleEndian(snapshot, kind, 4);
    AppendLittleEndian(snapshot, key, 8);
    AppendLittleEndian(snapshot, data.size(), 4);
    snapshot.insert(snapshot.end(), data.begin(), data.end());
}

}  // namespace

Bytes Document::Snapshot() const {
    Bytes snapshot;
    const Shelf frameShelf = ShelfOf(Space::Frames, 0);
    auto appendFrames = [&snapshot, this] {
        frames_.Walk([&snapshot](KeyOrder cell, const Bytes& entries) {
            AppendPiece(snapshot, Space::Frames, 0, cell, entries);
        });
    };
    bool framesAppended = false;
    for (Shelf shelf : orderedShelves_) {
        // Frames have no entry in orderedShelves_, so they are put in just before the first shelf
        // that sorts after theirs. If none does, they are appended after the loop.
        if (!framesAppended && shelf > frameShelf) {
            appendFrames();
            framesAppended = true;
        }
        for (const auto& [key, data] : shelves_.at(shelf)) {
            AppendPiece(snapshot, SpaceOf(shelf), KindOf(shelf), key, *data);
        }
    }
    if (!framesAppended) appendFrames();
    return snapshot;
}

}  // namespace host
