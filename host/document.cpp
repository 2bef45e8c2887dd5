#include "host/document.h"

namespace host {
namespace {

void AppendLittleEndian(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

const Bytes* Document::FindRecord(std::uint32_t tag, KeyOrder key) const {
    auto type = records_.find(tag);
    if (type == records_.end()) return nullptr;
    auto record = type->second.find(key);
    return record == type->second.end() ? nullptr : &record->second;
}

std::optional<KeyOrder> Document::NextKey(std::uint32_t tag, KeyOrder after) const {
    auto type = records_.find(tag);
    if (type == records_.end()) return std::nullopt;
    auto next = type->second.upper_bound(after);
    if (next == type->second.end()) return std::nullopt;
    return next->first;
}

std::optional<KeyOrder> Document::HighestKey(std::uint32_t tag, KeyOrder lowest,
                                             KeyOrder highest) const {
    auto type = records_.find(tag);
    if (type == records_.end()) return std::nullopt;
    auto beyond = type->second.upper_bound(highest);
    if (beyond == type->second.begin()) return std::nullopt;
    auto last = std::prev(beyond);
    if (last->first < lowest) return std::nullopt;
    return last->first;
}

std::vector<std::pair<KeyOrder, Bytes>> Document::Records(std::uint32_t tag) const {
    auto type = records_.find(tag);
    if (type == records_.end()) return {};
    return {type->second.begin(), type->second.end()};
}

PieceState Document::Read(const Piece& piece) const {
    switch (piece.space) {
    case Space::Records:
        if (const Bytes* record = FindRecord(piece.tag, piece.key)) return *record;
        return std::nullopt;
    }
    return std::nullopt;
}

void Document::Write(const Piece& piece, PieceState state) {
    switch (piece.space) {
    case Space::Records:
        WriteRecord(piece.tag, piece.key, std::move(state));
        return;
    }
}

void Document::WriteRecord(std::uint32_t tag, KeyOrder key, PieceState state) {
    auto& type = records_[tag];
    if (state) {
        type[key] = std::move(*state);
        return;
    }
    type.erase(key);
    if (type.empty()) records_.erase(tag);
}

Bytes Document::Snapshot() const {
    Bytes snapshot;
    for (const auto& [tag, records] : records_) {
        for (const auto& [key, data] : records) {
            AppendLittleEndian(snapshot, tag, 4);
            AppendLittleEndian(snapshot, key, 8);
            AppendLittleEndian(snapshot, data.size(), 4);
            snapshot.insert(snapshot.end(), data.begin(), data.end());
        }
    }
    return snapshot;
}

}  // namespace host
