/*
 * Checks how record objects of the model load, save, copy and delete their data in the test host.
 * A test usually puts raw records under known keys, works on them through record objects or
 * collections, and then compares the host's bytes, the keys the object now holds, or the number of
 * host calls. Entry details also need an owner entry, which a local buffer stands in for so that
 * the flags set on it can be read back. Saves and deletes run inside an EditScope, except where
 * the test expects the save to be refused before it reaches the host.
 */
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "model/entrydetails.h"
#include "model/measures.h"
#include "model/noteentry.h"
#include "model/percussion.h"
#include "model/records.h"
#include "model/smartshapes.h"
#include "model/staves.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::CellDetailKey;
using host::DetailKey;
using host::EntryDetailKey;
using host::KeyBlock;
using host::OtherKey;

// Record data that differs from one record to the next, so that a mix-up shows.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes data(size);
    for (std::size_t index = 0; index < size; ++index) {
        // The cast wraps at 256, and two different seeds differ in every byte. Pattern(24, 1)
        // starts 1, 8, 15.
        data[index] = static_cast<std::uint8_t>(seed + 7 * index);
    }
    return data;
}

// Takes the data by value, so the caller's bytes stay as they were. Offset and offset + 1 must
// both lie inside the data.
Bytes WithWord(Bytes data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return data;
}

