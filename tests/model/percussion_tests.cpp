/*
 * Checks how percussion data is found by following numbers from one record or file to the next. An
 * instrument definition leads through its map number to a named list in an XML file, and a staff
 * leads through a type code and number to a percussion staff record and then to a layout. Note
 * types come from a text file whose path the simulated host reports. Tests first put records,
 * paths and files in place and then load, because the objects under test read them at that moment.
 * Results of Load and the Create methods are owned by the test, while pointers from GetItemAt, Get
 * and the Find functions are only borrowed.
 */
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/percussion.h"
#include "model/percussion.h"
#include "model/staves.h"
#include "tests/support/casenames.h"
#include "tests/support/filefixture.h"
#include "tests/support/editscope.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::LayoutNote;
using host::OtherKey;

const std::filesystem::path DataFolder = std::filesystem::path(ZK_TEST_DATA_DIR) / "percussion";

// Copies the text as UTF-16 units, so that names can be compared with u"" literals without any
// conversion.
std::u16string Units(const FCString& text) {
    return std::u16string(text.GetUnicodeString(), text.GetLength());
}

// Our own percussion files, copied into a folder whose name is neither ASCII nor Latin-1.
class PercussionFilesTest : public FileTest {
protected:
    // The files are copied for each test, so a test can add or swap files in the folder without
    // touching the originals.
    void SetUp() override {
        FileTest::SetUp();
        folder = MakeFolder("Schlagwerk \xE6\x89\x93\xE6\xA5\xBD\xE5\x99\xA8");
        for (const char* name : {"notenames.xml", "notetypes.txt"}) {
            std::filesystem::copy_file(DataFolder / name, folder / name);
        }
    }

    std::u16string PathOf(const char* name) const { return WindowsPath(folder / name); }

    // Sets up the whole chain that FCPercussionMapNotes::Load follows: instrument 12 names the map
    // number, and the host answers that number with a path and a list name. The path is taken from
    // folder at the time of the call, so a test that changes folder must do so first. It returns
    // void because ASSERT_TRUE needs that.
    void UseNoteNames(std::int32_t mapNumber, const std::string& listName) {
        finale.SetPercussionMap(mapNumber, {PathOf("notenames.xml"), listName});
        host::PutInstrumentDefinition(finale, 12, static_cast<std::uint16_t>(mapNumber));
        ASSERT_TRUE(instrument.Load(12));
    }

    std::filesystem::path folder;
    FCInstrumentDef instrument;
};

// A plain copy of one map note, so that a whole collection can be compared with a literal list in
// a single check.
struct MapNoteFields {
    std::uint32_t number;
    std::uint16_t noteType;
    std::u16string name;
    bool operator==(const MapNoteFields&) const = default;
};

// GoogleTest calls this to describe a value when a check fails. It prints the length of the name
// because a char stream has no output for UTF-16 strings.
void PrintTo(const MapNoteFields& note, std::ostream* out) {
    *out << note.number << "/" << note.noteType << "/" << note.name.size() << " units";
}

// Keeps the collection's order, so comparing the result also checks the order of the notes.
std::vector<MapNoteFields> Fields(const FCPercussionMapNotes& notes) {
    std::vector<MapNoteFields> fields;
    for (int index = 0; index < notes.GetCount(); ++index) {
        const FCPercussionMapNote* note = notes.GetItemAt(index);
        fields.push_back({note->GetNumber(), note->GetNoteType(), Units(*note->GetName())});
    }
    return fields;
}

class MapNotesAtHost : public PercussionFilesTest,
                       public ::testing::WithParamInterface<std::uint32_t> {};

