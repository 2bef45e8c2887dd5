/*
 * Copies the music of a score region into a clip and writes a clip back at another place. Copying
 * collects the entry numbers it keeps, then uses that set to choose the detail records and shapes
 * that go along. Pasting maps the clip's entry numbers to new ones first, and its later steps
 * translate records through that map. The document is only read here: writes go to the caller's
 * callback, and since later steps reread the document, a change has to be in it when the callback
 * returns.
 */
#include "host/clipboard.h"

#include <map>
#include <set>

#include "host/bytes.h"
#include "host/recordtypes.h"

namespace host {
namespace {

constexpr std::uint32_t SmartShapeTag = 0x4F085378;
constexpr std::uint32_t CenterShapeTag = 0x44034378;
constexpr std::uint32_t MeasureMarkTag = 0x6F744D78;
constexpr std::uint32_t EntryMarkTag = 0x65644578;
constexpr std::uint32_t EntryAttachedFlag = 0x40000000;
constexpr std::uint16_t MeasureHasShapesFlag = 0x2000;
// Byte offsets of a shape's two ends. Both are laid out alike, with the staff at +0, the measure
// at +2 and the entry number at +4, so the right end's entry number is at byte 40.
constexpr int LeftSegment = 6;
constexpr int RightSegment = 36;
constexpr int MeasureMarkSize = 12;
constexpr int CenterShapeSize = 22;

bool IsEntryAttached(const Bytes& shape) {
    return (Read32(shape.data() + 2) & EntryAttachedFlag) != 0;
}

std::uint16_t SegmentStaff(const Bytes& shape, int segment) {
    return Read16(shape.data() + segment);
}
int SegmentMeasure(const Bytes& shape, int segment) {
    return static_cast<std::int16_t>(Read16(shape.data() + segment + 2));
}
std::uint32_t SegmentEntry(const Bytes& shape, int segment) {
    return Read32(shape.data() + segment + 4);
}

// Positions bound only the first and last measure, both ends inclusive. In a region of measures 3
// to 5 starting at position 1024, an entry at 512 is dropped in measure 3 but kept in measure 4.
bool WithinRegion(const std::uint8_t* entry, int measure, const Region& region) {
    auto position = static_cast<std::int32_t>(Read32(entry + entryfield::Position));
    if (measure == region.startMeasure && position < region.startPosition) return false;
    if (measure == region.endMeasure && position > region.endPosition) return false;
    return true;
}

// The entries are laid out first because WithinRegion reads their position field, and it is these
// laid-out bytes that the clip keeps.
Bytes EntriesWithin(const Document& document, std::uint16_t staffID, int measure, int layer,
                    const Region& region) {
    auto cellMeasure = static_cast<std::uint16_t>(measure);
    Bytes laidOut = LaidOutEntries(
        document, staffID, cellMeasure,
        StoredEntries(document, staffID, cellMeasure, static_cast<std::uint16_t>(layer)));
    Bytes kept;
    for (int i = 0; i < EntryCount(laidOut); ++i) {
        if (!WithinRegion(EntryAt(laidOut, i), measure, region)) continue;
        kept.insert(kept.end(), EntryAt(laidOut, i), EntryAt(laidOut, i) + EntrySize);
    }
    return kept;
}

// Records are sorted by entry number, then inci, so one entry's details form an unbroken run that
// starts at inci 0 at the earliest and ends at the first key of another entry. Tags not known to
// be keyed by entry are passed over.
std::vector<ClipDetail> DetailsOf(const Document& document, std::uint32_t entryNumber) {
    std::vector<ClipDetail> details;
    for (std::uint32_t tag : document.RecordTags()) {
        const RecordType* type = FindRecordType(tag);
        if (type == nullptr || type->keys != KeyKind::EntryDetail) continue;
        const auto& records = document.Pieces(Space::Records, tag);
        for (auto record = records.lower_bound(Join(entryNumber, 0));
             record != records.end() && GroupOf(record->first) == entryNumber; ++record) {
            details.push_back({tag, entryNumber, InciOf(record->first), *record->second});
        }
    }
    return details;
}

}  // namespace

Clip CopyMusic(const Document& document, std::int32_t part, const Region& region) {
    Clip clip;
    clip.slots = region.endSlot - region.startSlot + 1;
    clip.measures = region.endMeasure - region.startMeasure + 1;
    clip.firstMeasure = region.startMeasure;
    // Filled over all cells before shapes are judged, since a shape may start in one cell and end
    // in another. Being a set, it yields each entry's details once.
    std::set<std::uint32_t> copied;
    for (int slot = region.startSlot; slot <= region.endSlot; ++slot) {
        std::uint16_t staffID = StaffInSlot(document, part, slot);
        clip.staves.push_back(staffID);
        for (int measure = region.startMeasure; measure <= region.endMeasure; ++measure) {
            ClipCell cell{slot - region.startSlot, measure - region.startMeasure, {}, {}};
            for (int layer = 0; layer < MaximumLayers; ++layer) {
                Bytes& entries = cell.layers[static_cast<std::size_t>(layer)];
                entries = EntriesWithin(document, staffID, measure, layer, region);
                for (int i = 0; i < EntryCount(entries); ++i) {
                    copied.insert(Read32(EntryAt(entries, i) + entryfield::Number));
                }
            }
            KeyOrder key = OrderOf(KeyKind::CellDetail,
                                   CellDetailKey(staffID, static_cast<std::uint16_t>(measure)));
            if (const Bytes* hold = document.FindRecord(FrameHoldTag, key)) cell.frameHold = *hold;
            clip.cells.push_back(std::move(cell));
        }
    }
    for (std::uint32_t number : copied) {
        std::vector<ClipDetail> details = DetailsOf(document, number);
        clip.details.insert(clip.details.end(), details.begin(), details.end());
    }
    for (const auto& [key, stored] : document.Pieces(Space::Records, SmartShapeTag)) {
        const Bytes& shape = *stored;
        if (!IsEntryAttached(shape)) continue;
        // A shape with one end outside the clip is left behind, as pasting would have no new entry
        // for that end.
        if (copied.contains(SegmentEntry(shape, LeftSegment)) &&
            copied.contains(SegmentEntry(shape, RightSegment))) {
            // The source number is kept because the copied entry marks still name the shape by it.
            clip.shapes.emplace_back(static_cast<std::uint16_t>(GroupOf(key)), shape);
        }
    }
    return clip;
}

namespace {

// Pasting: the writes of one paste, and what it has renumbered so far.
class Paste {
public:
    Paste(const Document& document, const Clip& clip, std::int32_t part, const Region& target,
          const ChangePiece& change)
        : document_(document), clip_(clip), part_(part), target_(target), change_(change) {}