// The counterpart of WithWord, low byte first: the bytes 0x34 0x12 read as 0x1234.
std::uint16_t WordAt(const Bytes& data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

// An entry record of a frame, in a local buffer, with the entry object over it.
class EntryRecord {
public:
    // Set for an entry with notes; a rest is built with this bit clear.
    static constexpr std::uint32_t NoteEntryFlag = 0x40000000;

    // Writes only the number, flags, note count and note IDs; the other bytes of the record stay
    // zero. The IDs go into consecutive notes, so the note at index 0 carries the first ID given.
    EntryRecord(std::uint32_t number, std::uint32_t flags,
                std::initializer_list<std::uint16_t> noteIDs = {}) {
        Put(host::entryfield::Number, number, 4);
        Put(host::entryfield::Flags, flags, 4);
        Put(host::entryfield::NoteCount, static_cast<std::uint32_t>(noteIDs.size()), 2);
        int index = 0;
        for (std::uint16_t noteID : noteIDs) {
            int at = host::entryfield::Notes + host::NoteSize * index++ + host::notefield::ID;
            Put(at, noteID, 2);
        }
        // The entry works directly on the buffer, so a flag the model sets is visible through
        // Flags() at once. An EntryRecord must therefore stay where it was built, because the
        // entry keeps the address of this array.
        entry = std::make_unique<FCNoteEntry>(record.data(), nullptr, nullptr);
    }

    std::uint32_t Flags() const { return host::Read32(record.data() + host::entryfield::Flags); }
    std::uint16_t SecondFlags() const {
        return host::Read16(record.data() + host::entryfield::SecondFlags);
    }
    FCNote* Note(int index) const { return entry->GetItemAt(index); }

    // Declared before the entry so that it is destroyed after it; the entry points into these
    // bytes.
    std::array<std::uint8_t, FCNoteEntry::RecordSize> record{};
    std::unique_ptr<FCNoteEntry> entry;

private:
    void Put(int offset, std::uint32_t value, int size) {
        for (int index = 0; index < size; ++index) {
            // Low byte first, as the host's records are laid out: 0x40000000 over four bytes
            // becomes 0, 0, 0, 0x40.
            record[offset + index] = static_cast<std::uint8_t>(value >> 8 * index);
        }
    }
};

// The data of the kinds that have no accessors yet, for checking what was loaded or copied.
template <typename Record>
class Readable : public Record {
public:
    using Record::Field16;
    using Record::SetField16;
};

// A collection whose items are readable.
template <typename Collection, typename Element>
class ReadableItems : public Collection {
public:
    // The collection fills itself through this method when loading, which is what makes the cast
    // in ItemAt valid. An item made in another way must not be read through ItemAt.
    Readable<Element>* CreateElement() override { return new Readable<Element>; }
    Readable<Element>* ItemAt(int index) const {
        return static_cast<Readable<Element>*>(__FCCollection::GetItemAt(index));
    }
};

class RecordsTest : public HostTest {
protected:
    // The entries whose detail records the tests make and read.
    void SetUp() override {
        HostTest::SetUp();
        // Entry 80, used further down for an entry without records, is not among them.
        HoldEntries({76, 77, 78, 90});
    }
};

// The first write puts 78 56 34 12 at bytes 1 to 4, so the word at the odd span 2 to 3 is 0x3456.
// The last write covers bytes 4 to 7, up to the end of the buffer, and overwrites part of the
// earlier values, which have been checked by then.
TEST_F(RecordsTest, ByteFieldsAreLittleEndianAtAnyOffset) {
    std::uint8_t buffer[8] = {};
    bytes::Write32(buffer, 1, 0x12345678);
    bytes::Write16(buffer, 5, 0xFFFE);
    EXPECT_EQ(buffer[1], 0x78);
    EXPECT_EQ(buffer[4], 0x12);
    EXPECT_EQ(bytes::Read32(buffer, 1), 0x12345678u);
    EXPECT_EQ(bytes::Read16(buffer, 2), 0x3456);
    EXPECT_EQ(bytes::ReadSigned16(buffer, 5), -2);
    bytes::Write32(buffer, 4, 0xFFFFFFF6);
    EXPECT_EQ(bytes::ReadSigned32(buffer, 4), -10);
}

// A record object that holds nothing must not reach the host: saving it would write a record
// of zeros or of stale data.
TEST_F(RecordsTest, SavingWithoutLoadedDataMakesNoHostCall) {
    // Inci 0 of number 5 exists but inci 1 does not, so the load below fails on the inci alone.
    finale.PutRecord(0x534F4459, OtherKey(5, 0), Pattern(24, 1));
    FCCell cell(3, 2);

    FCMeasure neverLoaded;
    FCExpression failedLoad;
    EXPECT_FALSE(failedLoad.Load(5, 1));
    FCGeneralPrefs prefs;
    FCCellFrameHold hold;
    // The cell gives the object a full key, which must not be enough for SaveNew as long as no
    // data is loaded.
    hold.SetCell(&cell);
    std::vector<std::pair<std::string, std::function<bool()>>> cases = {
        {"Save of a never loaded measure", [&] { return neverLoaded.Save(); }},
        {"SaveNew of a never loaded measure", [&] { return neverLoaded.SaveNew(); }},
        {"SaveAs of a never loaded measure", [&] { return neverLoaded.SaveAs(4); }},
        {"Save after a failed load", [&] { return failedLoad.Save(); }},
        {"SaveNew after a failed load", [&] { return failedLoad.SaveNew(5); }},
        {"Save of never loaded preferences", [&] { return prefs.Save(); }},
        {"SaveNew of a never loaded cell record", [&] { return hold.SaveNew(); }},
        {"Reload of a never loaded measure", [&] { return neverLoaded.Reload(); }},
    };
    for (auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // The counts are taken anew for each case, since the failed load above may already have
        // called the host. All three kinds of call are compared, so a save that turns into a
        // create or a load is caught as well.
        int saves = finale.CallCount("FX_SaveEData");
        int creates = finale.CallCount("FX_CreateEData");
        int loads = finale.CallCount("FX_LoadEData");
        EXPECT_FALSE(call());
        EXPECT_EQ(finale.CallCount("FX_SaveEData"), saves);
        EXPECT_EQ(finale.CallCount("FX_CreateEData"), creates);
        EXPECT_EQ(finale.CallCount("FX_LoadEData"), loads);
    }
    // A failed load leaves the object empty, which is why its Save and SaveNew are refused above.
    EXPECT_EQ(failedLoad.GetLoadedSize(), 0);
}

// Where each key kind keeps a sample record, and how an object of that kind loads it.
struct SampleKeys {
    // The keys and the load function must name the same record, because the test stores under the
    // one and reads through the other.
    KeyBlock keys;
    std::function<bool(__FCBaseData&)> load;
};

// Picks the sample by the key base class the object derives from, not by its tag. The last return
// takes what is left to be an entry detail; for another kind the reference cast would throw
// std::bad_cast when the load runs.
SampleKeys SampleKeysFor(__FCBaseData& record) {
    // Static because the returned function uses the cell after this function has returned.
    static FCCell cell(4, 2);
    if (dynamic_cast<__FCNoInciOther*>(&record) || dynamic_cast<__FCPrefsBase*>(&record)) {
        return {OtherKey(1), [](__FCBaseData& r) { return r.LoadFirst(); }};
    }
    if (dynamic_cast<__FCGlobals*>(&record)) {
        return {OtherKey(0), [](__FCBaseData& r) { return r.LoadFirst(); }};
    }
    if (dynamic_cast<__FCInciOther*>(&record)) {
        return {OtherKey(5, 2),
                [](__FCBaseData& r) { return dynamic_cast<__FCInciOther&>(r).Load(5, 2); }};
    }
    if (dynamic_cast<__FCNoInciDetail*>(&record)) {
        return {DetailKey(9, 3),
                [](__FCBaseData& r) { return dynamic_cast<__FCNoInciDetail&>(r).Load(9, 3); }};
    }
    if (dynamic_cast<__FCCellDetail*>(&record)) {
        // The cell is built as measure 4, staff 2, while its key takes the staff first, hence 2,
        // 4.
        return {CellDetailKey(2, 4), [](__FCBaseData& r) {
                    dynamic_cast<__FCCellDetail&>(r).SetCell(&cell);
                    return r.LoadFirst();
                }};
    }
    return {EntryDetailKey(77, 1),
            [](__FCBaseData& r) { return dynamic_cast<__FCEntryDetail&>(r).Load(77, 1); }};
}

// Returns a factory instead of an object, so that the test can set the host version before the
// object is made. With 0 a record keeps the tag of its own kind; another value replaces it, as for
// the end ties in FCTieMod.
template <typename Record>
std::function<std::unique_ptr<__FCBaseData>()> Make(std::uint32_t customTag = 0) {
    return [customTag] {
        auto record = std::make_unique<Record>();
        record->SetCustomTag(customTag);
        return record;
    };
}

// The strict host refuses a load or save with another size or stamp than its version wants,
// so a load that succeeds without a violation proves both.
TEST_F(RecordsTest, SizesStampsAndCodesFollowTheHostVersion) {
    EditScope edit;
    struct Case {
        const char* name;
        std::uint32_t hostVersion;
        std::function<std::unique_ptr<__FCBaseData>()> make;
        std::uint32_t tag;
        std::int32_t size;
    };
    // Where a size changed between versions, the kind is listed on both sides of the change: a
    // staff has 114 bytes at 0x10000000, 132 at 0x11000000 and 136 at 0x12050000. The percussion
    // layout note changes its tag along with its size.
    const Case cases[] = {
        {"FCStaff", 0x0F000000, Make<FCStaff>(), 0x534F4953, 114},
        {"FCStaff", 0x10000000, Make<FCStaff>(), 0x534F4953, 114},
        {"FCStaff", 0x11000000, Make<FCStaff>(), 0x534F4953, 132},
        {"FCStaff", 0x12050000, Make<FCStaff>(), 0x534F4953, 136},
        {"FCMeasure", 0x11000000, Make<FCMeasure>(), 0x534F4D53, 26},
        {"FCMeasure", 0x12000000, Make<FCMeasure>(), 0x534F4D53, 30},
        {"FCArticulationDef", 0x10000000, Make<FCArticulationDef>(), 0x4F044958, 48},
        {"FCArticulationDef", 0x11000000, Make<FCArticulationDef>(), 0x4F044958, 60},
        {"FCClefDef", 0x10000000, Make<FCClefDef>(), 0x67626366, 18},
        {"FCClefDef", 0x12050000, Make<FCClefDef>(), 0x67626366, 20},
        {"FCPercussionLayoutNote", 0x10000000, Make<FCPercussionLayoutNote>(), 0x4F024469, 12},
        {"FCPercussionLayoutNote", 0x11000000, Make<FCPercussionLayoutNote>(), 0x534F4469, 20},
        {"FCPercussionStaff", 0x12050000, Make<FCPercussionStaff>(), 0x6F744453, 12},
        {"FCPercussionStaff custom", 0x12050000, Make<FCPercussionStaff>(0x6F740012), 0x6F740012,
         12},
        {"FCAccidentalMod", 0x10000000, Make<FCAccidentalMod>(), 0x45024168, 20},
        {"FCAccidentalMod", 0x12050000, Make<FCAccidentalMod>(), 0x45024168, 20},
        {"FCNoteheadMod", 0x10000000, Make<FCNoteheadMod>(), 0x4502636E, 20},
        {"FCPerformanceMod", 0x12050000, Make<FCPerformanceMod>(), 0x65646163, 10},
        {"FCBeamMod", 0x12050000, Make<FCBeamMod>(), 0x4502424C, 20},
        {"FCCustomStemMod custom", 0x12050000, Make<FCCustomStemMod>(0x65645355), 0x65645355, 10},
        {"FCStemMod custom", 0x12050000, Make<FCStemMod>(0x65645374), 0x65645374, 10},
        {"FCTieMod", 0x12050000, Make<FCTieMod>(), 0x45035473, 30},
        {"FCTieMod end", 0x12050000, Make<FCTieMod>(0x45035465), 0x45035465, 30},
        {"FCTuplet", 0x12050000, Make<FCTuplet>(), 0x45035450, 30},
        {"FCArticulation", 0x12050000, Make<FCArticulation>(), 0x6564494D, 12},
        {"FCLyricSyllable", 0x12050000, Make<FCLyricSyllable>(), 0x65644C79, 12},
        {"FCSmartShapeEntryMark", 0x12050000, Make<FCSmartShapeEntryMark>(), 0x65644578, 10},
        {"FCSecondaryBeamBreakMod", 0x12050000, Make<FCSecondaryBeamBreakMod>(), 0x65647342, 10},
        {"FCGeneralPrefs", 0x12050000, Make<FCGeneralPrefs>(), 0x70666770, 66},
        {"FCIndependentCellDetail", 0x12050000, Make<FCIndependentCellDetail>(), 0x4402464C, 20},
        {"FCCellFrameHold", 0x12050000, Make<FCCellFrameHold>(), 0x53444746, 10},
        {"FCCenterSmartShape", 0x12050000, Make<FCCenterSmartShape>(), 0x44034378, 22},
        {"FCSmartShape", 0x12050000, Make<FCSmartShape>(), 0x4F085378, 92},
        {"FCExpression", 0x12050000, Make<FCExpression>(), 0x534F4459, 24},
        {"FCSystemStaff", 0x12050000, Make<FCSystemStaff>(), 0x534F4975, 24},
        {"FCInstrumentPlaybackData", 0x12050000, Make<FCInstrumentPlaybackData>(), 0x4F04504C, 48},
        {"__FCCompositeTimeSigBottomElement", 0x12050000, Make<__FCCompositeTimeSigBottomElement>(),
         0x6F74544C, 12},
    };
    // A staff that names the custom percussion type, so that its percussion staff record is one
    // the host knows.
    Bytes percussionStaff(136, 0);
    // The custom type is the low half of the tag 0x6F740012, so its low byte 0x12 goes to byte 90
    // and byte 91 stays 0.
    percussionStaff[90] = 0x12;
    finale.PutRecord(StaffTag, OtherKey(40), percussionStaff);
    std::uint8_t seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at host " + std::to_string(c.hostVersion >> 24));
        // Set before the record is made and loaded, because the size the object asks for depends
        // on the host version.
        UseHostVersion(c.hostVersion);
        auto record = c.make();
        SampleKeys sample = SampleKeysFor(*record);
        // A new seed for each case keeps data left by an earlier one, possibly under the same tag
        // and key, from passing for this one's.
        Bytes data = Pattern(static_cast<std::size_t>(c.size), ++seed);
        // A shape of the pattern stays unattached: its ends would name entries no cell holds.
        if (c.tag == ShapeTag) data[5] &= 0xBF;
        finale.PutRecord(c.tag, sample.keys, data);

        EXPECT_TRUE(sample.load(*record));
        EXPECT_EQ(record->GetLoadedSize(), c.size);
        EXPECT_TRUE(record->Save());
        // Saving unchanged data has to give back the same bytes over the full size, so a save that
        // is too short or shifted shows here.
        EXPECT_EQ(finale.Record(c.tag, sample.keys), data);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_EQ(finale.ProtocolViolations(), 0) << finale.ViolationLog().front();
        // Takes the violations out of the log so that one failing case does not make the later
        // ones fail.
        finale.TakeViolations();
    }
}

