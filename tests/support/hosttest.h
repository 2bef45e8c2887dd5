// The base of every test that runs the plug-in against the host stand-in: a fresh document,
// the newest host unless a test picks another, the plug-in's resources where FX_Dialog finds
// them, and at the end no protocol violation and every frame given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/finale.h"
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
    }

    // The host and the plug-in agree on the version, as after Finale's registration call.
    void UseHostVersion(std::uint32_t version) {
        finale.SetHostVersion(version);
        FinaleExtensionVersion(version);
    }

    host::Finale& finale = host::Finale::Instance();
};
