// The host's dialog functions against the task dialog opened through FX_Dialog from the
// plug-in module's resources, the way the plug-in's window layer uses them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/functions.h"
#include "platform/standin/dialogtemplate.h"
#include "platform/standin/userdriver.h"
#include "tests/support/hosttest.h"

namespace {

// The stamp these dialog calls accept; the refusal tests pass a record stamp, 0x12000000, instead.
constexpr fx::Stamp Stamp = 0x12050000;
constexpr std::int32_t TaskDialog = 20128;
// The kind argument of the item value calls. It must match the item: popup for a drop-down list,
// check box for a check box. Another number, such as 2, is refused.
constexpr std::int32_t PopupKind = 0;
constexpr std::int32_t CheckBoxKind = 1;

// Item identifiers from the dialog template; they must agree with TaskDialogItems below.
constexpr int TasksLabel = 101;
constexpr int TaskPopup = 125;
constexpr int TaskTree = 102;
constexpr int OptionEdit = 106;
constexpr int CheckBox1 = 107;
constexpr int RespaceCheck = 123;
constexpr int ApplyButton = 1;
// The dialog class itself uses the first few numbers from WM_USER on, up to DM_REPOSITION at
// WM_USER + 2, so this one has no meaning of its own there.
constexpr int MessageWithResult = WM_USER + 7;
constexpr LRESULT ForwardedResult = 42;

struct Received {
    UINT message;
    void* userData;
};

// PluginProcedure is a plain function without access to the fixture, so it reaches the running
// test's list through this pointer. It is null outside SetUp and TearDown, and messages that
// arrive then are not recorded.
std::vector<Received>* received = nullptr;

// The plug-in's side: records what it is given and answers one message of its own.
std::int32_t FXAPI PluginProcedure(HWND dialog, UINT message, WPARAM, LPARAM, void* userData) {
    if (received != nullptr) received->push_back({message, userData});
    if (message == MessageWithResult) {
        // A dialog procedure's return value only says whether the message was handled. The result
        // that SendMessageW returns has to be stored in DWLP_MSGRESULT, so returning 42 directly
        // would not reach the sender.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, ForwardedResult);
        return 1;
    }
    return 0;
}

class DialogFunctions : public HostTest {
protected:
    // The desktop is emptied before recording starts, so messages from windows left over by an
    // earlier test do not enter the list.
    void SetUp() override {
        HostTest::SetUp();
        win32standin::ResetDesktop();
        received = &messages;
    }

    void TearDown() override {
        // Dialogs still open are destroyed while the list is alive and received still points to
        // it. The pointer is cleared afterwards, before the fixture and its list go away.
        win32standin::ResetDesktop();
        received = nullptr;
        HostTest::TearDown();
    }

    // FX_Dialog reports only success, so the handle is taken from the end of the host's list of
    // open dialogs. Failure gives null, which the tests assert against; an ASSERT cannot stand
    // here because the function returns a value.
    HWND Open() {
        EXPECT_EQ(FX_Dialog(TaskDialog, &PluginProcedure, finale.MainWindow(), 0, &userData, Stamp),
                  1);
        std::vector<HWND> open = finale.OpenDialogs();
        return open.empty() ? nullptr : open.back();
    }

    void Fill(HWND popup, std::initializer_list<const char16_t*> texts) {
        for (const char16_t* text : texts) {
            // The template's drop-down lists do not have the CBS_SORT style, so the items keep the
            // order given, and the tests can count on their indexes.
            SendMessageW(popup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
    }

    std::u16string Text(HWND window) {
        // Holds 255 units and the terminating 0; a longer text would come back cut.
        WCHAR text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }

    // Provokes refusals on purpose: hands them over so that the test's end sees none.
    std::vector<std::string> Refusals() { return finale.TakeViolations(); }

    // Only the address matters: it must arrive unchanged with each message.
    int userData = 0;
    std::vector<Received> messages;
};

TEST_F(DialogFunctions, OpensTheTemplateOwnedByTheGivenWindowAndHandsBackTheUserData) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // For a popup window GetParent gives the owner, not a parent.
    EXPECT_EQ(GetParent(dialog), finale.MainWindow());
    EXPECT_EQ(Text(dialog), u"ZK Lamello");

    ASSERT_FALSE(messages.empty());
    bool initialised = false;
    for (const Received& message : messages) {
        EXPECT_EQ(message.userData, &userData) << "message " << message.message;
        initialised = initialised || message.message == WM_INITDIALOG;
    }
    EXPECT_TRUE(initialised);
    // The plug-in's answer is the dialog's answer.
    EXPECT_EQ(SendMessageW(dialog, MessageWithResult, 0, 0), ForwardedResult);
}

TEST_F(DialogFunctions, CurrentWindowIsTheMainWindowEvenAfterItWasDestroyed) {
    HWND main = FX_GetCurrentWindow(Stamp);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, finale.MainWindow());
    EXPECT_EQ(GetParent(main), nullptr);
    EXPECT_EQ(Text(main), u"Finale");

