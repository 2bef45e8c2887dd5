/*
 * Checks that the record calls refuse what does not fit the host version in force and that a
 * refusal is logged as a violation. The two parameterised suites set a version, put records in
 * place and call the FX functions with fitting and unfitting tags, sizes and stamps, then compare
 * the 1 or 0 returned and the number of violations with what the case expects. Two plain tests
 * cover null pointers and the wording of a violation.
 */
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/functions.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::KeyBlock;

// Size in bytes and stamp belong together: a call passes only when both fit the host version.
struct StaffForm {
    std::int32_t size;
    std::uint32_t stamp;
};

constexpr StaffForm OldStaff{114, 0x0F000000};
constexpr StaffForm UnicodeStaff{132, 0x11000000};
constexpr StaffForm NewStaff{136, 0x12000000};

struct VersionCase {
    std::uint32_t hostVersion;
    StaffForm accepted;
};

// GoogleTest finds this overload through the parameter's namespace and prints the version in place
// of raw bytes.
void PrintTo(const VersionCase& version, std::ostream* out) {
    *out << "host 0x" << std::hex << version.hostVersion;
}

class StaffRecordForms : public HostTest, public ::testing::WithParamInterface<VersionCase> {};

// The host accepts exactly the form of its own version: each other size or stamp is refused
// and counted, and nothing of a refused save reaches the document.
TEST_P(StaffRecordForms, AcceptOnlyTheHostVersionsSizeAndStamp) {
    EditScope edit;
    const VersionCase& version = GetParam();
    UseHostVersion(version.hostVersion);
    // Record 1 is only loaded and record 2 only saved, so the saves cannot disturb what the loads
    // read.
    finale.PutRecord(StaffTag, host::OtherKey(1), Bytes(version.accepted.size, 3));
    finale.PutRecord(StaffTag, host::OtherKey(2), Bytes(version.accepted.size, 4));

    // Three sizes times three stamps give nine rounds, of which one is right; the other eight
    // refuse a load and a save each, so 16 refusals are expected.
    int refusals = 0;
    for (StaffForm form : {OldStaff, UnicodeStaff, NewStaff}) {
        for (std::uint32_t stamp : {OldStaff.stamp, UnicodeStaff.stamp, NewStaff.stamp}) {
            bool right = form.size == version.accepted.size && stamp == version.accepted.stamp;
            KeyBlock keys = host::OtherKey(1);
            // 200 bytes exceed the largest of the three forms, so a load of 136 bytes would still
            // fit.
            Bytes buffer(200, 0);
            std::int32_t size = form.size;
            EXPECT_EQ(FX_LoadEData(StaffTag, keys.data(), buffer.data(), &size, stamp),
                      right ? 1 : 0)
                << "size " << form.size << " stamp " << std::hex << stamp;
            Bytes replacement(form.size, 8);
            keys = host::OtherKey(2);
            EXPECT_EQ(FX_SaveEData(StaffTag, keys.data(), replacement.data(), form.size, stamp),
                      right ? 1 : 0);
            if (!right) refusals += 2;
        }
    }
    EXPECT_EQ(finale.Records(StaffTag).size(), 2u);
    EXPECT_EQ(finale.Record(StaffTag, host::OtherKey(2)), Bytes(version.accepted.size, 8));
    EXPECT_EQ(static_cast<int>(finale.TakeViolations().size()), refusals);
}

// The versions sit on both sides of each change of form: 0x10000000 still takes the 114 bytes of
// 0x0F000000, and 0x11FFFFFF still takes the 132 bytes of 0x11000000. The stamp is therefore that
// of the form and need not equal the host's version.
INSTANTIATE_TEST_SUITE_P(
    HostVersions, StaffRecordForms,
    ::testing::Values(VersionCase{0x0F000000, OldStaff}, VersionCase{0x10000000, OldStaff},
                      VersionCase{0x11000000, UnicodeStaff}, VersionCase{0x11FFFFFF, UnicodeStaff},
                      VersionCase{0x12000000, NewStaff}, VersionCase{0x12050000, NewStaff}));

struct CallCase {
    const char* name;
    std::uint32_t hostVersion;
    std::uint32_t tag;
    std::int32_t size;
    std::uint32_t stamp;
    bool accepted;
};

class RecordTypeValidity : public HostTest, public ::testing::WithParamInterface<CallCase> {};

// A staff names percussion type 0x1234, so that its percussion staff record is one the host
// knows.
TEST_P(RecordTypeValidity, ByCodeAndHostVersion) {
    const CallCase& call = GetParam();
    UseHostVersion(call.hostVersion);
    std::uint16_t staff = finale.AddStaff();
    Bytes staffRecord = *finale.Record(StaffTag, host::OtherKey(staff));
    // The type is stored low byte first, so 0x34 and 0x12 make 0x1234. That is the low half of tag
    // 0x6F741234, which must pass, while no staff names the 0x5678 of tag 0x6F745678.
    staffRecord[90] = 0x34;
    staffRecord[91] = 0x12;
    finale.PutRecord(StaffTag, host::OtherKey(staff), staffRecord);
    HoldEntries({2});
    EditScope edit;
    // The same number 2 serves as the key in each case and is also the entry held above, so the
    // outcome turns on tag, size, stamp and version.
    KeyBlock keys = host::OtherKey(2, 0);
    Bytes data(static_cast<std::size_t>(call.size), 1);

    EXPECT_EQ(FX_CreateEData(call.tag, keys.data(), data.data(), call.size, call.stamp),
              call.accepted ? 1 : 0);
    EXPECT_EQ(finale.TakeViolations().size(), call.accepted ? 0u : 1u);
}