// A collection over a kind with no collection of its own, to walk the host's key order.
class StaffList : public __FCCollectionData {
public:
    // The cast in GetItemAt holds only because each loaded item is made here. That method hides
    // the one of the base class, which it calls by its qualified name.
    Readable<FCStaff>* CreateElement() override { return new Readable<FCStaff>; }
    Readable<FCStaff>* GetItemAt(int index) const {
        return static_cast<Readable<FCStaff>*>(__FCCollection::GetItemAt(index));
    }
};

TEST_F(RecordsTest, LoadAllWalksTheRecordsInKeyOrderFromTheFirst) {
    // Stored out of order, and with the number times 11 in the first word, so that the test sees
    // both a wrong order and data paired with the wrong key.
    for (std::uint16_t cmper : {5, 1, 2}) {
        finale.PutRecord(StaffTag, OtherKey(cmper), WithWord(Pattern(136, 3), 0, cmper * 11));
    }
    StaffList staves;
    ASSERT_EQ(staves.LoadAll(), 3);
    const std::uint16_t expected[] = {1, 2, 5};
    for (int index = 0; index < 3; ++index) {
        Readable<FCStaff>* staff = staves.GetItemAt(index);
        EXPECT_EQ(staff->GetItemNo(), expected[index]);
        EXPECT_EQ(staff->Field16(0), expected[index] * 11);
        EXPECT_EQ(staff->GetLoadedSize(), 136);
    }
}