    // The reset destroys the main window, so the next call has to supply a new one with a
    // different handle.
    win32standin::ResetDesktop();
    HWND again = FX_GetCurrentWindow(Stamp);
    EXPECT_TRUE(IsWindow(again));
    EXPECT_NE(again, main);
}

// The dialog manager lays a dialog's client area at its template place within the owner's
// client area, and each item at its place in dialog units (MS Sans Serif 8: 6 x 13 pixels to
// 4 x 8 units).
TEST_F(DialogFunctions, DialogSitsAtItsTemplatePlaceInTheOwnersClientArea) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Client origins are compared, not window corners, so caption and frame widths do not enter
    // the result.
    POINT owner{0, 0};
    ClientToScreen(finale.MainWindow(), &owner);
    POINT client{0, 0};
    ClientToScreen(dialog, &client);
    // The template places the dialog at 20, 40 with a size of 320 by 190 units. That is 20 * 6 / 4
    // = 30 and 40 * 13 / 8 = 65 pixels for the place, 480 for the width, and 308.75, rounded to
    // 309, for the height.
    EXPECT_EQ(client.x - owner.x, 30);
    EXPECT_EQ(client.y - owner.y, 65);
    RECT size{};
    GetClientRect(dialog, &size);
    EXPECT_EQ(size.right, 480);
    EXPECT_EQ(size.bottom, 309);
}

TEST_F(DialogFunctions, PopupValuesCountItemsFromOneAndZeroIsNone) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND popup = GetDlgItem(dialog, TaskPopup);
    Fill(popup, {u"Layers", u"Staves", u"Chord Lines"});
    EXPECT_EQ(FX_GetDlgItemVal(dialog, TaskPopup, PopupKind, Stamp), 0);

    struct Case {
        std::int32_t set;
        fx::Result16 result;
        LRESULT selection;  // CB_GETCURSEL afterwards
        std::int32_t value;
    };
    // Value n selects list index n - 1, so 2 gives index 1. Setting 0 succeeds and clears the
    // selection. With three items, 4 and -1 are out of range: the call returns 0, and the
    // selection is cleared as well.
    for (Case c : {Case{2, 1, 1, 2}, Case{1, 1, 0, 1}, Case{3, 1, 2, 3}, Case{0, 1, CB_ERR, 0},
                   Case{4, 0, CB_ERR, 0}, Case{-1, 0, CB_ERR, 0}}) {
        SCOPED_TRACE(testing::Message() << "set " << c.set);
        // Each case starts from item 2, so a cleared selection differs from one that was merely
        // left alone.
        FX_SetDlgItemVal(dialog, TaskPopup, PopupKind, 2, Stamp);
        EXPECT_EQ(FX_SetDlgItemVal(dialog, TaskPopup, PopupKind, c.set, Stamp), c.result);
        EXPECT_EQ(SendMessageW(popup, CB_GETCURSEL, 0, 0), c.selection);
        EXPECT_EQ(FX_GetDlgItemVal(dialog, TaskPopup, PopupKind, Stamp), c.value);
    }

    // The user's choice goes by index from 0, so picking 2 reads back as value 3.
    ASSERT_TRUE(win32standin::PickComboItem(popup, 2));
    EXPECT_EQ(FX_GetDlgItemVal(dialog, TaskPopup, PopupKind, Stamp), 3);
}

