// Copy and paste of a region's music, as FX_CopyCutMusic and FX_InsertMergeMusic do it.
//
// A clip holds, for every cell of the region (slot and measure, counted from the region's first),
// the entries of all four layers that lie between the region's start and end positions, with
// every entry detail record of those entries (articulations, tuplets, modifications, smart-shape
// entry marks ...), the cell's frame hold, and the entry-attached smart shapes whose both ends
// are entries of the clip. Pasting puts each cell's layers onto the cell at the same distance
// from the target region's first slot and measure, replacing all of that cell's entries (and the
// detail records of the entries it replaces, and the entry-attached shapes of those entries with
// their marks and center shapes); the pasted entries get new entry numbers, their
// detail records follow them, and each shape is made anew with its ends on the new entries, its
// measure marks, center shapes and the measures' smart-shape flag.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/document.h"
#include "host/score.h"

namespace host {

struct ClipCell {
    int slotOffset;
    int measureOffset;
    std::array<Bytes, MaximumLayers> layers;
    std::optional<Bytes> frameHold;
};

struct ClipDetail {
    std::uint32_t tag;
    std::uint32_t entryNumber;
    std::uint16_t inci;
    Bytes data;
};

struct Clip {
    int slots = 0;
    int measures = 0;
    int firstMeasure = 0;
    std::vector<std::uint16_t> staves;  // the source staff of each slot
    std::vector<ClipCell> cells;
    std::vector<ClipDetail> details;
    std::vector<std::pair<std::uint16_t, Bytes>> shapes;  // by shape number
};

Clip CopyMusic(const Document& document, std::int32_t part, const Region& region);

// Every change goes through `change`, and new entry numbers come from `newEntryNumber`, so that
// the caller journals the one and keeps the other. False, with nothing changed, when the clip
// does not fit the part from the target's first slot and measure on.
using ChangePiece = std::function<void(const Piece&, PieceState)>;
bool PasteMusic(const Document& document, const Clip& clip, std::int32_t part, const Region& target,
                const ChangePiece& change, const std::function<std::uint32_t()>& newEntryNumber);

}  // namespace host
