/*
 * Takes slur ends and unsuitable articulations off rests, and hands the smart shapes of one entry
 * over to another. The two region functions load the visible layers of a single staff, change the
 * entries in memory and save the layers that were touched. Moving an end is a shared step that
 * keeps the shape's segment, the marks on entries and the marks on measures in agreement. Shapes
 * that would no longer span anything are deleted instead of moved. A false result means that a
 * load or a write failed, and changes made before it remain.
 */
#include "tasks/staves/splitcleanup.h"

#include <cstdint>
#include <memory>
#include <set>

#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "model/smartshapes.h"

namespace {

// These two bits belong to the definition's flags word and the two after them to its flags byte,
// so the pairs must not be tested against each other's value.
constexpr std::uint16_t UpperSymbolFlagBit = 1 << 13;
constexpr std::uint16_t LowerSymbolFlagBit = 1 << 14;
constexpr std::uint8_t MainSymbolOnRestBit = 1 << 1;
constexpr std::uint8_t AlternateSymbolOnRestBit = 1 << 2;

// Null when the staff's layers do not load.
std::unique_ptr<FCNoteEntryLayers> LoadStaffLayers(const FCMusicRegion& region) {
    // Only the start slot is read, so a region of several staves has just its first one handled.
    int staffID = region.CalcStaffInSlot(region.GetStartSlot());
    auto layers = std::make_unique<FCNoteEntryLayers>(staffID, region.GetStartMeasure(),
                                                      region.GetEndMeasure());
    layers->SetVisibleOnly(true);
    if (!layers->LoadLayers()) return nullptr;
    return layers;
}

FCNoteEntry* NextNoteEntry(FCNoteEntryLayer* layer, int position) {
    for (int later = position + 1; later < layer->GetCount(); ++later) {
        if (layer->GetItemAt(later)->IsNote()) return layer->GetItemAt(later);
    }
    return nullptr;
}

FCNoteEntry* PreviousNoteEntry(FCNoteEntryLayer* layer, int position) {
    for (int earlier = position - 1; earlier >= 0; --earlier) {
        if (layer->GetItemAt(earlier)->IsNote()) return layer->GetItemAt(earlier);
    }
    return nullptr;
}

int PositionIn(FCNoteEntryLayer* layer, const FCNoteEntry* entry) {
    for (int position = 0; position < layer->GetCount(); ++position) {
        // Entries are compared by address, so both must come from the same loaded layers. A result
        // of -1 tells SpansNothing that the entry lies in another layer.
        if (layer->GetItemAt(position) == entry) return position;
    }
    return -1;
}

// Ends in different layers are ordered by their places in the score, since positions in one
// layer say nothing about another's; a slur there is kept unless its left end lies later.
bool SpansNothing(FCNoteEntryLayer* layer, FCNoteEntry* left, FCNoteEntry* right) {
    int a = PositionIn(layer, left);
    int b = PositionIn(layer, right);
    // Equal positions count as well, since a slur from a note to itself spans nothing. Take a
    // note, two rests and a note at positions 0 to 3, with a slur from rest 1 to rest 2: the left
    // end moves to 3, the right end to 0, and 3 >= 0 lets the slur be deleted.
    if (a >= 0 && b >= 0) return a >= b;
    if (left->GetMeasure() != right->GetMeasure()) return left->GetMeasure() > right->GetMeasure();
    return left->GetMeasurePos() > right->GetMeasurePos();
}

// The pointers refer to entries of the loaded layers and are valid only as long as those are.
struct SlurEnds {
    FCNoteEntry* left = nullptr;
    FCNoteEntry* right = nullptr;
};

// Walks one layer for the shape's ends, moving those that sit on rests; false when a write
// failed. Layers in which an end moved are remembered for saving.
bool FindAndMoveEnds(FCNoteEntryLayer* layer, FCSmartShape* shape, SlurEnds* ends,
                     std::set<FCNoteEntryLayer*>* moved) {
    for (int position = 0; position < layer->GetCount(); ++position) {
        FCNoteEntry* entry = layer->GetItemAt(position);
        std::uint32_t number = entry->GetEntryNumber();
        if (number == shape->GetLeftSegment()->GetEntryNumber()) {
            ends->left = entry;
            // A left end looks forward and a right end looks back, so the slur shrinks to the
            // notes inside it. If the layer has no note in that direction, the end stays on its
            // rest.
            FCNoteEntry* note = entry->IsRest() ? NextNoteEntry(layer, position) : nullptr;
            if (note != nullptr) {
                if (!MoveShapeEnd(entry, note, shape, shape->GetLeftSegment())) return false;
                // The segment now holds the note's number, so the walk matches again when it
                // reaches that note. This does no harm, as the note is not a rest and is simply
                // recorded once more.
                ends->left = note;
                moved->insert(layer);
            }
        }
        // Tested separately and not as an alternative, because both ends can sit on the same
        // entry.
        if (number == shape->GetRightSegment()->GetEntryNumber()) {
            ends->right = entry;
            FCNoteEntry* note = entry->IsRest() ? PreviousNoteEntry(layer, position) : nullptr;
            if (note != nullptr) {
                if (!MoveShapeEnd(entry, note, shape, shape->GetRightSegment())) return false;
                ends->right = note;
                moved->insert(layer);
            }
        }
        if (ends->left != nullptr && ends->right != nullptr) return true;
    }
    return true;
}

bool CleanSlur(FCNoteEntryLayers* layers, std::uint16_t shapeNumber,
               std::set<FCNoteEntryLayer*>* moved) {
    FCSmartShape shape;
    // A shape that does not load or is not attached to entries counts as done, so that the
    // remaining slurs are still handled.
    if (!shape.Load(shapeNumber) || !shape.IsEntryAttached()) return true;
    SlurEnds ends;
    for (int index = 0; index < layers->GetCount(); ++index) {
        FCNoteEntryLayer* layer = layers->GetItemAt(index);
        if (!FindAndMoveEnds(layer, &shape, &ends, moved)) return false;
        // The ends found so far are carried from layer to layer, since they may lie in different
        // ones. A slur with an end outside the loaded layers is never judged and so is not
        // deleted.
        if (ends.left == nullptr || ends.right == nullptr) continue;
        if (!SpansNothing(layer, ends.left, ends.right)) return true;
        moved->insert(layer);
        return shape.DeleteWithIndex(ends.left, ends.right);
    }
    return true;
}

// Rewrites the rest's articulations without those that do not belong on it: the host walks
// them by increment from 0, so deleting one from the middle would hide those after it.
bool CleanRestArticulations(FCNoteEntry* rest, bool* changed) {
    FCArticulations articulations;
    articulations.SetNoteEntry(rest);
    articulations.LoadAll();
    int kept = 0;
    for (int index = 0; index < articulations.GetCount(); ++index) {
        if (StaysOnRest(articulations.GetItemAt(index))) ++kept;
    }
    // Nothing has to go. If there are no articulations at all but the entry's flag is still set,
    // only the flag is cleared.
    if (kept == articulations.GetCount()) {
        if (kept == 0 && rest->GetFlagBit(FCArticulation::EntryFlagBit)) {
            rest->SetFlagBit(FCArticulation::EntryFlagBit, false);
            *changed = true;
        }
        return true;
    }
    *changed = true;
    // The records of the articulations that stay are deleted too, because all that remain are
    // saved again below. Going backward keeps the lower indexes valid as items are cleared, and
    // each record has to be deleted before its item leaves the collection.
    for (int index = articulations.GetCount() - 1; index >= 0; --index) {
        if (!articulations.GetItemAt(index)->DeleteData()) return false;
        if (!StaysOnRest(articulations.GetItemAt(index))) articulations.ClearItemAt(index);
    }
    rest->SetFlagBit(FCArticulation::EntryFlagBit, false);
    return articulations.SaveAll();
}

}  // namespace

