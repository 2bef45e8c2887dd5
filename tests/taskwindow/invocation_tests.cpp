// Finale's side of the plug-in's life: the menu item invoked once or again, the window closed
// by the user, and the plug-in terminated with the window open or never opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/taskwindow/windowfixture.h"

namespace windowtest {
namespace {

using win32standin::Click;

TEST_F(TaskWindowTest, ASecondInvocationBringsTheOneWindowToTheFront) {
    Invoke();
    HWND first = Dialog();
    ASSERT_NE(first, nullptr);
    win32standin::DeactivateWindow(first);
    FCLamelloWindow* window = Window();
    Invoke();
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(Dialog(), first);
    EXPECT_EQ(finale.OpenDialogs(), std::vector<HWND>{first});
    EXPECT_NE(IsWindowVisible(first), FALSE);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(finale.CallCount("FX_Dialog"), 1);
}

TEST_F(TaskWindowTest, ReopeningAfterCloseDoesNotReadTheSettingsAgain) {
    Invoke();
    ASSERT_TRUE(Choose(1003));
    Click(Item(CloseItem));
    WriteBytes(Prefs(), "ZKLAMEL_TASK=1201\n");
    Invoke();
    EXPECT_EQ(SelectedNodeValue(), 1003);
}

TEST_F(TaskWindowTest, TerminatingWithoutAnInvocationWritesNoSettings) {
    FinaleExtensionTerminate(0);
    EXPECT_FALSE(std::filesystem::exists(Prefs()));
    EXPECT_EQ(finale.CallCount("FX_GetFinalePath"), 0);
}

TEST_F(TaskWindowTest, TerminatingWithTheWindowOpenStoresTheChoiceAndSavesIt) {
    Invoke();
    ASSERT_TRUE(Choose(1002));
    ASSERT_TRUE(Pick(Popup2Item, 3));
    HWND dialog = Dialog();
    FinaleExtensionTerminate(0);
    EXPECT_EQ(GetTaskWindow(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(finale.OpenDialogs().empty());
    std::string saved = ReadBytes(Prefs());
    for (const char* line : {"ZKLAMEL_TASK=1002\r\n", "ZKLAMEL_LAYERS_MOVE_DESTINATION=4\r\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    }
    EXPECT_EQ(saved.find("ZKLAMEL_WINDOWX=-1"), std::string::npos);

    // The library can be invoked again, and finds what it saved.
    TaskSettings.RestoreDefaults();
    Invoke();
    EXPECT_EQ(SelectedNodeValue(), 1002);
    EXPECT_EQ(PopupSelection(Popup2Item), 3);
}

}  // namespace
}  // namespace windowtest
