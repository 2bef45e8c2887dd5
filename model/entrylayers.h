// The loaders of note entries: the layers of one staff in one measure (a cell), one layer of a
// staff over a range of measures, and all layers of a staff. A loader owns the host frames it
// loaded; its entry objects point into them and are rebuilt or retargeted when frames change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/noteentry.h"

class FCNoteEntryCell : public __FCNoteEntryCollection {
public:
    // Layer selections besides a single layer number 1 to 4 and a mask of 0x100 ... 0x800.
    static constexpr std::int32_t NoLayers = -3;
    static constexpr std::int32_t HiddenLayers = -2;
    static constexpr std::int32_t AllLayers = -1;
    static constexpr std::int32_t ShownLayers = 0;

    FCNoteEntryCell(std::int32_t measure, std::int32_t staffID)
        : measure_(measure), staffID_(staffID) {}
    FCNoteEntryCell(const FCNoteEntryCell&) = delete;
    FCNoteEntryCell& operator=(const FCNoteEntryCell&) = delete;
    ~FCNoteEntryCell() override;

    const char* ClassName() const override { return "FCNoteEntryCell"; }
    void SetLayerSelection(std::int32_t selection) { layerSelection_ = selection; }
    void SetLoadFlag(bool load) { loadFlag_ = load; }
    std::int32_t GetMeasure() const { return measure_; }
    std::int32_t GetStaff() const { return staffID_; }

    [[nodiscard]] bool Load();
    [[nodiscard]] bool Save();
    [[nodiscard]] bool EraseZeroDurationEntries();
    void FreeFrames();
    // The frame of a layer index, null when that layer was not loaded.
    fx::Frame* GetFrame(int layerIndex) const;

private:
    bool WantsLayer(int layerIndex) const;
    void BuildEntries();
    [[nodiscard]] bool EraseFromFrame(fx::Frame* frame);

    std::vector<fx::Frame*> frames_;
    std::int32_t measure_;
    std::int32_t staffID_;
    std::int32_t layerSelection_ = ShownLayers;
    bool loadFlag_ = true;
};

class FCNoteEntryLayer : public __FCNoteEntryCollection {
public:
    // A last measure of -1 stands for the end of the score as the host reports it.
    FCNoteEntryLayer(int layerIndex, int staffID, int firstMeasure, int lastMeasure);
    FCNoteEntryLayer(const FCNoteEntryLayer&) = delete;
    FCNoteEntryLayer& operator=(const FCNoteEntryLayer&) = delete;
    ~FCNoteEntryLayer() override;

    const char* ClassName() const override { return "FCNoteEntryLayer"; }
    void SetLoadFlag(bool load) { loadFlag_ = load; }
    void SetVisibleOnly(bool visibleOnly) { visibleOnly_ = visibleOnly; }
    // For a layer to be copied: Load keeps its records as loaded, so that the copies need not
    // load its frames again.
    void SetKeepLoadedRecords(bool keep) { keepLoadedRecords_ = keep; }
    // For a layer copied before anything changes or saves its entries: the copies take its
    // frames' records as they stand, neither kept aside at loading nor loaded again.
    void SetCopyFromFrames(bool fromFrames) { copyFromFrames_ = fromFrames; }
    int GetLayerIndex() const { return layerIndex_; }
    int GetStaff() const { return staffID_; }
    int GetStartMeasure() const { return firstMeasure_; }
    int GetEndMeasure() const { return lastMeasure_; }
    // The frame of a measure of the layer's range, null when it was left out.
    fx::Frame* GetFrame(int measure) const;
    // A read-only frame loads but does not go back to the host.
    bool HasReadOnlyFrame() const;
    // Deletes every entry from the writable frames, with its attachments; the frames go back to
    // the host when the layer is saved. False when the host refused, the entries then still
    // those of the frames.
    [[nodiscard]] bool DeleteAllEntries();