// Older hosts hand the path over as 8-bit text, so their folder is kept to ASCII.
TEST_P(MapNotesAtHost, TheNamedListIsFoundAndNotesWithoutBothNumbersAreSkipped) {
    UseHostVersion(GetParam());
    // Of the two versions tested, only 0x10000000 takes this branch. Replacing folder is enough,
    // since UseNoteNames below builds its path from it.
    if (GetParam() < 0x11000000) {
        std::filesystem::path plain = MakeFolder("plain");
        std::filesystem::copy_file(folder / "notenames.xml", plain / "notenames.xml");
        folder = plain;
    }
    UseNoteNames(40, "Drum Set");

    std::unique_ptr<FCPercussionMapNotes> notes(FCPercussionMapNotes::Load(&instrument));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->GetMapNumber(), 40);
    // Note 46 stays although its name is empty: a missing name does not drop a note. The last name
    // holds an en dash, which shows that text beyond Latin-1 survives the reading.
    EXPECT_EQ(Fields(*notes), (std::vector<MapNoteFields>{{36, 2, u"Bass Drum"},
                                                          {38, 1, u"Snare Drum"},
                                                          {46, 3, u""},
                                                          {49, 12, u"Becken \u2013 Crash"}}));
    // The search goes by note type, not by note number: type 3 belongs to note 46, at index 2.
    EXPECT_EQ(notes->FindByNoteType(3), notes->GetItemAt(2));
    EXPECT_EQ(notes->FindByNoteType(7), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PathForms, MapNotesAtHost, ::testing::Values(0x10000000u, 0x12050000u));

// One way in which loading the map notes must fail. With mapKnown false the host is never told
// about map 40, although the instrument still refers to it.
struct MapFailureCase {
    const char* name;
    std::u16string fileName;  // in the test folder; empty: the host reports no path
    std::string listName;
    bool mapKnown;
};

class MapNotesFailure : public PercussionFilesTest,
                        public ::testing::WithParamInterface<MapFailureCase> {};

// The instrument itself must load in each case, so that the null result can only come from the
// map, the path, the file or the list.
TEST_P(MapNotesFailure, GiveNoCollection) {
    const MapFailureCase& failure = GetParam();
    std::u16string path =
        failure.fileName.empty() ? u"" : WindowsPath(folder) + u"\\" + failure.fileName;
    if (failure.mapKnown) finale.SetPercussionMap(40, {path, failure.listName});
    host::PutInstrumentDefinition(finale, 12, 40);
    ASSERT_TRUE(instrument.Load(12));
    // Written for each case but named only by BrokenDocument; its elements are opened and never
    // closed.
    WriteBytes(folder / "broken.xml", "<FinaleNameDocument><MasterDeviceNames>");

    std::unique_ptr<FCPercussionMapNotes> notes(FCPercussionMapNotes::Load(&instrument));
    EXPECT_EQ(notes, nullptr);
}

// ListNameIsAPrefix asks for "Drum" where the file has "Drum Set", so a list must match by its
// whole name. MissingFile names a file that no one creates.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapNotesFailure,
    ::testing::Values(MapFailureCase{"UnknownMap", u"notenames.xml", "Drum Set", false},
                      MapFailureCase{"NoList", u"notenames.xml", "Marching", true},
                      MapFailureCase{"ListNameIsAPrefix", u"notenames.xml", "Drum", true},
                      MapFailureCase{"MissingFile", u"gone.xml", "Drum Set", true},
                      MapFailureCase{"BrokenDocument", u"broken.xml", "Drum Set", true},
                      MapFailureCase{"NoPath", u"", "Drum Set", true}),
    CaseName());

// Note 36 has type 11 here but type 2 in "Drum Set", so the result also shows that entries of the
// two lists are not mixed.
TEST_F(PercussionFilesTest, TheFirstListOfADocumentIsFoundToo) {
    UseNoteNames(41, "Orchestra");
    std::unique_ptr<FCPercussionMapNotes> notes(FCPercussionMapNotes::Load(&instrument));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(Fields(*notes), (std::vector<MapNoteFields>{{36, 11, u"Gran Cassa"}}));
}

