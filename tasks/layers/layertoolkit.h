// Copying and moving one layer of each staff of a region to another layer or staff, with what
// the host attaches to the layer's entries: entry details, entry-attached smart shapes, beam and
// stem modifications and layer-assigned expressions. Layers are numbered 1 to 4.
#pragma once

#include "core/base.h"
#include "model/entrydetails.h"

class FCMusicRegion;
class FCNoteEntryLayer;

class FCLayerToolkit : public __FCBase {
public:
    FCLayerToolkit() = default;
    FCLayerToolkit(const FCLayerToolkit&) = delete;
    FCLayerToolkit& operator=(const FCLayerToolkit&) = delete;
    ~FCLayerToolkit() override = default;

    const char* ClassName() const override { return "FCLayerToolkit"; }

    // A destination staff of 0 stands for each slot's own staff. True when any staff changed.
    bool CopyLayer(const FCMusicRegion& region, bool isMove, int sourceLayer,
                   int destinationLayer, bool overwrite, bool copyExpressions,
                   int destinationStaffID);

    // Each measure of the region on its own: measures whose destination layer holds entries
    // keep both layers as they were.
    bool MoveNonConflictingMeasures(const FCMusicRegion& region, int sourceLayer,
                                    int destinationLayer);

    // The beam and stem modifications of the source's note entries, each to be saved on the
    // copied entry at the same place once the copy has its entry numbers.
    void CollectBeamStemMods(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
    bool SaveCollectedMods(FCNoteEntryLayer* copy);

private:
    struct SlotCopy;

    bool CopySlot(const FCMusicRegion& region, const SlotCopy& slot);
    void CollectEntryMods(FCNoteEntry* source, FCNoteEntry* target);
    void ClearBuffers();

    // Empty between operations; each buffered record names its target entry as its owner.
    FCPrimaryBeamMods primaryBeamMods_;
    __FCCollection secondaryBeamMods_;
    FCBrokenBeamMods brokenBeamMods_;
    FCCustomStemMods customStemMods_;
    FCStemMods stemMods_;
    FCSecondaryBeamBreakMods secondaryBeamBreakMods_;
};

// Both copy the records of the source's entries onto the copied entries at the same places, and
// do nothing unless the two layers hold the same, non-zero number of entries.
bool CopyEntryDetails(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
// Shapes whose both ends are entries of the source; the copies lie on the copy's staff.
bool CopyEntrySmartShapes(FCNoteEntryLayer* source, FCNoteEntryLayer* copy);
