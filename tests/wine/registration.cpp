// Finale's registration calls on the real DLL: export names, answers and the byte layout of the
// menu item records as Windows code sees them.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/wine/pluginmodule.h"

namespace {

constexpr std::array<const char*, 7> ExportNames = {
    "FinaleExtensionVersion",         "FinaleExtensionInit",          "FinaleExtensionEnumerate",
    "FinaleExtensionEnumerate_UTF16", "FinaleExtensionGetMenuStatus", "FinaleExtensionInvoke",
    "FinaleExtensionTerminate",
};

constexpr std::array<const char*, 3> MenuTexts = {
    "ZK Lamello...",
    "Tasks related to layers, voices and music lines.",
    "Lamello",
};

constexpr std::uint8_t Untouched = 0xCC;
// Bytes past the record, to catch a write beyond its end.
constexpr std::size_t Guard = 64;

std::vector<std::uint8_t> Prefilled(std::size_t recordSize) {
    return std::vector<std::uint8_t>(recordSize + Guard, Untouched);
}

// 8-bit record: each 64-byte field holds its text and zeros to the field's end; a 0 word ends it.
std::vector<std::uint8_t> Expected8Bit() {
    std::vector<std::uint8_t> record = Prefilled(196);
    for (std::size_t field = 0; field < 3; ++field) {
        std::uint8_t* at = record.data() + field * 64;
        std::memset(at, 0, 64);
        std::memcpy(at, MenuTexts[field], std::strlen(MenuTexts[field]));
    }
    std::memset(record.data() + 192, 0, 4);
    return record;
}

// UTF-16 record: each 256-byte field starts with its text's units and one 0 unit; the rest of
// the field keeps what the caller put there.
std::vector<std::uint8_t> ExpectedUTF16() {
    std::vector<std::uint8_t> record = Prefilled(772);
    for (std::size_t field = 0; field < 3; ++field) {
        std::uint8_t* at = record.data() + field * 256;
        std::size_t length = std::strlen(MenuTexts[field]);
        for (std::size_t unit = 0; unit <= length; ++unit) {
            at[2 * unit] = unit < length ? static_cast<std::uint8_t>(MenuTexts[field][unit]) : 0;
            at[2 * unit + 1] = 0;
        }
    }
    std::memset(record.data() + 768, 0, 4);
    return record;
}

}  // namespace

TEST_F(PluginModule, ExportsTheSevenFunctionsUnderPlainNamesOnly) {
    for (const char* name : ExportNames) {
        EXPECT_NE(GetProcAddress(Module(), name), nullptr) << name;
        // A decorated stdcall name would mean the module definition was not applied.
        for (auto [prefix, suffix] :
             {std::pair{"_", ""}, std::pair{"", "@4"}, std::pair{"_", "@4"}}) {
            std::string decorated = prefix;
            decorated.append(name).append(suffix);
            EXPECT_EQ(GetProcAddress(Module(), decorated.c_str()), nullptr) << decorated;
        }
    }
}

TEST_F(PluginModule, VersionAnswersTheSameForEveryHost) {
    for (std::uint32_t version : {0x0F000000u, 0x10000000u, 0x11000000u, 0x12050000u, 0u}) {
        EXPECT_EQ(plugin.Version(version), 0x0F000000u) << std::hex << version;
    }
}

TEST_F(PluginModule, InitSetsBitZeroOfTheFlagsAndNothingElse) {
    struct Case {
        std::uint32_t before;
        std::uint32_t after;
    };
    for (Case c : {Case{0xA5A5A5A4u, 0xA5A5A5A5u}, Case{1u, 1u}, Case{0u, 1u},
                   Case{0xFFFFFFFEu, 0xFFFFFFFFu}}) {
        std::uint32_t flags = c.before;
        EXPECT_EQ(plugin.Init(0x12345678u, &flags), 1u);
        EXPECT_EQ(flags, c.after) << std::hex << c.before;
    }
}

TEST_F(PluginModule, MenuStatusIsAlwaysAvailable) {
    for (std::uint32_t argument : {0u, 1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(plugin.GetMenuStatus(argument), 1u) << argument;
    }
}

// The 8-bit form fills for every index below 1; the UTF-16 form for index 0 alone.
TEST_F(PluginModule, EnumerationFillsTheRecordsForTheirIndicesOnly) {
    struct Case {
        std::int16_t index;
        bool fills8Bit;
        bool fillsUTF16;
    };
    const std::vector<std::uint8_t> filled8Bit = Expected8Bit();
    const std::vector<std::uint8_t> filledUTF16 = ExpectedUTF16();
    for (Case c : {Case{0, true, true}, Case{-1, true, false}, Case{-32768, true, false},
                   Case{1, false, false}, Case{2, false, false}, Case{32767, false, false}}) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);

        std::vector<std::uint8_t> record = Prefilled(196);
        EXPECT_EQ(plugin.Enumerate(0, c.index, record.data()), c.fills8Bit ? 1u : 0u);
        EXPECT_EQ(record, c.fills8Bit ? filled8Bit : Prefilled(196));

        std::vector<std::uint8_t> recordUTF16 = Prefilled(772);
        EXPECT_EQ(plugin.EnumerateUTF16(0, c.index, recordUTF16.data()), c.fillsUTF16 ? 1u : 0u);
        EXPECT_EQ(recordUTF16, c.fillsUTF16 ? filledUTF16 : Prefilled(772));
    }
}
