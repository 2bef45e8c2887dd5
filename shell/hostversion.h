// The version number Finale announced when it registered the plug-in; 0 until then, so every
// version test takes the side of the oldest hosts.
#pragma once

#include <cstdint>

namespace fx {

// The host versions at which record layouts and host calls change, by their major number (the
// high byte). A layout that changed at a version carries that version as its record stamp.
// The oldest host the plug-in runs on, which is also the version it answers Finale with.
constexpr std::uint32_t HostVersion15 = 0x0F000000;
// The settings folder gets a path kind of its own.
constexpr std::uint32_t HostVersion16 = 0x10000000;
// Texts pass as UTF-16; newer staff, clef, articulation, accidental, notehead and percussion
// layout records.
constexpr std::uint32_t HostVersion17 = 0x11000000;
// Newer measure, staff and entry metrics layouts; the host redraws changed notes by itself.
constexpr std::uint32_t HostVersion18 = 0x12000000;

std::uint32_t HostVersion();
void SetHostVersion(std::uint32_t version);

inline bool HostIsAtLeast(std::uint32_t version) { return HostVersion() >= version; }

}  // namespace fx
