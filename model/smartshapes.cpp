/*
 * Creates, moves, deletes and finds shapes that run between two ends in the score, and keeps the
 * index records that lead readers to them. A shape is listed by a mark in the measures from its
 * left end to its right end, and by a mark on an entry it is attached to. Marks carry the shape
 * number, so a new shape is created before its marks, while deletion removes the marks first, when
 * the record still tells where they are. The mark collections go the other way, from measures to
 * shapes. The expression code at the end edits packed flags and gathers the expressions of one
 * cell.
 */
#include "model/smartshapes.h"

#include <algorithm>
#include <cstring>

#include "model/measures.h"
#include "model/noteentry.h"
#include "model/region.h"
#include "shell/hostinterface.h"

void FCSmartShapeSegment::SetEntry(FCNoteEntry* entry) {
    if (entry == nullptr) {
        SetEntryNumber(0);
        return;
    }
    SetEntryNumber(entry->GetEntryNumber());
    entry->SetSmartShapeFlag(true);
}

FCSmartShape::FCSmartShape() {
    SetFlags(NewShapeFlags);
    // Counts the fresh data as loaded, because SaveNew refuses a shape whose loaded size is 0.
    TakeDataSizeAsLoaded();
}

FCSmartShape::~FCSmartShape() = default;

bool FCSmartShape::SaveNew() {
    if (!IsLoaded()) return false;
    // The host writes the number it assigns over UnassignedKey, so GetItemNo names the new shape
    // only after the create has succeeded.
    SetOtherKeys(UnassignedKey, 0);
    return CreateWithCurrentKeys();
}

void FCSmartShape::SetEntryAttached(bool on) {
    std::uint32_t flags = GetFlags();
    SetFlags(on ? flags | EntryAttachedFlag : flags & ~EntryAttachedFlag);
}

FCSmartShapeSegment* FCSmartShape::GetLeftSegment() {
    if (!leftSegment_) {
        // Made on first use and kept by the shape. The segment gets a pointer into the shape's own
        // record data, so it must not be used after the shape is gone.
        leftSegment_ = std::make_unique<FCSmartShapeSegment>(Data() + LeftSegmentOffset, this);
    }
    return leftSegment_.get();
}

FCSmartShapeSegment* FCSmartShape::GetRightSegment() {
    if (!rightSegment_) {
        rightSegment_ = std::make_unique<FCSmartShapeSegment>(Data() + RightSegmentOffset, this);
    }
    return rightSegment_.get();
}

bool FCSmartShape::SaveNewAttached(FCNoteEntry* leftEntry, FCNoteEntry* rightEntry) {
    // The ends are filled in before SaveNew so that the created record already holds the entry
    // numbers. A null entry leaves its segment as it was and gets no mark.
    if (leftEntry != nullptr) GetLeftSegment()->SetEntry(leftEntry);
    if (rightEntry != nullptr) GetRightSegment()->SetEntry(rightEntry);
    if (!SaveNew()) return false;
    std::uint16_t shapeNumber = GetItemNo();
    return SaveMeasureIndex(shapeNumber) &&
           (leftEntry == nullptr || SaveEntryMark(shapeNumber, leftEntry)) &&
           (rightEntry == nullptr || SaveEntryMark(shapeNumber, rightEntry));
}

// A shape that its measures do not list is lost to every reader that walks them, so a refused
// index record fails the save.
bool FCSmartShape::SaveMeasureIndex(std::uint16_t shapeNumber) {
    int first = GetLeftSegment()->GetMeasure();
    int last = GetRightSegment()->GetMeasure();
    for (int measure = first; measure <= last; ++measure) {
        std::uint16_t centerShapeNumber = 0;
        // Only measures strictly between the ends get a center record, created first because the
        // mark stores its number. A shape from measure 3 to 6 gets marks in 3, 4, 5 and 6, with
        // center records for 4 and 5; the marks in 3 and 6 store 0.
        if (measure > first && measure < last) {
            FCCenterSmartShape center;
            centerShapeNumber = center.SaveNewForShape(shapeNumber);
            if (centerShapeNumber == 0) return false;
        }
        FCSmartShapeMeasureMark mark;
        mark.FillNew(shapeNumber, centerShapeNumber);
        if (!mark.SaveNew(static_cast<std::uint16_t>(measure))) return false;
        // A mark can be kept under measure 0, but there is no measure record to flag for it. A
        // measure record that does not load is passed over as well and does not fail the save.
        if (measure < 1) continue;
        FCMeasure measureRecord;
        if (measureRecord.Load(static_cast<std::uint16_t>(measure))) {
            measureRecord.SetSmartShapeFlag(true);
            if (!measureRecord.Save()) return false;
        }
    }
    return true;
}

