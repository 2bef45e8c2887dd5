// The task dialog on real Win32: a window of the plug-in's window layer opens it through
// FX_Dialog from the template in zklamello.fxt's resources; the test drives it with Windows'
// own messages and saves a screenshot of it.
#include "resources/taskdialog.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/strings.h"
#include "platform/standin/dialogtemplate.h"
#include "shell/hostversion.h"
#include "tests/wine/pluginmodule.h"
#include "tests/wine/png.h"
#include "tests/wine/screen.h"
#include "ui/controls.h"
#include "ui/windows.h"

namespace {

constexpr std::uint32_t NewestHost = 0x12050000;
constexpr int TaskPopup = 125;
constexpr int TaskTree = 102;
constexpr int OptionEdit = 106;
constexpr int RespaceCheck = 123;
constexpr int DescriptionText = 122;
constexpr int CloseButton = 162;

bool SameText(std::u16string_view a, std::string_view b) {
    auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::u16string Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::u16string ClassOf(HWND window) {
    WCHAR name[64] = {};
    int length = GetClassNameW(window, name, 64);
    return std::u16string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::u16string TextOf(HWND window) {
    WCHAR text[256] = {};
    int length = GetWindowTextW(window, text, 256);
    return std::u16string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// The resource's bytes as the module holds them.
std::vector<std::uint8_t> ResourceBytes(HMODULE module, WORD name, LPCWSTR type) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(name), type);
    if (resource == nullptr) return {};
    const auto* bytes =
        static_cast<const std::uint8_t*>(LockResource(LoadResource(module, resource)));
    return {bytes, bytes + SizeofResource(module, resource)};
}

bool Contains(const std::vector<std::uint8_t>& bytes, std::u16string_view text) {
    std::vector<std::uint8_t> wanted;
    for (char16_t unit : text) {
        wanted.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        wanted.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

// The dialog manager of a 3-D dialog turns an item's WS_BORDER into WS_EX_CLIENTEDGE and makes
// every item WS_EX_NOPARENTNOTIFY.
constexpr DWORD NoParentNotify = 0x00000004;

DWORD StyleAsMade(const resources::DialogItem& item) { return item.style & ~WS_BORDER; }

DWORD ExtendedStyleAsMade(const resources::DialogItem& item) {
    DWORD clientEdge = (item.style & WS_BORDER) != 0 ? WS_EX_CLIENTEDGE : 0;
    return item.exStyle | clientEdge | NoParentNotify;
}

// A list box shows its scroll bar only while its items need one, so its WS_VSCROLL is left out
// of the comparison.
DWORD WithoutScrollBar(DWORD style, const resources::DialogItem& item) {
    return item.className == "LISTBOX" ? style & ~WS_VSCROLL : style;
}

// A small window of the plug-in's window layer over the task dialog: it claims a few items
// and records what reaches it.
class TestTaskWindow : public FCResourceWindow {
public:
    TestTaskWindow() : FCResourceWindow(resources::TaskDialogID) {
        popup = AddControl(new FCCtrlPopup(TaskPopup));
        respace = AddControl(new FCCtrlCheckbox(RespaceCheck));
        edit = AddControl(new FCCtrlEdit(OptionEdit));
        tree = AddControl(new FCControl(TaskTree));
        description = AddControl(new FCCtrlStatic(DescriptionText));
        AddControl(new FCCtrlButton(CloseButton))->SetCommandKind(FCControl::CancelCommand);
    }

    void InitWindow() override {
        initialised = true;
        FCResourceWindow::InitWindow();
    }

    bool HandleCommand(FCControl* control) override {
        commands.push_back(control);
        return false;
    }

    FCCtrlPopup* popup;
    FCCtrlCheckbox* respace;
    FCCtrlEdit* edit;
    FCControl* tree;
    FCCtrlStatic* description;
    bool initialised = false;
    std::vector<FCControl*> commands;
};

class TaskWindowUnderWine : public PluginModule {
protected:
    void SetUp() override {
        PluginModule::SetUp();
        // The window layer of this program asks its own copy of the host version.
        fx::SetHostVersion(NewestHost);
    }

    void TearDown() override {
        if (window.IsOpen()) window.Close();
        PluginModule::TearDown();
    }

    HWND Open() {
        EXPECT_EQ(window.ShowModeless(finale.MainWindow()), 1);
        return window.GetHandle();
    }

    TestTaskWindow window;
};

// windres wrote the template from the committed script; it must be the description itself.
TEST_F(TaskWindowUnderWine, ModuleHoldsTheTemplateAsDescribed) {
    std::vector<std::uint8_t> bytes = ResourceBytes(Module(), resources::TaskDialogID, RT_DIALOG);
    auto read = win32standin::ReadDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(read.has_value());
    const resources::Dialog& described = resources::TaskDialog();
    EXPECT_EQ(read->style, described.style);
    EXPECT_EQ(read->exStyle, described.exStyle);
    EXPECT_EQ(std::vector<SHORT>({read->x, read->y, read->cx, read->cy}),
              std::vector<SHORT>({described.x, described.y, described.cx, described.cy}));
    EXPECT_EQ(read->caption, Widened(described.caption));
    EXPECT_EQ(read->pointSize, described.font.pointSize);
    EXPECT_EQ(read->charset, described.font.charset);
    EXPECT_EQ(read->typeface, Widened(described.font.typeface));
    ASSERT_EQ(read->items.size(), described.items.size());
    for (std::size_t i = 0; i < described.items.size(); ++i) {
        const resources::DialogItem& item = described.items[i];
        SCOPED_TRACE(testing::Message() << "item " << item.id);
        EXPECT_EQ(read->items[i].id, item.id);
        // The resource compiler may store a class name in capitals; classes match regardless.
        EXPECT_TRUE(SameText(read->items[i].className, item.className));
        EXPECT_EQ(read->items[i].style, item.style);
        EXPECT_EQ(read->items[i].exStyle, item.exStyle);
        EXPECT_EQ(std::vector<SHORT>(
                      {read->items[i].x, read->items[i].y, read->items[i].cx, read->items[i].cy}),
                  std::vector<SHORT>({item.x, item.y, item.cx, item.cy}));
        EXPECT_EQ(read->items[i].text, Widened(item.text));
    }
}

TEST_F(TaskWindowUnderWine, ModuleHoldsTheVersionBlock) {
    std::vector<std::uint8_t> bytes =
        ResourceBytes(Module(), resources::VersionBlockID, RT_VERSION);
    ASSERT_FALSE(bytes.empty());
    for (const resources::VersionString& entry : resources::Version().strings) {
        EXPECT_TRUE(Contains(bytes, Widened(entry.key))) << entry.key;
        EXPECT_TRUE(Contains(bytes, Widened(entry.value))) << entry.value;
    }
}

// The window object is the user data: FX_Dialog hands it back with WM_INITDIALOG.
TEST_F(TaskWindowUnderWine, OpensOwnedByFinalesWindowAndReachesTheWindowObject) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(window.initialised);
    EXPECT_EQ(finale.OpenDialogs(), std::vector<HWND>{dialog});
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetParent(dialog), finale.MainWindow());
    EXPECT_EQ(TextOf(dialog), u"ZK Lamello");

    RECT client{0, 0, resources::TaskDialog().cx, resources::TaskDialog().cy};
    ASSERT_TRUE(MapDialogRect(dialog, &client));
    RECT size{};
    GetClientRect(dialog, &size);
    EXPECT_EQ(size.right, client.right);
    EXPECT_EQ(size.bottom, client.bottom);
}

// Every item as the dialog manager made it: class, identifier, styles, text, and its pixel
// rectangle from the dialog's own base units. A drop-down list's height is its closed field's,
// which the font decides, not the template's.
TEST_F(TaskWindowUnderWine, MakesEveryItemWithItsClassStylesAndPlace) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    for (const resources::DialogItem& item : resources::TaskDialog().items) {
        SCOPED_TRACE(testing::Message() << "item " << item.id);
        HWND control = GetDlgItem(dialog, item.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetDlgCtrlID(control), item.id);
        EXPECT_TRUE(SameText(ClassOf(control), item.className));
        EXPECT_EQ(WithoutScrollBar(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)), item),
                  WithoutScrollBar(StyleAsMade(item), item));
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE)),
                  ExtendedStyleAsMade(item));
        bool dropDown = item.className == "COMBOBOX";
        if (!dropDown) {
            EXPECT_EQ(TextOf(control), Widened(item.text));
        }

        RECT expected{item.x, item.y, item.x + item.cx, item.y + item.cy};
        ASSERT_TRUE(MapDialogRect(dialog, &expected));
        RECT rect{};
        GetWindowRect(control, &rect);
        POINT topLeft{rect.left, rect.top};
        ScreenToClient(dialog, &topLeft);
        EXPECT_EQ(topLeft.x, expected.left);
        EXPECT_EQ(topLeft.y, expected.top);
        EXPECT_EQ(rect.right - rect.left, expected.right - expected.left);
        if (!dropDown) {
            EXPECT_EQ(rect.bottom - rect.top, expected.bottom - expected.top);
        }
    }
}

