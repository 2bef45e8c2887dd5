#include "tasks/layers/restformatter.h"

#include <memory>
#include <vector>

#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/measures.h"
#include "model/region.h"
#include "shell/hostinterface.h"

namespace {

// These two belong together, because JoinToSpan accepts only a measure of four units: 4 * 1024 =
// 4096. Two beats of 2048 qualify as well, while three beats of 1024 give 3072 and are refused.
constexpr std::int32_t QuarterUnit = 1024;
constexpr std::int32_t WholeMeasure = 4096;
// The longest rest value the joins look for: a double whole.
constexpr std::int32_t LongestPlainLength = 8192;

// The flag is tested first, so articulations are loaded only for entries that carry it; the flag
// alone does not count unless a record loads.
bool HasArticulations(FCNoteEntry* entry) {
    if (!entry->GetFlagBit(FCNoteEntry::ArticulationBit)) return false;
    FCArticulations articulations;
    articulations.SetNoteEntry(entry);
    return articulations.LoadAll() > 0;
}

// The entry's own flags first: the region is asked of every entry of the layer.
bool IsEligibleRest(FCNoteEntry* entry, const FCMusicRegion* region) {
    return entry->IsRest() && !entry->IsGrace() && region->IsEntryIncluded(entry) &&
           !HasArticulations(entry);
}

// Whether a rest after the first of a run may join it. Erasing a rest that a smart shape is
// attached to would leave the shape without its end, so such a rest ends the run.
bool ContinuesRun(FCNoteEntry* first, FCNoteEntry* next, const FCMusicRegion* region) {
    // The measure test keeps a run from crossing a barline. The smart shape test applies to the
    // followers alone, since the first rest survives the join and keeps its shape.
    return next->GetMeasure() == first->GetMeasure() && !next->IsInTuplet() &&
           next->IsGrace() == first->IsGrace() && next->IsRest() && region->IsEntryIncluded(next) &&
           !HasArticulations(next) && !next->GetSmartShapeFlag();
}

bool IsComposite(FCTimeSignature* timeSignature) {
    return timeSignature->GetCompositeTop() || timeSignature->GetCompositeBottom();
}

std::int32_t MeasureLength(FCTimeSignature* timeSignature) {
    return std::int32_t{timeSignature->GetBeats()} * timeSignature->GetBeatDuration();
}

}  // namespace

FCRestFormatter::FCRestFormatter(bool allowHalfMeasureRests)
    : allowHalfMeasureRests_(allowHalfMeasureRests) {}

FCRestFormatter::~FCRestFormatter() = default;

FCTimeSignature* FCRestFormatter::TimeSignatureOf(const FCNoteEntry* entry) {
    CellKey key{entry->GetMeasure(), entry->GetStaff()};
    if (lastTimeSignature_ && lastTimeSignature_->first == key) return lastTimeSignature_->second;
    std::unique_ptr<FCCell>& cell = cells_[key];
    if (!cell) cell = std::make_unique<FCCell>(key.first, key.second);
    FCTimeSignature* timeSignature = cell->GetTimeSignature();
    // A measure that did not load is asked again, as the cell would be.
    if (timeSignature != nullptr) lastTimeSignature_.emplace(key, timeSignature);
    return timeSignature;
}

const FCBeamBeatInfo* FCRestFormatter::BeatsOf(const FCNoteEntry* entry) {
    CellKey key{entry->GetMeasure(), entry->GetStaff()};
    if (lastBeats_ && lastBeats_->first == key) return lastBeats_->second;
    std::unique_ptr<FCBeamBeatInfo>& beats = beats_[key];
    if (!beats) {
        beats = std::make_unique<FCBeamBeatInfo>();
        beats->BuildFromTimeSignature(TimeSignatureOf(entry));
    }
    lastBeats_.emplace(key, beats.get());
    return beats.get();
}

// A copyist writes a rest that fills its measure as one measure rest whatever the beats; cut,
// only a measure of 4096 units would be joined again.
bool FCRestFormatter::IsMeasureRest(const FCNoteEntry* rest) {
    FCTimeSignature* timeSignature = TimeSignatureOf(rest);
    return timeSignature != nullptr && !IsComposite(timeSignature) && rest->GetMeasurePos() == 0 &&
           rest->GetDuration() == MeasureLength(timeSignature);
}