bool FCSmartShape::SaveMeasureIndex() { return IsLoaded() && SaveMeasureIndex(GetItemNo()); }

bool FCSmartShape::DeleteMeasureIndex(int firstMeasure, int lastMeasure) {
    for (int measure = std::max(firstMeasure, 0); measure <= lastMeasure; ++measure) {
        if (!DeleteMarksOfMeasure(static_cast<std::uint16_t>(measure))) return false;
    }
    return true;
}

// Drops the shape's marks from one measure, together with the center records they name, and writes
// the remaining marks back as a whole list. Marks for shapes 5, 9, 5 become just 9 when shape 5 is
// removed. A measure that never names the shape is not rewritten.
bool FCSmartShape::DeleteMarksOfMeasure(std::uint16_t measure) {
    std::uint16_t shapeNumber = GetItemNo();
    FCSmartShapeMeasureMarks marks;
    marks.LoadAllForItem(measure);
    bool named = false;
    // Runs backwards so that clearing an item does not shift the ones still to be checked.
    for (int index = marks.GetCount() - 1; index >= 0; --index) {
        FCSmartShapeMeasureMark* mark = marks.GetItemAt(index);
        if (mark->GetShapeNumber() != shapeNumber) continue;
        named = true;
        FCCenterSmartShape center;
        if (mark->GetCenterShapeNumber() != 0 &&
            center.Load(shapeNumber, mark->GetCenterShapeNumber()) && !center.DeleteData()) {
            return false;
        }
        marks.ClearItemAt(index);
    }
    return !named || marks.SaveAllAsNew(measure);
}

bool FCSmartShape::DeleteWithIndex(FCNoteEntry* leftEntry, FCNoteEntry* rightEntry) {
    if (!IsLoaded()) return false;
    std::uint16_t shapeNumber = GetItemNo();
    // The ends are put in order because DeleteMeasureIndex visits nothing when its first measure
    // is above its last.
    int first = std::min(GetLeftSegment()->GetMeasure(), GetRightSegment()->GetMeasure());
    int last = std::max(GetLeftSegment()->GetMeasure(), GetRightSegment()->GetMeasure());
    if (!DeleteMeasureIndex(first, last)) return false;
    if (IsEntryAttached()) {
        for (auto [segment, entry] :
             {std::pair{GetLeftSegment(), leftEntry}, std::pair{GetRightSegment(), rightEntry}}) {
            // An entry that is not the one the segment names is treated as null, so that its flag
            // is not cleared for a mark it does not own. The mark itself is still deleted, as that
            // needs only the entry number.
            if (entry != nullptr && entry->GetEntryNumber() != segment->GetEntryNumber()) {
                entry = nullptr;
            }
            if (!FCSmartShapeEntryMarks::DeleteMarkOf(segment->GetEntryNumber(), shapeNumber,
                                                      entry)) {
                return false;
            }
        }
    }
    return DeleteData();
}

bool FCSmartShape::IsSlur() {
    switch (GetShapeType()) {
        case 0:
        case 1:
        case 8:
        case 9:
        case 15:
        case 16:
            return true;
        default:
            return false;
    }
}

// Creates the mark from the bare entry number, for callers that have no entry object; the host
// assigns the inci.
bool FCSmartShapeEntryMark::SaveNewForEntryNumber(std::uint32_t entryNumber) {
    SetEntryDetailKeys(entryNumber, UnassignedKey);
    return CreateWithCurrentKeys();
}

