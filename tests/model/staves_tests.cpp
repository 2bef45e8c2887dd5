/*
 * Checks that staff, system staff, instrument and preference classes find their fields at the
 * right offsets of the host's records and write back no more than they should. Tests put byte
 * records under tag and key, load them through the model, and compare getters or the stored bytes
 * after a save. Suites with a parameter repeat this for several host versions, since record sizes
 * and available options differ between them. System staves combine two records, one for the place
 * in the list and an optional one for the value, and the misc document preferences are likewise
 * put together from separate option records.
 */
#include <cstdint>
#include <vector>

#include "model/staves.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::DetailKey;
using host::OtherKey;
using host::StaffPositionKey;

// Indexing is unchecked here, so the offset and the byte after it must lie inside the record.
void PutWord(Bytes& data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes Filler(std::size_t size, std::uint8_t seed = 0x30) {
    Bytes data(size);
    for (std::size_t index = 0; index < size; ++index) {
        // Steps of 3 wrap around at 256 without repeating a value within 256 bytes, which is more
        // than the largest record here, 136 bytes.
        data[index] = static_cast<std::uint8_t>(seed + 3 * index);
    }
    return data;
}

class StavesTest : public HostTest {};

class StaffLayoutTest : public StavesTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        StavesTest::SetUp();
        UseHostVersion(GetParam());
    }
    // Tests the newest limit first: 0x12050000 gives 136, 0x11000000 gives 132, and anything older
    // 114.
    std::size_t StaffSize() const {
        if (GetParam() >= 0x12000000) return 136;
        if (GetParam() >= 0x11000000) return 132;
        return 114;
    }
};

TEST_P(StaffLayoutTest, StaffFieldsSitAtTheSameOffsetsInEveryLayout) {
    EditScope edit;
    Bytes data = Filler(StaffSize());
    PutWord(data, 10, FCStaff::PercussionFlag | 0x0001);
    // The first clef is the low byte, 3; the 0x12 above it must not leak into the result.
    PutWord(data, 12, 0x1203);
    PutWord(data, 20, 0x0ABC);
    PutWord(data, 22, FCStaff::CellKeysAllowed | FCStaff::KeyIgnoredForMidi);
    PutWord(data, 84, 17);
    PutWord(data, 90, 0x4453);
    PutWord(data, 92, 5);
    finale.PutRecord(StaffTag, OtherKey(2), data);

    FCStaff staff;
    ASSERT_TRUE(staff.Load(2));
    EXPECT_TRUE(staff.IsPercussion());
    EXPECT_TRUE(staff.HasFlag(0x0201));
    EXPECT_FALSE(staff.HasFlag(FCStaff::LeftAloneFlag));
    EXPECT_EQ(staff.GetFirstClef(), 3);
    EXPECT_EQ(staff.GetTranspositionWord(), 0x0ABC);
    EXPECT_TRUE(staff.HasOption(FCStaff::CellKeysAllowed));
    EXPECT_TRUE(staff.HasOption(FCStaff::KeyIgnoredForMidi));
    EXPECT_FALSE(staff.HasOption(FCStaff::CellTimesAllowed));
    EXPECT_EQ(staff.GetPlaybackDataNumber(), 17);
    EXPECT_EQ(staff.GetPercussionStaffTypeCode(), 0x4453);
    EXPECT_EQ(staff.GetPercussionStaffNumber(), 5);
    // Record 3 starts with different contents, so equality with the data of staff 2 shows that
    // SaveAs carried the whole record over, including the bytes no getter covers.
    finale.PutRecord(StaffTag, OtherKey(3), Filler(StaffSize()));
    ASSERT_TRUE(staff.SaveAs(3));
    EXPECT_EQ(finale.Record(StaffTag, OtherKey(3)), data);
}