void FCBeamBeatInfo::BuildFromTimeSignature(FCTimeSignature* timeSignature) {
    ClearAll();
    if (timeSignature == nullptr) return;
    // Only a composite top leads to the group walk; a composite bottom alone still gets evenly
    // spaced beats.
    if (timeSignature->GetCompositeTop()) {
        BuildComposite(timeSignature);
        return;
    }
    for (int beat = 0; beat < timeSignature->GetBeats(); ++beat) {
        AddBeat(beat * std::int32_t{timeSignature->GetBeatDuration()});
    }
}

void FCBeamBeatInfo::BuildComposite(FCTimeSignature* timeSignature) {
    std::unique_ptr<FCCompositeTimeSigTop> top(timeSignature->CreateCompositeTop());
    std::unique_ptr<FCCompositeTimeSigBottom> bottom;
    if (timeSignature->GetCompositeBottom()) {
        bottom.reset(timeSignature->CreateCompositeBottom());
        int bottomGroups = 0;
        for (int group = 0; group < bottom->GetGroupCount(); ++group) {
            const CompositeElement* element = bottom->FindGroupElement(group, 0);
            if (element != nullptr && element->value != 0) ++bottomGroups;
        }
        // Top and bottom groups are paired by index, so differing counts leave the list empty and
        // the measure's rests are neither cut nor joined by beat.
        if (bottomGroups != top->GetGroupCount()) return;
    }
    std::int32_t start = 0;
    for (int group = 0; group < top->GetGroupCount(); ++group) {
        std::int32_t beatDuration = timeSignature->GetBeatDuration();
        if (bottom) beatDuration = bottom->FindGroupElement(group, 0)->value;
        for (int index = 0;; ++index) {
            const CompositeElement* element = top->FindGroupElement(group, index);
            if (element == nullptr) break;
            // Each element of the top is one beat, and start runs on across the groups. Elements 3
            // and 2 over a beat duration of 512 give beats at 0 and 1536, and the next group
            // starts at 2560.
            AddBeat(start);
            start += element->value * beatDuration;
        }
    }
}

// Takes the last beat that starts at or before the position, which relies on ascending starts.
// With beats at 0, 1024 and 2048, position 1500 gives 1, and a position past the end still gives
// the last beat, 2.
std::int32_t FCBeamBeatInfo::FindBeat(std::int32_t position) const {
    if (GetCount() == 0) return -1;
    std::int32_t found = 0;
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetStart() <= position) found = index;
    }
    return found;
}

// Finds the highest bit of the duration from 8192 down and accepts that value or one and a half
// times it. 3072 passes as 2048 * 3 / 2; 2560 and 3584 fail, and so does 0, which has no bit to
// find.
bool FCRestFormatter::IsPlainOrDottedLength(std::int32_t duration) {
    std::int32_t plain = LongestPlainLength;
    while (plain != 0 && (plain & duration) == 0) plain /= 2;
    return plain != 0 && (duration == plain || duration == plain * 3 / 2);
}

bool FCRestFormatter::SimplifyRegionRests(const FCMusicRegion* region) {
    bool changed = false;
    // SimplifyRests resets this too, but is not reached when no layer loads; an old failure would
    // then end the walk.
    failed_ = false;
    for (int slot = region->GetStartSlot(); slot <= region->GetEndSlot(); ++slot) {
        std::int16_t staffID = region->CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        for (int index = 0; index < fx::GetMaxLayers(); ++index) {
            FCNoteEntryLayer layer(index, staffID, region->GetStartMeasure(),
                                   region->GetEndMeasure());
            if (layer.Load() && SimplifyRests(&layer, region)) changed = true;
            // Must be tested before the next layer, whose SimplifyRests clears the flag.
            if (failed_) return false;
        }
    }
    return changed;
}

bool FCRestFormatter::SimplifyRests(FCNoteEntryLayer* layer, const FCMusicRegion* region) {
    return SimplifyRests(layer, region, nullptr);
}

