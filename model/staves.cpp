#include "model/staves.h"

#include "shell/hostversion.h"

fx::Stamp FCStaff::GetVersionStamp() {
    if (fx::HostIsAtLeast(0x12000000)) return 0x12000000;
    if (fx::HostIsAtLeast(0x11000000)) return 0x11000000;
    return 0x0F000000;
}

std::int32_t FCStaff::GetDataSize() {
    if (fx::HostIsAtLeast(0x12000000)) return 136;
    if (fx::HostIsAtLeast(0x11000000)) return 132;
    return 114;
}
