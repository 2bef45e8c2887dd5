// Rewrites the rests that the split tasks leave behind into the notation a copyist would write:
// rests cut at beat starts, joined within a beat into one plain or dotted rest, and joined into
// whole-measure and half-measure rests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/base.h"

class FCCell;
class FCMusicRegion;
class FCNoteEntry;
class FCNoteEntryLayer;
class FCTimeSignature;

class FCBeamBeatInfoElement : public __FCBase {
public:
    explicit FCBeamBeatInfoElement(std::int32_t start) : start_(start) {}
    const char* ClassName() const override { return "FCBeamBeatInfoElement"; }
    std::int32_t GetStart() const { return start_; }

private:
    std::int32_t start_;
};

// The beats of one measure in ascending order of their starts; the first starts at 0.
class FCBeamBeatInfo : public __FCCollection {
public:
    const char* ClassName() const override { return "FCBeamBeatInfo"; }
    FCBeamBeatInfoElement* GetItemAt(int index) const {
        return static_cast<FCBeamBeatInfoElement*>(__FCCollection::GetItemAt(index));
    }

    // Empty when a composite signature's top and bottom disagree on their groups.
    void BuildFromTimeSignature(FCTimeSignature* timeSignature);
    // The beat a position lies in, -1 when there are no beats.
    std::int32_t FindBeat(std::int32_t position) const;

private:
    void AddBeat(std::int32_t start) { Add(new FCBeamBeatInfoElement(start)); }
    void BuildComposite(FCTimeSignature* timeSignature);
};

class FCRestFormatter : public __FCBase {
public:
    explicit FCRestFormatter(bool allowHalfMeasureRests);
    ~FCRestFormatter() override;
    const char* ClassName() const override { return "FCRestFormatter"; }

    // The layer must be loaded; on return it is saved and may have been loaded again. Both
    // tell whether anything changed, and give false once the host refused a write, which ends
    // the work.
    bool SimplifyRests(FCNoteEntryLayer* layer, const FCMusicRegion* region);
    // Changes a caller makes in memory to the simplified layer's entries; the measures, in
    // order, whose frames they changed.
    using Finish = std::function<std::vector<int>(FCNoteEntryLayer*)>;
    // The same, with the finish run before the last joins are erased, so that the layer's last
    // save takes the finish's changes too; without joins only the measures the finish changed
    // are saved. What the finish changes is the caller's, not counted here.
    bool SimplifyRests(FCNoteEntryLayer* layer, const FCMusicRegion* region, const Finish& finish);
    // Every layer of every staff of the region.
    bool SimplifyRegionRests(const FCMusicRegion* region);
    // Whether the last simplification ended at a refused write, which false alone does not
    // tell apart from nothing to simplify.
    bool HasFailed() const { return failed_; }

    bool SplitRestAtBeat(FCNoteEntryLayer* layer, FCNoteEntry* rest);
    // Each join on its own, the layer saved and loaded again after it.
    bool CombineRestsInBeat(FCNoteEntryLayer* layer, FCNoteEntry* rest,
                            const FCMusicRegion* region);
    // Joins the rest and those after it into one rest of the target duration when it starts
    // at the given place of a measure of four units.
    bool CombineRestsToSpan(FCNoteEntryLayer* layer, FCNoteEntry* rest, const FCMusicRegion* region,
                            std::int32_t unit, std::int32_t start, std::int32_t target);
    static bool IsPlainOrDottedLength(std::int32_t duration);

private:
    using CellKey = std::pair<std::int32_t, std::int32_t>;

    bool CutAtBeats(FCNoteEntryLayer* layer, const FCMusicRegion* region);
    bool JoinWithinBeats(FCNoteEntryLayer* layer, const FCMusicRegion* region);
    bool JoinToMeasureSpans(FCNoteEntryLayer* layer, const FCMusicRegion* region);
    bool JoinToMeasureSpan(FCNoteEntry* rest, const FCMusicRegion* region);
    // The joins in the entries only: the joined rests are left with no duration.
    bool JoinInBeat(FCNoteEntry* rest, const FCMusicRegion* region);
    bool JoinToSpan(FCNoteEntry* rest, const FCMusicRegion* region, std::int32_t unit,
                    std::int32_t start, std::int32_t target);
    // Gives the first rest the total duration and the others none; the pass erases them.
    static void JoinRun(FCNoteEntry* rest, int count, std::int32_t total);
    // Erases the rests the pass joined, saves the layer and, unless last, loads it again.
    bool EraseJoined(FCNoteEntryLayer* layer, bool reload);
    // The last erase when nothing was cut: the frames it saved are not saved again.
    bool EraseLastJoined(FCNoteEntryLayer* layer);
    // Saves the layer and, unless last, loads it again.
    bool SaveAndReload(FCNoteEntryLayer* layer, bool reload);
    bool SaveMeasures(FCNoteEntryLayer* layer, const std::vector<int>& measures);
    bool CutRestAtBeat(FCNoteEntryLayer* layer, FCNoteEntry* rest);
    bool IsMeasureRest(const FCNoteEntry* rest);

    // The time signature and beats of the entry's measure, read once for the formatter's life:
    // the walks ask them for every rest, of every layer of a staff, and no task changes a time
    // signature while it formats rests.
    FCTimeSignature* TimeSignatureOf(const FCNoteEntry* entry);
    const FCBeamBeatInfo* BeatsOf(const FCNoteEntry* entry);

    std::map<CellKey, std::unique_ptr<FCCell>> cells_;
    std::map<CellKey, std::unique_ptr<FCBeamBeatInfo>> beats_;
    // The walks ask for one measure's rests in a row: the last answers spare the lookups.
    std::optional<std::pair<CellKey, FCTimeSignature*>> lastTimeSignature_;
    std::optional<std::pair<CellKey, const FCBeamBeatInfo*>> lastBeats_;
    bool allowHalfMeasureRests_;
    // The steps report what they changed; a refused write is kept here and stops every walk.
    bool failed_ = false;
};