// Counts the host calls to tell a kept result from a new load. The two calls for map 40 cost one
// host call together, the two for the unknown map 77 cost one each, which makes 3.
TEST_F(PercussionFilesTest, TheMapLookupLoadsEachMapOnceAndTriesFailedMapsAgain) {
    UseNoteNames(40, "Drum Set");
    FCPercussionMapNotesLookup lookup;
    FCPercussionMapNotes* first = lookup.Get(&instrument);
    ASSERT_NE(first, nullptr);
    // The same pointer must come back, so callers may hold it while the lookup lives.
    EXPECT_EQ(lookup.Get(&instrument), first);
    EXPECT_EQ(finale.CallCount("FX_GetPercMapRefData"), 1);

    host::PutInstrumentDefinition(finale, 13, 77);
    FCInstrumentDef unmapped;
    ASSERT_TRUE(unmapped.Load(13));
    EXPECT_EQ(lookup.Get(&unmapped), nullptr);
    EXPECT_EQ(lookup.Get(&unmapped), nullptr);
    EXPECT_EQ(finale.CallCount("FX_GetPercMapRefData"), 3);

    // Map number 0 means that there is no map, so neither this instrument nor a null one may reach
    // the host: the count stays at 3. Only the map that loaded is kept, hence a final count of 1.
    host::PutInstrumentDefinition(finale, 14, 0);
    FCInstrumentDef noMap;
    ASSERT_TRUE(noMap.Load(14));
    EXPECT_EQ(lookup.Get(&noMap), nullptr);
    EXPECT_EQ(lookup.Get(nullptr), nullptr);
    EXPECT_EQ(finale.CallCount("FX_GetPercMapRefData"), 3);
    EXPECT_EQ(lookup.GetCount(), 1);
}

// One note type as read from a line of the text file, in the order of the line's fields.
struct NoteTypeFields {
    std::int32_t number;
    std::int32_t alternate;
    std::u16string name;
    std::int32_t fourth;
    std::int32_t fifth;
    std::int32_t sixth;
    std::int32_t seventh;
    bool flag;
    bool operator==(const NoteTypeFields&) const = default;
};

// Has the same job as the PrintTo for map notes: readable failure messages, with the name given as
// a length.
void PrintTo(const NoteTypeFields& type, std::ostream* out) {
    *out << type.number << "," << type.alternate << ",(" << type.name.size() << " units),"
         << type.fourth << "," << type.fifth << "," << type.sixth << "," << type.seventh << ","
         << type.flag;
}

std::vector<NoteTypeFields> Fields(const FCPercussionNoteTypes& types) {
    std::vector<NoteTypeFields> fields;
    for (int index = 0; index < types.GetCount(); ++index) {
        const FCPercussionNoteType* type = types.GetItemAt(index);
        fields.push_back({type->GetNumber(), type->GetAlternateNumber(), Units(*type->GetName()),
                          type->GetFourthField(), type->GetFifthField(), type->GetSixthField(),
                          type->GetSeventhField(), type->GetFlag()});
    }
    return fields;
}

// The file's lines: a comment, a group, a line with an empty field before the name, one with an
// empty name, one whose sixth field is 0, one with number 0, a blank line, a "/" line, and a
// line with blanks around it.
TEST_F(PercussionFilesTest, NoteTypesAreReadFieldByFieldAtEveryComma) {
    // Doubles each backslash in the path, so C:\a becomes C:\\a, to check that the loader copes
    // with a path written that way. After an insertion the pair sits at at and at + 1, so the
    // search goes on from at + 2; starting earlier would find the new backslash again and never
    // end.
    std::u16string doubled = WindowsPath(folder);
    for (std::size_t at = doubled.find(u'\\'); at != std::u16string::npos;
         at = doubled.find(u'\\', at + 2)) {
        doubled.insert(at, 1, u'\\');
    }
    finale.SetFolder(14, doubled + u"\\\\notetypes.txt");

    FCPercussionNoteTypes types;
    EXPECT_EQ(types.LoadFromFinaleFile(), 5);
    EXPECT_TRUE(types.GetVersionAccepted());
    // Numbers 4 and 5 are absent, and no entry has number 0 or a sixth field of 0. The marks %d
    // and %g stay in the stored names; they are only resolved when a display name is made.
    EXPECT_EQ(Fields(types), (std::vector<NoteTypeFields>{
                                 {1, 0, u"Snare%d", 0, -1, 1, 1, false},
                                 {2, 0, u"Bass Drum", 0, -1, 1, 1, true},
                                 {3, 0, u"%gHi-Hat%d", 4, -1, 2, 1, false},
                                 {6, 105, u"Tom", 0, -1, 3, 1, false},
                                 {7, 0, u"Cowbell", 2, -1, 1, 5, true},
                             }));

    // The bits above the type number are ignored, so 0x2003 finds type 3.
    EXPECT_EQ(types.FindNoteType(0x2003), types.GetItemAt(2));
    // 105 is not a number of any entry but the alternate number of type 6, and it finds that entry
    // as well.
    EXPECT_EQ(types.FindNoteType(105), types.GetItemAt(3));
    EXPECT_EQ(types.FindNoteType(4), nullptr);
}

