// The score as the document holds it, read the same way by the FX_ functions, the driver, the
// clipboard and the notation: parts with their staves in score order, measures, the entries of
// each cell and layer, the staff specification and clef in effect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/frames.h"

namespace host {

constexpr std::uint32_t MeasureTag = 0x534F4D53;
constexpr std::uint32_t StaffTag = 0x534F4953;
constexpr std::uint32_t StaffSpecTag = 0x534F5343;
constexpr std::uint32_t PartTag = 0x6F747044;
constexpr std::uint32_t FrameHoldTag = 0x53444746;
constexpr std::uint32_t ClefTag = 0x67626366;
// A clef change within a cell, one record per change by rising position: the clef list number
// at 0, the measure position (32-bit) at 2. Entries from that position on are in that clef.
constexpr std::uint32_t ClefChangeTag = 0x53444343;
constexpr int ClefChangeClef = 0;
constexpr int ClefChangePosition = 2;

constexpr std::int32_t ScorePart = 0;
// FX_GetNextPartID's answer after the last part.
constexpr std::int32_t NoMorePart = 0xFFFF;
// The one staff list the host hands out: the current part's staves in score order.
constexpr std::int32_t ScoreStaffList = 0;

KeyOrder FrameOrder(std::uint16_t staffID, std::uint16_t measure, std::uint16_t layerIndex);
std::uint16_t FrameStaff(KeyOrder order);
std::uint16_t FrameMeasure(KeyOrder order);
std::uint16_t FrameLayer(KeyOrder order);
Piece FramePiece(std::uint16_t staffID, std::uint16_t measure, std::uint16_t layerIndex);

Bytes EncodeStaves(const std::vector<std::uint16_t>& staves);
std::vector<std::uint16_t> StaffOrder(const Document& document, std::int32_t part);
bool PartExists(const Document& document, std::int32_t part);
// Slot of a staff in a part's order from 1, 0 when the part does not show it.
int SlotOf(const Document& document, std::int32_t part, std::uint16_t staffID);
int StaffCount(const Document& document, std::int32_t part);
// Staff in a slot of a part, 0 when the slot is empty.
std::uint16_t StaffInSlot(const Document& document, std::int32_t part, int slot);

Piece SelectionPiece(std::int32_t part);
// The selected region of a part, empty when nothing is selected.
Region SelectionOf(const Document& document, std::int32_t part);

// What puts a region outside a part; none for a region inside it and for the empty region.
std::optional<std::string> RegionFault(const Document& document, std::int32_t part,
                                       const Region& region);

// Measures are numbered from 1 without gaps.
int MeasureCount(const Document& document);

// The staff as it is in effect at a place: the last change at or before it, else the staff.
const Bytes* StaffSpecAt(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                         std::int32_t position);
// The clef of a cell: its frame hold's, else the staff's first clef where the cell lies.
std::uint16_t ClefOf(const Document& document, std::uint16_t staffID, std::uint16_t measure);
// The clef changes within a cell: position and clef, by rising position.
std::vector<std::pair<std::int32_t, std::uint16_t>> ClefChangesOf(const Document& document,
                                                                  std::uint16_t staffID,
                                                                  std::uint16_t measure);

// The stored entry records of a cell's layer, none when it holds no entries: a copy, and the
// records where the document holds them, for reading.
Bytes StoredEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                    std::uint16_t layerIndex);
const Bytes& EntriesHeld(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                         std::uint16_t layerIndex);
// Starts fetching a cell's stored entries into the cache, to be read soon: in a large score a
// cell's bytes lie far out in memory, and reading them waits for it.
void PrefetchEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                     std::uint16_t layerIndex);
std::vector<TupletSpan> TupletsOf(const Document& document, const Bytes& entries);
// The entries laid out as the host hands them out; with their tuplets when the caller has them.
Bytes LaidOutEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                     Bytes entries);
Bytes LaidOutEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                     Bytes entries, const std::vector<TupletSpan>& tuplets);

}  // namespace host
