// Message boxes answer from the test's queue, record what was shown, and take the activation
// from the window that was active while they are up; beeps are counted.
#include "dialogfixture.h"

namespace standintest {
namespace {

using namespace win32standin;

TEST_F(DialogTest, MessageBoxesTakeQueuedAnswersInOrderAndAreRecorded) {
    QueueMessageBoxAnswer(IDYES);
    QueueMessageBoxAnswer(IDNO);
    // No window is created for this handle; the test only needs a value that it can recognise in
    // the record.
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(MessageBoxW(owner, u"First?", u"Yes/No?", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxW(owner, u"Second?", nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(QueuedMessageBoxAnswers(), 0u);
    const auto& shown = MessageBoxesShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].text, u"First?");
    EXPECT_EQ(shown[0].caption, u"Yes/No?");
    EXPECT_EQ(shown[0].type, MB_YESNO);
    EXPECT_EQ(shown[1].caption, u"Error") << "Windows' caption for a null one";
    EXPECT_EQ(shown[1].answer, IDNO);
}

TEST_F(DialogTest, UnansweredMessageBoxesDecline) {
    struct Case {
        UINT type;
        int answer;
    };
    // Nothing is queued here, so each box gets its declining answer: No or Cancel where there is
    // one, Abort for the retry box, and OK where it is the only button. The icon bits of the first
    // case must not affect the choice.
    const Case cases[] = {{MB_OK | MB_ICONERROR, IDOK},
                          {MB_YESNO, IDNO},
                          {MB_OKCANCEL, IDCANCEL},
                          {MB_YESNOCANCEL, IDCANCEL},
                          {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const Case& box : cases) {
        SCOPED_TRACE(box.type);
        EXPECT_EQ(MessageBoxW(nullptr, u"?", u"", box.type), box.answer);
    }
    EXPECT_EQ(MessageBoxesShown().size(), std::size(cases));
}

TEST_F(DialogTest, MessageBoxOwnedByTheDialogDisablesAndDeactivatesItMeanwhile) {
    ASSERT_NE(Create(SmallDialog()), nullptr);
    // Creating the dialog can send activation messages of its own; clearing them leaves just the
    // pair that the box causes.
    recorder_.messages.clear();
    MessageBoxW(dialog_, u"Note", u"Information", MB_OK | MB_ICONINFORMATION);
    auto seen = recorder_.Only({WM_ACTIVATE});
    ASSERT_EQ(seen.size(), 2u);
    // The low word of wParam is the activation state; the high word tells whether the window is
    // minimised, so it is masked off.
    EXPECT_EQ(LOWORD(seen[0].wParam), WA_INACTIVE);
    EXPECT_NE(LOWORD(seen[1].wParam), WA_INACTIVE);
    // These checks run after the box has returned, so they cover the state that it restores.
    EXPECT_TRUE(IsWindowEnabled(dialog_));
    EXPECT_EQ(GetActiveWindow(), dialog_);
}

TEST_F(DialogTest, BeepsAreCountedWithTheirType) {
    MessageBeep(MB_ICONEXCLAMATION);
    // 0xFFFFFFFF asks Windows for a simple beep and must be recorded unchanged like the other
    // types.
    MessageBeep(0xFFFFFFFF);
    EXPECT_EQ(Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 0xFFFFFFFF}));
}

TEST_F(DialogTest, SystemMetricsAreFixed) {
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    // Zero is what GetSystemMetrics returns for an index it does not know.
    EXPECT_EQ(GetSystemMetrics(9999), 0);
}

}  // namespace
}  // namespace standintest