bool MoveSlurEndsOffRests(const FCMusicRegion& region) {
    FCSmartShapeMeasureMarks marks;
    marks.LoadAllInRegion(&region);
    // Backward, because clearing an item shifts those after it. Shapes that do not load keep their
    // marks here and are passed over later by CleanSlur.
    for (int index = marks.GetCount() - 1; index >= 0; --index) {
        std::uint16_t shapeNumber = marks.GetItemAt(index)->GetShapeNumber();
        FCSmartShape shape;
        if (shapeNumber != 0 && shape.Load(shapeNumber) && !shape.IsSlur()) {
            marks.ClearItemAt(index);
        }
    }
    if (marks.GetCount() == 0) return true;

    std::unique_ptr<FCNoteEntryLayers> layers = LoadStaffLayers(region);
    if (!layers) return false;
    std::set<FCNoteEntryLayer*> moved;
    bool written = true;
    // A slur can have marks in several measures and so come up more than once. The next time its
    // ends are already off the rests, or the deleted shape no longer loads.
    for (int index = 0; index < marks.GetCount() && written; ++index) {
        std::uint16_t shapeNumber = marks.GetItemAt(index)->GetShapeNumber();
        if (shapeNumber != 0) written = CleanSlur(layers.get(), shapeNumber, &moved);
    }
    // The frames carry the smart-shape bits of the entries that ends moved to or from.
    for (FCNoteEntryLayer* layer : moved) {
        // Done even after a failed write, so that the entries match the moves that did succeed.
        // The result can only turn to false here.
        if (!layer->Save()) written = false;
    }
    return written;
}

