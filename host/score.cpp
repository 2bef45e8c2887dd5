/*
 * Reads a document's staves, parts, selections, clefs and entries through keyed lookups and
 * changes nothing in it. Staff lists are packed 16-bit numbers, and slots count from 1 within a
 * part's list. Clefs come from a cell's frame hold or else the staff specification in effect, with
 * changes inside the measure kept apart. LaidOutEntries joins these: it finds the tuplets, lays
 * out the entries with the opening clef, then applies the clef changes by position. Absent records
 * mostly give an empty or zero result instead of an error.
 */
#include "host/score.h"

#include <algorithm>

#include "host/bytes.h"

namespace host {

// Staff sits above measure and measure above layer, so keys sort in that order. Staff 3, measure
// 5, layer 1 gives 0x0000000300050001. The staff and measure are widened before the shift so that
// no bits are lost.
KeyOrder FrameOrder(std::uint16_t staffID, std::uint16_t measure, std::uint16_t layerIndex) {
    return KeyOrder{staffID} << 32 | KeyOrder{measure} << 16 | layerIndex;
}

// These three undo FrameOrder; the cast to 16 bits cuts off the fields above the one wanted.
std::uint16_t FrameStaff(KeyOrder order) { return static_cast<std::uint16_t>(order >> 32); }
std::uint16_t FrameMeasure(KeyOrder order) { return static_cast<std::uint16_t>(order >> 16); }
std::uint16_t FrameLayer(KeyOrder order) { return static_cast<std::uint16_t>(order); }

Piece FramePiece(std::uint16_t staffID, std::uint16_t measure, std::uint16_t layerIndex) {
    return SpacePiece(Space::Frames, FrameOrder(staffID, measure, layerIndex));
}

// Writes the form that StaffOrder, StaffCount and StaffInSlot read: two bytes a staff, in slot
// order, with no count in front.
Bytes EncodeStaves(const std::vector<std::uint16_t>& staves) {
    Bytes bytes(staves.size() * 2);
    for (std::size_t i = 0; i < staves.size(); ++i) Write16(bytes.data() + 2 * i, staves[i]);
    return bytes;
}

// A part without a list gives an empty vector, and an odd byte at the end is ignored.
std::vector<std::uint16_t> StaffOrder(const Document& document, std::int32_t part) {
    std::vector<std::uint16_t> staves;
    const Bytes* bytes = document.Find(SpacePiece(Space::Parts, static_cast<KeyOrder>(part)));
    if (bytes == nullptr) return staves;
    for (std::size_t at = 0; at + 1 < bytes->size(); at += 2) {
        staves.push_back(Read16(bytes->data() + at));
    }
    return staves;
}

// The score counts as existing even when no staff list is stored for it. The test for a positive
// number comes before the cast, which would turn a negative part into a huge key.
bool PartExists(const Document& document, std::int32_t part) {
    return part == ScorePart ||
           (part > 0 && document.Find(SpacePiece(Space::Parts, static_cast<KeyOrder>(part))));
}

int SlotOf(const Document& document, std::int32_t part, std::uint16_t staffID) {
    return document.SlotOf(static_cast<KeyOrder>(part), staffID);
}

int StaffCount(const Document& document, std::int32_t part) {
    const Bytes* bytes = document.Find(SpacePiece(Space::Parts, static_cast<KeyOrder>(part)));
    return bytes == nullptr ? 0 : static_cast<int>(bytes->size() / 2);
}

// Returns 0 for a slot outside the list. Slot 3 occupies bytes 4 and 5, so the list needs at least
// 6 bytes.
std::uint16_t StaffInSlot(const Document& document, std::int32_t part, int slot) {
    const Bytes* bytes = document.Find(SpacePiece(Space::Parts, static_cast<KeyOrder>(part)));
    if (bytes == nullptr || slot < 1 || static_cast<std::size_t>(slot) * 2 > bytes->size()) {
        return 0;
    }
    return Read16(bytes->data() + 2 * (slot - 1));
}

Piece SelectionPiece(std::int32_t part) {
    return SpacePiece(Space::Selection, static_cast<KeyOrder>(part));
}

// A part with no stored selection yields the default Region, which RegionFault accepts.
Region SelectionOf(const Document& document, std::int32_t part) {
    const Bytes* record = document.Find(SelectionPiece(part));
    return record == nullptr ? Region{} : Region::FromRecord(record->data());
}

// Returns none for a valid region, else the text of the first fault found. Both ends of the slot
// and measure ranges are inclusive.
std::optional<std::string> RegionFault(const Document& document, std::int32_t part,
                                       const Region& region) {
    // The default region is let through before the limits below are applied to it.
    if (region == Region{}) return std::nullopt;
    int staves = StaffCount(document, part);
    int measures = MeasureCount(document);
    if (region.startStaffList != ScoreStaffList || region.endStaffList != ScoreStaffList) {
        return "a staff list other than 0";
    }
    if (region.startSlot < 1 || region.startSlot > region.endSlot || region.endSlot > staves) {
        return "slots " + std::to_string(region.startSlot) + " to " +
               std::to_string(region.endSlot) + " of " + std::to_string(staves);
    }
    if (region.startMeasure < 1 || region.startMeasure > region.endMeasure ||
        region.endMeasure > measures) {
        return "measures " + std::to_string(region.startMeasure) + " to " +
               std::to_string(region.endMeasure) + " of " + std::to_string(measures);
    }
    // Positions are compared only within one measure: from measure 2 at 1024 to measure 3 at 0 is
    // a valid range.
    if (region.startPosition < 0 || region.endPosition < 0 ||
        (region.startMeasure == region.endMeasure && region.startPosition > region.endPosition)) {
        return "positions " + std::to_string(region.startPosition) + " to " +
               std::to_string(region.endPosition);
    }
    return std::nullopt;
}

int MeasureCount(const Document& document) { return document.MeasureCount(); }

// With changes at measures 3 and 7, a request for measure 5 gets the one at 3, and a request for
// measure 2 gets the staff record. The result can be null when the staff has no record.
const Bytes* StaffSpecAt(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                         std::int32_t position) {
    if (!document.HasStaffChanges(staffID)) return document.StaffRecord(staffID);
    // The lower bound keeps the search within this staff; without it the highest key found could
    // be a change of a staff with a smaller number.
    KeyOrder lowest = StaffPositionOrder(staffID, 0, 0);
    KeyOrder place = StaffPositionOrder(staffID, measure, position);
    if (auto change = document.HighestKey(StaffSpecTag, lowest, place)) {
        return document.FindRecord(StaffSpecTag, *change);
    }
    return document.StaffRecord(staffID);
}

// The clef at the start of the measure. A frame hold for the cell wins over the staff
// specification, and 0 is returned when neither record is there or long enough.
std::uint16_t ClefOf(const Document& document, std::uint16_t staffID, std::uint16_t measure) {
    const Bytes* hold = document.FindRecord(FrameHoldTag, CellDetailOrder(staffID, measure));
    if (hold != nullptr && hold->size() >= 2) return Read16(hold->data());
    const Bytes* staff = StaffSpecAt(document, staffID, measure, 0);
    if (staff != nullptr && staff->size() >= 14) return staff->at(12);
    return 0;
}

// Reads changes numbered 0, 1, 2 and so on, and stops at the first number that is absent or too
// short: with 0, 1 and 3 stored, only the first two are returned. The pairs are position and clef,
// in order of number, not sorted by position.
std::vector<std::pair<std::int32_t, std::uint16_t>> ClefChangesOf(const Document& document,
                                                                  std::uint16_t staffID,
                                                                  std::uint16_t measure) {
    std::vector<std::pair<std::int32_t, std::uint16_t>> changes;
    for (std::uint16_t inci = 0;; ++inci) {
        const Bytes* change =
            document.FindRecord(ClefChangeTag, CellDetailOrder(staffID, measure, inci));
        if (change == nullptr || change->size() < ClefChangePosition + 4) break;
        changes.push_back({static_cast<std::int32_t>(Read32(change->data() + ClefChangePosition)),
                           Read16(change->data() + ClefChangeClef)});
    }
    return changes;
}

// Hands out a copy that the caller may alter; EntriesHeld avoids the copy.
Bytes StoredEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                    std::uint16_t layerIndex) {
    return EntriesHeld(document, staffID, measure, layerIndex);
}