// Numbers 4 and 6 lie on either side of 5 in key order, so a walk that starts too early or runs on
// too long brings in an extra item.
TEST_F(RecordsTest, LoadAllForItemTakesEveryInciOfOneNumber) {
    for (auto [cmper, inci] : {std::pair{5, 2}, {4, 0}, {5, 0}, {6, 0}, {5, 1}}) {
        finale.PutRecord(0x534F4459, OtherKey(cmper, inci), WithWord(Pattern(24, 9), 0, inci));
    }
    ReadableItems<FCExpressions, FCExpression> expressions;
    ASSERT_EQ(expressions.LoadAllForItem(5), 3);
    for (int index = 0; index < 3; ++index) {
        Readable<FCExpression>* expression = expressions.ItemAt(index);
        EXPECT_EQ(expression->GetItemCmper(), 5);
        EXPECT_EQ(expression->GetItemInci(), index);
        EXPECT_EQ(expression->Field16(0), index);
    }
    // A number without records gives 0 and also drops the three items of the load before.
    EXPECT_EQ(expressions.LoadAllForItem(7), 0);
    EXPECT_EQ(expressions.GetCount(), 0);
}

TEST_F(RecordsTest, EntryDetailsLoadForTheirOwnerEntryOnly) {
    EditScope edit;
    // The entries 76 and 78 surround the owner, and the records of 77 arrive as inci 1, 0, 2. Each
    // first word is the inci plus 40, so a record loaded under another inci is noticed.
    for (auto [entryNumber, inci] : {std::pair{76u, 0}, {77u, 1}, {78u, 0}, {77u, 0}, {77u, 2}}) {
        finale.PutRecord(ArticulationTag, EntryDetailKey(entryNumber, inci),
                         WithWord(Pattern(12, 5), 0, static_cast<std::uint16_t>(inci + 40)));
    }
    EntryRecord owner(77, EntryRecord::NoteEntryFlag);
    ReadableItems<FCArticulations, FCArticulation> articulations;
    articulations.SetNoteEntry(owner.entry.get());
    ASSERT_EQ(articulations.LoadAll(), 3);
    for (int index = 0; index < 3; ++index) {
        Readable<FCArticulation>* articulation = articulations.ItemAt(index);
        EXPECT_EQ(articulation->GetItemEntryNumber(), 77u);
        EXPECT_EQ(articulation->GetItemInci(), index);
        EXPECT_EQ(articulation->Field16(0), index + 40);
        // Each loaded item is given the collection's entry, so it can save itself without a
        // further SetNoteEntry.
        EXPECT_EQ(articulation->GetNoteEntry(), owner.entry.get());
    }

    // A reload for an entry without records empties what an earlier load left.
    EntryRecord bare(80, EntryRecord::NoteEntryFlag);
    // Setting another entry does not empty the collection by itself; the LoadAll that follows
    // does.
    articulations.SetNoteEntry(bare.entry.get());
    EXPECT_EQ(articulations.LoadAll(), 0);
    EXPECT_EQ(articulations.GetCount(), 0);
}

