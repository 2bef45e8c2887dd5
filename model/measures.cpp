#include "model/measures.h"

#include "shell/hostversion.h"

fx::Stamp FCMeasure::GetVersionStamp() {
    return fx::HostIsAtLeast(0x12000000) ? 0x12000000 : 0x0A000000;
}

std::int32_t FCMeasure::GetDataSize() { return fx::HostIsAtLeast(0x12000000) ? 30 : 26; }

fx::Stamp FCClefDef::GetVersionStamp() {
    return fx::HostIsAtLeast(0x11000000) ? 0x11000000 : 0x0F000000;
}

std::int32_t FCClefDef::GetDataSize() { return fx::HostIsAtLeast(0x11000000) ? 20 : 18; }
