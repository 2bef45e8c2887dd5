/*
 * These tests call the three message box methods of FCUI and then inspect the records that the
 * win32standin desktop keeps of each box: owner, type, text and caption. Answers are queued before
 * the call that consumes them, and a callback can look at the program's state while a box is open.
 * The records accumulate until the desktop is reset.
 */
#include <gtest/gtest.h>

#include "platform/standin/userdriver.h"
#include "tests/ui/uifixture.h"
#include "ui/messageboxes.h"

namespace uitest {
namespace {

// It only has to be recognisable when it comes back as the recorded owner.
auto* const HostWindow = reinterpret_cast<HWND>(0x4242);

using win32standin::MessageBoxesShown;
using win32standin::QueueMessageBoxAnswer;

class MessageBoxTest : public UITest {
protected:
    FCUI ui{HostWindow};
};

// Describes one kind of box: how to show it, and the caption and type flags it must then have.
struct BoxCase {
    const char* name;
    void (*show)(FCUI&, const char* caption);
    const char16_t* defaultCaption;
    UINT type;
};

// Lambdas without captures convert to the plain function pointer in BoxCase. The answer of
// AskYesNo is dropped here, as only the box's looks matter.
const BoxCase boxCases[] = {
    {"error", [](FCUI& ui, const char* caption) { ui.AlertError("Went wrong", caption); }, u"Error",
     MB_OK | MB_ICONERROR},
    {"question", [](FCUI& ui, const char* caption) { ui.AskYesNo("Went wrong", caption); },
     u"Yes/No?", MB_YESNO},
    {"information", [](FCUI& ui, const char* caption) { ui.AlertInfo("Went wrong", caption); },
     u"Information", MB_OK | MB_ICONINFORMATION},
};

TEST_F(MessageBoxTest, EachBoxHasItsTypeOwnerAndCaptionAndAnEmptyCaptionFallsBackToItsDefault) {
    for (const BoxCase& box : boxCases) {
        SCOPED_TRACE(box.name);
        // Clears the records of the previous kind, so that exactly three remain to be counted for
        // this one.
        win32standin::ResetDesktop();
        box.show(ui, nullptr);
        box.show(ui, "");
        box.show(ui, "Own caption");
        const auto& shown = MessageBoxesShown();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0].caption, box.defaultCaption);
        EXPECT_EQ(shown[1].caption, box.defaultCaption);
        EXPECT_EQ(shown[2].caption, u"Own caption");
        for (const auto& record : shown) {
            EXPECT_EQ(record.owner, HostWindow);
            EXPECT_EQ(record.type, box.type);
            EXPECT_EQ(record.text, u"Went wrong");
        }
    }
}

TEST_F(MessageBoxTest, AskYesNoTellsYesFromNoFromAnyOtherAnswer) {
    // Yes gives 2 and no gives 3. Everything else gives 4, even IDOK, which a yes/no box has no
    // button for.
    const std::pair<int, std::int32_t> answers[] = {
        {IDYES, 2}, {IDNO, 3}, {IDCANCEL, 4}, {IDOK, 4}};
    for (auto [answer, expected] : answers) {
        QueueMessageBoxAnswer(answer);
        EXPECT_EQ(ui.AskYesNo("Continue?"), expected) << "answer " << answer;
    }
}

TEST_F(MessageBoxTest, NullMessageShowsNothingAndIsNoAnswer) {
    const FCString caption("Caption");
    // The casts pick the overload, since a bare nullptr would fit both pointer types. The result
    // is the same 4 as for an answer that is neither yes nor no.
    EXPECT_EQ(ui.AskYesNo(static_cast<const char*>(nullptr), "Caption"), 4);
    EXPECT_EQ(ui.AskYesNo(static_cast<const FCString*>(nullptr), &caption), 4);
    ui.AlertError(static_cast<const char*>(nullptr));
    ui.AlertInfo(static_cast<const FCString*>(nullptr));
    EXPECT_TRUE(MessageBoxesShown().empty());
}

TEST_F(MessageBoxTest, StringFormsShowTheirUnitsUnchanged) {
    FCString message;
    message.SetUnicodeString(u"Stimme \u00FCber Takt \u2669");
    FCString caption;
    caption.SetUnicodeString(u"\u00C4rger");
    ui.AlertError(&message, &caption);
    ASSERT_EQ(MessageBoxesShown().size(), 1u);
    EXPECT_EQ(MessageBoxesShown()[0].text, u"Stimme \u00FCber Takt \u2669");
    EXPECT_EQ(MessageBoxesShown()[0].caption, u"\u00C4rger");
}

TEST_F(MessageBoxTest, NotInteractiveExactlyWhileABoxIsOpen) {
    std::vector<bool> duringBoxes;
    // The callback runs between the opening and the closing of a box, the only time at which
    // UIInteractive is expected to be false.
    win32standin::WhileMessageBoxIsOpen(
        [&](const win32standin::MessageBoxRecord&) { duringBoxes.push_back(UIInteractive()); });
    EXPECT_TRUE(UIInteractive());
    ui.AlertError("One");
    EXPECT_TRUE(UIInteractive());
    ui.AskYesNo("Two");
    ui.AlertInfo("Three");
    EXPECT_EQ(duringBoxes, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(UIInteractive());
}

}  // namespace
}  // namespace uitest