// The first line of a note type file and whether the loader should accept it.
struct VersionCase {
    const char* name;
    std::string firstLine;
    bool accepted;
};

class NoteTypeVersion : public PercussionFilesTest,
                        public ::testing::WithParamInterface<VersionCase> {};

// The line after the version is valid in each case, so the result of 1 or 0 depends on the first
// line alone.
TEST_P(NoteTypeVersion, OnlyAKnownVersionLineLetsTheNoteTypesBeRead) {
    WriteBytes(folder / "versioned.txt", GetParam().firstLine + "\r\n1,0,Snare,0,-1,1,1,0\r\n");
    finale.SetFolder(14, PathOf("versioned.txt"));
    FCPercussionNoteTypes types;
    EXPECT_EQ(types.LoadFromFinaleFile(), GetParam().accepted ? 1 : 0);
    EXPECT_EQ(types.GetVersionAccepted(), GetParam().accepted);
}

// Between 2^31 and 2^32 neighbouring 32-bit floats lie 256 apart. 3544794600 is 24 below
// 3544794624 and rounds to it, so it is accepted; 3544795000 is 376 above and rounds to another
// value. A fraction is allowed after a point or a comma.
INSTANTIATE_TEST_SUITE_P(Cases, NoteTypeVersion,
                         ::testing::Values(VersionCase{"Newer", "3544794624", true},
                                           VersionCase{"Older", "3189592320.0", true},
                                           VersionCase{"DecimalComma", "3189592320,0", true},
                                           // The same 32-bit floating-point value.
                                           VersionCase{"NearestFloat", "3544794600", true},
                                           VersionCase{"Other", "3544795000", false},
                                           VersionCase{"Text", "Version 3", false},
                                           VersionCase{"Empty", "", false}),
                         CaseName());

// A path without its folder would name a file wherever the process happens to be.
TEST_F(PercussionFilesTest, WithoutAFolderNoNoteTypeFileIsRead) {
    // The bare name would be found from here, so a count of 0 proves that the loader refused it.
    // The current folder belongs to the whole process and must be put back for later tests; the
    // checks in between are EXPECT, since a failing ASSERT would return before that.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    FCPercussionNoteTypes types;
    finale.SetFolder(14, u"notetypes.txt");
    EXPECT_EQ(types.LoadFromFinaleFile(), 0);
    finale.SetFolder(14, u"");
    EXPECT_EQ(types.LoadFromFinaleFile(), 0);
    std::filesystem::current_path(previous);
    EXPECT_FALSE(types.GetVersionAccepted());
}

// The same object is loaded twice, first with success, so entries or an accepted version left from
// the first load would be noticed.
TEST_F(PercussionFilesTest, AFailedLoadForgetsWhatTheLastOneRead) {
    finale.SetFolder(14, PathOf("notetypes.txt"));
    FCPercussionNoteTypes types;
    ASSERT_EQ(types.LoadFromFinaleFile(), 5);
    finale.SetFolder(14, PathOf("missing.txt"));
    EXPECT_EQ(types.LoadFromFinaleFile(), 0);
    EXPECT_EQ(types.GetCount(), 0);
    EXPECT_FALSE(types.GetVersionAccepted());
}

