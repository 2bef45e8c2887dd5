#include "host/document.h"

#include "host/bytes.h"
#include "host/frames.h"

namespace host {
namespace {

void AppendLittleEndian(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

const Bytes* Document::Find(const Piece& piece) const {
    auto shelf = shelves_.find({piece.space, piece.kind});
    if (shelf == shelves_.end()) return nullptr;
    auto found = shelf->second.find(piece.key);
    return found == shelf->second.end() ? nullptr : &found->second;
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

std::optional<KeyOrder> Document::HighestKey(std::uint32_t tag, KeyOrder lowest,
                                             KeyOrder highest) const {
    const auto& records = Pieces(Space::Records, tag);
    auto beyond = records.upper_bound(highest);
    if (beyond == records.begin()) return std::nullopt;
    auto last = std::prev(beyond);
    if (last->first < lowest) return std::nullopt;
    return last->first;
}

std::vector<std::pair<KeyOrder, Bytes>> Document::Records(std::uint32_t tag) const {
    const auto& records = Pieces(Space::Records, tag);
    return {records.begin(), records.end()};
}

std::vector<std::uint32_t> Document::RecordTags() const {
    std::vector<std::uint32_t> tags;
    for (const auto& [shelf, pieces] : shelves_) {
        if (shelf.first == Space::Records) tags.push_back(shelf.second);
    }
    return tags;
}

const std::map<KeyOrder, Bytes>& Document::Pieces(Space space, std::uint32_t kind) const {
    static const std::map<KeyOrder, Bytes> none;
    auto shelf = shelves_.find({space, kind});
    return shelf == shelves_.end() ? none : shelf->second;
}

PieceState Document::Read(const Piece& piece) const {
    if (const Bytes* bytes = Find(piece)) return *bytes;
    return std::nullopt;
}

void Document::Write(const Piece& piece, PieceState state) {
    Shelf key{piece.space, piece.kind};
    if (piece.space == Space::Frames) {
        if (const Bytes* old = Find(piece)) CountEntries(*old, -1);
        if (state) CountEntries(*state, +1);
    }
    if (state) {
        shelves_[key][piece.key] = std::move(*state);
        return;
    }
    auto shelf = shelves_.find(key);
    if (shelf == shelves_.end()) return;
    shelf->second.erase(piece.key);
    if (shelf->second.empty()) shelves_.erase(shelf);
}

bool Document::HoldsEntry(std::uint32_t entryNumber) const {
    return entryHolders_.contains(entryNumber);
}

void Document::CountEntries(const Bytes& entries, int step) {
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint32_t number = Read32(EntryAt(entries, i) + entryfield::Number);
        if (number == 0) continue;
        auto holders = entryHolders_.try_emplace(number, 0).first;
        holders->second += step;
        if (holders->second == 0) entryHolders_.erase(holders);
    }
}

Bytes Document::Snapshot() const {
    Bytes snapshot;
    for (const auto& [shelf, pieces] : shelves_) {
        for (const auto& [key, data] : pieces) {
            AppendLittleEndian(snapshot, static_cast<std::uint8_t>(shelf.first), 1);
            AppendLittleEndian(snapshot, shelf.second, 4);
            AppendLittleEndian(snapshot, key, 8);
            AppendLittleEndian(snapshot, data.size(), 4);
            snapshot.insert(snapshot.end(), data.begin(), data.end());
        }
    }
    return snapshot;
}

}  // namespace host