bool FCRestFormatter::SimplifyRests(FCNoteEntryLayer* layer, const FCMusicRegion* region,
                                    const Finish& finish) {
    bool changed = false;
    failed_ = false;
    bool cut = CutAtBeats(layer, region);
    if (cut && SaveAndReload(layer, true)) changed = true;
    if (!failed_ && JoinWithinBeats(layer, region) && EraseJoined(layer, true)) changed = true;
    if (failed_) return false;
    bool joined = JoinToMeasureSpans(layer, region);
    std::vector<int> finished = finish ? finish(layer) : std::vector<int>{};
    if (joined) {
        if (cut ? EraseJoined(layer, false) : EraseLastJoined(layer)) changed = true;
    } else if (!SaveMeasures(layer, finished)) {
        failed_ = true;
    }
    return changed && !failed_;
}

bool FCRestFormatter::SaveMeasures(FCNoteEntryLayer* layer, const std::vector<int>& measures) {
    for (int measure : measures) {
        if (!layer->SaveMeasure(measure)) return false;
    }
    return true;
}

// Once per pass: erasing and saving after every join made a pass cost the joins times the layer.
// The save of the whole layer stays: a rest cut in the first pass settles its note ID only at
// its frame's second save.
bool FCRestFormatter::EraseJoined(FCNoteEntryLayer* layer, bool reload) {
    failed_ = failed_ || !layer->EraseZeroDurationEntries();
    return SaveAndReload(layer, reload);
}

// The erase saves the frames it erased from; saving them again would change nothing, since the
// caller saved the layer before. The others are saved as the whole layer would be: a rest made
// since a frame's last save settles its note ID only at a later one.
bool FCRestFormatter::EraseLastJoined(FCNoteEntryLayer* layer) {
    failed_ = failed_ || !layer->EraseZeroDurationEntriesAndSave();
    return !failed_;
}

bool FCRestFormatter::SaveAndReload(FCNoteEntryLayer* layer, bool reload) {
    if (failed_) return false;
    failed_ = !layer->Save() || (reload && !layer->Load());
    return !failed_;
}

// The walks re-read the count: a cut inserts the rest that the walk visits next.
bool FCRestFormatter::CutAtBeats(FCNoteEntryLayer* layer, const FCMusicRegion* region) {
    bool cut = false;
    for (int index = 0; index < layer->GetCount() && !failed_; ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        if (IsEligibleRest(entry, region) && CutRestAtBeat(layer, entry)) cut = true;
    }
    return cut;
}

// The rests a join took keep their places with no duration until the pass erases them; they
// start no run of their own.
bool FCRestFormatter::JoinWithinBeats(FCNoteEntryLayer* layer, const FCMusicRegion* region) {
    bool joined = false;
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        if (entry->GetDuration() == 0 || !IsEligibleRest(entry, region)) continue;
        if (JoinInBeat(entry, region)) joined = true;
    }
    return joined;
}

bool FCRestFormatter::JoinToMeasureSpans(FCNoteEntryLayer* layer, const FCMusicRegion* region) {
    bool joined = false;
    for (int index = 0; index < layer->GetCount(); ++index) {
        FCNoteEntry* entry = layer->GetItemAt(index);
        // The tuplet test has to stand here, because JoinToSpan checks only the rests that follow
        // the first.
        if (entry->GetDuration() == 0 || entry->IsInTuplet() || !IsEligibleRest(entry, region)) {
            continue;
        }
        if (JoinToMeasureSpan(entry, region)) joined = true;
    }
    return joined;
}

bool FCRestFormatter::JoinToMeasureSpan(FCNoteEntry* rest, const FCMusicRegion* region) {
    if (JoinToSpan(rest, region, QuarterUnit, 0, WholeMeasure)) return true;
    if (!allowHalfMeasureRests_) return false;
    FCTimeSignature* timeSignature = TimeSignatureOf(rest);
    if (timeSignature == nullptr || IsComposite(timeSignature) || timeSignature->GetBeats() != 4) {
        return false;
    }
    std::int32_t beat = timeSignature->GetBeatDuration();
    return JoinToSpan(rest, region, beat, 0, 2 * beat) ||
           JoinToSpan(rest, region, beat, 2 * beat, 2 * beat);
}

bool FCRestFormatter::SplitRestAtBeat(FCNoteEntryLayer* layer, FCNoteEntry* rest) {
    return CutRestAtBeat(layer, rest);
}