TEST_F(PercussionFilesTest, TheCurrentNoteTypesAnswerFindNoteType) {
    finale.SetFolder(14, PathOf("notetypes.txt"));
    FCPercussionNoteTypes types;
    ASSERT_EQ(types.LoadFromFinaleFile(), 5);
    // The current note types are shared by the whole program, so the test starts from a known
    // empty state instead of relying on earlier tests.
    SetCurrentPercussionNoteTypes(nullptr);
    EXPECT_EQ(FindNoteType(6), nullptr);
    SetCurrentPercussionNoteTypes(&types);
    // The result is an element of the test's own collection: the current setting refers to that
    // object and does not copy it. 0x1006 again finds type 6 by its low bits.
    EXPECT_EQ(FindNoteType(0x1006), types.GetItemAt(3));
    // types is destroyed when the test ends, so the shared pointer must not go on referring to it.
    SetCurrentPercussionNoteTypes(nullptr);
}

// A stored type name, a copy number counted from 1, and the text that should be shown.
struct DisplayNameCase {
    const char* name;
    const char* typeName;
    int copy;
    std::u16string shown;
};

class NoteTypeDisplayName : public ::testing::TestWithParam<DisplayNameCase> {};

TEST_P(NoteTypeDisplayName, ShowsTheCopyNumberWhereTheNameAsksForIt) {
    FCPercussionNoteType type;
    type.SetName(FCString(GetParam().typeName));
    // Starts with other text to show that the output is replaced, not appended to.
    FCString shown("left over");
    GetNoteTypeDisplayName(&shown, GetParam().copy, &type);
    EXPECT_EQ(Units(shown), GetParam().shown);
}

// For the first copy a %d disappears together with the blanks before it. For later copies it
// becomes the number in brackets after exactly one blank, so "Snare%d" and "Snare %d" both give
// "Snare (2)". A name without the mark gets the bare number at its end, "Snare 2", and %g never
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteTypeDisplayName,
    ::testing::Values(DisplayNameCase{"MarkedFirstCopy", "Snare%d", 1, u"Snare"},
                      DisplayNameCase{"MarkedSecondCopy", "Snare%d", 2, u"Snare (2)"},
                      DisplayNameCase{"EveryMark", "Tom%d / Tom%d", 3, u"Tom (3) / Tom (3)"},
                      DisplayNameCase{"MarkAfterABlank", "Snare %d", 2, u"Snare (2)"},
                      DisplayNameCase{"MarkAfterBlanksFirstCopy", "Snare  %d", 1, u"Snare"},
                      DisplayNameCase{"MarksAfterBlanks", "Tom %d / Tom %d", 2,
                                      u"Tom (2) / Tom (2)"},
                      DisplayNameCase{"BlankAfterTheMarkStays", "Tom %d low", 2, u"Tom (2) low"},
                      DisplayNameCase{"UnmarkedFirstCopy", "Snare", 1, u"Snare"},
                      DisplayNameCase{"UnmarkedSecondCopy", "Snare", 2, u"Snare 2"},
                      DisplayNameCase{"HiddenPart", "%gHi-Hat%g", 1, u"Hi-Hat"},
                      DisplayNameCase{"HiddenPartAndCopy", "%gHi-Hat%d", 4, u"Hi-Hat (4)"}),
    CaseName());

// Adds one staff but does not load it: tests change its stored record first and then call
// LoadStaff, which reads the record as it stands.
class PercussionStaffTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        staffID = finale.AddStaff("Drums", 4);
    }

    bool LoadStaff() { return staff.Load(staffID); }

    std::uint16_t staffID = 0;
    FCStaff staff;
};

TEST_F(PercussionStaffTest, APercussionStaffGivesItsRecordUnderItsOwnCode) {
    host::PutPercussionStaff(finale, staffID, 0x4453, 7, 21);
    // A second record with the same number 7 but another type code and layout 22. Looking up by
    // number alone could return this one.
    host::PutPercussionStaff(finale, finale.AddStaff(), 0x5858, 7, 22);
    ASSERT_TRUE(LoadStaff());
    ASSERT_TRUE(staff.IsPercussion());

    std::unique_ptr<FCPercussionStaff> percussion(staff.CreatePercussionStaff());
    ASSERT_NE(percussion, nullptr);
    // The tag joins a fixed upper half, 0x6F74, with the staff's own type code 0x4453.
    EXPECT_EQ(percussion->GetTag(), 0x6F744453u);
    EXPECT_EQ(percussion->GetItemNo(), 7);
    EXPECT_EQ(percussion->GetLayoutNumber(), 21);
}