    // Must run before Shapes, Details and Cells, whose lookups with at() throw for an entry not
    // mapped here. A number found twice in the clip keeps the later of its two new ones, so both
    // occurrences are pasted under the same number.
    void Renumber(const std::function<std::uint32_t()>& newEntryNumber) {
        for (const ClipCell& cell : clip_.cells) {
            for (const Bytes& entries : cell.layers) {
                for (int i = 0; i < EntryCount(entries); ++i) {
                    entryNumbers_[Read32(EntryAt(entries, i) + entryfield::Number)] =
                        newEntryNumber();
                }
            }
        }
    }

    // As in Finale, the entry-attached shapes of the music a paste replaces go with it, with
    // their center shapes and the marks that index them.
    void RemoveShapesOfReplaced() {
        // Read from the target cells as they stand, so this has to happen before Cells overwrites
        // them.
        std::set<std::uint32_t> replaced;
        for (const ClipCell& cell : clip_.cells) {
            std::uint16_t staffID = TargetStaff(cell.slotOffset);
            auto measure = static_cast<std::uint16_t>(target_.startMeasure + cell.measureOffset);
            for (int layer = 0; layer < MaximumLayers; ++layer) {
                const Bytes& entries =
                    EntriesHeld(document_, staffID, measure, static_cast<std::uint16_t>(layer));
                for (int i = 0; i < EntryCount(entries); ++i) {
                    replaced.insert(Read32(EntryAt(entries, i) + entryfield::Number));
                }
            }
        }
        std::set<std::uint16_t> shapes;
        for (const auto& [key, stored] : document_.Pieces(Space::Records, SmartShapeTag)) {
            const Bytes& shape = *stored;
            if (!IsEntryAttached(shape)) continue;
            // One end is enough here, unlike in CopyMusic, because the shape would otherwise point
            // at an entry that is gone.
            if (replaced.contains(SegmentEntry(shape, LeftSegment)) ||
                replaced.contains(SegmentEntry(shape, RightSegment))) {
                shapes.insert(static_cast<std::uint16_t>(GroupOf(key)));
            }
        }
        if (shapes.empty()) return;
        // Keys are gathered first and changes sent afterwards, since a change may erase from the
        // maps being walked.
        std::vector<Piece> gone;
        for (const auto& [key, data] : document_.Pieces(Space::Records, SmartShapeTag)) {
            if (shapes.contains(static_cast<std::uint16_t>(GroupOf(key)))) {
                gone.push_back(RecordPiece(SmartShapeTag, key));
            }
        }
        for (const auto& [key, data] : document_.Pieces(Space::Records, CenterShapeTag)) {
            // The shape number sits in bits 32 to 47 of a center shape's key; the marks below
            // carry it in their data instead.
            if (shapes.contains(static_cast<std::uint16_t>(key >> 32))) {
                gone.push_back(RecordPiece(CenterShapeTag, key));
            }
        }
        for (std::uint32_t tag : {MeasureMarkTag, EntryMarkTag}) {
            for (const auto& [key, data] : document_.Pieces(Space::Records, tag)) {
                if (shapes.contains(Read16(data->data()))) gone.push_back(RecordPiece(tag, key));
            }
        }
        for (const Piece& piece : gone) change_(piece, std::nullopt);
    }

