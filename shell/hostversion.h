// The version number Finale announced when it registered the plug-in; 0 until then, so every
// version test takes the side of the oldest hosts.
#pragma once

#include <cstdint>

namespace fx {

std::uint32_t HostVersion();
void SetHostVersion(std::uint32_t version);

inline bool HostIsAtLeast(std::uint32_t version) { return HostVersion() >= version; }

}  // namespace fx
