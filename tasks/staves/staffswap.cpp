/*
 * Exchanges the music of the first and the last selected staff: each is copied to the clipboard,
 * the target slots of the two copies are exchanged, and both are pasted and then released. When
 * clefs are to be retained, the clefs of the start measure are read before the paste and written
 * afterwards to the cell frame holds of each staff, except where a hold has a fixed clef.
 */
#include "tasks/staves/staffswap.h"

#include <cstdint>

#include "model/measures.h"
#include "model/region.h"
#include "model/staves.h"
#include "tasks/staves/stavesfromlayers.h"

namespace {

std::uint8_t ClefAtStart(const FCMusicRegion& region, int staffID) {
    FCCurrentStaffSpec staffSpec;
    if (!staffSpec.LoadFor(static_cast<std::uint16_t>(staffID),
                           static_cast<std::uint16_t>(region.GetStartMeasure()), 0)) {
        return 0;
    }
    return staffSpec.GetFirstClef();
}

bool SetUnfixedClefs(const FCMusicRegion& region, std::uint8_t clef) {
    FCCellFrameHolds holds;
    holds.LoadAllInRegion(&region);
    for (int index = 0; index < holds.GetCount(); ++index) {
        FCCellFrameHold* hold = holds.GetItemAt(index);
        if (hold->IsClefFixed()) continue;
        hold->SetClef(clef);
        if (!hold->Save()) return false;
    }
    return true;
}

}  // namespace

// Both staves are copied before either is pasted over: pasting the top staff's music onto the
// bottom staff before its own music is on the clipboard would lose it.
bool FCStavesSwapper::SwapStaves() {
    FCMusicRegion selection;
    if (!selection.SetCurrentSelection()) return false;
    int top = selection.CalcStaffInSlot(selection.GetStartSlot());
    int bottom = selection.CalcStaffInSlot(selection.GetEndSlot());
    if (top < 1 || bottom < 1 || top == bottom) return false;

    FCMusicRegion topMusic = NarrowToStaff(selection, top);
    FCMusicRegion bottomMusic = NarrowToStaff(selection, bottom);
    bool copied = topMusic.CopyMusic() && bottomMusic.CopyMusic();
    std::uint8_t topClef = 0;
    std::uint8_t bottomClef = 0;
    if (copied && retainClefs_) {
        topClef = ClefAtStart(selection, top);
        bottomClef = ClefAtStart(selection, bottom);
    }
    bool pasted = false;
    if (copied) {
        // The slots are saved first because both regions are now aimed elsewhere: with staves in
        // slots 2 and 5, topMusic ends at 5 and bottomMusic at 2.
        std::int16_t topSlot = topMusic.GetStartSlot();
        std::int16_t bottomSlot = bottomMusic.GetStartSlot();
        topMusic.SetStartSlot(bottomSlot);
        topMusic.SetEndSlot(bottomSlot);
        bottomMusic.SetStartSlot(topSlot);
        bottomMusic.SetEndSlot(topSlot);
        pasted = topMusic.PasteMusic() && bottomMusic.PasteMusic();
    }
    bool released = true;
    // This runs whether or not the copies and pastes worked; a token of 0 means there is nothing
    // to release.
    for (FCMusicRegion* music : {&topMusic, &bottomMusic}) {
        if (music->GetClipboardToken() != 0 && !music->ReleaseMusic()) released = false;
    }
    if (!pasted || !released) return false;
    // After the exchange bottomMusic lies on the top staff, so it takes topClef, and topMusic
    // takes bottomClef.
    if (retainClefs_ &&
        (!SetUnfixedClefs(bottomMusic, topClef) || !SetUnfixedClefs(topMusic, bottomClef))) {
        return false;
    }
    if (selection.IsInCurrentDocument()) selection.MakeCurrentSelection();
    return true;
}
