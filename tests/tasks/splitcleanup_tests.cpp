// Slurs and articulations left on the rests of a thinned staff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/smartshapes.h"
#include "tasks/staves/splitcleanup.h"
#include "tests/tasks/staves_fixture.h"

namespace {

using namespace staves_testing;

// Drives two cleanups on small scores built from text: slur ends are moved off rests, and
// articulations are taken off rests. The slur tests add a slur, run CleanSlurs and read the raw
// records back, because a slur is held in several places that must agree: the two ends in its
// shape record, marks per entry and per measure, and a bit on the entries. RestArticulations
// reuses the fixture for the second cleanup.
class SplitCleanup : public StavesTest {
protected:
    void CleanSlurs() {
        FCMusicRegion region = Select(1, 1);
        EditScope edit("Split");
        EXPECT_TRUE(MoveSlurEndsOffRests(region));
    }

    // The ends are the entry numbers at bytes 10 and 40 of the shape's record. A shape without a
    // record gives two zeros, so a slur deleted by mistake shows up as a failed comparison.
    std::pair<std::uint32_t, std::uint32_t> EndsOf(std::uint16_t shape) const {
        auto data = finale.Record(ShapeTag, host::OtherKey(shape));
        if (!data) return {0, 0};
        return {bytes::Read32(data->data(), 10), bytes::Read32(data->data(), 40)};
    }

    bool CarriesShapeBit(std::uint16_t measure, int layerIndex, int index) const {
        host::Bytes entries = finale.Entries(1, measure, layerIndex);
        return (bytes::Read16(entries.data() + EntrySize * index, 12) & 0x0020) != 0;
    }

