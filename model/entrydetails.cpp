#include "model/entrydetails.h"

#include "shell/hostversion.h"

fx::Stamp FCArticulationDef::GetVersionStamp() {
    return fx::HostIsAtLeast(0x11000000) ? 0x11000000 : 0x0F000000;
}

std::int32_t FCArticulationDef::GetDataSize() { return fx::HostIsAtLeast(0x11000000) ? 60 : 48; }

fx::Stamp FCAccidentalMod::GetVersionStamp() {
    return fx::HostIsAtLeast(0x11000000) ? 0x11000000 : 0x07000000;
}

fx::Stamp FCNoteheadMod::GetVersionStamp() {
    return fx::HostIsAtLeast(0x11000000) ? 0x11000000 : 0x07000000;
}
