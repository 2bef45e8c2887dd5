// Browsers walk the score one unit at a time without holding it: each unit is loaded, handed
// to the handler item by item, and let go again.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "model/records.h"

class FCCell;
class FCMusicRegion;
class FCNoteEntry;

class __FCBrowserBase : public __FCIteratorBase {
public:
    const char* ClassName() const override { return "__FCBrowserBase"; }
    // A browser holds no items between units, so it has no indexes to hand out.
    int ForEachIndex(FCIteratorHandler*) override { return 0; }
};

// Walks the records of one kind from the first on.
class __FCBrowserBaseData : public __FCBrowserBase {
public:
    const char* ClassName() const override { return "__FCBrowserBaseData"; }
    int ForEach(FCIteratorHandler* handler) override;
    // The first record that the handler accepts; the caller owns it.
    __FCBase* FindFirst(FCIteratorHandler* handler) override;
    virtual __FCBaseData* CreateElement() = 0;
};

class __FCBrowserNoInciOther : public __FCBrowserBaseData {
public:
    const char* ClassName() const override { return "__FCBrowserNoInciOther"; }
};

class FCBrowserMeasures : public __FCBrowserNoInciOther {
public:
    const char* ClassName() const override { return "FCBrowserMeasures"; }
    __FCBaseData* CreateElement() override;
};

// Walks the cells of a region, measures outside and staves inside.
class __FCBrowserRegionBase : public __FCBrowserBase {
public:
    const char* ClassName() const override { return "__FCBrowserRegionBase"; }
    // Over the host's current selection.
    int ForEach(FCIteratorHandler* handler) override;
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    virtual bool ProcessCell(FCCell* cell, FCIteratorHandler* handler,
                             const FCMusicRegion* region) = 0;
    // The number of cells processed; the walk stops at a cell whose handler says stop or whose
    // save fails, and that cell does not count.
    int ForEachCell(FCIteratorHandler* handler, const FCMusicRegion* region);
};

class FCBrowserNoteEntries : public __FCBrowserRegionBase {
public:
    const char* ClassName() const override { return "FCBrowserNoteEntries"; }
    bool ProcessCell(FCCell* cell, FCIteratorHandler* handler,
                     const FCMusicRegion* region) override;
    // Erase the entries that the handler gave duration 0 before the cell is saved.
    void SetEraseFlag(bool erase) { eraseFlag_ = erase; }
    void SetLayerSelection(std::int32_t selection) { layerSelection_ = selection; }

private:
    bool eraseFlag_ = false;
    std::int32_t layerSelection_ = 0;
};
