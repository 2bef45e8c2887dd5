// What a task did to each staff, as a musician counts it: notes, rests and markings before and
// after.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/finale.h"

namespace cli {

struct StaffCounts {
    int notes = 0;
    int rests = 0;
    // Articulations on the staff's entries and expressions on the staff.
    int markings = 0;
    int lyrics = 0;  // syllables on the staff's entries
    // The staff's entries as the document holds them, to see a change the counts miss.
    std::string music;
    std::string label;
};

using ScoreCounts = std::map<std::uint16_t, StaffCounts>;

ScoreCounts CountStaves(const host::Finale& finale);

// One line per staff that changed, in staff order; "" when none did.
std::string DescribeChanges(const ScoreCounts& before, const ScoreCounts& after);

}  // namespace cli
