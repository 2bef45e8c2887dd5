/*
 * Drives the host's functions for folder paths, document numbers and lookup by name, and checks
 * their answers against the fixture's finale object. Paths land in a raw buffer that is read back
 * as bytes or as UTF-16, depending on the host version in force. The last test goes through the
 * plug-in's own fx calls inside an edit, to show that they reach the same records.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "host/functions.h"
#include "platform/win32.h"
#include "shell/hostinterface.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

constexpr std::uint32_t ApiStamp = 0x12050000;

// 520 bytes hold 260 UTF-16 units: a path of 259 and its terminator.
struct PathBuffer {
    unsigned char bytes[520];
    // The nonzero fill keeps an untouched buffer from passing for an empty string, so the failing
    // calls below must still write a terminator.
    PathBuffer() { std::memset(bytes, 0x5A, sizeof bytes); }
    std::string EightBit() const { return reinterpret_cast<const char*>(bytes); }
    std::u16string UTF16() const {
        std::u16string text;
        // Both bytes must be zero to end the text, since a plain letter such as C is stored as
        // 0x43 0x00. The loop relies on a terminator inside the buffer.
        for (std::size_t at = 0; bytes[at] != 0 || bytes[at + 1] != 0; at += 2) {
            text.push_back(static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8));
        }
        return text;
    }
};

TEST_F(HostTest, FinalePathIsEightBitBeforeUnicodeHostsAndUTF16From) {
    finale.SetFolder(15, u"C:\\Users\\Zoë\\Finale");

    UseHostVersion(0x10000000);
    PathBuffer old;
    ASSERT_EQ(FX_GetFinalePath(15, old.bytes, ApiStamp), 1);
    EXPECT_EQ(old.EightBit(), "C:\\Users\\Zo\xEB\\Finale");

    UseHostVersion(0x11000000);
    PathBuffer wide;
    ASSERT_EQ(FX_GetFinalePath(15, wide.bytes, ApiStamp), 1);
    EXPECT_EQ(wide.UTF16(), u"C:\\Users\\Zoë\\Finale");
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, FinalePathKindsAreSeparateAndAnUnsetKindFailsEmpty) {
    finale.SetFolder(7, u"C:\\Seven");
    finale.SetFolder(14, u"C:\\Fourteen");

    PathBuffer seven, fourteen, fifteen;
    EXPECT_EQ(FX_GetFinalePath(7, seven.bytes, ApiStamp), 1);
    EXPECT_EQ(FX_GetFinalePath(14, fourteen.bytes, ApiStamp), 1);
    EXPECT_EQ(FX_GetFinalePath(15, fifteen.bytes, ApiStamp), 0);
    EXPECT_EQ(seven.UTF16(), u"C:\\Seven");
    EXPECT_EQ(fourteen.UTF16(), u"C:\\Fourteen");
    EXPECT_EQ(fifteen.UTF16(), u"");
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, FinalePathThatDoesNotFitTheBufferFails) {
    // With its terminator this path needs 522 bytes, two more than there are; the 259 units
    // further down fill the 520 exactly.
    finale.SetFolder(15, std::u16string(260, u'x'));
    PathBuffer wide;
    EXPECT_EQ(FX_GetFinalePath(15, wide.bytes, ApiStamp), 0);
    EXPECT_EQ(wide.UTF16(), u"");

    finale.SetFolder(15, std::u16string(259, u'x'));
    EXPECT_EQ(FX_GetFinalePath(15, wide.bytes, ApiStamp), 1);
    EXPECT_EQ(wide.UTF16().size(), 259u);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, EachNewDocumentHasItsOwnNumber) {
    std::int16_t first = FX_GetCurrentEnigmaDocument(ApiStamp);
    EXPECT_EQ(first, finale.CurrentDocument());
    finale.NewDocument();
    EXPECT_NE(FX_GetCurrentEnigmaDocument(ApiStamp), first);
    EXPECT_EQ(FX_GetCurrentEnigmaDocument(ApiStamp), finale.CurrentDocument());
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, NewDocumentStartsEmptyWithNoHistory) {
    finale.PutRecord(ExpressionTag, host::OtherKey(1), host::Bytes(24, 1));
    ASSERT_EQ(FX_StartFinaleEdit_UTF16(u"Copy", ApiStamp), 1);
    finale.NewDocument();
    EXPECT_TRUE(finale.Snapshot().empty());
    EXPECT_FALSE(finale.OpenEdit().has_value());
    // The start call made above is no longer counted, so a new document clears the call counts
    // too.
    EXPECT_EQ(finale.CallCount("FX_StartFinaleEdit_UTF16"), 0);
}

// The plug-in finds the host functions under "FINALE.EXE" by name, and nothing the host does
// not have.
TEST_F(HostTest, RegisteredUnderFinaleWithItsFunctionsByName) {
    HMODULE module = GetModuleHandleA("FINALE.EXE");
    ASSERT_NE(module, nullptr);
    // The address itself is compared, so some other non-null pointer under this name would fail.
    EXPECT_EQ(GetProcAddress(module, "FX_LoadEData"),
              reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FX_LoadEData)));
    EXPECT_NE(GetProcAddress(module, "FX_CancelFinaleEdit"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "FX_NoSuchFunction"), nullptr);
}

TEST_F(HostTest, ThePlugInsInterfaceReachesTheStore) {
    EditScope edit;
    host::KeyBlock keys = host::OtherKey(0xFFFF, 0xFFFF);
    host::Bytes data(12, 6);
    ASSERT_EQ(fx::CreateEData(0x6F747044, keys.data(), data.data(), 12, 0x12050000), 1);
    // The host writes the number it chose over the 0xFFFF placeholders, so keys now names the new
    // record and the search below goes on from there.
    EXPECT_EQ(keys, host::OtherKey(1));
    EXPECT_EQ(finale.Record(0x6F747044, host::OtherKey(1)), data);
    EXPECT_EQ(fx::NextEData(0x6F747044, keys.data(), 0x12050000), 0);
    EXPECT_EQ(finale.CallCount("FX_CreateEData"), 1);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

}  // namespace