// A 16-bit value to write over one field of an otherwise complete staff record.
struct StaffFieldCase {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
};

class NoPercussionStaff : public PercussionStaffTest,
                          public ::testing::WithParamInterface<StaffFieldCase> {};

// Starts from a staff that would give a percussion staff and spoils a single field, low byte
// first, so the null result is due to that field.
TEST_P(NoPercussionStaff, ComesFromAStaffThatLacksAnyPart) {
    host::PutPercussionStaff(finale, staffID, 0x4453, 7, 21);
    Bytes record = *finale.Record(StaffTag, OtherKey(staffID));
    record[GetParam().offset] = static_cast<std::uint8_t>(GetParam().value);
    record[GetParam().offset + 1] = static_cast<std::uint8_t>(GetParam().value >> 8);
    finale.PutRecord(StaffTag, OtherKey(staffID), record);
    ASSERT_TRUE(LoadStaff());
    std::unique_ptr<FCPercussionStaff> percussion(staff.CreatePercussionStaff());
    EXPECT_EQ(percussion, nullptr);
}

// 0xDFFF has each bit set except 0x2000, so the flag case also shows that other bits do not count
// as the flag. Number 8 and code 0x4454 are well formed, but the only record stored is number 7
// under 0x4453.
INSTANTIATE_TEST_SUITE_P(Cases, NoPercussionStaff,
                         ::testing::Values(StaffFieldCase{"NoPercussionFlag", 10, 0xDFFF},
                                           StaffFieldCase{"NoTypeCode", 90, 0},
                                           StaffFieldCase{"NoNumber", 92, 0},
                                           StaffFieldCase{"NoSuchRecord", 92, 8},
                                           StaffFieldCase{"OtherTypeCode", 90, 0x4454}),
                         CaseName());

class LayoutAtHost : public PercussionStaffTest,
                     public ::testing::WithParamInterface<std::uint32_t> {};

// Snare (type 1) twice, the second copy with copy number 2, then the bass drum (type 2).
TEST_P(LayoutAtHost, FindsLayoutNotesByWholeTypeWordOrByTypeNumber) {
    EditScope edit;
    UseHostVersion(GetParam());
    // The staff record in this host version's layout.
    host::Bytes staffRecord = *finale.Record(StaffTag, host::OtherKey(staffID));
    // Cuts the record or fills it up with zeros to the length for the version: 114 bytes at
    // 0x10000000, 136 at 0x12050000. Even 114 leaves room for the type code at 90 and the number
    // at 92.
    staffRecord.resize(GetParam() >= 0x12000000 ? 136 : GetParam() >= 0x11000000 ? 132 : 114);
    finale.PutRecord(StaffTag, host::OtherKey(staffID), staffRecord);
    host::PutPercussionStaff(finale, staffID, 0x4453, 7, 21);
    // A type word holds the type number in its low bits and the copy above it, counted from 0:
    // 0x1001 is type 1, copy 2. The position -2 checks that the sign is kept.
    host::PutPercussionLayout(finale, 21, {{0x0001, 5}, {0x1001, 7}, {0x0002, -2}});
    // Type 3 exists only in this other layout, so finding nothing for it below shows that notes of
    // layout 22 did not get in.
    host::PutPercussionLayout(finale, 22, {{0x0003, 9}});
    ASSERT_TRUE(LoadStaff());
    std::unique_ptr<FCPercussionStaff> percussion(staff.CreatePercussionStaff());
    ASSERT_NE(percussion, nullptr);

    std::unique_ptr<FCPercussionLayoutNotes> layout(percussion->CreateLayoutNotes());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetLayoutNumber(), 21);
    ASSERT_EQ(layout->GetCount(), 3);
    FCPercussionLayoutNote* second = layout->GetItemAt(1);
    EXPECT_EQ(second->GetNoteTypeNumber(), 1);
    EXPECT_EQ(second->GetCopyNumber(), 2);
    EXPECT_EQ(second->GetStaffPosition(), 7);
    EXPECT_EQ(layout->GetItemAt(2)->GetStaffPosition(), -2);

    // FindByNoteType compares the whole word and so tells the copies apart; FindByNoteTypeBase
    // goes by the type number and gives the first of the two snares.
    EXPECT_EQ(layout->FindByNoteType(0x1001), second);
    EXPECT_EQ(layout->FindByNoteType(0x0001), layout->GetItemAt(0));
    EXPECT_EQ(layout->FindByNoteTypeBase(0x0001), layout->GetItemAt(0));
    EXPECT_EQ(layout->FindByNoteType(0x0003), nullptr);
    EXPECT_EQ(layout->FindByNoteTypeBase(0x0003), nullptr);
}

