// The version number Finale announced when it registered the plug-in; 0 until then, so every
// version test takes the side of the oldest hosts.
#pragma once

#include <cstdint>

namespace fx {

// The host versions at which record layouts and host calls change. A layout that came with a
// version carries that version as its record stamp.
// The oldest host the plug-in runs on, which is also the version it answers Finale with.
constexpr std::uint32_t OldestHost = 0x0F000000;
// From this version on the settings folder has a path kind of its own.
constexpr std::uint32_t FirstSettingsPathHost = 0x10000000;
// From this version on texts pass as UTF-16, and staff, clef, articulation, accidental,
// notehead and percussion layout records take their newer layouts.
constexpr std::uint32_t FirstUnicodeHost = 0x11000000;
// From this version on measure and staff records and the entry metrics have their newer
// layouts, and the host redraws changed notes by itself.
constexpr std::uint32_t NewLayoutHost = 0x12000000;

std::uint32_t HostVersion();
void SetHostVersion(std::uint32_t version);

inline bool HostIsAtLeast(std::uint32_t version) { return HostVersion() >= version; }

}  // namespace fx