TEST_F(DialogFunctions, CheckBoxValuesFollowTheProgramAndTheUser) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND box = GetDlgItem(dialog, RespaceCheck);
    EXPECT_EQ(FX_GetDlgItemVal(dialog, RespaceCheck, CheckBoxKind, Stamp), 0);

    EXPECT_EQ(FX_SetDlgItemVal(dialog, RespaceCheck, CheckBoxKind, 1, Stamp), 1);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(FX_GetDlgItemVal(dialog, RespaceCheck, CheckBoxKind, Stamp), 1);

    // The box is an automatic check box and changes its own state on a click; the value call must
    // read that state rather than remember what the program last set.
    ASSERT_TRUE(win32standin::Click(box));
    EXPECT_EQ(FX_GetDlgItemVal(dialog, RespaceCheck, CheckBoxKind, Stamp), 0);
    // The other check boxes are items of their own.
    EXPECT_EQ(FX_GetDlgItemVal(dialog, CheckBox1, CheckBoxKind, Stamp), 0);
}

TEST_F(DialogFunctions, ValueCallsOfTheWrongKindForTheirItemAreRefused) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Checked first, so that a wrong-kind call that still wrote its 0 would show at the end.
    FX_SetDlgItemVal(dialog, RespaceCheck, CheckBoxKind, 1, Stamp);
    struct Case {
        int item;
        std::int32_t kind;
    };
    // The Apply button shares the window class BUTTON with the check boxes but is a push button,
    // so the class name alone does not decide the kind. The last case has a fitting item but an
    // unknown kind.
    for (Case c :
         {Case{RespaceCheck, PopupKind}, Case{TaskPopup, CheckBoxKind},
          Case{ApplyButton, CheckBoxKind}, Case{TasksLabel, PopupKind}, Case{RespaceCheck, 2}}) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << ", kind " << c.kind);
        EXPECT_EQ(FX_GetDlgItemVal(dialog, c.item, c.kind, Stamp), 0);
        EXPECT_EQ(FX_SetDlgItemVal(dialog, c.item, c.kind, 0, Stamp), 0);
        // One refusal for reading and one for setting. Taking them empties the list for the next
        // case.
        EXPECT_EQ(Refusals().size(), 2u);
    }
    EXPECT_EQ(FX_GetDlgItemVal(dialog, RespaceCheck, CheckBoxKind, Stamp), 1);
}

TEST_F(DialogFunctions, TextsGoInAndOutAsEightBitAndUtf16) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, OptionEdit);

    // The literal is split because the "e" after \xDF would be read as another hex digit. 0xF6 and
    // 0xDF are the single bytes for "ö" and "ß".
    EXPECT_EQ(FX_SetDlgString(dialog, OptionEdit,
                              "Gr\xF6\xDF"
                              "e 7",
                              Stamp),
              1);
    EXPECT_EQ(Text(edit), u"Größe 7");
    char eightBit[5000] = {};
    EXPECT_EQ(FX_GetDlgString(dialog, OptionEdit, eightBit, 5000, Stamp), 1);
    EXPECT_STREQ(eightBit,
                 "Gr\xF6\xDF"
                 "e 7");

    // U+1D11E lies beyond 16 bits and takes a surrogate pair, which must come back whole.
    EXPECT_EQ(FX_SetDlgString_UTF16(dialog, TasksLabel, u"Aufgaben \U0001D11E:", Stamp), 1);
    EXPECT_EQ(Text(GetDlgItem(dialog, TasksLabel)), u"Aufgaben \U0001D11E:");
    WCHAR wide[5000] = {};
    EXPECT_EQ(FX_GetDlgString_UTF16(dialog, TasksLabel, wide, 5000, Stamp), 1);
    EXPECT_EQ(std::u16string(wide), u"Aufgaben \U0001D11E:");

    EXPECT_EQ(FX_SetDlgString_UTF16(dialog, OptionEdit, u"", Stamp), 1);
    // The buffer still holds the earlier text, so an empty result proves that the terminating 0
    // was written.
    EXPECT_EQ(FX_GetDlgString(dialog, OptionEdit, eightBit, 5000, Stamp), 1);
    EXPECT_STREQ(eightBit, "");
}

