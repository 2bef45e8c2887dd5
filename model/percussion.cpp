#include "model/percussion.h"

#include "shell/hostversion.h"

// Older hosts keep the shorter layout notes under another type code.
std::uint32_t FCPercussionLayoutNote::GetTag() {
    return fx::HostIsAtLeast(0x11000000) ? 0x534F4469 : 0x4F024469;
}

std::int32_t FCPercussionLayoutNote::GetDataSize() {
    return fx::HostIsAtLeast(0x11000000) ? 20 : 12;
}
