// The real plug-in module, loaded once by name from beside this program as Finale loads it.
// Every test starts from a fresh host document and ends with no protocol violation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/finale.h"
#include "host/program/plugin.h"

class PluginModule : public ::testing::Test {
protected:
    static constexpr const char* ModuleName = "zklamello.fxt";

    static void SetUpTestSuite() {
        std::string error;
        loaded = host::LoadPlugin(ModuleName, plugin, error);
        loadError = error;
    }

    void SetUp() override {
        ASSERT_TRUE(loaded) << loadError;
        finale.NewDocument();
        UseHostVersion(0x12050000);
    }

    void TearDown() override {
        std::string log;
        for (const auto& line : finale.ViolationLog()) log += line + "\n";
        EXPECT_EQ(finale.ProtocolViolations(), 0) << log;
    }

    void UseHostVersion(std::uint32_t version) {
        finale.SetHostVersion(version);
        plugin.Version(version);
    }

    static HMODULE Module() { return GetModuleHandleA(ModuleName); }

    static inline host::PluginExports plugin;
    static inline bool loaded = false;
    static inline std::string loadError;
    host::Finale& finale = host::Finale::Instance();
};
