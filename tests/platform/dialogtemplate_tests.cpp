// Extended dialog templates read back what was written, with predefined classes as ordinals.
#include <gtest/gtest.h>

#include "platform/standin/dialogtemplate.h"

namespace {

using win32standin::DialogTemplate;

TEST(DialogTemplate, WrittenTemplateReadsBackIdentically) {
    DialogTemplate dialog;
    dialog.style = DS_SETFONT | WS_POPUP;
    dialog.cx = 100;
    dialog.cy = 50;
    dialog.caption = u"Caption";
    dialog.pointSize = 8;
    dialog.typeface = u"MS Sans Serif";
    // The first item has a predefined class, a negative position and an extended style; the second
    // has a class known only by name, so both ways of storing a class are read back.
    dialog.items = {{0, WS_EX_STATICEDGE, WS_CHILD, -10, 2, 3, 4, 7, u"BUTTON", u"&Go"},
                    {0, 0, WS_CHILD, 1, 2, 3, 4, 8, u"SysListView32", u""}};
    std::vector<WORD> words = win32standin::WriteDialogTemplate(dialog);
    // The reader takes its size in bytes, not in words.
    auto read = win32standin::ReadDialogTemplate(words.data(), words.size() * sizeof(WORD));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->caption, u"Caption");
    EXPECT_EQ(read->typeface, u"MS Sans Serif");
    EXPECT_EQ(read->pointSize, 8);
    ASSERT_EQ(read->items.size(), 2u);
    EXPECT_EQ(read->items[0].className, u"BUTTON");
    EXPECT_EQ(read->items[0].x, -10);
    EXPECT_EQ(read->items[0].exStyle, WS_EX_STATICEDGE);
    EXPECT_EQ(read->items[1].className, u"SysListView32");
    EXPECT_EQ(read->items[1].id, 8u);
}

TEST(DialogTemplate, PredefinedClassIsWrittenAsOrdinal) {
    DialogTemplate dialog;
    dialog.items = {{0, 0, WS_CHILD, 0, 0, 1, 1, 5, u"EDIT", u""}};
    std::vector<WORD> words = win32standin::WriteDialogTemplate(dialog);
    // Header: 2 + 2 x 3 (help, ex, style) + 1 + 4 + menu, class, caption (one word each) = 16
    // words; the item starts on a double word at 16: 6 + 4 + 2 words, then the class.
    ASSERT_GT(words.size(), 30u);
    // The item's fixed part takes 12 words, so its class starts at word 28: 0xFFFF announces an
    // ordinal and 0x0081 is the edit control's. The count holds only without font fields, which
    // would stand between caption and item.
    EXPECT_EQ(words[16 + 12], 0xFFFF);
    EXPECT_EQ(words[16 + 13], 0x0081);
}

TEST(DialogTemplate, TruncatedOrPlainTemplatesAreRefused) {
    DialogTemplate dialog;
    dialog.items = {{0, 0, WS_CHILD, 0, 0, 1, 1, 5, u"EDIT", u""}};
    std::vector<WORD> words = win32standin::WriteDialogTemplate(dialog);
    // 20 bytes are 10 words, which ends inside the 16-word header.
    EXPECT_FALSE(win32standin::ReadDialogTemplate(words.data(), 20).has_value());
    // An extended template starts with version 1 and then 0xFFFF. Clearing the first word alone
    // makes it no longer one, although the length is right.
    words[0] = 0;
    EXPECT_FALSE(win32standin::ReadDialogTemplate(words.data(), words.size() * 2).has_value());
}

}  // namespace
