// This program stands where Finale stands: the plug-in finds it as "FINALE.EXE" and looks the
// host functions up in it by name.
#include <gtest/gtest.h>

#include "host/functions.h"

namespace {

struct HostFunction {
    const char* name;
    void (*address)();
};

const HostFunction HostFunctions[] = {
#define ZK_HOST_FUNCTION(name) {#name, reinterpret_cast<void (*)()>(&name)},
    ZK_HOST_FUNCTIONS(ZK_HOST_FUNCTION)
#undef ZK_HOST_FUNCTION
};

}  // namespace

TEST(HostModule, IsTheModuleThePlugInLooksFor) {
    EXPECT_EQ(GetModuleHandleA("FINALE.EXE"), GetModuleHandleA(nullptr));
}

TEST(HostModule, ExportsEveryHostFunctionUnderItsPlainName) {
    HMODULE finale = GetModuleHandleA("FINALE.EXE");
    ASSERT_NE(finale, nullptr);
    for (const HostFunction& function : HostFunctions) {
        FARPROC exported = GetProcAddress(finale, function.name);
        EXPECT_EQ(reinterpret_cast<void (*)()>(exported), function.address) << function.name;
    }
}
