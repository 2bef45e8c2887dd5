/*
 * Answers what depends on the host version for the detail records, asking anew at each call, and
 * carries out the saving of a new articulation and the search for one by definition number.
 */
#include "model/entrydetails.h"

#include "model/noteentry.h"
#include "shell/hostversion.h"

fx::Stamp FCArticulationDef::GetVersionStamp() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? fx::FirstUnicodeHost : fx::OldestHost;
}

// The size must go with the stamp above: both switch at FirstUnicodeHost.
std::int32_t FCArticulationDef::GetDataSize() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? 60 : 48;
}

std::uint32_t FCArticulationDef::GetMainSymbol() {
    return fx::HostIsAtLeast(0x11000000) ? Field32(0) : Field8(0);
}

std::uint8_t FCArticulationDef::GetFlagsByte() {
    return Field8(fx::HostIsAtLeast(0x11000000) ? 24 : 22);
}

fx::Stamp FCAccidentalMod::GetVersionStamp() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? fx::FirstUnicodeHost : 0x07000000;
}

fx::Stamp FCNoteheadMod::GetVersionStamp() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? fx::FirstUnicodeHost : 0x07000000;
}

bool FCArticulation::SaveNewAt(FCNoteEntry* entry, std::uint16_t inci) {
    if (entry == nullptr) return false;
    SetNoteEntry(entry);
    SetEntryDetailKeys(entry->GetEntryNumber(), inci);
    // The keys have to be in place before this call. The entry's flag is set only after it
    // succeeds, so a failed save does not mark the entry as having an articulation.
    if (!CreateWithCurrentKeys()) return false;
    TakeSaveSizeAsLoaded();
    SetEntryFlag(entry, true);
    return true;
}

bool FCArticulations::HasDefinition(std::uint16_t definitionNumber) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetDefinitionNumber() == definitionNumber) return true;
    }
    return false;
}