// Three ways of having no usable key are tried: no entry set, an entry numbered 0, and an entry
// object without a record. All of them end before the host is asked.
TEST_F(RecordsTest, EntryDetailCollectionWithoutOwnerOrNumberLoadsNothing) {
    EntryRecord unnumbered(0, EntryRecord::NoteEntryFlag);
    FCNoteEntry withoutRecord(nullptr, nullptr, nullptr);
    int loads = finale.CallCount("FX_LoadEData");

    FCArticulations articulations;
    EXPECT_EQ(articulations.LoadAll(), 0);
    articulations.SetNoteEntry(unnumbered.entry.get());
    EXPECT_EQ(articulations.LoadAll(), 0);
    articulations.SetNoteEntry(&withoutRecord);
    EXPECT_EQ(articulations.LoadAll(), 0);
    EXPECT_EQ(articulations.GetCount(), 0);
    EXPECT_EQ(finale.CallCount("FX_LoadEData"), loads);
}

TEST_F(RecordsTest, TieCollectionsKeepStartsAndEndsApart) {
    EditScope edit;
    // The two tags share the entry and inci 0, so only the tag separates a start from an end. The
    // first words 1, 2 and 3 match the note IDs given to both entries below.
    finale.PutRecord(0x45035473, EntryDetailKey(77, 0), WithWord(Pattern(30, 1), 0, 1));
    finale.PutRecord(0x45035465, EntryDetailKey(77, 0), WithWord(Pattern(30, 2), 0, 2));
    finale.PutRecord(0x45035465, EntryDetailKey(77, 1), WithWord(Pattern(30, 3), 0, 3));
    EntryRecord owner(77, EntryRecord::NoteEntryFlag, {1, 2, 3});
    FCStartTieMods starts;
    FCEndTieMods ends;
    starts.SetNoteEntry(owner.entry.get());
    ends.SetNoteEntry(owner.entry.get());
    ASSERT_EQ(starts.LoadAll(), 1);
    ASSERT_EQ(ends.LoadAll(), 2);
    EXPECT_EQ(starts.GetItemAt(0)->GetTag(), 0x45035473u);
    EXPECT_EQ(ends.GetItemAt(1)->GetTag(), 0x45035465u);

    // Saved onto another entry, each stays of its own kind.
    EntryRecord copy(90, EntryRecord::NoteEntryFlag, {1, 2, 3});
    // The loaded data stays in the collection while the owner changes, so SaveAll writes it under
    // entry 90.
    ends.SetNoteEntry(copy.entry.get());
    ASSERT_TRUE(ends.SaveAll());
    EXPECT_EQ(finale.Record(0x45035465, EntryDetailKey(90, 1)), WithWord(Pattern(30, 3), 0, 3));
    // The start tag must still be absent on the new entry; finding it would mean that an end tie
    // was saved under the wrong kind.
    EXPECT_FALSE(finale.Record(0x45035473, EntryDetailKey(90, 0)));
}

TEST_F(RecordsTest, LoadNextOfEntryDetailStaysOnTheLastRecord) {
    EditScope edit;
    finale.PutRecord(0x65646E43, EntryDetailKey(77, 0), Pattern(10, 1));
    finale.PutRecord(0x65646E43, EntryDetailKey(77, 1), Pattern(10, 2));
    // The next entry's record must not be taken for a further inci.
    finale.PutRecord(0x65646E43, EntryDetailKey(78, 0), Pattern(10, 3));
    EntryRecord owner(77, EntryRecord::NoteEntryFlag, {1});
    FCPercussionNoteMod mod;
    mod.SetNoteEntry(owner.entry.get());
    ASSERT_TRUE(mod.LoadFirst());
    ASSERT_TRUE(mod.LoadNext());
    // A LoadNext that finds nothing has to leave the key on inci 1. If the key had moved on, the
    // Reload below would ask for a record that does not exist.
    EXPECT_FALSE(mod.LoadNext());
    EXPECT_EQ(mod.GetItemEntryNumber(), 77u);
    EXPECT_EQ(mod.GetItemInci(), 1);
    EXPECT_TRUE(mod.Reload());
    EXPECT_EQ(mod.GetLoadedSize(), 10);
}