    [[nodiscard]] bool Load();
    // Load without entry objects, for a caller that may need no more than the records (a bare
    // copy); GetCount() is 0 until BuildEntriesOfFrames.
    [[nodiscard]] bool LoadFrames();
    // The entry objects for the frames held, for a layer loaded by LoadFrames.
    void BuildEntriesOfFrames();
    [[nodiscard]] bool Save();
    // The frame of one measure of the layer's range alone, for a caller that changed no other
    // since the layer was saved.
    [[nodiscard]] bool SaveMeasure(int measure);
    // The last save of a layer done with: the frames are freed instead of lent again to show
    // the entries the numbers the host gave new records. The layer is left without entries
    // whether the save went through or not.
    [[nodiscard]] bool SaveAndFreeFrames();
    [[nodiscard]] bool EraseZeroDurationEntries();
    // The erase followed by a save of the whole layer, each frame saved once: the erase saves
    // those it erased from.
    [[nodiscard]] bool EraseZeroDurationEntriesAndSave();
    // What erasing every entry at zero duration leaves, without looking the entries up again:
    // DeleteAllEntries, then each frame it emptied saved. False when an entry has no number yet
    // or the host refused.
    [[nodiscard]] bool EraseAllEntries();
    // EraseAllEntries for a layer loaded by LoadFrames, with no entry object built: the records
    // of the writable frames go with what may be attached to them, in the same order of writes.
    [[nodiscard]] bool EraseAllRecords();
    // DeleteEntryAttachments for a layer loaded by LoadFrames.
    [[nodiscard]] bool DeleteRecordAttachments();
    // Whether a record of a writable frame may hold attachments (it carries a marker a copy
    // drops, or is a rest); without one, DeleteRecordAttachments deletes nothing.
    bool MayHoldAttachments() const;
    // False when no measure was all rests, or when erasing them failed.
    [[nodiscard]] bool RemoveRestMeasures();
    [[nodiscard]] FCNoteEntry* InsertEntriesAfter(FCNoteEntry* entry, int count);
    // A copy of the layer's entries as the host holds them in another layer, staff and place;
    // the caller owns it and saves it. Measures this layer loaded, keeping their records, and
    // has not saved since are copied from the records as loaded, whatever the entries changed
    // in memory since: callers copy before they change those cells by other means.
    [[nodiscard]] FCNoteEntryLayer* CreateCopyAt(int layerIndex, int staffID, int firstMeasure);
    // The same copy at the place of a layer loaded over as many measures, whose frames it takes
    // over instead of loading them again; that layer is left without frames.
    [[nodiscard]] FCNoteEntryLayer* CreateCopyInto(FCNoteEntryLayer* destination);
    // Whether an entry carries a marker that a copy drops (those of detail records, shapes and
    // modifications). Without one, nothing follows a copy but its records, so a bare copy will
    // do.
    bool CarriesDroppedMarkers() const;
    // The same copies without entry objects, for a caller that only saves them: no entry is
    // there to see the new numbers, so saving lends no frame again.
    [[nodiscard]] FCNoteEntryLayer* CreateBareCopyAt(int layerIndex, int staffID, int firstMeasure);
    [[nodiscard]] FCNoteEntryLayer* CreateBareCopyInto(FCNoteEntryLayer* destination);
    // The bare copy at the place of a layer loaded over as many measures without entries, saved
    // into its frames a measure at a time, each frame going back to the host as soon as it holds
    // its copy, so that the copy never stands whole; to empty this layer too (a move), each of
    // its frames is erased as EraseAllRecords would right after its copy is saved. For shown
    // layers copied from their frames, into a layer without read-only frames whose layer
    // expressions are seen to first. Both layers are left without frames. False when the host
    // refused a write or a record of this layer has no number yet.
    [[nodiscard]] bool SaveBareCopyInto(FCNoteEntryLayer* destination, bool emptyThis);
    // A frame for every measure of the range, as a layer that loaded has.
    bool HoldsEveryFrame() const;
    // Bare copies of this layer in the cells of another loaded over as many measures, and of
    // that one in this layer's cells, both made before either is saved. Each layer's frames go to
    // the other's copy instead of being loaded again, so both layers are left without frames:
    // for layers that hold every frame, none read-only, and that are not read again. The copies
    // come without frames when the host refused a change to one.
    using CopyPair =
        std::pair<std::unique_ptr<FCNoteEntryLayer>, std::unique_ptr<FCNoteEntryLayer>>;
    [[nodiscard]] CopyPair TradeBareCopies(FCNoteEntryLayer* other);
    // The records of the frames held, whether entry objects stand for them or not.
    int CountRecords() const;
    [[nodiscard]] bool SaveCopiedTuplets(const FCNoteEntryLayer* source);
    // Lends every frame again, its entries pointed at the new records, so that the frames show
    // what the host made of records saved since (tuplet tables).
    [[nodiscard]] bool ReloadFrames();
    // Deletes the attachments of the entries in writable frames, for a layer whose cells a
    // copy is about to replace.
    [[nodiscard]] bool DeleteEntryAttachments();
    void FreeFrames();

private:
    friend class FCNoteEntryLayers;
    // For a caller that asked the host once how far the score reaches for several layers.
    FCNoteEntryLayer(int layerIndex, int staffID, int firstMeasure, int lastMeasure,
                     int scoreEndMeasure);
    int MeasureCount() const { return lastMeasure_ - firstMeasure_ + 1; }
    bool SkipsLayer(int layerIndex) const;
    void BuildEntries();
    bool EveryEntryHasNumber() const;
    [[nodiscard]] bool SaveFrame(int slot);
    [[nodiscard]] bool ReloadFrame(int slot);
    // The frames an erase of everything empties, and their saves once emptied.
    std::vector<fx::Frame*> WritableFramesWithEntries() const;
    [[nodiscard]] bool SaveEmptiedFrames(const std::vector<fx::Frame*>& emptied);
    [[nodiscard]] bool EraseRecordsOfFrame(int slot);
    // After an erase, the entries not marked doomed stand for the frames' records.
    [[nodiscard]] bool KeepSurvivors(const std::vector<bool>& doomed);
    // Positions [first, end) of the entries in a frame of the layer.
    std::pair<int, int> EntriesOf(const fx::Frame* frame) const;
    int PositionOf(const FCNoteEntry* entry) const;
    void RetargetAround(FCNoteEntry* before, FCNoteEntry* after, fx::Frame* frame, int index,
                        int count);
    // An empty copy of the layer's range moved to another layer, staff and first measure.
    FCNoteEntryLayer* PlaceCopy(int layerIndex, int staffID, int firstMeasure) const;
    // A lender's frames stand in for loading the copy's.
    FCNoteEntryLayer* CopyInto(int layerIndex, int staffID, int firstMeasure,
                               FCNoteEntryLayer* lender, bool buildEntries);
    FCNoteEntryLayer* CopyIntoLender(FCNoteEntryLayer* destination, bool buildEntries);
    fx::Frame* TakeFrame(int slot);
    bool CopyMeasureInto(FCNoteEntryLayer* copy, int slot, fx::Frame* destination,
                         int sourceStaffID);
    void KeepLoadedRecords();
    // The records of a slot as loaded, while the host holds them unchanged; null otherwise.
    std::optional<std::span<const std::uint8_t>> LoadedRecords(int slot) const;
    void ForgetLoadedRecords(int slot);

