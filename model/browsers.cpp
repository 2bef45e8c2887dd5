#include "model/browsers.h"

#include <limits>
#include <memory>
#include <vector>

#include "model/entrylayers.h"
#include "model/measures.h"
#include "model/noteentry.h"
#include "model/region.h"
#include "shell/hostinterface.h"

namespace {

// The positions of a cell's measure that lie in the region: the region's first and last measure
// may be cut by its start and end positions, the measures between lie in it whole.
struct PositionsInRegion {
    std::int32_t first;
    std::int32_t last;

    PositionsInRegion(std::int32_t measure, const FCMusicRegion* region)
        : first(measure == region->GetStartMeasure() ? region->GetStartMeasurePos()
                                                     : std::numeric_limits<std::int32_t>::min()),
          last(measure == region->GetEndMeasure() ? region->GetEndMeasurePos()
                                                  : std::numeric_limits<std::int32_t>::max()) {}

    bool Hold(const FCNoteEntry* entry) const {
        std::int32_t position = entry->GetMeasurePos();
        return position >= first && position <= last;
    }
};

// Hands the region's entries of the cell to the handler until it says stop; the notes it
// marked go at once, so that the next entry sees the chord as it now is.
template <typename Visit>
bool VisitEntries(FCNoteEntryCell* cell, const FCMusicRegion* region, Visit visit) {
    PositionsInRegion positions(cell->GetMeasure(), region);
    bool result = true;
    for (int position = 0; position < cell->GetCount(); ++position) {
        FCNoteEntry* entry = cell->GetItemAt(position);
        if (!positions.Hold(entry)) continue;
        result = visit(entry);
        entry->RemoveMarkedNotes();
        if (!result) break;
    }
    return result;
}

}  // namespace

int __FCBrowserBaseData::ForEach(FCIteratorHandler* handler) {
    if (!handler->StartUnit()) return 0;
    std::unique_ptr<__FCBaseData> element(CreateElement());
    int count = 0;
    if (element->LoadFirst() && handler->UnitHasItems()) {
        do {
            if (!handler->Iterate(element.get())) break;
            ++count;
        } while (element->LoadNext());
        handler->EndUnitWithItems();
    }
    handler->EndUnit();
    return count;
}

__FCBase* __FCBrowserBaseData::FindFirst(FCIteratorHandler* handler) {
    if (!handler->StartUnit()) return nullptr;
    std::unique_ptr<__FCBaseData> element(CreateElement());
    if (element->LoadFirst() && handler->UnitHasItems()) {
        do {
            if (handler->IsMatch(element.get())) {
                handler->EndUnitWithItems();
                return element.release();
            }
        } while (element->LoadNext());
    }
    handler->EndUnit();
    return nullptr;
}

__FCBaseData* FCBrowserMeasures::CreateElement() { return new FCMeasure; }

int __FCBrowserRegionBase::ForEach(FCIteratorHandler* handler) {
    FCMusicRegion region;
    region.SetCurrentSelection();
    return ForEachCell(handler, &region);
}

// An empty region has measure 0 at both ends; there is no such measure to walk. No handler moves
// staves between slots, so each slot's staff is asked for once, not once per measure.
int __FCBrowserRegionBase::ForEachCell(FCIteratorHandler* handler, const FCMusicRegion* region) {
    if (region == nullptr || region->IsEmpty()) return 0;
    std::vector<std::int16_t> staves;
    for (int slot = region->GetStartSlot(); slot <= region->GetEndSlot(); ++slot) {
        staves.push_back(
            fx::SlotToInst(static_cast<std::int16_t>(slot), region->GetStartStaffList()));
    }
    int processed = 0;
    for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure(); ++measure) {
        for (std::int16_t staffID : staves) {
            FCCell cell(measure, staffID);
            if (!ProcessCell(&cell, handler, region)) return processed;
            ++processed;
        }
    }
    return processed;
}

bool FCBrowserNoteEntries::ProcessCell(FCCell* cell, FCIteratorHandler* handler,
                                       const FCMusicRegion* region) {
    // A handler that declines a cell, or its items, skips that cell; the walk goes on.
    if (!handler->StartUnit()) return true;
    auto entries = std::make_unique<FCNoteEntryCell>(cell->GetMeasure(), cell->GetStaff());
    entries->SetLayerSelection(layerSelection_);
    // A cell that does not load holds no entries and is handed over as an empty one.
    static_cast<void>(entries->Load());
    if (entries->GetCount() > 0 && !handler->UnitHasItems()) {
        entries.reset();
        handler->EndUnit();
        return true;
    }

    bool result = VisitEntries(entries.get(), region,
                               [handler](FCNoteEntry* entry) { return handler->Iterate(entry); });
    VisitEntries(entries.get(), region,
                 [handler](FCNoteEntry* entry) { return handler->IterateSecondPass(entry); });
    bool saved = true;
    if (handler->GetSaveAfterProcessing()) {
        saved = (!eraseFlag_ || entries->EraseZeroDurationEntries()) && entries->Save();
    }
    bool heldEntries = entries->GetCount() > 0;
    entries.reset();
    if (heldEntries) handler->EndUnitWithItems();
    handler->EndUnit();
    return result && saved;
}
