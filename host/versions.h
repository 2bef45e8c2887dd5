// The host versions at which what Finale expects of a plug-in changes. A record layout that
// came with a version carries that version as its stamp.
#pragma once

#include <cstdint>

namespace host {

// The oldest version the stand-in plays.
constexpr std::uint32_t OldestHost = 0x0F000000;
// From this version on texts pass as UTF-16, and staff, clef, articulation and percussion
// records take their Unicode-era layouts.
constexpr std::uint32_t FirstUnicodeHost = 0x11000000;
// From this version on measure and staff records and the entry metrics have their newer layouts.
constexpr std::uint32_t NewLayoutHost = 0x12000000;
// The newest version: what a new stand-in plays, and the stamp of the API calls.
constexpr std::uint32_t NewestHost = 0x12050000;

}  // namespace host