    int layerIndex_;
    int staffID_;
    int firstMeasure_;
    int lastMeasure_;
    bool loadFlag_ = true;
    bool visibleOnly_ = true;
    bool keepLoadedRecords_ = false;
    bool copyFromFrames_ = false;
    std::vector<fx::Frame*> frames_;
    // The records of every frame as loaded, one block for all.
    struct LoadedCell {
        int first = 0;
        int count = -1;
    };
    std::vector<std::uint8_t> loadedRecords_;
    std::vector<LoadedCell> loadedCells_;
};

class FCNoteEntryLayers : public __FCCollection {
public:
    FCNoteEntryLayers(std::int32_t staffID, std::int32_t firstMeasure, std::int32_t lastMeasure)
        : staffID_(staffID), firstMeasure_(firstMeasure), lastMeasure_(lastMeasure) {}

    const char* ClassName() const override { return "FCNoteEntryLayers"; }
    void SetVisibleOnly(bool visibleOnly) { visibleOnly_ = visibleOnly; }
    // For every layer loaded: with it clear, an empty layer loads without frames.
    void SetLoadFlag(bool load) { loadFlag_ = load; }
    [[nodiscard]] bool LoadLayers();
    // Only the layers that hold entries, in layer order, for a caller with nothing to do in an
    // empty one; the items' indexes are then not their layer indexes. False when a layer did
    // not load.
    [[nodiscard]] bool LoadLayersWithEntries();
    FCNoteEntryLayer* GetItemAt(int index) const {
        return static_cast<FCNoteEntryLayer*>(__FCCollection::GetItemAt(index));
    }

private:
    std::int32_t staffID_;
    std::int32_t firstMeasure_;
    std::int32_t lastMeasure_;
    bool visibleOnly_ = true;
    bool loadFlag_ = true;
};

// Deletes one zero-duration entry, and the zero-duration entries right after it, with their
// attachments, from its frame; the layer saves the frame after its last job. It finds the record
// again by entry number, since earlier jobs move records.
class _FCNoteEntryErase : public __FCBase {
public:
    _FCNoteEntryErase(FCNoteEntry* entry, fx::Frame* frame, std::uint32_t entryNumber)
        : entry_(entry), frame_(frame), entryNumber_(entryNumber) {}

    const char* ClassName() const override { return "_FCNoteEntryErase"; }
    FCNoteEntry* GetEntry() const { return entry_; }
    // False when the host refused the deletion or the save.
    [[nodiscard]] bool Run();

private:
    FCNoteEntry* entry_;
    fx::Frame* frame_;
    std::uint32_t entryNumber_;
};

// Normalizes the frame first, as the host takes no other.
[[nodiscard]] fx::Result16 SaveEntryFrame(fx::Frame* frame);
