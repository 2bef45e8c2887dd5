/*
 * Gathers the percussion note types that the selected staves offer and gives each a display name.
 * A rebuild collects the staves' layouts, reduces their notes to distinct type words and describes
 * each word, all in a local list. The shared list is replaced only when the result differs from
 * it, and the lookup by type searches that shared list. Type words therefore outlast a rebuild,
 * while pointers to descriptions should not be kept across one.
 */
#include "tasks/percussion/notedescriptions.h"

#include <memory>
#include <vector>

#include "model/percussion.h"
#include "model/region.h"
#include "model/staves.h"

FCPercussionNoteDescriptions PercussionNoteDescriptions;

namespace {

// Each distinct layout of the percussion staves in the region, once.
void CollectLayouts(const FCMusicRegion& region, FCPercussionLayoutNotesLookup* layouts) {
    // Slots and measures are both inclusive. The staff is read anew at the start of each measure,
    // because its notation and layout can differ from one measure to the next.
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        std::int16_t staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
            FCCurrentStaffSpec staffSpec;
            if (!staffSpec.LoadFor(static_cast<std::uint16_t>(staffID),
                                   static_cast<std::uint16_t>(measure), 0) ||
                !staffSpec.IsPercussion()) {
                continue;
            }
            std::unique_ptr<FCPercussionStaff> percussion(staffSpec.CreatePercussionStaff());
            // Called for its effect on the lookup: DistinctNoteTypes later walks the layouts
            // gathered there.
            layouts->Get(percussion.get());
        }
    }
}

std::vector<std::uint16_t> DistinctNoteTypes(const FCPercussionLayoutNotesLookup& layouts) {
    std::vector<std::uint16_t> types;
    for (int index = 0; index < layouts.GetCount(); ++index) {
        auto* layout = static_cast<FCPercussionLayoutNotes*>(layouts.GetItemAt(index));
        for (int note = 0; note < layout->GetCount(); ++note) {
            std::uint16_t type = layout->GetItemAt(note)->GetNoteType();
            bool known = false;
            // The search keeps first-seen order, which becomes the row order of the lists. Layouts
            // holding 5, 9 and 9, 4 give 5, 9, 4.
            for (std::uint16_t collected : types) known = known || collected == type;
            if (!known) types.push_back(type);
        }
    }
    return types;
}

FCPercussionNoteDescription* Describe(std::uint16_t type) {
    FCString name;
    // The number stands as the name when the type is unknown. For a known type the high four bits
    // give the copy: 0x2005 shifts to 2 and is named as copy 3.
    name.SetInteger(type);
    if (const FCPercussionNoteType* noteType = FindNoteType(type)) {
        GetNoteTypeDisplayName(&name, (type >> 12) + 1, noteType);
    }
    return new FCPercussionNoteDescription(name, type);
}

}  // namespace

bool FCPercussionNoteDescriptions::IsSameList(const FCPercussionNoteDescriptions& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (int index = 0; index < GetCount(); ++index) {
        // The same descriptions in another order count as a different list, since rows are matched
        // to descriptions by position.
        if (!GetItemAt(index)->IsSameDescription(other.GetItemAt(index))) return false;
    }
    return true;
}

bool RebuildNoteDescriptions() {
    FCMusicRegion region;
    region.SetCurrentSelection();
    FCPercussionNoteDescriptions rebuilt;
    // An empty selection leaves the new list empty, so a shared list that had entries is cleared
    // and the change reported.
    if (!region.IsEmpty()) {
        FCPercussionLayoutNotesLookup layouts;
        CollectLayouts(region, &layouts);
        for (std::uint16_t type : DistinctNoteTypes(layouts)) rebuilt.Add(Describe(type));
    }
    // An unchanged list keeps the rows, and with them the ticks the user set.
    if (rebuilt.IsSameList(PercussionNoteDescriptions)) return false;
    PercussionNoteDescriptions.ClearAll();
    PercussionNoteDescriptions.TransferFrom(&rebuilt);
    return true;
}

FCPercussionNoteDescription* FindDescriptionByType(std::uint16_t noteType) {
    for (int index = 0; index < PercussionNoteDescriptions.GetCount(); ++index) {
        FCPercussionNoteDescription* description = PercussionNoteDescriptions.GetItemAt(index);
        if (description->GetNoteType() == noteType) return description;
    }
    return nullptr;
}