// The maximum counts the terminating 0; a UTF-16 cut falls before a surrogate pair that does not
// fit whole, and in 8-bit text a character beyond one byte is one "?".
TEST_F(DialogFunctions, TextsLongerThanTheMaximumAreCutAtACharacter) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Six UTF-16 units, with the pair taking two, but only five characters in 8-bit text.
    FX_SetDlgString_UTF16(dialog, OptionEdit, u"ab\u00F6\U0001D11Ez", Stamp);
    struct Case {
        std::int32_t maximum;
        const char* eightBit;
        std::u16string utf16;
    };
    // A maximum of 5 leaves room for four. The 8-bit text takes "a", "b", 0xF6 and "?", while
    // UTF-16 stops after three units, because only half of the pair would fit. A maximum of 6
    // holds all five 8-bit characters, but in UTF-16 the pair fills the room and "z" is cut.
    for (const Case& c :
         {Case{1, "", u""}, Case{3, "ab", u"ab"}, Case{4, "ab\xF6", u"ab\u00F6"},
          Case{5, "ab\xF6?", u"ab\u00F6"}, Case{6, "ab\xF6?z", u"ab\u00F6\U0001D11E"}}) {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximum);
        char eightBit[16];
        // Filled with "x", so the terminating 0 can only come from the call.
        std::memset(eightBit, 'x', sizeof eightBit);
        EXPECT_EQ(FX_GetDlgString(dialog, OptionEdit, eightBit, c.maximum, Stamp), 1);
        EXPECT_STREQ(eightBit, c.eightBit);
        WCHAR wide[16];
        std::fill(std::begin(wide), std::end(wide), u'x');
        EXPECT_EQ(FX_GetDlgString_UTF16(dialog, OptionEdit, wide, c.maximum, Stamp), 1);
        EXPECT_EQ(std::u16string(wide), c.utf16);
    }
}

TEST_F(DialogFunctions, Utf16TextsNeedAUnicodeHost) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    FX_SetDlgString(dialog, OptionEdit, "kept", Stamp);
    // The version changes after the text is set, so "kept" is in place when the UTF-16 calls are
    // refused.
    UseHostVersion(0x10000000);
    WCHAR wide[16] = {};
    EXPECT_EQ(FX_GetDlgString_UTF16(dialog, OptionEdit, wide, 16, Stamp), 0);
    EXPECT_EQ(FX_SetDlgString_UTF16(dialog, OptionEdit, u"lost", Stamp), 0);
    EXPECT_EQ(Refusals().size(), 2u);
    EXPECT_EQ(Text(GetDlgItem(dialog, OptionEdit)), u"kept");
}

TEST_F(DialogFunctions, EnablingAnItemLeavesTheOthersAlone) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FX_EnableDlgItem(dialog, TaskTree, 0, Stamp), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, TaskTree)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, TaskPopup)));
    // Any value but 0 enables the item, not just 1.
    EXPECT_EQ(FX_EnableDlgItem(dialog, TaskTree, 5, Stamp), 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, TaskTree)));
}

TEST_F(DialogFunctions, EachItemKeepsItsOwnUserValue) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FX_GetDlgItemUser(dialog, TaskTree, Stamp), 0);
    EXPECT_EQ(FX_SetDlgItemUser(dialog, TaskTree, -1001, Stamp), 1);
    EXPECT_EQ(FX_SetDlgItemUser(dialog, TaskPopup, 7, Stamp), 1);
    // Both values are read only after both were set, so storage shared between items would show;
    // -1001 also checks that the sign survives.
    EXPECT_EQ(FX_GetDlgItemUser(dialog, TaskTree, Stamp), -1001);
    EXPECT_EQ(FX_GetDlgItemUser(dialog, TaskPopup, Stamp), 7);
}

TEST_F(DialogFunctions, EndingTheDialogDestroysItAndItsHandleIsNoLongerADialog) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Forgets the opening messages, so the WM_DESTROY found below was caused by ending the dialog.
    messages.clear();
    EXPECT_EQ(FX_EndDialog(dialog, Stamp), 1);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(finale.OpenDialogs().empty());
    bool destroyed = false;
    for (const Received& message : messages) destroyed = destroyed || message.message == WM_DESTROY;
    EXPECT_TRUE(destroyed);

    // The old handle is now refused both as a dialog to end and as the owner of an item.
    EXPECT_EQ(FX_EndDialog(dialog, Stamp), 0);
    EXPECT_EQ(FX_EnableDlgItem(dialog, TaskTree, 1, Stamp), 0);
    EXPECT_EQ(Refusals().size(), 2u);
    // The same dialog opens again.
    EXPECT_NE(Open(), nullptr);
}