bool MoveShapeEnd(FCNoteEntry* oldEntry, FCNoteEntry* newEntry, FCSmartShape* shape,
                  FCSmartShapeSegment* segment) {
    if (oldEntry == nullptr || newEntry == nullptr || oldEntry == newEntry) return true;
    // The side is told by address, so the segment must be one of this shape's own and not a copy.
    // Both measures are read before the segment is changed, as the old one is needed for the marks
    // below.
    bool isLeft = segment == shape->GetLeftSegment();
    int oldMeasure = segment->GetMeasure();
    int otherMeasure = (isLeft ? shape->GetRightSegment() : shape->GetLeftSegment())->GetMeasure();
    std::uint16_t shapeNumber = shape->GetItemNo();

    segment->SetEntryNumber(newEntry->GetEntryNumber());
    segment->SetMeasure(newEntry->GetMeasure());
    FCSmartShapeEntryMark mark;
    mark.SetNoteEntry(newEntry);
    mark.SetShapeNumber(shapeNumber);
    if (!mark.SaveNew() || !shape->Save()) return false;
    // Every measure the shape crosses carries a mark, and its middle measures center shapes:
    // an end that changes measure changes which measures those are.
    if (newEntry->GetMeasure() != oldMeasure) {
        // The old range is cleared and the marks are written anew from the changed shape. If the
        // left end goes from measure 3 to 4 and the right end is in 6, marks 3 to 6 are deleted
        // and the shape then covers 4 to 6.
        int first = isLeft ? oldMeasure : otherMeasure;
        int last = isLeft ? otherMeasure : oldMeasure;
        if (!shape->DeleteMeasureIndex(first, last) || !shape->SaveMeasureIndex()) return false;
    }
    // The old entry's mark goes last, so a write that fails earlier leaves it in place.
    return FCSmartShapeEntryMarks::DeleteMarkOf(oldEntry->GetEntryNumber(), shapeNumber, oldEntry);
}

