#include "tasks/layers/stemdirections.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "model/entrylayers.h"
#include "model/metrics.h"

namespace {

// A load of the metrics clears the stale mark, and the host answers later loads from what it
// computed before the entries moved; each entry is laid out anew.
bool FreshStemUp(FCNoteEntry* entry) {
    FCEntryMetrics::SetRefreshFlag(true);
    return entry->IsStemUp();
}

using Place = std::tuple<std::int16_t, std::int32_t, std::int32_t>;

Place PlaceOf(const FCNoteEntry* entry) {
    return {entry->GetMeasure(), entry->GetMeasurePos(), entry->GetDuration()};
}

// The recorded directions by place, so that a layer finds each entry's without walking the
// record; of two records at one place the first recorded counts.
class RecordedPlaces {
public:
    explicit RecordedPlaces(const FCStemDirections& directions) {
        places_.reserve(static_cast<std::size_t>(directions.GetCount()));
        for (int index = 0; index < directions.GetCount(); ++index) {
            const FCStemDirection* direction = directions.GetItemAt(index);
            places_.emplace_back(Place{direction->GetMeasure(), direction->GetMeasurePos(),
                                       direction->GetDuration()},
                                 direction);
        }
        std::stable_sort(places_.begin(), places_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    const FCStemDirection* FindAt(const FCNoteEntry* entry) const {
        auto found = std::lower_bound(
            places_.begin(), places_.end(), PlaceOf(entry),
            [](const auto& recorded, const Place& wanted) { return recorded.first < wanted; });
        return found != places_.end() && found->second->IsAt(entry) ? found->second : nullptr;
    }

private:
    std::vector<std::pair<Place, const FCStemDirection*>> places_;
};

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

// Only a beam group's first entry is frozen: the host turns the group's other stems with it.
bool FCStemDirections::Apply(FCNoteEntryLayer* layer) {
    RecordedPlaces recordedPlaces(*this);
    bool changed = false;
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        const FCStemDirection* recorded = recordedPlaces.FindAt(entry);
        if (recorded == nullptr || FreshStemUp(entry) == recorded->IsStemUp()) continue;
        if (!entry->IsBeamGroupStart()) continue;
        entry->SetFlagBit(FCNoteEntry::StemUpBit, recorded->IsStemUp());
        entry->SetFlagBit(FCNoteEntry::FreezeStemBit, true);
        changed = true;
    }
    return !changed || layer->Save();
}