    int EntryMarks(std::uint32_t entry) const {
        int count = 0;
        // A mark's key begins with the number of its entry, so the scan compares the first four
        // bytes of every key.
        for (const auto& [keys, data] : finale.Records(EntryMarkTag)) {
            if (bytes::Read32(keys.data(), 0) == entry) ++count;
        }
        return count;
    }
};

TEST_F(SplitCleanup, SlurEndsMoveFromRestsToTheNearestNotes) {
    finale.Build("staff | rq C4q D4q rq |");
    // The slur runs from the rest at index 0 to the rest at index 3. Its start has to move forward
    // to index 1 and its end back to index 2.
    std::uint16_t slur = AddSlur(1, 1, 0, 1, 3);
    std::uint32_t firstRest = EntryNumber(1, 1, 0, 0);
    CleanSlurs();
    EXPECT_EQ(EndsOf(slur), std::pair(EntryNumber(1, 1, 0, 1), EntryNumber(1, 1, 0, 2)));
    EXPECT_EQ(EntryMarks(firstRest), 0);
    EXPECT_EQ(EntryMarks(EntryNumber(1, 1, 0, 1)), 1);
    EXPECT_FALSE(CarriesShapeBit(1, 0, 0)) << "the rest carries no shape any more";
    EXPECT_TRUE(CarriesShapeBit(1, 0, 1));
}

// Both ends reach the one note between them: the slur goes, with every mark naming it.
TEST_F(SplitCleanup, ASlurWhoseEndsMeetIsDeletedWithItsMarks) {
    finale.Build("staff | rq C4q rh |");
    // The start moves from index 0 to 1 and the end from index 2 to 1, which leaves the slur no
    // span.
    std::uint16_t slur = AddSlur(1, 1, 0, 1, 2);
    CleanSlurs();
    EXPECT_TRUE(ShapeNumbers().empty());
    EXPECT_TRUE(MeasureMarksOf(slur).empty());
    EXPECT_FALSE(CarriesShapeBit(1, 0, 1));
}

// The measure index follows an end that moves across a barline: a mark for every measure the
// slur crosses, center shapes only for middle measures.
TEST_F(SplitCleanup, AnEndMovedAcrossABarlineMovesTheMeasureMarks) {
    finale.Build("staff | C4w | C4w | C4h rh | D4w | E4w |");
    // The start is on the half rest of measure 3, so measures 3, 4 and 5 are marked. Once it moves
    // on to D4, measures 4 and 5 remain with no middle measure between them.
    std::uint16_t slur = AddSlur(1, 3, 1, 5, 0);
    ASSERT_EQ(MeasureMarksOf(slur).size(), 3u);
    CleanSlurs();
    EXPECT_EQ(EndsOf(slur).first, EntryNumber(1, 4, 0, 0));
    EXPECT_EQ(MeasureMarksOf(slur), (std::vector<std::pair<int, int>>{{4, 0}, {5, 0}}));
    EXPECT_TRUE(finale.Records(CenterShapeTag).empty());
}

// Positions in different layers do not order their entries.
TEST_F(SplitCleanup, ASlurBetweenLayersIsKept) {
    finale.Build("staff | C4q D4q E4q F4q L2: G4q A4q B4q C5q |");
    // The start is in layer 2 at index 0 and the end in layer 1 at index 2. Neither is on a rest,
    // so both must come back unchanged.
    std::uint16_t slur = AddSlur(1, 1, 0, 1, 2, 1, 0);
    CleanSlurs();
    EXPECT_EQ(EndsOf(slur), std::pair(EntryNumber(1, 1, 1, 0), EntryNumber(1, 1, 0, 2)));
}

struct DefinitionCase {
    const char* name;
    std::uint32_t symbol;
    std::uint16_t word;
    std::uint8_t byte;
    bool stays;
};

class RestArticulations : public SplitCleanup,
                          public ::testing::WithParamInterface<DefinitionCase> {
protected:
    // Definition 1 as the case gives it, in the current host's layout.
    void PutDefinition(const DefinitionCase& c) {
        // From 0x11000000 on, the record has 60 bytes, a four-byte symbol and the flag byte at 24;
        // before that, 48 bytes, a one-byte symbol and the flag byte at 22. The word is at 10 in
        // both. Symbols in the cases must stay below 256 to fit the older layout.
        bool wide = finale.HostVersion() >= 0x11000000;
        host::Bytes data(wide ? 60 : 48, 0);
        if (wide) {
            bytes::Write32(data.data(), 0, c.symbol);
        } else {
            data[0] = static_cast<std::uint8_t>(c.symbol);
        }
        bytes::Write16(data.data(), 10, c.word);
        data[wide ? 24 : 22] = c.byte;
        finale.PutRecord(ArticulationDefTag, host::OtherKey(1), data);
    }

    void PutArticulation(int index) {
        host::Bytes entries = finale.Entries(1, 1, 0);
        std::uint8_t* entry = entries.data() + EntrySize * index;
        // An articulation needs both this flag on the entry and a record under the entry's number;
        // the test checks that the two are removed together.
        bytes::Write32(entry, 8, bytes::Read32(entry, 8) | 0x00200000);
        finale.PutEntries(1, 1, 0, entries);
        host::Bytes data(12, 0);
        data[0] = 1;
        finale.PutRecord(ArticulationTag, host::EntryDetailKey(EntryNumber(1, 1, 0, index)), data);
    }

    bool HasArticulationFlag(int index) const {
        host::Bytes entries = finale.Entries(1, 1, 0);
        return (bytes::Read32(entries.data() + EntrySize * index, 8) & 0x00200000) != 0;
    }
};

TEST_P(RestArticulations, StayOnlyWhenTheirDefinitionBelongsOnRests) {
    for (std::uint32_t version : {0x12050000u, 0x10000000u}) {
        finale.NewDocument();
        UseHostVersion(version);
        const DefinitionCase& c = GetParam();
        finale.Build("staff | rq C4q rh |");
        // The layout follows the host version, so this has to come after UseHostVersion.
        PutDefinition(c);
        PutArticulation(0);
        PutArticulation(1);
        {
            FCMusicRegion region = Select(1, 1);
            EditScope edit("Split");
            EXPECT_TRUE(RemoveRestArticulations(region));
        }
        EXPECT_EQ(HasArticulationFlag(0), c.stays) << std::hex << version;
        // Two articulations were placed, one on the first rest and one on the note, so one record
        // is left when the rest loses its own.
        EXPECT_EQ(finale.Records(ArticulationTag).size(), c.stays ? 2u : 1u) << std::hex << version;
        EXPECT_TRUE(HasArticulationFlag(1)) << "a note's articulation is never touched";
    }
}

// The last two cases set bit 13 of the word. There byte 4 keeps symbol 46, while byte 2 does not
// keep even symbol 85, which stays when the word is zero.
INSTANTIATE_TEST_SUITE_P(
    Definitions, RestArticulations,
    ::testing::Values(DefinitionCase{"Fermata", 85, 0, 0, true},
                      DefinitionCase{"FermataBelow", 117, 0, 0, true},
                      DefinitionCase{"Staccato", 46, 0, 0, false},
                      DefinitionCase{"MainSymbolFlag", 46, 0, 2, true},
                      DefinitionCase{"AlternateSymbolFlag", 46, 1 << 13, 4, true},
                      DefinitionCase{"AlternateSymbolsWithoutTheirFlag", 85, 3 << 13, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
