#include "tasks/layers/stemdirections.h"

#include "model/entrylayers.h"
#include "model/metrics.h"

bool FCStemDirection::IsAt(const FCNoteEntry* entry) const {
    return entry->GetMeasure() == measure_ && entry->GetMeasurePos() == measurePos_ &&
           entry->GetDuration() == duration_;
}

int FCStemDirections::Collect(FCNoteEntryLayer* layer, bool voiceOne) {
    FCEntryMetrics::SetRefreshFlag(true);
    ClearAll();
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        if (!entry->IsNote() || entry->GetFlagBit(FCNoteEntry::Voice2Bit) == voiceOne) continue;
        Add(new FCStemDirection(entry->GetMeasure(), entry->GetMeasurePos(), entry->GetDuration(),
                                entry->IsStemUp()));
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
    FCEntryMetrics::SetRefreshFlag(true);
    bool changed = false;
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        const FCStemDirection* recorded = FindAt(entry);
        if (recorded == nullptr || entry->IsStemUp() == recorded->IsStemUp()) continue;
        if (!entry->IsBeamGroupStart()) continue;
        entry->SetFlagBit(FCNoteEntry::StemUpBit, recorded->IsStemUp());
        entry->SetFlagBit(FCNoteEntry::FreezeStemBit, true);
        changed = true;
    }
    return !changed || layer->Save();
}