INSTANTIATE_TEST_SUITE_P(LayoutForms, LayoutAtHost, ::testing::Values(0x10000000u, 0x12050000u));

TEST_F(PercussionStaffTest, TheLayoutLookupLoadsEachLayoutOnce) {
    host::PutPercussionStaff(finale, staffID, 0x4453, 7, 21);
    host::PutPercussionLayout(finale, 21, {{0x0001, 5}});
    ASSERT_TRUE(LoadStaff());
    std::unique_ptr<FCPercussionStaff> percussion(staff.CreatePercussionStaff());
    ASSERT_NE(percussion, nullptr);

    FCPercussionLayoutNotesLookup lookup;
    FCPercussionLayoutNotes* first = lookup.Get(percussion.get());
    ASSERT_NE(first, nullptr);
    // The number of host calls that one load takes does not matter here, so the count is
    // remembered and only checked for not growing.
    int loads = finale.CallCount("FX_LoadEData");
    EXPECT_EQ(lookup.Get(percussion.get()), first);
    EXPECT_EQ(finale.CallCount("FX_LoadEData"), loads);

    // A percussion staff that was never loaded has no layout, and neither it nor a null one may
    // add an entry to the lookup.
    FCPercussionStaff withoutLayout;
    EXPECT_EQ(lookup.Get(&withoutLayout), nullptr);
    EXPECT_EQ(lookup.Get(nullptr), nullptr);
    EXPECT_EQ(withoutLayout.CreateLayoutNotes(), nullptr);
    EXPECT_EQ(lookup.GetCount(), 1);
}

// Layers count from 1, and a stored value v stands for instrument definition v + 1: layer 1 holds
// 4 and gets definition 5, layer 2 holds 5 and gets definition 6.
TEST_F(PercussionStaffTest, EachLayerIsPlayedByTheInstrumentAfterItsValue) {
    host::PutLayerInstruments(finale, staffID, 3, {4, 5, 0xFFFF, 9});
    host::PutInstrumentDefinition(finale, 5, 40);
    host::PutInstrumentDefinition(finale, 6, 41);
    ASSERT_TRUE(LoadStaff());

    std::unique_ptr<FCInstrumentDef> first(staff.GetLayerInstrumentDef(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPercussionMapNumber(), 40);
    std::unique_ptr<FCInstrumentDef> second(staff.GetLayerInstrumentDef(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetItemNo(), 6);
    // Layers 0 and 5 are out of range. Layer 3 holds 0xFFFF, which names no instrument, and layer
    // 4 holds 9, for which no definition 10 was stored.
    for (int layer : {0, 3, 4, 5}) {
        std::unique_ptr<FCInstrumentDef> none(staff.GetLayerInstrumentDef(layer));
        EXPECT_EQ(none, nullptr) << "layer " << layer;
    }

    Bytes record = *finale.Record(StaffTag, OtherKey(staffID));
    record[84] = 9;  // a playback record that does not exist
    finale.PutRecord(StaffTag, OtherKey(staffID), record);
    // The staff must be loaded again to pick up the changed record; layer 1, which worked before,
    // now has nothing to lead it to an instrument.
    ASSERT_TRUE(LoadStaff());
    std::unique_ptr<FCInstrumentDef> noPlayback(staff.GetLayerInstrumentDef(1));
    EXPECT_EQ(noPlayback, nullptr);
}

}  // namespace