TEST_P(StaffLayoutTest, TheStaffSpecificationIsTheOneInEffectAtThePlaceAsked) {
    // Both records are zero apart from the clef word, so clef 0 or 3 tells which of the two was
    // found.
    Bytes atStart(StaffSize());
    PutWord(atStart, 12, 0);
    Bytes later(StaffSize());
    PutWord(later, 12, 3);
    finale.PutRecord(StaffSpecTag, StaffPositionKey(4, 2, 0), atStart);
    finale.PutRecord(StaffSpecTag, StaffPositionKey(4, 2, 2048), later);
    FCCurrentStaffSpec staffSpec;
    ASSERT_TRUE(staffSpec.LoadFor(4, 2, 2048));
    EXPECT_EQ(staffSpec.GetFirstClef(), 3);
    ASSERT_TRUE(staffSpec.LoadFor(4, 2, 0));
    EXPECT_EQ(staffSpec.GetFirstClef(), 0);
    // Nothing is stored at this place, so the latest specification before it applies, the one from
    // position 2048 of measure 2. Number 9 has no specification at all and fails.
    ASSERT_TRUE(staffSpec.LoadFor(4, 3, 0));
    EXPECT_EQ(staffSpec.GetFirstClef(), 3);
    EXPECT_FALSE(staffSpec.LoadFor(9, 2, 0));
    EXPECT_FALSE(staffSpec.LoadForEntry(nullptr));
}

// Covers each of the three sizes: two versions with 114 bytes, one with 132 and two with 136.
INSTANTIATE_TEST_SUITE_P(HostVersions, StaffLayoutTest,
                         ::testing::Values(0x0F000000u, 0x10000000u, 0x11000000u, 0x12000000u,
                                           0x12050000u));

// The staves of the score: staff IDs 3, 1, 2 in that order, staff 1 with a value of its own.
class SystemStavesTest : public StavesTest {
protected:
    void SetUp() override {
        StavesTest::SetUp();
        std::uint16_t inci = 0;
        for (std::uint16_t staffID : {3, 1, 2}) {
            Bytes data = Filler(24, static_cast<std::uint8_t>(staffID));
            PutWord(data, 0, staffID);
            finale.PutRecord(SystemStaffTag, OtherKey(0, inci++), data);
        }
        Bytes value = Filler(10);
        PutWord(value, 0, 75);
        // The value is keyed by staff ID, not by place in the list. Staves 3 and 2 have no such
        // record and therefore report the default of 100.
        finale.PutRecord(StaffValueTag, DetailKey(0, 1), value);
    }

    std::vector<int> StaffValues() {
        // Loads a new collection each time, so the values come from the records and not from
        // objects a test has changed.
        FCSystemStaves staves;
        staves.LoadAllForItem(0);
        std::vector<int> values;
        for (int index = 0; index < staves.GetCount(); ++index) {
            values.push_back(staves.GetItemAt(index)->GetStaffValue());
        }
        return values;
    }
};

TEST_F(SystemStavesTest, ListTheStavesInScoreOrderWithTheirValues) {
    FCSystemStaves staves;
    ASSERT_EQ(staves.LoadAllForItem(0), 3);
    std::vector<int> order;
    for (int index = 0; index < staves.GetCount(); ++index) {
        order.push_back(staves.GetItemAt(index)->GetStaff());
    }
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(StaffValues(), (std::vector<int>{100, 75, 100}));
}

// Staff 3 goes from the default to 120 and gains a record; staff 1 goes from 75 to 100 and loses
// its record. Staff 2 is saved unchanged at 100 and must not gain one. With the record put for
// staff 2 afterwards, two remain at the end.
TEST_F(SystemStavesTest, TheValueRecordExistsExactlyWhileTheValueIsNotTheDefault) {
    EditScope edit;
    FCSystemStaves staves;
    ASSERT_EQ(staves.LoadAllForItem(0), 3);
    staves.GetItemAt(0)->SetStaffValue(120);
    staves.GetItemAt(1)->SetStaffValue(100);
    ASSERT_TRUE(staves.SaveAll());
    EXPECT_FALSE(finale.Record(StaffValueTag, DetailKey(0, 1)).has_value());
    EXPECT_FALSE(finale.Record(StaffValueTag, DetailKey(0, 2)).has_value());
    EXPECT_EQ(StaffValues(), (std::vector<int>{120, 100, 100}));

    // Changing a value that has a record writes over it and keeps its other bytes.
    Bytes value = Filler(10);
    PutWord(value, 0, 80);
    finale.PutRecord(StaffValueTag, DetailKey(0, 2), value);
    FCSystemStaff staff;
    ASSERT_TRUE(staff.Load(0, 2));
    EXPECT_EQ(staff.GetStaffValue(), 80);
    staff.SetStaffValue(90);
    ASSERT_TRUE(staff.Save());
    PutWord(value, 0, 90);
    EXPECT_EQ(finale.Record(StaffValueTag, DetailKey(0, 2)), value);
    EXPECT_EQ(finale.Records(StaffValueTag).size(), 2u);
}

