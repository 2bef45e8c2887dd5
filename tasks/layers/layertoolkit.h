// Copying and moving one layer of each staff of a region to another layer or staff, with what
// the host attaches to the layer's entries: entry details, entry-attached smart shapes, beam and
// stem modifications and layer-assigned expressions. Layers are numbered 1 to 4.
#pragma once

#include <memory>

#include "core/base.h"
#include "model/entrydetails.h"
#include "tasks/layers/outcome.h"

class FCMusicRegion;
class FCNoteEntryLayer;

// Which layer a copy takes, where it puts it and what it takes along.
struct LayerCopy {
    int sourceLayer = 1;
    int destinationLayer = 1;
    bool isMove = false;
    // Copy onto a destination layer that holds entries (they go); else such a staff is left.
    bool overwrite = false;
    bool copyExpressions = false;
    // 0 stands for each slot's own staff.
    int destinationStaffID = 0;
};

class FCLayerToolkit : public __FCBase {
public:
    FCLayerToolkit() = default;
    FCLayerToolkit(const FCLayerToolkit&) = delete;
    FCLayerToolkit& operator=(const FCLayerToolkit&) = delete;
    ~FCLayerToolkit() override = default;

    const char* ClassName() const override { return "FCLayerToolkit"; }

    // True when any staff changed; false also when the host refused a write, which ends the
    // copy.
    bool CopyLayer(const FCMusicRegion& region, const LayerCopy& copy);

    // Each measure of the region on its own: measures whose destination layer holds entries
    // keep both layers as they were.
    bool MoveNonConflictingMeasures(const FCMusicRegion& region, int sourceLayer,
                                    int destinationLayer);

    // The beam and stem modifications of the source's note entries, each to be saved on the
    // copied entry at the same place once the copy has its entry numbers.
    void CollectBeamStemMods(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
    // Saves them and then the copy, which takes their markers. False when the host refused a
    // write; the buffers are empty afterwards either way.
    [[nodiscard]] bool SaveCollectedMods(FCNoteEntryLayer* copy);

private:
    struct SlotCopy;

    Outcome CopyRegion(const FCMusicRegion& region, const LayerCopy& copy);
    Outcome CopySlot(const FCMusicRegion& region, const SlotCopy& slot);
    FCNoteEntryLayer* MakeCopy(FCNoteEntryLayer* source, FCNoteEntryLayer* destination,
                               const SlotCopy& slot, bool bare);
    Outcome SaveBareCopy(const SlotCopy& slot, FCNoteEntryLayer* source,
                         std::unique_ptr<FCNoteEntryLayer> copy);
    Outcome SaveBareCopyByMeasure(const SlotCopy& slot, FCNoteEntryLayer* source,
                                  FCNoteEntryLayer* destination);
    bool FollowWithExpressions(const SlotCopy& slot);
    Outcome CopyAttachments(const SlotCopy& slot, FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
    void CollectEntryMods(FCNoteEntry* source, FCNoteEntry* target);
    void CollectSecondaryBeamMods(FCNoteEntry* source, FCNoteEntry* target);
    bool HasCollectedMods() const;
    void ClearBuffers();

    // Empty between operations; each buffered record names its target entry as its owner.
    FCPrimaryBeamMods primaryBeamMods_;
    __FCCollection secondaryBeamMods_;
    FCBrokenBeamMods brokenBeamMods_;
    FCCustomStemMods customStemMods_;
    FCStemMods stemMods_;
    FCSecondaryBeamBreakMods secondaryBeamBreakMods_;
};

// These copy the records of the source's entries onto the copied entries at the same places, and
// do nothing unless the two layers hold the same, non-zero number of entries; false then, and
// when the host refused a write. The copy comes saved, and is saved again only when they marked
// any of its entries.
[[nodiscard]] bool CopyEntryDetails(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
// Shapes whose both ends are entries of the source; the copies lie on the copy's staff.
[[nodiscard]] bool CopyEntrySmartShapes(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
// Shapes with one end in the source and the other elsewhere (another layer or staff): that end
// moves to the copied entry at the same place, so that moving music never loses them. False
// when the host refused a write.
[[nodiscard]] bool MoveCrossingShapeEnds(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