// The reference points into the document, so don't hold it across a change to that frame. An
// absent frame gives the static empty value, which outlives the call.
const Bytes& EntriesHeld(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                         std::uint16_t layerIndex) {
    static const Bytes none;
    const Bytes* entries = document.Find(FramePiece(staffID, measure, layerIndex));
    return entries == nullptr ? none : *entries;
}

// Asks for one address in each 64-byte step, so 200 bytes take four requests, at 0, 64, 128 and
// 192. This is only a hint to the processor and affects no result.
void PrefetchEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                     std::uint16_t layerIndex) {
    const Bytes& entries = EntriesHeld(document, staffID, measure, layerIndex);
    constexpr std::size_t CacheLine = 64;
    for (std::size_t at = 0; at < entries.size(); at += CacheLine) {
        __builtin_prefetch(entries.data() + at);
    }
}

// TupletSpans gets a callback that looks up a tuplet record by entry number and by its number
// under that entry.
std::vector<TupletSpan> TupletsOf(const Document& document, const Bytes& entries) {
    return TupletSpans(entries,
                       [&document](std::uint32_t entryNumber,
                                   std::uint16_t number) -> std::optional<TupletDescription> {
                           const Bytes* record = document.FindRecord(
                               TupletTag, EntryDetailOrder(entryNumber, number));
                           // The exact size matters because the copy below fills a fixed-size
                           // description; a longer record would run past its end.
                           if (record == nullptr || record->size() != TupletDescriptionSize)
                               return std::nullopt;
                           TupletDescription description;
                           std::copy(record->begin(), record->end(), description.begin());
                           return description;
                       });
}

Bytes LaidOutEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                     Bytes entries) {
    // The spans must be found before the next line moves the entries away.
    std::vector<TupletSpan> tuplets = TupletsOf(document, entries);
    return LaidOutEntries(document, staffID, measure, std::move(entries), tuplets);
}

// For a caller that already has the spans, which must have been found from these same entries.
Bytes LaidOutEntries(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                     Bytes entries, const std::vector<TupletSpan>& tuplets) {
    // An empty layer has no clef to look up.
    if (entries.empty()) return entries;
    // LayOut gets just the measure's opening clef; the loop below replaces it for entries at or
    // after a change.
    LayOut(entries, tuplets, ClefOf(document, staffID, measure));
    std::vector<std::pair<std::int32_t, std::uint16_t>> changes =
        ClefChangesOf(document, staffID, measure);
    if (changes.empty()) return entries;
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint8_t* entry = EntryAt(entries, i);
        auto position = static_cast<std::int32_t>(Read32(entry + entryfield::Position));
        // The last change that fits wins, so the changes must be numbered by rising position. With
        // changes at 0 and 1024, an entry at 1024 or later ends with the second clef.
        for (const auto& [at, clef] : changes) {
            if (at <= position) Write16(entry + entryfield::Clef, clef);
        }
    }
    return entries;
}

}  // namespace host
