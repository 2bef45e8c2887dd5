// The real plug-in at work under Wine, as in Finale: this program (FINALE.EXE) invokes the
// menu item of zklamello.fxt, the task window opens from the module's template, a task is
// chosen and applied through Windows' own messages, and termination writes the settings.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/wine/pluginmodule.h"
#include "tests/wine/png.h"
#include "tests/wine/screen.h"

namespace {

constexpr int TreeItem = 102;
constexpr int DescriptionItem = 122;
constexpr int ApplyItem = 1;
constexpr int FirstOptionItem = 103;
constexpr int LastOptionItem = 120;
constexpr int SettingsPathKind = 15;
constexpr int OldSettingsPathKind = 7;

std::u16string TextOf(HWND window) {
    WCHAR text[512] = {};
    int length = GetWindowTextW(window, text, 512);
    return std::u16string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// The buffer starts zeroed, so an item whose text can't be read gives an empty string. Longer
// texts are cut to fit the 256 units, terminator included.
std::u16string TreeText(HWND tree, HTREEITEM item) {
    WCHAR text[256] = {};
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

// The code names the relation to follow from the item: first child, next sibling, or the root, for
// which the item is null.
HTREEITEM Next(HWND tree, WPARAM code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Searches two levels only, groups at the root and tasks as their children, so a task name counts
// only under the wanted group. Returns the first match, or null when there is none.
HTREEITEM FindTask(HWND tree, std::u16string_view group, std::u16string_view task) {
    for (HTREEITEM g = Next(tree, TVGN_ROOT, nullptr); g != nullptr; g = Next(tree, TVGN_NEXT, g)) {
        if (TreeText(tree, g) != group) continue;
        for (HTREEITEM t = Next(tree, TVGN_CHILD, g); t != nullptr; t = Next(tree, TVGN_NEXT, t)) {
            if (TreeText(tree, t) == task) return t;
        }
    }
    return nullptr;
}

// Binary mode keeps the \r\n line ends that the settings check looks for. A file that can't be
// opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts from an empty settings folder and a fresh two-staff document, and drives the
// plug-in only through Invoke, window messages and Terminate.
class TaskWindowEndToEnd : public PluginModule {
protected:
    void SetUp() override {
        PluginModule::SetUp();
        // Settings left by an earlier run would otherwise still be in the folder, and the
        // saved-file checks could pass on old content.
        std::filesystem::remove_all(settings_);
        std::filesystem::create_directories(settings_);
        std::u16string folder = settings_.u16string();
        // The path literal is written with forward slashes; the folder is announced with
        // backslashes, as Windows paths usually are.
        for (char16_t& unit : folder) {
            if (unit == u'/') unit = u'\\';
        }
        finale.SetFolder(SettingsPathKind, folder);
        finale.SetFolder(OldSettingsPathKind, folder);
        finale.Build("staff | C4w | D4h E4h |\nstaff | G3w | A3w |");
        finale.Select(host::Region::Measures(1, 2, 1, 2));
    }

    // Runs after a test that stopped at a failed ASSERT as well as after one that has already
    // terminated the plug-in, so Terminate must bear being called twice. It comes before the base
    // class tears down.
    void TearDown() override {
        plugin.Terminate(0);
        PluginModule::TearDown();
    }

    // Returns the dialog only when exactly one is open. None, or a second one left over from an
    // earlier call, gives null, which fails the caller's ASSERT.
    HWND Invoke() {
        plugin.Invoke(finale.MainWindow(), 0, 0, 0);
        winetest::RunQueuedMessages(5);
        std::vector<HWND> open = finale.OpenDialogs();
        return open.size() == 1 ? open.front() : nullptr;
    }

    std::filesystem::path settings_{ZK_WINE_OUTPUT_DIR "/task-window-settings"};
};

TEST_F(TaskWindowEndToEnd, ATaskChosenAndAppliedChangesTheDocumentAndTheSettingsAreSaved) {
    HWND dialog = Invoke();
    ASSERT_NE(dialog, nullptr);
    // The DLL's calls reached this program's host functions.
    EXPECT_EQ(finale.CallCount("FX_Dialog"), 1);
    EXPECT_GE(finale.CallCount("FX_GetCurrentWindow"), 1);
    EXPECT_EQ(TextOf(dialog), u"ZK Lamello");
    EXPECT_EQ(GetParent(dialog), finale.MainWindow());
    HWND tree = GetDlgItem(dialog, TreeItem);
    // TVM_GETCOUNT counts the nodes of both levels together, so 25 are expected.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3 + 22);

    // The tree view reports the new selection to the dialog, as a click would.
    HTREEITEM copy = FindTask(tree, u"Layers", u"Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(copy)), 0);
    winetest::RunQueuedMessages(5);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, DescriptionItem)),
              u"Copies the contents from one source layer to another destination layer.");
    EXPECT_EQ(TextOf(GetDlgItem(dialog, 103)), u"From layer:");
    // IsWindowVisible is also false for a null handle, so an identifier without an item counts as
    // hidden. Of the 18 identifiers from 103 to 120, this task must show six.
    int shown = 0;
    for (int id = FirstOptionItem; id <= LastOptionItem; ++id) {
        shown += IsWindowVisible(GetDlgItem(dialog, id)) != FALSE ? 1 : 0;
    }
    EXPECT_EQ(shown, 6);

    winetest::Screenshot shot = winetest::CaptureClientArea(dialog);
    ASSERT_GT(shot.width, 0);
    std::vector<std::uint8_t> png = winetest::EncodePng(shot.width, shot.height, shot.pixels);
    ASSERT_TRUE(winetest::WriteFile(ZK_WINE_OUTPUT_DIR "/task-window.png", png));
    std::printf("task window screenshot: %s\n", ZK_WINE_OUTPUT_DIR "/task-window.png");

    // SendMessageW returns once the button has handled the click; the rounds after it take care of
    // whatever the click posted.
    SendMessageW(GetDlgItem(dialog, ApplyItem), BM_CLICK, 0, 0);
    winetest::RunQueuedMessages(5);
    EXPECT_EQ(finale.UndoNames(), std::vector<std::u16string>{u"Copy"});
    // Each of the four measures gains a layer 2 equal to its first layer: C4w becomes "C4w L2:
    // C4w". The single undo name above shows that the whole change is one undo step.
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 C4w L2: C4w | D4h E4h L2: D4h E4h |\n"
              "staff | G3w L2: G3w | A3w L2: A3w |\n");
    EXPECT_GE(finale.CallCount("FX_StartFinaleEdit_UTF16"), 1);

    plugin.Terminate(0);
    EXPECT_FALSE(IsWindow(dialog));
    // Read only after Terminate, since that is when the settings are written.
    std::string saved = ReadAll(settings_ / "zkpluginprefs.txt");
    EXPECT_NE(saved.find("ZKLAMEL_TASK=1001\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ZKLAMEL_WINDOWX=-1"), std::string::npos) << saved;
}

// The version Finale announced decides which host calls the DLL makes: texts go to the dialog
// as 8-bit text before 0x11000000, as UTF-16 from then on. A wrong choice would be refused.
TEST_F(TaskWindowEndToEnd, TheAnnouncedHostVersionDecidesTheDialogTextCalls) {
    struct Case {
        std::uint32_t version;
        bool unicode;
    };
    for (Case c : {Case{0x10000000u, false}, Case{0x12050000u, true}}) {
        SCOPED_TRACE(c.version);
        UseHostVersion(c.version);
        // The counters run on across both cases, so each case compares with the counts taken just
        // before its own Invoke. For 0x10000000 the 8-bit count must grow and the UTF-16 count
        // must stay as it was; for 0x12050000 it is the other way round.
        int eightBit = finale.CallCount("FX_SetDlgString");
        int utf16 = finale.CallCount("FX_SetDlgString_UTF16");
        ASSERT_NE(Invoke(), nullptr);
        EXPECT_EQ(finale.CallCount("FX_SetDlgString") > eightBit, !c.unicode);
        EXPECT_EQ(finale.CallCount("FX_SetDlgString_UTF16") > utf16, c.unicode);
        // Closes this case's dialog. If it stayed open, the next Invoke would find two dialogs and
        // return null.
        plugin.Terminate(0);
    }
}

}  // namespace