bool FCRestFormatter::CutRestAtBeat(FCNoteEntryLayer* layer, FCNoteEntry* rest) {
    if (rest->IsInTuplet() || IsMeasureRest(rest)) return false;
    const FCBeamBeatInfo* beats = BeatsOf(rest);
    std::int32_t position = rest->GetMeasurePos();
    std::int32_t duration = rest->GetDuration();
    std::int32_t firstBeat = beats->FindBeat(position);
    std::int32_t lastBeat = beats->FindBeat(position + duration - 1);
    if (firstBeat == -1 || lastBeat == -1 || firstBeat == lastBeat) return false;
    FCNoteEntry* added = layer->InsertEntriesAfter(rest, 1);
    if (added == nullptr) {
        // A read-only frame takes no entries; anywhere else the host refused.
        failed_ = !rest->IsInReadOnlyFrame();
        return false;
    }
    added->SetFlagBit(FCNoteEntry::RewrittenBit, true);
    added->MakeRest();
    std::int32_t beatStart = beats->GetItemAt(firstBeat + 1)->GetStart();
    std::int32_t before = beatStart - position;
    added->SetMeasurePos(beatStart);
    added->SetDuration(duration - before);
    rest->SetDuration(before);
    return true;
}

bool FCRestFormatter::CombineRestsInBeat(FCNoteEntryLayer* layer, FCNoteEntry* rest,
                                         const FCMusicRegion* region) {
    failed_ = false;
    return JoinInBeat(rest, region) && EraseJoined(layer, true);
}

bool FCRestFormatter::CombineRestsToSpan(FCNoteEntryLayer* layer, FCNoteEntry* rest,
                                         const FCMusicRegion* region, std::int32_t unit,
                                         std::int32_t start, std::int32_t target) {
    failed_ = false;
    // The caller must pass an eligible rest outside a tuplet, since the join tests only the
    // followers.
    return JoinToSpan(rest, region, unit, start, target) && EraseJoined(layer, true);
}

bool FCRestFormatter::JoinInBeat(FCNoteEntry* rest, const FCMusicRegion* region) {
    if (rest->IsInTuplet()) return false;
    const FCBeamBeatInfo* beats = BeatsOf(rest);
    std::int32_t beat = beats->FindBeat(rest->GetMeasurePos());
    if (beat == -1) return false;
    // The last beat of a measure takes whatever follows it in the measure.
    bool lastBeat = beat == beats->GetCount() - 1;
    std::vector<std::int32_t> durations{rest->GetDuration()};
    for (FCNoteEntry* next = rest->GetNext(); next != nullptr; next = next->GetNext()) {
        if (!ContinuesRun(rest, next, region)) break;
        if (!lastBeat && beats->FindBeat(next->GetMeasurePos()) != beat) break;
        durations.push_back(next->GetDuration());
    }
    std::int32_t total = 0;
    for (std::int32_t duration : durations) total += duration;
    for (auto count = static_cast<int>(durations.size()); count >= 2; --count) {
        if (IsPlainOrDottedLength(total)) {
            JoinRun(rest, count - 1, total);
            return true;
        }
        total -= durations[static_cast<std::size_t>(count - 1)];
    }
    return false;
}

bool FCRestFormatter::JoinToSpan(FCNoteEntry* rest, const FCMusicRegion* region, std::int32_t unit,
                                 std::int32_t start, std::int32_t target) {
    FCTimeSignature* timeSignature = TimeSignatureOf(rest);
    if (timeSignature == nullptr || IsComposite(timeSignature)) return false;
    if (rest->GetMeasurePos() != start || rest->GetDuration() == target) return false;
    if (MeasureLength(timeSignature) != 4 * unit) return false;
    std::int32_t total = rest->GetDuration();
    int taken = 0;
    for (FCNoteEntry* next = rest->GetNext(); next != nullptr && total < target;
         next = next->GetNext()) {
        if (!ContinuesRun(rest, next, region)) break;
        total += next->GetDuration();
        ++taken;
    }
    if (taken == 0 || total != target) return false;
    JoinRun(rest, taken, total);
    return true;
}

// The count leaves out the first rest, and the caller has already walked that many followers, so
// they exist. They stay in the layer with no duration, which keeps the indices of the running walk
// valid.
void FCRestFormatter::JoinRun(FCNoteEntry* rest, int count, std::int32_t total) {
    rest->SetDuration(total);
    FCNoteEntry* next = rest->GetNext();
    for (int joined = 0; joined < count; ++joined, next = next->GetNext()) next->SetDuration(0);
}
