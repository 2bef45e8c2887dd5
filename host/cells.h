// A value for each cell's layer, by the key order of its frame (staff ID << 32, measure << 16,
// layer index). A layer is loaded and saved measure after measure, so the values of one staff
// lie side by side in measure order: the walk reads them as a run instead of hashing to a node
// strewn in memory, which in a large score misses the cache at every cell. Keys that name no
// layer of a staff (as fixtures write) are hashed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/keys.h"

namespace host {

constexpr int MaximumLayers = 4;

// A cell's staff and its place in that staff's run (measure, then layer); false for a key that
// names no layer of a staff.
inline bool PlaceOfCell(KeyOrder cell, std::size_t& staff, std::size_t& at) {
    auto layer = static_cast<std::uint16_t>(cell);
    if ((cell >> 48) != 0 || layer >= MaximumLayers) return false;
    staff = static_cast<std::size_t>(cell >> 32);
    at = static_cast<std::size_t>(static_cast<std::uint16_t>(cell >> 16)) * MaximumLayers + layer;
    return true;
}

inline KeyOrder CellAtPlace(std::size_t staff, std::size_t at) {
    return KeyOrder{staff} << 32 | KeyOrder{at / MaximumLayers} << 16 | at % MaximumLayers;
}

// T{} stands for no value.
template <typename T>
class CellTable {
public:
    T Get(KeyOrder cell) const {
        std::size_t staff = 0;
        std::size_t at = 0;
        if (!PlaceOfCell(cell, staff, at)) {
            auto found = others_.find(cell);
            return found == others_.end() ? T{} : found->second;
        }
        if (staff >= staves_.size() || at >= staves_[staff].size()) return T{};
        return staves_[staff][at];
    }

    void Set(KeyOrder cell, T value) {
        std::size_t staff = 0;
        std::size_t at = 0;
        if (!PlaceOfCell(cell, staff, at)) {
            if (value == T{}) {
                others_.erase(cell);
            } else {
                others_[cell] = value;
            }
            return;
        }
        if (staff >= staves_.size()) staves_.resize(staff + 1);
        std::vector<T>& cells = staves_[staff];
        if (at >= cells.size()) {
            if (value == T{}) return;
            cells.resize(std::max(at + 1, 2 * cells.size()));
        }
        cells[at] = value;
    }

    void Clear() {
        staves_.clear();
        others_.clear();
    }

private:
    std::vector<std::vector<T>> staves_;
    std::unordered_map<KeyOrder, T> others_;
};

}  // namespace host
