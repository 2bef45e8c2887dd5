#include "model/smartshapes.h"

#include "model/noteentry.h"

void FCSmartShapeEntryMark::SetEntryFlag(FCNoteEntry* entry, bool on) {
    if (entry != nullptr) entry->SetSmartShapeFlag(on);
}