    // Empty layers are passed on too, so that Layer clears the target's. A cell copied without a
    // frame hold leaves the target's own hold in place.
    void Cells() {
        for (const ClipCell& cell : clip_.cells) {
            std::uint16_t staffID = TargetStaff(cell.slotOffset);
            auto measure = static_cast<std::uint16_t>(target_.startMeasure + cell.measureOffset);
            for (int layer = 0; layer < MaximumLayers; ++layer) {
                Layer(staffID, measure, layer, cell.layers[static_cast<std::size_t>(layer)]);
            }
            if (cell.frameHold) {
                KeyOrder key = OrderOf(KeyKind::CellDetail, CellDetailKey(staffID, measure));
                change_(RecordPiece(FrameHoldTag, key), *cell.frameHold);
            }
        }
    }

    void Shapes() {
        for (const auto& [number, shape] : clip_.shapes) Shape(number, shape);
    }

    // Needs the shape numbers that Shapes records. An entry mark whose shape was not pasted is
    // skipped, or it would name an unrelated shape of the target document.
    void Details() {
        for (const ClipDetail& detail : clip_.details) {
            Bytes data = detail.data;
            if (detail.tag == EntryMarkTag) {
                auto shape = shapeNumbers_.find(Read16(data.data()));
                if (shape == shapeNumbers_.end()) continue;
                Write16(data.data(), shape->second);
            }
            KeyBlock keys = EntryDetailKey(entryNumbers_.at(detail.entryNumber), detail.inci);
            change_(RecordPiece(detail.tag, OrderOf(KeyKind::EntryDetail, keys)), std::move(data));
        }
    }

private:
    std::uint16_t TargetStaff(int slotOffset) const {
        return StaffInSlot(document_, part_, target_.startSlot + slotOffset);
    }

    // Replaces one layer whole. Old details are erased by their old entry numbers, so those
    // Details has already written stay untouched as long as newEntryNumber hands out unused
    // numbers.
    void Layer(std::uint16_t staffID, std::uint16_t measure, int layer, Bytes entries) {
        Piece piece = FramePiece(staffID, measure, static_cast<std::uint16_t>(layer));
        Bytes replaced =
            StoredEntries(document_, staffID, measure, static_cast<std::uint16_t>(layer));
        for (int i = 0; i < EntryCount(replaced); ++i) {
            for (const ClipDetail& detail :
                 DetailsOf(document_, Read32(EntryAt(replaced, i) + entryfield::Number))) {
                KeyBlock keys = EntryDetailKey(detail.entryNumber, detail.inci);
                change_(RecordPiece(detail.tag, OrderOf(KeyKind::EntryDetail, keys)), std::nullopt);
            }
        }
        if (entries.empty()) {
            change_(piece, std::nullopt);
            return;
        }
        for (int i = 0; i < EntryCount(entries); ++i) {
            std::uint8_t* number = EntryAt(entries, i) + entryfield::Number;
            Write32(number, entryNumbers_.at(Read32(number)));
        }
        // The copied layout belonged to the source cell, so the entries are laid out again for
        // this staff and measure.
        change_(piece, LaidOutEntries(document_, staffID, measure, std::move(entries)));
    }

    // Keys past the highest in use, as the host assigns them to new records.
    std::uint16_t NextCmper(std::uint32_t tag) const {
        // Read anew for each shape, so the previous shape has to be stored by then or both would
        // get the same number. With 7 as the highest, the next is 8.
        const auto& records = document_.Pieces(Space::Records, tag);
        return records.empty() ? 1
                               : static_cast<std::uint16_t>(GroupOf(records.rbegin()->first) + 1);
    }

    // Searches one cmper only and leaves out the inci Unassigned. Gaps are not filled: with incis
    // 0 and 2 in use the answer is 3.
    std::uint16_t NextInci(std::uint32_t tag, std::uint16_t cmper) const {
        auto highest = document_.HighestKey(tag, Join(cmper, 0), Join(cmper, Unassigned - 1));
        return highest ? static_cast<std::uint16_t>(InciOf(*highest) + 1) : 0;
    }