TEST_F(DialogFunctions, ItemCallsNeedAnOpenDialogOfThePlugInAndAnItemOfIt) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* what;
        HWND window;
        int item;
        fx::Stamp stamp;
    };
    // Each case breaks a single condition on window, item or stamp and keeps the other two valid,
    // so a refusal can be traced to that condition.
    for (const Case& c :
         {Case{"no window", nullptr, TaskTree, Stamp},
          Case{"Finale's window", finale.MainWindow(), TaskTree, Stamp},
          Case{"an item as the dialog", GetDlgItem(dialog, TaskPopup), TaskTree, Stamp},
          Case{"no such item", dialog, 999, Stamp},
          Case{"a record stamp", dialog, TaskTree, 0x12000000}}) {
        SCOPED_TRACE(c.what);
        char eightBit[8] = {};
        WCHAR wide[8] = {};
        EXPECT_EQ(FX_EnableDlgItem(c.window, c.item, 0, c.stamp), 0);
        EXPECT_EQ(FX_GetDlgItemVal(c.window, c.item, PopupKind, c.stamp), 0);
        EXPECT_EQ(FX_SetDlgItemVal(c.window, c.item, PopupKind, 1, c.stamp), 0);
        EXPECT_EQ(FX_GetDlgItemUser(c.window, c.item, c.stamp), 0);
        EXPECT_EQ(FX_SetDlgItemUser(c.window, c.item, 1, c.stamp), 0);
        EXPECT_EQ(FX_GetDlgString(c.window, c.item, eightBit, 8, c.stamp), 0);
        EXPECT_EQ(FX_GetDlgString_UTF16(c.window, c.item, wide, 8, c.stamp), 0);
        EXPECT_EQ(FX_SetDlgString(c.window, c.item, "x", c.stamp), 0);
        EXPECT_EQ(FX_SetDlgString_UTF16(c.window, c.item, u"x", c.stamp), 0);
        // Nine calls, nine refusals: each call reports once, even the value calls, whose popup
        // kind would not suit the tree either.
        EXPECT_EQ(Refusals().size(), 9u);
    }
    // Each case tried to disable an item, and none may have reached the real tree.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, TaskTree)));
}

TEST_F(DialogFunctions, OpeningIsRefusedWithoutATemplateOrWithWrongArguments) {
    struct Case {
        const char* what;
        std::int32_t templateID;
        fx::DialogProcedure procedure;
        std::int32_t reserved;
        fx::Stamp stamp;
        bool withModule;
    };
    // Again one wrong argument for each case. The ID raised by 0x10000 has the same low 16 bits as
    // the task dialog, so an ID cut to 16 bits would open it by mistake.
    for (const Case& c :
         {Case{"unknown template", 20129, &PluginProcedure, 0, Stamp, true},
          Case{"template ID out of range", TaskDialog + 0x10000, &PluginProcedure, 0, Stamp, true},
          Case{"no procedure", TaskDialog, nullptr, 0, Stamp, true},
          Case{"reserved argument", TaskDialog, &PluginProcedure, 1, Stamp, true},
          Case{"record stamp", TaskDialog, &PluginProcedure, 0, 0x12000000, true},
          Case{"no plug-in module", TaskDialog, &PluginProcedure, 0, Stamp, false}}) {
        SCOPED_TRACE(c.what);
        // The template comes from the plug-in's module, so it is set anew for each case; null
        // stands for a host that has none.
        finale.SetPluginModule(c.withModule ? resources::RegisterStandInModule() : nullptr);
        EXPECT_EQ(FX_Dialog(c.templateID, c.procedure, finale.MainWindow(), c.reserved, &userData,
                            c.stamp),
                  0);
        EXPECT_TRUE(finale.OpenDialogs().empty());
        EXPECT_EQ(Refusals().size(), 1u);
    }
    // A refused opening must not call the procedure at all.
    EXPECT_TRUE(messages.empty());
}

