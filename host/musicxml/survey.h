// What a score holds, for `zklamello info`, and its music as text, so that two documents can be
// compared musically (the round trip): every cell's entries with their pitches, durations, ties,
// tuplets, grace and stem flags, the clefs and keys, and the marks attached to entries.
#pragma once

#include <string>

#include "host/finale.h"

namespace musicxml {

std::string DescribeScore(const host::Finale& finale);

std::string MusicOf(const host::Finale& finale);

// The first line where two texts of MusicOf differ, "" when they are the same.
std::string FirstDifference(const std::string& before, const std::string& after);

}  // namespace musicxml
