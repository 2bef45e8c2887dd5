// The resource script that the Windows build compiles is the one written from the description.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "resources/resourcescript.h"

TEST(ResourceScript, CommittedScriptIsTheOneWrittenFromTheDescription) {
    std::ifstream committed(std::string(ZK_SOURCE_DIR) + "/resources/zklamello.rc",
                            std::ios::binary);
    ASSERT_TRUE(committed) << "resources/zklamello.rc is missing";
    std::ostringstream text;
    text << committed.rdbuf();
    EXPECT_EQ(text.str(), resources::ResourceScript())
        << "rewrite it: cmake --build <native build> --target resource-script";
}

// An item without WS_VISIBLE must say so, or the resource compiler makes it visible.
TEST(ResourceScript, HiddenItemIsMarkedNotVisible) {
    std::string script = resources::ResourceScript();
    EXPECT_NE(script.find("CONTROL \"\", 121, \"STATIC\", 0x40820000 | NOT 0x10000000,"),
              std::string::npos);
    EXPECT_EQ(script.find("0x50020000 | NOT"), std::string::npos);
}
