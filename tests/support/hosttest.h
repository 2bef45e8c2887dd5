// The base of every test that runs the plug-in against the host stand-in: a fresh document,
// the newest host unless a test picks another, the plug-in's resources where FX_Dialog finds
// them, and at the end no protocol violation, no edit left open, every frame, clipboard token and
// metrics buffer given back, and nothing pointing at an entry that is gone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/bytes.h"
#include "host/finale.h"
#include "host/frames.h"
#include "resources/standinmodule.h"
#include "shell/exports.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        finale.NewDocument();
        finale.SetPluginModule(resources::RegisterStandInModule());
        UseHostVersion(0x12050000);
    }

    void TearDown() override {
        std::string log;
        for (const auto& line : finale.ViolationLog()) log += line + "\n";
        EXPECT_EQ(finale.ProtocolViolations(), 0) << log;
        EXPECT_EQ(finale.LentFrames(), 0) << "frames not given back to the host";
        EXPECT_FALSE(finale.OpenEdit().has_value()) << "an edit left open";
        EXPECT_EQ(finale.OpenClipTokens(), 0) << "clipboard tokens not disposed of";
        EXPECT_EQ(finale.FilledMetricsBuffers(), 0) << "entry-metrics buffers not freed";
        std::string dangling;
        for (const auto& line : finale.DanglingAttachments()) dangling += line + "\n";
        EXPECT_TRUE(dangling.empty()) << dangling;
    }

    // The host and the plug-in agree on the version, as after Finale's registration call.
    void UseHostVersion(std::uint32_t version) {
        finale.SetHostVersion(version);
        FinaleExtensionVersion(version);
    }

    // Puts entries of these numbers into a cell that no staff of the score shows, for tests of
    // records that need their entry in the document but no score around it.
    void HoldEntries(std::initializer_list<std::uint32_t> numbers) {
        host::Bytes entries(numbers.size() * host::EntrySize, 0);
        int index = 0;
        for (std::uint32_t number : numbers) {
            host::Write32(host::EntryAt(entries, index++) + host::entryfield::Number, number);
        }
        finale.PutEntries(HoldingStaff, 1, 3, std::move(entries));
    }

    host::Finale& finale = host::Finale::Instance();

private:
    static constexpr std::uint16_t HoldingStaff = 0xFFF0;
};