TEST_F(TaskWindowUnderWine, ControlsActOnTheRealItems) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);

    HWND popup = GetDlgItem(dialog, TaskPopup);
    for (const WCHAR* text : {u"Layers", u"Staves", u"Chord Lines"}) {
        SendMessageW(popup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    window.popup->SetSelectedItem(2);
    EXPECT_EQ(SendMessageW(popup, CB_GETCURSEL, 0, 0), 1);
    SendMessageW(popup, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(window.popup->GetSelectedItem(), 3);
    window.popup->SetSelectedItem(0);
    EXPECT_EQ(SendMessageW(popup, CB_GETCURSEL, 0, 0), CB_ERR);

    // A click comes back as a command of the control and toggles the check.
    HWND box = GetDlgItem(dialog, RespaceCheck);
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_EQ(window.respace->GetCheck(), 1);
    EXPECT_NE(std::find(window.commands.begin(), window.commands.end(), window.respace),
              window.commands.end());
    window.respace->SetCheck(0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    FCString text;
    text.SetUnicodeString(u"Größe");
    window.edit->SetText(&text);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, OptionEdit)), u"Größe");
    FCString read;
    window.edit->GetText(&read);
    EXPECT_EQ(std::u16string(read.GetUnicodeString()), u"Größe");

    window.tree->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, TaskTree)));

    // Close is the Cancel kind: the window ends the dialog through FX_EndDialog.
    SendMessageW(GetDlgItem(dialog, CloseButton), BM_CLICK, 0, 0);
    EXPECT_EQ(window.GetCloseResult(), 2);
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(finale.OpenDialogs().empty());
}