TEST_F(RecordsTest, SaveNewWritesTheAssignedKeysBack) {
    EditScope edit;
    finale.PutRecord(StaffTag, OtherKey(1), Pattern(136, 1));
    finale.PutRecord(StaffTag, OtherKey(4), Pattern(136, 2));
    FCStaff staff;
    ASSERT_TRUE(staff.Load(1));
    ASSERT_TRUE(staff.SaveNew());
    // The new number is one above the highest, 4 + 1 = 5; the free numbers 2 and 3 are not filled.
    EXPECT_EQ(staff.GetItemNo(), 5);
    EXPECT_EQ(finale.Record(StaffTag, OtherKey(5)), Pattern(136, 1));

    finale.PutRecord(0x6F744D78, OtherKey(3, 0), Pattern(12, 3));
    finale.PutRecord(0x6F744D78, OtherKey(3, 1), Pattern(12, 4));
    FCSmartShapeMeasureMark mark;
    ASSERT_TRUE(mark.Load(3, 0));
    // With a number given, only the inci is assigned: 0 and 1 are taken under 3, so the copy
    // becomes inci 2.
    ASSERT_TRUE(mark.SaveNew(3));
    EXPECT_EQ(mark.GetItemCmper(), 3);
    EXPECT_EQ(mark.GetItemInci(), 2);
    EXPECT_EQ(finale.Record(0x6F744D78, OtherKey(3, 2)), Pattern(12, 3));

    finale.PutRecord(0x53444746, CellDetailKey(2, 1), Pattern(10, 5));
    FCCell source(1, 2);
    FCCell target(3, 2);
    FCCellFrameHold hold;
    hold.SetCell(&source);
    ASSERT_TRUE(hold.LoadFirst());
    // Changing the cell after loading moves only the key. The ten loaded bytes stay and are
    // written to measure 3 of the same staff.
    hold.SetCell(&target);
    ASSERT_TRUE(hold.SaveNew());
    EXPECT_EQ(hold.GetItemMeasure(), 3);
    EXPECT_EQ(hold.GetItemInci(), 0);
    EXPECT_EQ(finale.Record(0x53444746, CellDetailKey(2, 3)), Pattern(10, 5));
}

TEST_F(RecordsTest, EntryDetailSaveNewMarksTheOwnerEntry) {
    EditScope edit;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<__FCEntryDetail>()> make;
        std::uint32_t tag;
        std::uint32_t flags;
        std::uint16_t secondFlags;
    };
    // The argument is a null pointer that carries only a type, from which the lambda deduces the
    // kind to make; it is never dereferenced. The result is a factory, since each case needs two
    // objects.
    auto make = []<typename Detail>(const Detail*) {
        return [] { return std::unique_ptr<__FCEntryDetail>(std::make_unique<Detail>()); };
    };
    // The note kinds combine a general flag with one of their own: the dot's 0x00401000 is
    // 0x00400000 | 0x00001000 and the performance's 0x00420000 is 0x00400000 | 0x00020000. The
    // smart shape mark is the only case that uses the second flag word.
    const Case cases[] = {
        {"tuplet", make(static_cast<FCTuplet*>(nullptr)), 0x45035450, 0x00080000, 0},
        {"articulation", make(static_cast<FCArticulation*>(nullptr)), 0x6564494D, 0x00200000, 0},
        {"lyric syllable", make(static_cast<FCLyricSyllable*>(nullptr)), 0x65644C79, 0x00100000, 0},
        {"entry alteration", make(static_cast<FCEntryAlterMod*>(nullptr)), 0x65644153, 0x00400000,
         0},
        {"broken beam", make(static_cast<FCBrokenBeamMod*>(nullptr)), 0x65647562, 0x00000080, 0},
        {"secondary beam break", make(static_cast<FCSecondaryBeamBreakMod*>(nullptr)), 0x65647342,
         0x00000400, 0},
        {"smart shape entry mark", make(static_cast<FCSmartShapeEntryMark*>(nullptr)), 0x65644578,
         0, 0x0020},
        {"dot", make(static_cast<FCDotMod*>(nullptr)), 0x6564646F, 0x00401000, 0},
        {"performance", make(static_cast<FCPerformanceMod*>(nullptr)), 0x65646163, 0x00420000, 0},
        {"notehead", make(static_cast<FCNoteheadMod*>(nullptr)), 0x4502636E, 0x00400000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra bit 0x1 is there before the save and must survive it, so flags have to be
        // added and not assigned.
        EntryRecord owner(77, EntryRecord::NoteEntryFlag | 0x1, {1, 2});
        auto detail = c.make();
        detail->SetNoteEntry(owner.entry.get());
        // Nothing was loaded, yet an entry detail with an owner can be created this way, unlike
        // the never loaded measure above. Afterwards it counts as loaded with its full size.
        ASSERT_TRUE(detail->SaveNew());
        EXPECT_EQ(detail->GetItemInci(), 0);
        EXPECT_EQ(detail->GetLoadedSize(), detail->GetDataSize());
        EXPECT_EQ(owner.Flags(), EntryRecord::NoteEntryFlag | 0x1 | c.flags);
        EXPECT_EQ(owner.SecondFlags(), c.secondFlags);

        // A second one of the kind follows the first.
        auto another = c.make();
        another->SetNoteEntry(owner.entry.get());
        ASSERT_TRUE(another->SaveNew());
        EXPECT_EQ(another->GetItemInci(), 1);
        EXPECT_EQ(finale.Records(c.tag).size(), 2u);
    }
}

// A rest has no note to carry the dot's own flag 0x1000, so only the general 0x00400000 is set.
TEST_F(RecordsTest, NoteDetailSaveNewOnARestMarksOnlyTheEntry) {
    EditScope edit;
    EntryRecord rest(77, 0);
    FCDotMod dot;
    dot.SetNoteEntry(rest.entry.get());
    ASSERT_TRUE(dot.SaveNew());
    EXPECT_EQ(rest.Flags(), 0x00400000u);
}

// Without an owner there is no entry number for the key, so SaveNew must refuse before calling the
// host.
TEST_F(RecordsTest, EntryDetailSaveNewWithoutOwnerCallsNoHost) {
    FCArticulation articulation;
    int creates = finale.CallCount("FX_CreateEData");
    EXPECT_FALSE(articulation.SaveNew());
    EXPECT_EQ(finale.CallCount("FX_CreateEData"), creates);
}

