/*
 * Runs a handler that really changes the document through FCUndoBlock and checks what becomes of
 * the edit around it. A true result must leave one named undo entry, a false one must restore the
 * document, and a missing handler or text must open no edit. The handler notes what it sees while
 * it runs, because the block has let go of it by the time Run returns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/region.h"
#include "shell/hostinterface.h"
#include "shell/undoblock.h"
#include "tasks/layers/layeroperations.h"
#include "tests/support/hosttest.h"

namespace {

// Removes layer 1 of the selection, then reports the result it was told to.
class RemovingHandler : public __FCUndoBlockHandler {
public:
    explicit RemovingHandler(bool result) : result_(result) {}

    bool Execute() override {
        FCMusicRegion region;
        region.SetCurrentSelection();
        removed = RemoveLayers(region, 1, false);
        // Read during Execute, since GetRunningBlock gives null again after Run.
        sawBlock = GetRunningBlock();
        sawRunning = sawBlock != nullptr && sawBlock->IsRunning();
        return result_;
    }

    bool removed = false;
    FCUndoBlock* sawBlock = nullptr;
    bool sawRunning = false;

private:
    bool result_;
};

class UndoBlockTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Both measures hold notes and are selected, so removing layer 1 has something to change.
        finale.Build("staff | C4w | D4w |");
        finale.Select(host::Region::Measures(1, 1, 1, 2));
    }
};

TEST_F(UndoBlockTest, AChangeIsKeptAsOneUndoableEditNamedByTheText) {
    FCUndoBlock block;
    RemovingHandler handler(true);
    FCString name("Remove");
    EXPECT_TRUE(block.Run(&handler, &name));
    EXPECT_TRUE(handler.removed);
    EXPECT_EQ(handler.sawBlock, &block);
    EXPECT_TRUE(handler.sawRunning);
    EXPECT_EQ(handler.GetRunningBlock(), nullptr);
    EXPECT_FALSE(block.IsRunning());
    EXPECT_EQ(finale.UndoNames(), std::vector<std::u16string>{u"Remove"});
    // The edit must be closed on both sides: in the host here, and in the plug-in's own count
    // below.
    EXPECT_FALSE(finale.OpenEdit().has_value());
    EXPECT_EQ(fx::OpenEditCount(), 0);
}

TEST_F(UndoBlockTest, AFalseResultCancelsTheEditAndRestoresTheDocument) {
    // Taken before Run, as the state that the cancelled edit must bring back byte for byte.
    host::Bytes before = finale.Snapshot();
    FCUndoBlock block;
    RemovingHandler handler(false);
    FCString name("Remove");
    EXPECT_FALSE(block.Run(&handler, &name));
    // Without this, equal snapshots could simply mean that the handler had changed nothing.
    ASSERT_TRUE(handler.removed);
    EXPECT_EQ(finale.Snapshot(), before);
    EXPECT_TRUE(finale.UndoNames().empty());
    EXPECT_EQ(fx::OpenEditCount(), 0);
    EXPECT_EQ(handler.GetRunningBlock(), nullptr);
}

TEST_F(UndoBlockTest, WithoutHandlerOrTextNoEditIsOpened) {
    FCUndoBlock block;
    RemovingHandler handler(true);
    FCString name("Remove");
    EXPECT_FALSE(block.Run(nullptr, &name));
    EXPECT_FALSE(block.Run(&handler, nullptr));
    // The handler passed with a null text was not executed either, so its flag is still false.
    EXPECT_FALSE(handler.removed);
    EXPECT_EQ(finale.CallCount("FX_StartFinaleEdit_UTF16"), 0);
}

// Newer hosts get the text in UTF-16, cut to the 499 units the host keeps; older ones in 8 bits.
TEST_F(UndoBlockTest, TheUndoTextReachesTheHostCutTo499Units) {
    struct Case {
        std::uint32_t version;
        std::u16string text;
        std::u16string name;
    };
    // This character takes two bytes in UTF-8, so a cut counted in bytes would show. The x at
    // index 498 is the last unit kept and the y at 499 the first one dropped.
    std::u16string long600(600, u'\u00e9');
    long600[498] = u'x';
    long600[499] = u'y';
    for (const Case& c : {Case{0x12050000, long600, long600.substr(0, 499)},
                          Case{0x11000000, u"Split from Voices", u"Split from Voices"},
                          Case{0x10000000, u"Copy", u"Copy"}}) {
        // UndoNames must hold just one name, so each case starts with a new document.
        finale.NewDocument();
        // Set before Run, because the host's version decides in which form the text is passed.
        UseHostVersion(c.version);
        finale.Build("staff | C4w | D4w |");
        finale.Select(host::Region::Measures(1, 1, 1, 2));
        FCUndoBlock block;
        RemovingHandler handler(true);
        FCString name;
        name.SetUnicodeString(c.text.c_str());
        EXPECT_TRUE(block.Run(&handler, &name)) << std::hex << c.version;
        EXPECT_EQ(finale.UndoNames(), std::vector<std::u16string>{c.name}) << std::hex << c.version;
    }
}

}  // namespace