// The task dialog's 29 items, in template order: identifier, class, style, extended style,
// place and size in dialog units, text.
struct ExpectedItem {
    int id;
    const char16_t* className;
    DWORD style;
    DWORD exStyle;
    SHORT x, y, cx, cy;
    const char16_t* text;
};

// The order counts, because the resource test compares by index. Styles are full window styles:
// 0x50010203 is a visible child with a tab stop, holding strings, as a drop-down list. Item 121
// lacks WS_VISIBLE and starts hidden, and item 163 lies outside the client area at -10, -10.
// Several items share one place, so position does not identify an item.
constexpr ExpectedItem TaskDialogItems[] = {
    {101, u"STATIC", 0x50020000, 0, 10, 10, 110, 8, u"&Tasks:"},
    {125, u"COMBOBOX", 0x50010203, 0, 10, 20, 85, 30, u""},
    {126, u"COMBOBOX", 0x50010203, 0, 10, 50, 85, 30, u""},
    {127, u"STATIC", 0x50820000, 0x00020000, 122, 10, 2, 150, u""},
    {102, u"SysTreeView32", 0x50811837, 0, 10, 20, 110, 110, u""},
    {103, u"STATIC", 0x50020000, 0, 140, 10, 85, 8, u"Static1:"},
    {104, u"COMBOBOX", 0x50010203, 0, 140, 20, 120, 30, u""},
    {105, u"STATIC", 0x50020000, 0, 140, 50, 50, 8, u"Static2:"},
    {106, u"EDIT", 0x50810080, 0, 140, 50, 50, 12, u""},
    {107, u"BUTTON", 0x50010003, 0, 140, 35, 85, 10, u"Check box 1"},
    {108, u"BUTTON", 0x50010003, 0, 140, 35, 85, 10, u"Check box 2"},
    {109, u"BUTTON", 0x50010003, 0, 140, 35, 85, 10, u"Check box 3"},
    {110, u"COMBOBOX", 0x50010203, 0, 140, 35, 85, 30, u""},
    {111, u"EDIT", 0x50810080, 0, 140, 35, 85, 12, u""},
    {112, u"STATIC", 0x50020000, 0, 140, 50, 90, 8, u"Static3:"},
    {113, u"COMBOBOX", 0x50010203, 0, 140, 35, 100, 30, u""},
    {114, u"STATIC", 0x50020000, 0, 140, 50, 105, 8, u"Static4:"},
    {115, u"EDIT", 0x50810080, 0, 140, 35, 105, 12, u""},
    {116, u"STATIC", 0x50020000, 0, 140, 50, 105, 8, u"Static5:"},
    {120, u"COMBOBOX", 0x50010203, 0, 140, 35, 100, 30, u""},
    {117, u"SysListView32", 0x5081000D, 0, 140, 50, 120, 65, u""},
    {118, u"LISTBOX", 0x50A10101, 0, 140, 50, 120, 90, u""},
    {119, u"SysListView32", 0x5081000D, 0, 140, 50, 120, 90, u""},
    {121, u"STATIC", 0x40820000, 0x00020000, 130, 170, 180, 2, u""},
    {122, u"STATIC", 0x50020000, 0, 10, 132, 110, 40, u"Description Text"},
    {123, u"BUTTON", 0x50010003, 0, 10, 175, 85, 10, u"Respace if necessary"},
    {163, u"BUTTON", 0x50000000, 0, -10, -10, 2, 2, u"&Tasks"},
    {1, u"BUTTON", 0x50010001, 0, 150, 170, 40, 14, u"Apply"},
    {162, u"BUTTON", 0x50010000, 0, 200, 170, 40, 14, u"Close"},
};

// Adds nothing to the fixture; it gives the template tests a suite name of their own.
class TaskDialogTemplate : public DialogFunctions {};

