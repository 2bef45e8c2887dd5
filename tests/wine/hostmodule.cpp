// This program stands where Finale stands: the plug-in finds it as "FINALE.EXE" and looks every
// host function up in it by name.
#include <gtest/gtest.h>

#include "shell/finaleapi.h"

namespace {

constexpr const char* HostFunctionNames[] = {
#define ZK_FUNCTION_NAME(name, result, parameters, arguments) #name,
    ZK_FINALE_FUNCTIONS(ZK_FUNCTION_NAME)
#undef ZK_FUNCTION_NAME
};

}  // namespace

TEST(HostModule, IsTheModuleThePlugInLooksFor) {
    EXPECT_EQ(GetModuleHandleA("FINALE.EXE"), GetModuleHandleA(nullptr));
}

TEST(HostModule, ExportsEveryFunctionThePlugInUsesByName) {
    HMODULE finale = GetModuleHandleA("FINALE.EXE");
    ASSERT_NE(finale, nullptr);
    for (const char* name : HostFunctionNames) {
        EXPECT_NE(GetProcAddress(finale, name), nullptr) << name;
    }
}