bool RemoveRestArticulations(const FCMusicRegion& region) {
    std::unique_ptr<FCNoteEntryLayers> layers = LoadStaffLayers(region);
    if (!layers) return false;
    bool written = true;
    for (int index = 0; index < layers->GetCount(); ++index) {
        FCNoteEntryLayer* layer = layers->GetItemAt(index);
        // Kept for each layer, so that a layer without changes is not written. After a failed
        // write the current layer is not saved, while the earlier ones already are.
        bool changed = false;
        for (int position = 0; position < layer->GetCount() && written; ++position) {
            FCNoteEntry* entry = layer->GetItemAt(position);
            if (entry->IsRest()) written = CleanRestArticulations(entry, &changed);
        }
        if (!written) return false;
        if (changed && !layer->Save()) return false;
    }
    return true;
}

// A definition that does not load cannot be judged, so its articulation stays.
bool StaysOnRest(FCArticulation* articulation) {
    FCArticulationDef definition;
    if (!definition.Load(articulation->GetDefinitionNumber())) return true;
    std::uint16_t word = definition.GetFlagsWord();
    std::uint8_t byte = definition.GetFlagsByte();
    bool mainOnRest = (byte & MainSymbolOnRestBit) != 0;
    bool alternateOnRest = (byte & AlternateSymbolOnRestBit) != 0;
    // Each side uses the alternate symbol if its bit is set and the main one otherwise, and that
    // symbol's own bit decides whether it may stand on a rest. With only the upper bit set and
    // only the alternate allowed, the upper side passes and the articulation stays.
    bool upper = (word & UpperSymbolFlagBit) != 0 ? alternateOnRest : mainOnRest;
    bool lower = (word & LowerSymbolFlagBit) != 0 ? alternateOnRest : mainOnRest;
    if (upper || lower) return true;
    // Reached when neither side passed. A main symbol that is allowed on rests but used on neither
    // side becomes 0, which matches none of the numbers; otherwise these four main symbols stay
    // even without the bit.
    std::uint32_t symbol = mainOnRest ? 0 : definition.GetMainSymbol();
    return symbol == 34 || symbol == 44 || symbol == 85 || symbol == 117;
}

// Without a replacement, the shapes attached to the entry are deleted. No layer is saved here, so
// that is left to the caller.
bool RehomeEntryShapes(FCNoteEntry* entry, FCNoteEntry* replacement) {
    if (entry == nullptr || !entry->GetSmartShapeFlag()) return true;
    FCSmartShapeEntryMarks marks;
    marks.SetNoteEntry(entry);
    marks.LoadAll();
    std::uint32_t number = entry->GetEntryNumber();
    for (int index = 0; index < marks.GetCount(); ++index) {
        FCSmartShape shape;
        if (!shape.Load(marks.GetItemAt(index)->GetShapeNumber())) continue;
        FCSmartShapeSegment* left = shape.GetLeftSegment();
        FCSmartShapeSegment* right = shape.GetRightSegment();
        std::uint32_t keep = replacement != nullptr ? replacement->GetEntryNumber() : 0;
        // True when the shape would have both ends on one entry after the move, or has nowhere to
        // go. With entry 120 and replacement 121, a slur from 120 to 121 is deleted, while one
        // from 120 to 130 goes on to be moved.
        bool meets = replacement == nullptr ||
                     (left->GetEntryNumber() == number && right->GetEntryNumber() == keep) ||
                     (right->GetEntryNumber() == number && left->GetEntryNumber() == keep) ||
                     left->GetEntryNumber() == right->GetEntryNumber();
        if (meets) {
            if (!shape.DeleteWithIndex(left->GetEntryNumber() == number ? entry : replacement,
                                       right->GetEntryNumber() == number ? entry : replacement)) {
                return false;
            }
            continue;
        }
        // At most one of the two matches, because a shape with both ends on the entry was deleted
        // above.
        for (FCSmartShapeSegment* segment : {left, right}) {
            if (segment->GetEntryNumber() == number &&
                !MoveShapeEnd(entry, replacement, &shape, segment)) {
                return false;
            }
        }
    }
    return true;
}