TEST_F(TaskDialogTemplate, ResourceHoldsTheDialogAndItsItemsInOrder) {
    HMODULE module = resources::RegisterStandInModule();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(TaskDialog), RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    // The resource's size goes along with its address, because the raw data does not state its own
    // length.
    auto read = win32standin::ReadDialogTemplate(LockResource(LoadResource(module, resource)),
                                                 SizeofResource(module, resource));
    ASSERT_TRUE(read.has_value());
    // A visible popup with caption, system menu and sizing frame. The low part includes
    // DS_SETFONT, which is why a point size and typeface follow in the template.
    EXPECT_EQ(read->style, 0x90CC0048u);
    EXPECT_EQ(read->exStyle, 0u);
    EXPECT_EQ(std::vector<SHORT>({read->x, read->y, read->cx, read->cy}),
              std::vector<SHORT>({20, 40, 320, 190}));
    EXPECT_TRUE(read->menu.empty());
    EXPECT_TRUE(read->className.empty());
    EXPECT_EQ(read->caption, u"ZK Lamello");
    EXPECT_EQ(read->pointSize, 8);
    EXPECT_EQ(read->typeface, u"MS Sans Serif");

    // Equal counts are asserted first, so the shared index stays within both lists.
    ASSERT_EQ(read->items.size(), std::size(TaskDialogItems));
    for (std::size_t i = 0; i < read->items.size(); ++i) {
        const auto& item = read->items[i];
        const ExpectedItem& expected = TaskDialogItems[i];
        SCOPED_TRACE(testing::Message() << "item " << expected.id);
        EXPECT_EQ(item.id, static_cast<DWORD>(expected.id));
        EXPECT_EQ(item.className, expected.className);
        EXPECT_EQ(item.style, expected.style);
        EXPECT_EQ(item.exStyle, expected.exStyle);
        EXPECT_EQ(std::vector<SHORT>({item.x, item.y, item.cx, item.cy}),
                  std::vector<SHORT>({expected.x, expected.y, expected.cx, expected.cy}));
        EXPECT_EQ(item.text, expected.text);
    }
}

// Each item's window: its class, styles, text and pixel rectangle in the dialog's client
// area. A drop-down list's window is its closed field (the template height is the opened
// list's): one item of 13 pixels and 8 of frame.
TEST_F(TaskDialogTemplate, OpenedDialogMakesEveryItemAtItsPlace) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    for (const ExpectedItem& expected : TaskDialogItems) {
        SCOPED_TRACE(testing::Message() << "item " << expected.id);
        HWND item = GetDlgItem(dialog, expected.id);
        ASSERT_NE(item, nullptr);
        WCHAR className[64] = {};
        GetClassNameW(item, className, 64);
        EXPECT_EQ(std::u16string(className), expected.className);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE)), expected.style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(item, GWL_EXSTYLE)), expected.exStyle);
        // IsWindowVisible also depends on the parent, so this holds only because the dialog itself
        // is visible.
        EXPECT_EQ(IsWindowVisible(item) != FALSE, (expected.style & WS_VISIBLE) != 0);
        // A drop-down list's text follows its selection, not the template, so it is left out.
        if (std::u16string(expected.className) != u"COMBOBOX") {
            EXPECT_EQ(Text(item), expected.text);
        }

        RECT rect{};
        GetWindowRect(item, &rect);
        POINT topLeft{rect.left, rect.top};
        // GetWindowRect gives screen coordinates, while the template counts from the dialog's
        // client area.
        ScreenToClient(dialog, &topLeft);
        // Rounds to the nearest pixel. Integer division cuts toward zero, so half the divisor is
        // added with the sign of the value: 35 units down give (455 + 4) / 8 = 57, and -10 units
        // across give (-60 - 2) / 4 = -15.
        auto pixelsX = [](int units) { return (units * 6 + (units < 0 ? -2 : 2)) / 4; };
        auto pixelsY = [](int units) { return (units * 13 + (units < 0 ? -4 : 4)) / 8; };
        bool dropDown = std::u16string(expected.className) == u"COMBOBOX";
        EXPECT_EQ(topLeft.x, pixelsX(expected.x));
        EXPECT_EQ(topLeft.y, pixelsY(expected.y));
        EXPECT_EQ(rect.right - rect.left, pixelsX(expected.cx));
        EXPECT_EQ(rect.bottom - rect.top, dropDown ? 21 : pixelsY(expected.cy));
    }
}

}  // namespace