TEST(Png, ChecksumsMatchTheirDefinitions) {
    const std::string iend = "IEND";
    const std::string word = "Wikipedia";
    EXPECT_EQ(winetest::Crc32({reinterpret_cast<const std::uint8_t*>(iend.data()), iend.size()}),
              0xAE426082u);
    EXPECT_EQ(winetest::Adler32({reinterpret_cast<const std::uint8_t*>(word.data()), word.size()}),
              0x11E60398u);
}

// The screenshot is the dialog as shown: it has more than one colour, and the file written is
// a PNG of the client area's size.
TEST_F(TaskWindowUnderWine, ScreenshotShowsTheDialog) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    FCString description;
    description.SetUnicodeString(u"Copies the music of one layer to another.");
    window.description->SetText(&description);
    winetest::Screenshot shot = winetest::CaptureClientArea(dialog);
    ASSERT_GT(shot.width, 0);
    ASSERT_GT(shot.height, 0);
    bool varied = false;
    for (std::uint32_t pixel : shot.pixels) varied = varied || pixel != shot.pixels.front();
    EXPECT_TRUE(varied) << "the screenshot is one colour";

    std::vector<std::uint8_t> png = winetest::EncodePng(shot.width, shot.height, shot.pixels);
    ASSERT_TRUE(winetest::WriteFile(ZK_SCREENSHOT_FILE, png)) << ZK_SCREENSHOT_FILE;
    std::printf("task dialog screenshot: %s\n", ZK_SCREENSHOT_FILE);

    std::FILE* file = std::fopen(ZK_SCREENSHOT_FILE, "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::uint8_t> header(24);
    std::size_t read = std::fread(header.data(), 1, header.size(), file);
    std::fclose(file);
    ASSERT_EQ(read, header.size());
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.begin() + 8),
              std::vector<std::uint8_t>({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    auto bigEndian = [&](std::size_t at) {
        return static_cast<int>(header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
                                header[at + 3]);
    };
    EXPECT_EQ(bigEndian(16), shot.width);
    EXPECT_EQ(bigEndian(20), shot.height);
}

}  // namespace