bool FCSmartShapeEntryMarks::DeleteMarkOf(std::uint32_t entryNumber, std::uint16_t shapeNumber,
                                          FCNoteEntry* entry) {
    // Removes at most one mark per call by deleting the entry's whole list and creating the rest
    // again, which leaves no missing increment. With marks for shapes 7, 9 and 12, removing 9
    // deletes all three and then creates 7 and 12 anew. Entry number 0 and a shape without a mark
    // both count as success and change nothing.
    if (entryNumber == 0) return true;
    FCSmartShapeEntryMarks marks;
    FCSmartShapeEntryMark probe;
    // Stopping at UnassignedKey keeps the 16-bit inci from wrapping round to 0 and starting the
    // walk again.
    for (std::uint16_t inci = 0; inci != UnassignedKey && probe.Load(entryNumber, inci); ++inci) {
        auto* copy = new FCSmartShapeEntryMark;
        copy->CopyData(&probe);
        // The keys are needed besides the data, because DeleteData below must reach the record
        // this copy came from.
        copy->CopyKeysFrom(&probe);
        marks.Add(copy);
    }
    int found = -1;
    for (int index = 0; index < marks.GetCount() && found < 0; ++index) {
        if (marks.GetItemAt(index)->GetShapeNumber() == shapeNumber) found = index;
    }
    if (found < 0) return true;
    for (int index = marks.GetCount() - 1; index >= 0; --index) {
        if (!marks.GetItemAt(index)->DeleteData()) return false;
    }
    marks.ClearItemAt(found);
    // The flag covers all of the entry's marks, so it goes off only when the last one is removed,
    // and only if the caller supplied the entry.
    if (marks.GetCount() == 0 && entry != nullptr) entry->SetSmartShapeFlag(false);
    for (int index = 0; index < marks.GetCount(); ++index) {
        if (!marks.GetItemAt(index)->SaveNewForEntryNumber(entryNumber)) return false;
    }
    return true;
}

// The index records are rewritten rather than deleted one by one: readers of a measure's or an
// entry's marks stop at the first missing increment, so a gap would hide every mark after it.
bool FCSmartShape::MoveEnd(FCNoteEntry* from, FCNoteEntry* to) {
    if (!IsLoaded() || !IsEntryAttached() || from == nullptr || to == nullptr) return false;
    std::uint16_t shapeNumber = GetItemNo();
    int first = std::min(GetLeftSegment()->GetMeasure(), GetRightSegment()->GetMeasure());
    int last = std::max(GetLeftSegment()->GetMeasure(), GetRightSegment()->GetMeasure());
    // The old index must go while the segments still hold the old measures. If the right end of a
    // shape from measure 3 to 5 moves to 4, the marks in 3 to 5 are deleted here and those in 3
    // and 4 written after the save; with the ends changed first, the mark in 5 would stay behind.
    if (!DeleteMeasureIndex(first, last) ||
        !FCSmartShapeEntryMarks::DeleteMarkOf(from->GetEntryNumber(), shapeNumber, nullptr)) {
        return false;
    }
    for (FCSmartShapeSegment* segment : {GetLeftSegment(), GetRightSegment()}) {
        // Both ends move when both are on the old entry. SetEntry also turns on the new entry's
        // smart shape flag.
        if (segment->GetEntryNumber() != from->GetEntryNumber()) continue;
        segment->SetStaff(static_cast<std::uint16_t>(to->GetStaff()));
        segment->SetMeasure(to->GetMeasure());
        segment->SetEntry(to);
    }
    return Save() && SaveMeasureIndex(shapeNumber) && SaveEntryMark(shapeNumber, to);
}

bool FCSmartShape::SaveEntryMark(std::uint16_t shapeNumber, FCNoteEntry* entry) {
    FCSmartShapeEntryMark mark;
    mark.SetNoteEntry(entry);
    mark.SetShapeNumber(shapeNumber);
    return mark.SaveNew();
}

// Returns the number the host assigned as the second key, or 0 when the create fails. Marks use
// the same 0 for having no center record.
std::uint16_t FCCenterSmartShape::SaveNewForShape(std::uint16_t shapeNumber) {
    std::memset(data_, 0, sizeof data_);
    TakeDataSizeAsLoaded();
    SetDetailKeys(shapeNumber, UnassignedKey, 0);
    if (!CreateWithCurrentKeys()) return 0;
    return GetSecondNumber();
}

void FCSmartShapeMeasureMark::FillNew(std::uint16_t shapeNumber, std::uint16_t centerShapeNumber) {
    std::memset(data_, 0, sizeof data_);
    SetField16(0, shapeNumber);
    SetField16(2, centerShapeNumber);
    TakeDataSizeAsLoaded();
}

// Counts the measures first, then collects the marks of measures 1 up to that count. A shape
// appears once for each of these measures that lists it, as duplicates are not removed here.
int FCSmartShapeMeasureMarks::LoadAll() {
    ClearAll();
    int measureCount = 0;
    FCMeasure measure;
    for (bool loaded = measure.Load(1); loaded; loaded = measure.LoadNext()) ++measureCount;
    for (int number = 1; number <= measureCount; ++number) {
        AppendMarksOfMeasure(static_cast<std::uint16_t>(number));
    }
    return GetCount();
}

void FCSmartShapeMeasureMarks::AppendMarksOfMeasure(std::uint16_t measure) {
    FCSmartShapeMeasureMarks marks;
    // The temporary collection must read the same record kind as this one, so it takes over the
    // custom code.
    marks.SetCustomTag(GetCustomTag());
    marks.LoadAllForItem(measure);
    TransferFrom(&marks);
}