TEST_F(SystemStavesTest, ReloadReadsTheValueAgain) {
    FCSystemStaff staff;
    ASSERT_TRUE(staff.Load(0, 1));
    EXPECT_EQ(staff.GetStaffValue(), 75);
    // Replaces the value record behind the loaded object, so Reload has to read this second record
    // again and not just the list entry.
    Bytes value = Filler(10);
    PutWord(value, 0, 60);
    finale.PutRecord(StaffValueTag, DetailKey(0, 1), value);
    ASSERT_TRUE(staff.Reload());
    EXPECT_EQ(staff.GetStaffValue(), 60);
}

TEST_F(StavesTest, InstrumentsGiveTheirPercussionMapAndLayerPlayback) {
    Bytes instrument = Filler(12);
    PutWord(instrument, 6, 4711);
    finale.PutRecord(InstrumentTag, OtherKey(9), instrument);
    FCInstrumentDef definition;
    ASSERT_TRUE(definition.Load(9));
    EXPECT_EQ(definition.GetPercussionMapNumber(), 4711);

    Bytes playback = Filler(48);
    for (std::uint16_t layer = 1; layer <= 4; ++layer) {
        // The four layers follow a 16-byte head in blocks of 8 bytes. Layer 3 starts at 32, with
        // 30 in its first word and 33 in its last, at 38.
        PutWord(playback, 16 + 8 * (layer - 1u), static_cast<std::uint16_t>(layer * 10));
        PutWord(playback, 16 + 8 * (layer - 1u) + 6, static_cast<std::uint16_t>(layer * 11));
    }
    finale.PutRecord(PlaybackTag, OtherKey(3), playback);
    FCInstrumentPlaybackData data;
    // Before a load there is no data to look into, so no view is handed out.
    EXPECT_EQ(data.GetLayerData(1), nullptr);
    ASSERT_TRUE(data.Load(3));
    for (int layer = 1; layer <= 4; ++layer) {
        FCLayerPlaybackData* view = data.GetLayerData(layer);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetWord(0), layer * 10);
        EXPECT_EQ(view->GetWord(3), layer * 11);
        // A block has words 0 to 3. Word 4 of layer 1 would already be the 20 of layer 2, so the
        // view has to stop at its own end and give 0.
        EXPECT_EQ(view->GetWord(4), 0);
        EXPECT_EQ(data.GetLayerData(layer), view);
    }
    EXPECT_EQ(data.GetLayerData(0), nullptr);
    EXPECT_EQ(data.GetLayerData(5), nullptr);
}

TEST_F(StavesTest, GeneralPreferencesAreLoadedAsTheHostHasThem) {
    Bytes prefs = Filler(66);
    // Stored as 0xFFE8; the getter must read the word as signed, or it would return 65512.
    PutWord(prefs, 40, static_cast<std::uint16_t>(-24));
    finale.PutRecord(GeneralPrefsTag, OtherKey(1), prefs);
    FCGeneralPrefs general;
    ASSERT_TRUE(general.LoadFirst());
    EXPECT_EQ(general.GetNoteNameOffset(), -24);
}

// The option records behind the misc document preferences.
class MiscDocPrefsTest : public StavesTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        StavesTest::SetUp();
        UseHostVersion(GetParam());
        beamOptions = Filler(12, 0x11);
        PutWord(beamOptions, 2, 0x0001);
        documentOptions = Filler(12, 0x51);
        PutWord(documentOptions, 10, 1);
        finale.PutRecord(BeamOptionsTag, OtherKey(65534), beamOptions);
        finale.PutRecord(DocumentOptionsTag, OtherKey(10), documentOptions);
    }
    bool NewHost() const { return GetParam() >= 0x12000000; }

    Bytes beamOptions;
    Bytes documentOptions;
};

