// Warnings as the command prints them: gathered per kind and part, measures as ranges.
#include <gtest/gtest.h>

#include "host/musicxml/report.h"

namespace {

TEST(GatheredWarnings, OneLinePerKindAndPartInFirstOrderWithMeasureRanges) {
    // P4's measures arrive as 5, 1, 2, 3, 12, 13, so they have to be put in order before
    // neighbours can join into ranges. The last entry has no part and measure 0, and must come out
    // as its bare text, without "part" or "in measure".
    const musicxml::Warnings warnings = {
        {{"P4", 5}, "lyrics not represented"},  {{"P4", 1}, "lyrics not represented"},
        {{"P1", 2}, "sound not represented"},   {{"P4", 2}, "lyrics not represented"},
        {{"P4", 3}, "lyrics not represented"},  {{"P2", 7}, "lyrics not represented"},
        {{"P4", 12}, "lyrics not represented"}, {{"P4", 13}, "lyrics not represented"},
        {{"", 0}, "the file's own warning"},
    };
    // P4 leads because its warning came first, though P1 and P2 sort before it.
    const std::vector<std::string> expected = {
        "part P4: lyrics not represented in measures 1\u20133, 5, 12\u201313",
        "part P1: sound not represented in measure 2",
        "part P2: lyrics not represented in measure 7",
        "the file's own warning",
    };
    EXPECT_EQ(musicxml::Gathered(warnings), expected);
}

}  // namespace