// Many cases differ from a neighbour in one respect. Tag 0x4F024469 with 12 bytes passes on host
// 0x10000000 and fails on 0x11000000, and 0x534F4469 with 20 bytes does the reverse. Stamp
// 0x0A000000 passes with tag 0x6564736C but not with 0x65645374, so the right stamp depends on the
// tag too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTypeValidity,
    ::testing::Values(
        CallCase{"OldLayoutNoteOnOldHost", 0x10000000, 0x4F024469, 12, 0x12050000, true},
        CallCase{"OldLayoutNoteOnUnicodeHost", 0x11000000, 0x4F024469, 12, 0x12050000, false},
        CallCase{"NewLayoutNoteOnOldHost", 0x10000000, 0x534F4469, 20, 0x12050000, false},
        CallCase{"NewLayoutNoteOnUnicodeHost", 0x11000000, 0x534F4469, 20, 0x12050000, true},
        CallCase{"PercussionStaffOfATypeAStaffNames", 0x12050000, 0x6F741234, 12, 0x12050000, true},
        CallCase{"PercussionStaffOfATypeNoStaffNames", 0x12050000, 0x6F745678, 12, 0x12050000,
                 false},
        CallCase{"OptionRecord", 0x12050000, 0x6F744649, 12, 0x12050000, true},
        CallCase{"OptionRecordTheHostDoesNotKnow", 0x12050000, 0x6F745858, 12, 0x12050000, false},
        CallCase{"OptionRecordOfWrongSize", 0x12050000, 0x6F744649, 24, 0x12050000, false},
        CallCase{"CustomStemModStamp", 0x12050000, 0x6564736C, 10, 0x0A000000, true},
        CallCase{"StemModWithCustomStemModStamp", 0x12050000, 0x65645374, 10, 0x0A000000, false},
        CallCase{"MeasureOnOldHost", 0x11000000, 0x534F4D53, 26, 0x0A000000, true},
        CallCase{"MeasureOnNewHost", 0x12000000, 0x534F4D53, 30, 0x12000000, true},
        CallCase{"MeasureOldFormOnNewHost", 0x12000000, 0x534F4D53, 26, 0x0A000000, false},
        CallCase{"UnknownCode", 0x12050000, 0x12345678, 12, 0x12050000, false},
        CallCase{"MiscDocPrefsAreNoHostRecord", 0x12050000, 0x70664D53, 104, 0x12050000, false}),
    CaseName());

TEST_F(HostTest, NullPointersAreRefused) {
    constexpr std::uint32_t Stamp = 0x12050000;
    KeyBlock keys = host::EntryDetailKey(1);
    Bytes buffer(30, 0);
    std::int32_t size = 30;

    EXPECT_EQ(FX_LoadEData(TupletTag, nullptr, buffer.data(), &size, Stamp), 0);
    EXPECT_EQ(FX_LoadEData(TupletTag, keys.data(), nullptr, &size, Stamp), 0);
    EXPECT_EQ(FX_LoadEData(TupletTag, keys.data(), buffer.data(), nullptr, Stamp), 0);
    EXPECT_EQ(FX_SaveEData(TupletTag, keys.data(), nullptr, 30, Stamp), 0);
    EXPECT_EQ(FX_CreateEData(TupletTag, nullptr, buffer.data(), 30, Stamp), 0);
    EXPECT_EQ(FX_DeleteEData(TupletTag, nullptr, Stamp), 0);
    EXPECT_EQ(FX_NextEData(TupletTag, nullptr, nullptr, nullptr, Stamp), 0);
    EXPECT_EQ(FX_NextEData(TupletTag, keys.data(), buffer.data(), nullptr, Stamp), 0);

    // No tuplet record was put, so a return of 0 says little by itself; eight violations for eight
    // calls show that each one was refused.
    EXPECT_EQ(finale.TakeViolations().size(), 8u);
    EXPECT_TRUE(finale.Records(TupletTag).empty());
}

TEST_F(HostTest, AViolationSaysWhatWasWrong) {
    UseHostVersion(0x11000000);
    KeyBlock keys = host::OtherKey(1);
    Bytes buffer(136, 0);
    // The stamp fits host 0x11000000 but 136 bytes do not, so the message has to be about the
    // size.
    std::int32_t size = 136;
    FX_LoadEData(StaffTag, keys.data(), buffer.data(), &size, 0x11000000);

    std::vector<std::string> log = finale.TakeViolations();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("FX_LoadEData"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("size 136"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("expected 132"), std::string::npos) << log[0];
}

}  // namespace