// Keeps the first mark of each shape number: 4, 7, 4, 9, 7 becomes 4, 7, 9. The inner loop runs
// from the end so that clearing an item moves only items already compared.
void FCSmartShapeMeasureMarks::RemoveDuplicateShapes() {
    for (int index = 0; index < GetCount() - 1; ++index) {
        std::uint16_t shapeNumber = GetItemAt(index)->GetShapeNumber();
        for (int later = GetCount() - 1; later > index; --later) {
            if (GetItemAt(later)->GetShapeNumber() == shapeNumber) ClearItemAt(later);
        }
    }
}

int FCSmartShapeMeasureMarks::LoadAllInRegion(const FCMusicRegion* region) {
    ClearAll();
    if (region == nullptr) return 0;
    // The counter is an int because a 16-bit one could not pass an end measure of 32767, and the
    // loop would not end.
    for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure(); ++measure) {
        AppendMarksOfMeasure(static_cast<std::uint16_t>(measure));
    }
    // Done before the region test, which loads the shape of each mark it is given, so that a shape
    // listed in several measures is loaded once.
    RemoveDuplicateShapes();
    for (int index = GetCount() - 1; index >= 0; --index) {
        if (!IsMarkInside(GetItemAt(index), region)) ClearItemAt(index);
    }
    return GetCount();
}

// The place field is compared as a position whatever the shape's attachment, as the host's
// own region test does.
bool FCSmartShapeMeasureMarks::IsMarkInside(FCSmartShapeMeasureMark* mark,
                                            const FCMusicRegion* region) {
    // A mark without a shape number, or whose shape does not load, is kept. Otherwise both ends
    // must lie inside: with a region of measures 2 to 4, a shape from 3 to 6 is found through its
    // mark in 3 but dropped for its right end.
    if (mark->GetShapeNumber() == 0) return true;
    FCSmartShape shape;
    if (!shape.Load(mark->GetShapeNumber())) return true;
    for (FCSmartShapeSegment* segment : {shape.GetLeftSegment(), shape.GetRightSegment()}) {
        if (!region->IsPlaceIncluded(static_cast<std::int16_t>(segment->GetStaff()),
                                     segment->GetMeasure(), segment->GetMeasurePos())) {
            return false;
        }
    }
    return true;
}

void FCSmartShapeEntryMark::SetEntryFlag(FCNoteEntry* entry, bool on) {
    if (entry != nullptr) entry->SetSmartShapeFlag(on);
}

// Replaces the bits under the mask and keeps the others. With mask 0x30, shift 4 and value 2,
// flags 0x13 become 0x23. Bits of the value that fall outside the mask are cut off, so 5 would be
// stored as 1.
void FCExpression::SetFlagField(std::uint16_t mask, int shift, int value) {
    std::uint16_t field = static_cast<std::uint16_t>((value << shift) & mask);
    SetField16(FlagsOffset, static_cast<std::uint16_t>((GetFlags() & ~mask) | field));
}

// Of the flags only the IdentityFlag bits count, so expressions that differ in other flags can
// still match. Null matches nothing.
bool FCExpression::HasSameIdentityAs(FCExpression* other) {
    return other != nullptr && Field16(ValueOffset) == other->Field16(ValueOffset) &&
           (GetFlags() & IdentityFlag) == (other->GetFlags() & IdentityFlag) &&
           SignedField16(SecondValueOffset) == other->SignedField16(SecondValueOffset) &&
           SignedField16(ThirdValueOffset) == other->SignedField16(ThirdValueOffset);
}

int FCExpressions::LoadAllForCell(const FCCell* cell) {
    ClearAll();
    if (cell == nullptr) return 0;
    auto measure = static_cast<std::uint16_t>(cell->GetMeasure());
    std::unique_ptr<__FCInciOther> probe(CreateProbe());
    auto* expression = static_cast<FCExpression*>(probe.get());
    // Expressions are keyed by measure and inci, not by staff, so the whole measure is walked up
    // to the first inci that does not load and the staff is compared afterwards. The int counter
    // can reach the limit without wrapping.
    for (int inci = 0; inci < UnassignedKey; ++inci) {
        if (!expression->Load(measure, static_cast<std::uint16_t>(inci))) break;
        // The probe is overwritten by the next Load, so a match is added as a copy.
        if (expression->GetStaff() == cell->GetStaff()) Add(CopyOfProbe(expression));
    }
    return GetCount();
}