    // Moves one end of a shape, keeping its distance from the first measure: an end in measure 7
    // of a clip copied from measure 5 and pasted at 20 lands in 7 + 20 - 5 = 22.
    void MoveSegment(Bytes& shape, int segment) const {
        std::uint16_t staffID = SegmentStaff(shape, segment);
        // The staff was read before the loop, so one just written is not matched again as a source
        // staff.
        for (std::size_t offset = 0; offset < clip_.staves.size(); ++offset) {
            if (clip_.staves[offset] == staffID) {
                Write16(shape.data() + segment, TargetStaff(static_cast<int>(offset)));
            }
        }
        int measure = SegmentMeasure(shape, segment) + target_.startMeasure - clip_.firstMeasure;
        Write16(shape.data() + segment + 2, static_cast<std::uint16_t>(measure));
        Write32(shape.data() + segment + 4, entryNumbers_.at(SegmentEntry(shape, segment)));
    }

    // Both ends are moved before first and last are read, so the loop walks target measures. A
    // shape over measures 22 to 25 gets marks with center numbers 0, 1, 2 and 0, and center shapes
    // 1 and 2; within a single measure it gets one mark with 0.
    void Shape(std::uint16_t oldNumber, Bytes shape) {
        std::uint16_t number = NextCmper(SmartShapeTag);
        shapeNumbers_[oldNumber] = number;
        MoveSegment(shape, LeftSegment);
        MoveSegment(shape, RightSegment);
        int first = SegmentMeasure(shape, LeftSegment);
        int last = SegmentMeasure(shape, RightSegment);
        change_(RecordPiece(SmartShapeTag, OrderOf(KeyKind::Other, OtherKey(number))), shape);
        std::uint16_t center = 0;
        for (int measure = first; measure <= last; ++measure) {
            auto cmper = static_cast<std::uint16_t>(measure);
            std::uint16_t centerNumber = measure > first && measure < last ? ++center : 0;
            if (centerNumber != 0) {
                KeyOrder key = OrderOf(KeyKind::Detail, DetailKey(number, centerNumber));
                change_(RecordPiece(CenterShapeTag, key), Bytes(CenterShapeSize, 0));
            }
            // Filed under the measure with the next free inci, so that marks of several shapes can
            // share a measure.
            Bytes mark(MeasureMarkSize, 0);
            Write16(mark.data(), number);
            Write16(mark.data() + 2, centerNumber);
            KeyOrder key =
                OrderOf(KeyKind::Other, OtherKey(cmper, NextInci(MeasureMarkTag, cmper)));
            change_(RecordPiece(MeasureMarkTag, key), std::move(mark));
            FlagMeasure(cmper);
        }
    }

    void FlagMeasure(std::uint16_t measure) {
        KeyOrder key = OrderOf(KeyKind::Other, OtherKey(measure));
        const Bytes* record = document_.FindRecord(MeasureTag, key);
        if (record == nullptr) return;
        Bytes flagged = *record;
        // The record's size tells its two layouts apart: the flags are at byte 12 from 30 bytes
        // on, at byte 8 below that.
        std::uint8_t* flags = flagged.data() + (flagged.size() >= 30 ? 12 : 8);
        Write16(flags, Read16(flags) | MeasureHasShapesFlag);
        change_(RecordPiece(MeasureTag, key), std::move(flagged));
    }

    const Document& document_;
    const Clip& clip_;
    std::int32_t part_;
    Region target_;
    const ChangePiece& change_;
    // From the clip's entry number to the new one, complete once Renumber has run.
    std::map<std::uint32_t, std::uint32_t> entryNumbers_;
    // From the clip's shape number to the new one, filled by Shape and read by Details.
    std::map<std::uint16_t, std::uint16_t> shapeNumbers_;
};

}  // namespace

// Only the target's first slot and measure place the clip, which may reach past the target's end.
// Slots count from 1, so three slots pasted at slot 4 take 4 to 6 and need six staves. The check
// precedes Renumber, so a refusal draws no entry numbers.
bool PasteMusic(const Document& document, const Clip& clip, std::int32_t part, const Region& target,
                const ChangePiece& change, const std::function<std::uint32_t()>& newEntryNumber) {
    int staves = StaffCount(document, part);
    if (target.startSlot < 1 || target.startSlot + clip.slots - 1 > staves ||
        target.startMeasure < 1 ||
        target.startMeasure + clip.measures - 1 > MeasureCount(document)) {
        return false;
    }
    Paste paste(document, clip, part, target, change);
    paste.Renumber(newEntryNumber);
    paste.RemoveShapesOfReplaced();
    paste.Shapes();
    paste.Details();
    paste.Cells();
    return true;
}

}  // namespace host