TEST_F(RecordsTest, EntryDetailsCopyOntoAnotherEntry) {
    EditScope edit;
    finale.PutRecord(0x45035450, EntryDetailKey(77, 0), Pattern(30, 1));
    finale.PutRecord(0x45035450, EntryDetailKey(77, 1), Pattern(30, 2));
    finale.PutRecord(0x45035450, EntryDetailKey(90, 0), Pattern(30, 3));
    EntryRecord source(77, EntryRecord::NoteEntryFlag);
    EntryRecord target(90, EntryRecord::NoteEntryFlag);
    FCTuplets tuplets;
    tuplets.SetNoteEntry(source.entry.get());
    ASSERT_EQ(tuplets.LoadAll(), 2);
    // From here on SaveAll aims at entry 90, while the items still hold the data loaded from 77.
    tuplets.SetNoteEntry(target.entry.get());
    ASSERT_TRUE(tuplets.SaveAll());
    // Added behind what the target had.
    EXPECT_EQ(finale.Record(0x45035450, EntryDetailKey(90, 0)), Pattern(30, 3));
    EXPECT_EQ(finale.Record(0x45035450, EntryDetailKey(90, 1)), Pattern(30, 1));
    EXPECT_EQ(finale.Record(0x45035450, EntryDetailKey(90, 2)), Pattern(30, 2));
    // The items take over the assigned keys: inci 0 was occupied on the target, so the second item
    // ends at 2.
    EXPECT_EQ(tuplets.GetItemAt(1)->GetItemInci(), 2);
    EXPECT_EQ(target.Flags(), EntryRecord::NoteEntryFlag | 0x00080000);
    // Only the entry that receives records is marked; copying leaves the flags of the source
    // alone.
    EXPECT_EQ(source.Flags(), EntryRecord::NoteEntryFlag);
}

// The first word of the record is the note's ID, and the owner's notes at index 0, 1 and 2 have
// the IDs 1, 2 and 3. The records are stored with ID 3 before ID 1, so neither the inci nor the
// note index can be mistaken for the ID.
TEST_F(RecordsTest, NoteDetailsAreFoundAndSavedByNoteID) {
    EditScope edit;
    finale.PutRecord(0x45024168, EntryDetailKey(77, 0), WithWord(Pattern(20, 1), 0, 3));
    finale.PutRecord(0x45024168, EntryDetailKey(77, 1), WithWord(Pattern(20, 2), 0, 1));
    EntryRecord owner(77, EntryRecord::NoteEntryFlag | 0x00400000, {1, 2, 3});
    Readable<FCAccidentalMod> accidental;
    EXPECT_EQ(accidental.FindInciForNote(owner.entry.get(), 3), 0);
    EXPECT_EQ(accidental.FindInciForNote(owner.entry.get(), 1), 1);
    // A note without a record gives UnassignedKey and not 0, because 0 is a real inci.
    EXPECT_EQ(accidental.FindInciForNote(owner.entry.get(), 2), UnassignedKey);

    ASSERT_TRUE(accidental.LoadForNote(owner.Note(0)));
    EXPECT_EQ(accidental.GetItemInci(), 1);
    EXPECT_FALSE(accidental.LoadForNote(owner.Note(1)));

    // Over the note's existing record.
    accidental.SetField16(2, 0xBEEF);
    ASSERT_TRUE(accidental.SaveForNote(owner.Note(0)));
    // The note with ID 1 has its record at inci 1, so the save must land there and add nothing.
    EXPECT_EQ(WordAt(*finale.Record(0x45024168, EntryDetailKey(77, 1)), 2), 0xBEEF);

    // A note without one gets a new record carrying its ID.
    ASSERT_TRUE(accidental.SaveForNote(owner.Note(1)));
    EXPECT_EQ(accidental.GetItemInci(), 2);
    EXPECT_EQ(accidental.GetLoadedSize(), 20);
    auto created = finale.Record(0x45024168, EntryDetailKey(77, 2));
    ASSERT_TRUE(created);
    EXPECT_EQ(WordAt(*created, 0), 2);
    // The new record takes the object's current data, including the changed second word, and only
    // the ID is replaced, from 1 to 2.
    EXPECT_EQ(WordAt(*created, 2), 0xBEEF);
    EXPECT_EQ(finale.Records(0x45024168).size(), 3u);
    EXPECT_FALSE(accidental.SaveForNote(nullptr));
}

TEST_F(RecordsTest, NoteDetailNeedsItsNoteFlagToLoad) {
    EditScope edit;
    finale.PutRecord(0x6564646F, EntryDetailKey(77, 0), WithWord(Pattern(10, 1), 0, 2));
    EntryRecord owner(77, EntryRecord::NoteEntryFlag, {1, 2});
    FCDotMod dot;
    // The record for ID 2 is in the host, but the entry lacks the dot flag 0x1000, so the load
    // gives up without it. Code that stores such records directly has to set the flag as well.
    EXPECT_FALSE(dot.LoadForNote(owner.Note(1)));

    // Saving for a note sets the note flag of the kind, which the next load asks for.
    ASSERT_TRUE(dot.SaveForNote(owner.Note(0)));
    // Saving for a note sets 0x1000 alone here, whereas SaveNew on an entry with notes sets
    // 0x00401000.
    EXPECT_EQ(owner.Flags(), EntryRecord::NoteEntryFlag | 0x00001000);
    // The flag belongs to the whole entry: saving a dot for ID 1 also makes the older record of ID
    // 2 loadable.
    EXPECT_TRUE(dot.LoadForNote(owner.Note(1)));
    EXPECT_EQ(dot.GetItemInci(), 0);
    EXPECT_TRUE(dot.LoadForNote(owner.Note(0)));
    EXPECT_EQ(dot.GetItemInci(), 1);
}

