#include "tasks/layers/stemdirections.h"

#include "model/entrylayers.h"
#include "model/metrics.h"

namespace {

// A load of the metrics clears the stale mark, and the host answers later loads from what it
// computed before the entries moved; each entry is laid out anew.
bool FreshStemUp(FCNoteEntry* entry) {
    FCEntryMetrics::SetRefreshFlag(true);
    return entry->IsStemUp();
}

}  // namespace

bool FCStemDirection::IsAt(const FCNoteEntry* entry) const {
    return entry->GetMeasure() == measure_ && entry->GetMeasurePos() == measurePos_ &&
           entry->GetDuration() == duration_;
}

int FCStemDirections::Collect(FCNoteEntryLayer* layer, bool voiceOne) {
    ClearAll();
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        if (!entry->IsNote() || entry->GetFlagBit(FCNoteEntry::Voice2Bit) == voiceOne) continue;
        Add(new FCStemDirection(entry->GetMeasure(), entry->GetMeasurePos(), entry->GetDuration(),
                                FreshStemUp(entry)));
    }
    return GetCount();
}

const FCStemDirection* FCStemDirections::FindAt(const FCNoteEntry* entry) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->IsAt(entry)) return GetItemAt(index);
    }
    return nullptr;
}

// Only a beam group's first entry is frozen: the host turns the group's other stems with it.
bool FCStemDirections::Apply(FCNoteEntryLayer* layer) {
    bool changed = false;
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        const FCStemDirection* recorded = FindAt(entry);
        if (recorded == nullptr || FreshStemUp(entry) == recorded->IsStemUp()) continue;
        if (!entry->IsBeamGroupStart()) continue;
        entry->SetFlagBit(FCNoteEntry::StemUpBit, recorded->IsStemUp());
        entry->SetFlagBit(FCNoteEntry::FreezeStemBit, true);
        changed = true;
    }
    return !changed || layer->Save();
}
