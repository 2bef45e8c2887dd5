/*
 * Checks how rests are cut at beats, joined again or left alone, and how a time signature is
 * divided into beats. Most tests build a score from text, select measures, run the formatter and
 * compare the notation the host then holds; some first change entry records directly, which must
 * come after the build and before the run. Others load a layer themselves and call a single step,
 * to see that each step saves its own work. Lengths are in units of 1024 to a quarter, so a 4/4
 * measure has 4096.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/bytes.h"
#include "host/frames.h"
#include "model/entrylayers.h"
#include "model/measures.h"
#include "model/region.h"
#include "tasks/layers/restformatter.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;

constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint16_t SmartShapeFlag = 0x0020;

class RestFormatter : public HostTest {
protected:
    // Works on all measures of the first staff, with half-measure rests allowed. The result tells
    // whether a rest was changed, so false is the expected answer for a score that is already
    // right.
    bool Simplify() {
        finale.Select(host::Region::Measures(1, 1, 1, finale.MeasureCount()));
        FCMusicRegion region;
        EXPECT_TRUE(region.SetCurrentSelection());
        FCRestFormatter formatter(true);
        return formatter.SimplifyRegionRests(&region);
    }

    template <typename Change>
    void EditEntry(int entry, Change change) {
        Bytes entries = finale.Entries(1, 1, 0);
        change(host::EntryAt(entries, entry));
        finale.PutEntries(1, 1, 0, entries);
    }

    std::uint32_t EntryNumber(int entry) {
        Bytes entries = finale.Entries(1, 1, 0);
        return host::Read32(host::EntryAt(entries, entry) + host::entryfield::Number);
    }

    // The record is keyed by the entry's number and the entry's flag announces it, so both are
    // set. The flag is ORed in to keep the entry's other bits.
    void PutFermata(int entry) {
        Bytes fermata(12, 0);
        host::Write16(fermata.data(), 9);
        finale.PutRecord(ArticulationTag, host::EntryDetailKey(EntryNumber(entry)), fermata);
        EditEntry(entry, [](std::uint8_t* record) {
            host::Write32(record + host::entryfield::Flags,
                          host::Read32(record + host::entryfield::Flags) | ArticulationFlag);
        });
    }
};

// An empty result also sets the expected return value: Simplify must then report false.
struct RestCase {
    std::string name;
    std::string score;
    std::string result;  // empty: unchanged
};

class RestCases : public RestFormatter, public ::testing::WithParamInterface<RestCase> {};

// The text before the run is taken from the host, not from the case, because the host's notation
// adds what the score left out, such as 4/4 and key 0.
TEST_P(RestCases, WritesRestsAsACopyistWould) {
    EditScope edit;
    const RestCase& c = GetParam();
    finale.Build("staff | " + c.score + " |");
    std::string before = finale.Notation();
    EXPECT_EQ(Simplify(), !c.result.empty());
    EXPECT_EQ(finale.Notation(), c.result.empty() ? before : "staff | " + c.result + " |\n");
}

// In the second case the rest runs from 1024 to 4096 and is cut into quarters at 1024, 2048 and
// 3072; the last two fill the second half of the measure and join. In the seventh the quarter from
// 512 to 1536 crosses the beat at 1024, so it is cut into two eighths, and the one on the beat
// joins the eighth after it. Quarters at 1024 and 2048 stay apart, since a half rest there would
// cross the middle of the measure.
INSTANTIATE_TEST_SUITE_P(
    Rests, RestCases,
    ::testing::Values(
        RestCase{"AHalfRestOnBeatTwoIsCut", "C4q rh C4q", "4/4 key 0 C4q rq rq C4q"},
        RestCase{"ADottedHalfRestOnBeatTwoEndsInAHalfRest", "C4q rh.", "4/4 key 0 C4q rq rh"},
        RestCase{"TwoEighthsJoin", "re re C4q C4h", "4/4 key 0 rq C4q C4h"},
        RestCase{"AnEighthAndASixteenthMakeADottedEighth", "re rs C4s C4q C4h",
                 "4/4 key 0 re. C4s C4q C4h"},
        RestCase{"ThreeSixteenthsMakeADottedEighth", "rs rs rs C4s C4q C4h",
                 "4/4 key 0 re. C4s C4q C4h"},
        RestCase{"AnOffbeatEighthAndTheNextBeatsQuarterStay", "C4e re rq C4h", ""},
        RestCase{"AQuarterAcrossABeatIsCutThenJoinedWithinTheBeat", "C4e rq re C4h",
                 "4/4 key 0 C4e re rq C4h"},
        RestCase{"FourQuartersMakeAWholeRest", "rq rq rq rq", "4/4 key 0 rw"},
        RestCase{"QuartersOnBeatsThreeAndFourMakeAHalfRest", "C4h rq rq", "4/4 key 0 C4h rh"},
        RestCase{"QuartersOnBeatsTwoAndThreeStay", "C4q rq rq C4q", ""},
        RestCase{"EighthsOfTwoBeatsJoinAndThenMakeAHalfRest", "re re re re C4h",
                 "4/4 key 0 rh C4h"},
        RestCase{"NoMeasureRestsInThreeFour", "3/4 rq rq rq", ""},
        // Cut at the beats, these would stay beats of rests: only 4096 units join again.
        RestCase{"AMeasureRestInThreeFourStays", "3/4 rh.", ""},
        RestCase{"AMeasureRestInSixEightStays", "6/8 rh.", ""},
        RestCase{"AMeasureRestInTwoFourStays", "2/4 rh", ""},
        RestCase{"EveryEighthIsABeatInSixEight", "6/8 re re re C4q.", ""},
        RestCase{"TupletRestsAreLeftAlone", "{3:2 re re re} C4q C4h", ""},
        RestCase{"GraceRestsAreLeftAlone", "^rs re re C4q C4h", "4/4 key 0 ^rs rq C4q C4h"}),
    CaseName());

TEST_F(RestFormatter, AFermataRestIsNeverCutOrJoinedAndEndsARun) {
    struct Case {
        std::string score;
        int fermata;
        std::string result;
    };
    for (const Case& c :
         {Case{"C4q rh C4q", 1, "C4q rh C4q"}, Case{"re re C4q C4h", 1, "re re C4q C4h"},
          Case{"re re C4q C4h", 0, "re re C4q C4h"}, Case{"rq rq rq rq", 2, "rh rq rq"}}) {
        finale.NewDocument();
        EditScope edit;
        finale.Build("staff | " + c.score + " |");
        PutFermata(c.fermata);
        // Taken before the run, because a join moves entries up: in the last case the first two
        // quarters become one half rest, and the fermata's rest goes from index 2 to 1.
        std::uint32_t fermataEntry = EntryNumber(c.fermata);
        Simplify();
        EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 " + c.result + " |\n") << c.score;
        std::vector<std::uint32_t> owners;
        for (const auto& [keys, data] : finale.Records(ArticulationTag)) {
            owners.push_back(host::Read32(keys.data()));
        }
        // Exactly one record, still on the same entry: the fermata was not lost, doubled or handed
        // to another rest.
        EXPECT_EQ(owners, std::vector<std::uint32_t>{fermataEntry}) << c.score;
    }
}

// Erasing the rest would leave the shape attached to it without its end.
TEST_F(RestFormatter, ARestWithASmartShapeIsNotErasedIntoAJoin) {
    finale.Build("staff | re re C4q C4h |");
    // The mark goes on the second eighth, the one a join would erase. The flag alone has to hold
    // the join back, as no shape record is put.
    EditEntry(1, [](std::uint8_t* record) {
        host::Write16(record + host::entryfield::SecondFlags,
                      host::Read16(record + host::entryfield::SecondFlags) | SmartShapeFlag);
    });
    EXPECT_FALSE(Simplify());
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 re re C4q C4h |\n");
}

TEST_F(RestFormatter, WithoutHalfMeasureRestsOnlyWholeMeasuresJoin) {
    EditScope edit;
    finale.Build("staff | C4h rq rq | rq rq rq rq |");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    finale.Select(host::Region::Measures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    // With false, the quarters at 2048 and 3072 of measure 1 stay, though they would fill a half
    // rest; the four in measure 2 fill all 4096 units and still join.
    FCRestFormatter formatter(false);
    EXPECT_TRUE(formatter.SimplifyRests(&layer, &region));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 C4h rq rq | rw |\n");
}

// A caller that takes one step alone finds its join saved.
TEST_F(RestFormatter, EachJoinTakenAloneIsSaved) {
    EditScope edit;
    finale.Build("staff | re re C4q C4h | rq rq rq rq |");
    finale.Select(host::Region::Measures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    FCRestFormatter formatter(true);
    EXPECT_TRUE(formatter.CombineRestsInBeat(&layer, layer.GetItemAt(0), &region));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 rq C4q C4h | rq rq rq rq |\n");
    // The first join took an entry out of the loaded layer, so measure 2 now starts at item 3, not
    // 4. Its four rests of 1024 fill the span of 4096.
    EXPECT_TRUE(formatter.CombineRestsToSpan(&layer, layer.GetItemAt(3), &region, 1024, 0, 4096));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 rq C4q C4h | rw |\n");
    EXPECT_FALSE(formatter.HasFailed());
}

// Both measures hold the same rests, so measure 1 shows what would have changed without the limit.
TEST_F(RestFormatter, OnlyRestsOfTheRegionChange) {
    EditScope edit;
    finale.Build("staff | rq rq rq rq | rq rq rq rq |");
    finale.Select(host::Region::Measures(1, 1, 2, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    FCRestFormatter formatter(true);
    EXPECT_TRUE(formatter.SimplifyRegionRests(&region));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 rq rq rq rq | rw |\n");
}

// Measure 1 joins its eighths; measure 2 only has its dotted half cut into quarters, whose new
// rests settle their note IDs at their frame's second save, the save of the whole layer.
TEST_F(RestFormatter, RestsCutInAMeasureWithoutJoinsAreSavedWithTheLayer) {
    EditScope edit;
    finale.Build("staff | re re C4q C4h | C4q rh. |");
    finale.Select(host::Region::Measures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    // Without half-measure rests the three quarters cut from the dotted half stay; with them the
    // last two would join, and measure 2 would have a join after all.
    FCRestFormatter formatter(false);
    ASSERT_TRUE(formatter.SimplifyRegionRests(&region));
    ASSERT_EQ(finale.Notation(), "staff | 4/4 key 0 rq C4q C4h | C4q rq rq rq |\n");
    // The notation does not show note IDs, so they are read from the records, from index 1 to pass
    // over C4.
    host::Bytes entries = finale.Entries(1, 2, 0);
    std::vector<std::uint16_t> restNoteIDs;
    for (int index = 1; index < host::EntryCount(entries); ++index) {
        const std::uint8_t* note = host::NoteAt(host::EntryAt(entries, index), 0);
        restNoteIDs.push_back(host::Read16(note + host::notefield::ID));
    }
    EXPECT_EQ(restNoteIDs, (std::vector<std::uint16_t>{31, 1, 1}));
}

TEST(PlainOrDottedLength, TakesSingleValuesAndSingleDots) {
    for (std::int32_t length :
         {64, 256, 512, 768, 1024, 1536, 2048, 3072, 4096, 6144, 8192, 12288}) {
        EXPECT_TRUE(FCRestFormatter::IsPlainOrDottedLength(length)) << length;
    }
    // 640 is 512 + 128 and 1280 is 1024 + 256, neither of them a value and its half. 1792 is 1024
    // + 512 + 256, which takes two dots. 16384 is a power of two but lies above the longest length
    // accepted.
    for (std::int32_t length : {0, 640, 1280, 1792, 2560, 3584, 5120, 16384}) {
        EXPECT_FALSE(FCRestFormatter::IsPlainOrDottedLength(length)) << length;
    }
}

class BeamBeats : public HostTest {
protected:
    // Composite records of one number: top elements as (count, starts group) pairs two to a
    // record, bottom elements as (duration, starts group) pairs three to a record.
    void PutComposite(std::uint32_t tag, std::uint16_t number, int perRecord, int elementSize,
                      const std::vector<std::pair<int, bool>>& elements) {
        for (std::size_t first = 0; first < elements.size(); first += perRecord) {
            // Both layouts fill the 12 bytes, 2 times 6 or 3 times 4, and places not used stay
            // zero. The group mark is the last word of an element. Three top elements make two
            // records, with inci 0 and 1, the second half empty.
            Bytes record(12, 0);
            for (std::size_t k = first; k < elements.size() && k < first + perRecord; ++k) {
                std::uint8_t* at = record.data() + elementSize * (k - first);
                host::Write16(at, static_cast<std::uint16_t>(elements[k].first));
                host::Write16(at + elementSize - 2, elements[k].second ? 1 : 0);
            }
            auto inci = static_cast<std::uint16_t>(first / perRecord);
            finale.PutRecord(tag, host::OtherKey(number, inci), record);
        }
    }

    std::vector<std::int32_t> Starts(const FCBeamBeatInfo& beats) {
        std::vector<std::int32_t> starts;
        for (int index = 0; index < beats.GetCount(); ++index) {
            starts.push_back(beats.GetItemAt(index)->GetStart());
        }
        return starts;
    }
};

// With a composite flag set, the signature's beats or beat duration is the number of a record put
// above, not a quantity. Top 3 has groups 2 + 1 and 2, and each element gives one beat: over
// quarters they start at 0, 2 x 1024 = 2048 and 3 x 1024 = 3072. Bottom 4 has two groups to match
// the top's two; bottom 5 has one, so no beats are built.
TEST_F(BeamBeats, SimpleAndCompositeSignatures) {
    PutComposite(CompositeTopTag, 3, 2, 6, {{2, true}, {1, false}, {2, true}});
    PutComposite(CompositeBottomTag, 4, 3, 4, {{1024, true}, {512, true}});
    PutComposite(CompositeBottomTag, 5, 3, 4, {{1024, true}});
    struct Case {
        std::string name;
        int beats;
        int beatDuration;
        bool top;
        bool bottom;
        std::vector<std::int32_t> starts;
    };
    for (const Case& c : {Case{"3/4", 3, 1024, false, false, {0, 1024, 2048}},
                          Case{"6/8", 6, 512, false, false, {0, 512, 1024, 1536, 2048, 2560}},
                          Case{"(2+1)+2 quarters", 3, 1024, true, false, {0, 2048, 3072}},
                          Case{"(2+1) quarters + 2 eighths", 3, 4, true, true, {0, 2048, 3072}},
                          Case{"groups disagree", 3, 5, true, true, {}}}) {
        FCTimeSignature signature;
        signature.SetBeats(static_cast<std::uint16_t>(c.beats));
        signature.SetBeatDuration(static_cast<std::uint16_t>(c.beatDuration));
        signature.SetCompositeTop(c.top);
        signature.SetCompositeBottom(c.bottom);
        FCBeamBeatInfo beats;
        beats.BuildFromTimeSignature(&signature);
        EXPECT_EQ(Starts(beats), c.starts) << c.name;
    }
}

TEST_F(BeamBeats, FindBeatGivesTheLastBeatStartedAtAPosition) {
    FCTimeSignature signature;
    signature.SetBeats(3);
    FCBeamBeatInfo beats;
    // Before anything is built there is no beat to find, hence -1. Once built, a position past the
    // end belongs to the last beat: 9000 gives beat 2, though the measure ends at 3072.
    EXPECT_EQ(beats.FindBeat(0), -1);
    beats.BuildFromTimeSignature(&signature);
    for (auto [position, beat] : std::vector<std::pair<int, int>>{
             {0, 0}, {1023, 0}, {1024, 1}, {2048, 2}, {2047, 1}, {9000, 2}}) {
        EXPECT_EQ(beats.FindBeat(position), beat) << position;
    }
}

}  // namespace