TEST_F(RecordsTest, DeleteAllRecordsRemovesOneNumberOnly) {
    EditScope edit;
    for (auto [cmper, inci] : {std::pair{5, 0}, {5, 1}, {5, 2}, {4, 0}, {6, 0}}) {
        finale.PutRecord(0x534F4459, OtherKey(cmper, inci), Pattern(24, 1));
    }
    FCExpressions expressions;
    // Having nothing to delete counts as success.
    EXPECT_TRUE(expressions.DeleteAllRecords(9));
    EXPECT_TRUE(expressions.DeleteAllRecords(5));
    auto remaining = finale.Records(0x534F4459);
    ASSERT_EQ(remaining.size(), 2u);
    // Numbers 4 and 6 are the neighbours on both sides, so a deletion that runs past the last inci
    // of 5 would take one of them.
    EXPECT_EQ(remaining[0].first, OtherKey(4, 0));
    EXPECT_EQ(remaining[1].first, OtherKey(6, 0));
}

TEST_F(RecordsTest, SaveAllAsNewReplacesTheRecordsOfANumber) {
    EditScope edit;
    for (std::uint16_t inci : {0, 1, 2}) {
        finale.PutRecord(0x534F4975, OtherKey(0, inci),
                         Pattern(24, static_cast<std::uint8_t>(inci)));
    }
    // Two records stand where three will be written, so the old ones must go first; appending
    // behind them would start at inci 2.
    finale.PutRecord(0x534F4975, OtherKey(6, 0), Pattern(24, 50));
    finale.PutRecord(0x534F4975, OtherKey(6, 1), Pattern(24, 51));
    finale.PutRecord(0x534F4975, OtherKey(7, 0), Pattern(24, 70));
    FCSystemStaves staves;
    ASSERT_EQ(staves.LoadAllForItem(0), 3);
    ASSERT_TRUE(staves.SaveAllAsNew(6));
    for (std::uint16_t inci : {0, 1, 2}) {
        EXPECT_EQ(finale.Record(0x534F4975, OtherKey(6, inci)),
                  Pattern(24, static_cast<std::uint8_t>(inci)));
        // The items are moved to the new number and now name the copies; a later Save would no
        // longer touch number 0.
        EXPECT_EQ(staves.GetItemAt(inci)->GetItemCmper(), 6);
        EXPECT_EQ(staves.GetItemAt(inci)->GetItemInci(), inci);
    }
    // Three originals under 0, three copies under 6 and the one record under 7 make 7; keeping the
    // old pair would give 9.
    EXPECT_EQ(finale.Records(0x534F4975).size(), 7u);
    EXPECT_EQ(finale.Record(0x534F4975, OtherKey(7, 0)), Pattern(24, 70));
}

TEST_F(RecordsTest, CopyDataNeverTakesMoreThanTheBufferHolds) {
    finale.PutRecord(StaffTag, OtherKey(1), WithWord(Pattern(136, 1), 0, 0x1234));
    Readable<FCStaff> staff;
    ASSERT_TRUE(staff.Load(1));

    Readable<FCStaff> copy;
    copy.CopyData(&staff);
    EXPECT_EQ(copy.GetLoadedSize(), 136);
    EXPECT_EQ(copy.Field16(0), 0x1234);

    FCMeasure smaller;
    smaller.CopyData(&staff);
    // The source holds 136 bytes and the measure's buffer 30, so the copy is cut to the target's
    // size.
    EXPECT_EQ(smaller.GetLoadedSize(), 30);

    FCStaff empty;
    // Copying from an object without data empties the target, which then refuses to save just like
    // one that was never loaded.
    copy.CopyData(&empty);
    EXPECT_EQ(copy.GetLoadedSize(), 0);
    EXPECT_FALSE(copy.Save());
}

TEST_F(RecordsTest, GlobalsAreNumberedWithoutGaps) {
    for (std::uint16_t number : {0, 1, 2}) {
        finale.PutRecord(0x67626366, OtherKey(number), WithWord(Pattern(20, 1), 0, number));
    }
    // Number 3 is missing, so the walk must end at 2 and never reach this record.
    finale.PutRecord(0x67626366, OtherKey(4), Pattern(20, 4));
    int nexts = finale.CallCount("FX_NextEData");
    Readable<FCClefDef> clef;
    std::vector<std::uint16_t> seen;
    for (bool loaded = clef.LoadFirst(); loaded; loaded = clef.LoadNext()) {
        seen.push_back(clef.Field16(0));
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{0, 1, 2}));
    // The walk finds the next number by counting up and loading it, not by asking the host for the
    // next key. That is why it stops at the first gap.
    EXPECT_EQ(finale.CallCount("FX_NextEData"), nexts);
}

}  // namespace