TEST_P(MiscDocPrefsTest, AreAssembledFromTheOptionRecords) {
    FCMiscDocPrefs prefs;
    ASSERT_TRUE(prefs.Load(1));
    EXPECT_TRUE(prefs.GetBeamRestsRule());
    // The stored word is 1 under each version, but hosts before 0x12000000 don't have this option,
    // so there it must read as false.
    EXPECT_EQ(prefs.GetDocumentOption(), NewHost());
    auto* data = static_cast<std::uint8_t*>(prefs.GetDataBuffer());
    // Bytes 4 and 5 of the document options end up at 102 and 103 of the assembled data, on old
    // and new hosts alike.
    EXPECT_EQ(data[102] | data[103] << 8, documentOptions[4] | documentOptions[5] << 8);

    // The word stays nonzero while bit 0 is cleared, so the rule has to be taken from that bit and
    // not from the whole word.
    PutWord(beamOptions, 2, 0x0002);
    finale.PutRecord(BeamOptionsTag, OtherKey(65534), beamOptions);
    ASSERT_TRUE(prefs.Reload());
    EXPECT_FALSE(prefs.GetBeamRestsRule());
    // LoadNext has no next record to find: there is one set of preferences.
    EXPECT_FALSE(prefs.LoadNext());
}

TEST_P(MiscDocPrefsTest, SavingWritesOnlyWhatChanged) {
    EditScope edit;
    FCMiscDocPrefs prefs;
    ASSERT_TRUE(prefs.Load(1));
    // Counted after the load, so the difference at the end covers this save alone.
    int saves = finale.CallCount("FX_SaveEData");
    prefs.SetDocumentOption(false);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(finale.Record(BeamOptionsTag, OtherKey(65534)), beamOptions);
    // On an old host setting the option has no effect, and the record must keep its 1.
    if (NewHost()) PutWord(documentOptions, 10, 0);
    EXPECT_EQ(finale.Record(DocumentOptionsTag, OtherKey(10)), documentOptions);
    // The unchanged fields' records are not written; the document option's record is, on the
    // hosts that have it.
    EXPECT_EQ(finale.CallCount("FX_SaveEData") - saves, NewHost() ? 1 : 0);
}

TEST_P(MiscDocPrefsTest, AMissingOptionRecordFailsTheLoadAndLeavesNothingToSave) {
    FCMiscDocPrefs prefs;
    ASSERT_TRUE(prefs.Load(1));
    finale.NewDocument();
    // The new document gets back its document options but not its beam options, so the reload
    // finds one of its two sources missing.
    finale.PutRecord(DocumentOptionsTag, OtherKey(10), documentOptions);
    // The earlier load does not count: what a failed load left is half filled.
    EXPECT_FALSE(prefs.Reload());
    // Counted after the failed reload: the next Save and Reload must give up without another load
    // or save call to the host.
    int calls = finale.CallCount("FX_LoadEData") + finale.CallCount("FX_SaveEData");
    EXPECT_FALSE(prefs.Save());
    EXPECT_FALSE(prefs.Reload());
    EXPECT_EQ(finale.CallCount("FX_LoadEData") + finale.CallCount("FX_SaveEData"), calls);
}

INSTANTIATE_TEST_SUITE_P(HostVersions, MiscDocPrefsTest,
                         ::testing::Values(0x11000000u, 0x12000000u, 0x12050000u));

TEST_F(StavesTest, MiscDocPrefsFromANewHostNeedTheDocumentOptionRecord) {
    Bytes beamOptions = Filler(12);
    finale.PutRecord(BeamOptionsTag, OtherKey(65534), beamOptions);
    Bytes otherOptions = Filler(12);
    // Stored under 11 instead of 10, to show that a record of the same kind with another number
    // isn't accepted in its place.
    finale.PutRecord(DocumentOptionsTag, OtherKey(11), otherOptions);
    FCMiscDocPrefs prefs;
    EXPECT_FALSE(prefs.Load(1));
    EXPECT_FALSE(prefs.Save());
}

}  // namespace
