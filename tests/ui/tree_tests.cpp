/*
 * These tests check that the nodes of a tree control and the items of the tree view it fills stay
 * in step. Nodes are added through the control, then the tree view is queried by messages for its
 * items, texts and parents. The window must be open before nodes can be added, because each added
 * node stands for a real item. Selection is followed in both directions, and removal is checked by
 * counting the items that remain, among them one the control did not add.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/standin/userdriver.h"
#include "tests/ui/uifixture.h"
#include "ui/tree.h"

namespace uitest {
namespace {

class TreeTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        tree = window.AddControl(new FCCtrlTree(TreeID));
    }

    // Calls recorded while the dialog opens are dropped, so that a test counts only those it
    // causes itself.
    HWND OpenTree() {
        HWND dialog = Open(window);
        view = GetDlgItem(dialog, TreeID);
        window.calls.clear();
        return dialog;
    }

    // A null parent puts the node directly under the root. The value is set only when a node was
    // made, so callers can use this to test a refusal too.
    FCTreeNode* Add(FCTreeNode* parent, const char* text, std::int32_t value) {
        FCString name(text);
        FCTreeNode* node = tree->AddNode(parent, &name);
        if (node != nullptr) node->SetUserValue(value);
        return node;
    }

    // Asks with the wide message whatever format the tree view is set to, so the text comes back
    // in full units.
    std::u16string ItemText(HTREEITEM item) const {
        WCHAR buffer[100] = {};
        TVITEMW query{};
        query.mask = TVIF_TEXT | TVIF_HANDLE;
        query.hItem = item;
        query.pszText = buffer;
        query.cchTextMax = 100;
        SendMessageW(view, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
        return buffer;
    }

    // Counts all items of the tree view, including those that were not added through the control.
    LRESULT ItemCount() const { return SendMessageW(view, TVM_GETCOUNT, 0, 0); }

    RecordingWindow window;
    FCCtrlTree* tree = nullptr;
    HWND view = nullptr;
};

TEST_F(TreeTest, NodesAreTheTreeViewsItemsAndAreFoundDepthFirst) {
    OpenTree();
    FCTreeNode* layers = Add(nullptr, "Layers", 1);
    FCTreeNode* copy = Add(layers, "Copy", 1001);
    FCTreeNode* move = Add(layers, "Move", 7);
    FCTreeNode* staves = Add(nullptr, "Staves", 2);
    // Value 7 is used twice. Going depth first, the search finishes the branch of Layers before
    // that of Staves, so it meets Move before Merge.
    FCTreeNode* merge = Add(staves, "Merge", 7);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(ItemCount(), 5);
    EXPECT_EQ(ItemText(copy->GetItemHandle()), u"Copy");
    EXPECT_EQ(
        reinterpret_cast<HTREEITEM>(SendMessageW(view, TVM_GETNEXTITEM, TVGN_PARENT,
                                                 reinterpret_cast<LPARAM>(move->GetItemHandle()))),
        layers->GetItemHandle());
    EXPECT_EQ(layers->GetParent(), tree->GetRootNode());
    EXPECT_EQ(move->GetParent(), layers);

    EXPECT_EQ(tree->FindNodeByValue(7), move);
    EXPECT_EQ(tree->FindNodeByValue(2), staves);
    // No added node has the value 0, and the root, which has no item of its own, is not returned
    // for it either.
    EXPECT_EQ(tree->FindNodeByValue(0), nullptr);
    EXPECT_EQ(tree->FindNodeByItem(merge->GetItemHandle()), merge);
    EXPECT_EQ(tree->FindNodeByItem(nullptr), nullptr);
    EXPECT_TRUE(tree->ContainsNode(merge));
    EXPECT_TRUE(tree->ContainsNode(tree->GetRootNode()));
}

TEST_F(TreeTest, ANodeOfAnotherTreeIsNoParentAndCannotBeSelected) {
    OpenTree();
    FCCtrlTree other(TreeID);
    // The root of a tree that was never attached to a window is enough to act as a foreign node.
    FCTreeNode* stranger = other.GetRootNode();
    FCString text("Lost");
    EXPECT_EQ(tree->AddNode(stranger, &text), nullptr);
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_FALSE(tree->ContainsNode(stranger));
    EXPECT_FALSE(tree->SelectNode(stranger));
    // Even its own root cannot be selected, although ContainsNode accepts it.
    EXPECT_FALSE(tree->SelectNode(tree->GetRootNode()));
    EXPECT_FALSE(tree->SelectNode(nullptr));
}

TEST_F(TreeTest, WithoutATreeViewNothingIsAdded) {
    EXPECT_EQ(Add(nullptr, "Layers", 1), nullptr);
    // The refused node must not remain in the node structure, which would then disagree with the
    // tree view.
    EXPECT_EQ(tree->GetRootNode()->GetCount(), 0);
}

TEST_F(TreeTest, InsertsUnicodeTextsWhateverTheTreeViewsFormat) {
    OpenTree();
    SendMessageW(view, CCM_SETUNICODEFORMAT, FALSE, 0);
    FCString name;
    name.SetUnicodeString(u"Akkordlinien \u2669");
    FCTreeNode* node = tree->AddNode(nullptr, &name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ItemText(node->GetItemHandle()), u"Akkordlinien \u2669");
    // The format must still be the one set above, whatever the control does in order to insert a
    // wide text.
    EXPECT_EQ(SendMessageW(view, CCM_GETUNICODEFORMAT, 0, 0), FALSE);
}

TEST_F(TreeTest, SelectionsByTheUserAndByTheProgramAreCommandsOfTheTree) {
    OpenTree();
    FCTreeNode* layers = Add(nullptr, "Layers", 1);
    FCTreeNode* copy = Add(layers, "Copy", 1001);
    FCTreeNode* staves = Add(nullptr, "Staves", 2);
    EXPECT_EQ(tree->GetSelectedNode(), nullptr);

    // The first selection comes from the user and the second from SelectNode. Each must produce
    // one HandleCommand call, which makes two in all.
    ASSERT_TRUE(win32standin::SelectTreeItem(view, copy->GetItemHandle()));
    EXPECT_EQ(tree->GetSelectedNode(), copy);
    EXPECT_TRUE(tree->SelectNode(staves));
    EXPECT_EQ(tree->GetSelectedNode(), staves);
    ASSERT_EQ(window.calls.size(), 2u);
    for (const Call& call : window.calls) {
        EXPECT_EQ(call.operation, "HandleCommand");
        EXPECT_EQ(call.itemID, TreeID);
    }
}

TEST_F(TreeTest, RemovingChildrenDeletesExactlyTheirItems) {
    OpenTree();
    FCTreeNode* layers = Add(nullptr, "Layers", 1);
    FCTreeNode* copy = Add(layers, "Copy", 1001);
    Add(copy, "Deeper", 5);
    Add(layers, "Move", 1002);
    Add(nullptr, "Staves", 2);
    // An item the tree did not add.
    TVINSERTSTRUCTW foreign{};
    foreign.hInsertAfter = TVI_LAST;
    foreign.item.mask = TVIF_TEXT;
    // The structure wants a writable pointer, but inserting an item only reads the text.
    foreign.item.pszText = const_cast<LPWSTR>(u"Foreign");
    SendMessageW(view, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&foreign));
    ASSERT_EQ(ItemCount(), 6);

    // Copy, its child Deeper and Move go, which leaves Layers, Staves and the foreign item: 6 - 3
    // = 3. The parent node itself stays.
    tree->RemoveChildren(layers);
    EXPECT_EQ(ItemCount(), 3);
    EXPECT_EQ(layers->GetCount(), 0);
    EXPECT_EQ(tree->FindNodeByValue(1001), nullptr);
    EXPECT_EQ(ItemText(layers->GetItemHandle()), u"Layers");

    // Null stands for the root, so Layers and Staves go as well. The foreign item remains because
    // only items that belong to nodes are deleted.
    tree->RemoveChildren(nullptr);
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_EQ(tree->GetRootNode()->GetCount(), 0);
}

TEST_F(TreeTest, RemovingTheSelectedNodeLeavesNoStaleSelection) {
    OpenTree();
    FCTreeNode* layers = Add(nullptr, "Layers", 1);
    FCTreeNode* copy = Add(layers, "Copy", 1001);
    Add(layers, "Move", 1002);
    ASSERT_TRUE(tree->SelectNode(copy));
    tree->RemoveChildren(layers);
    FCTreeNode* selected = tree->GetSelectedNode();
    // The tree view may clear the selection or move it to the parent, so both are accepted. What
    // must not come back is a pointer to the removed node.
    EXPECT_TRUE(selected == nullptr || selected == layers);
}

TEST_F(TreeTest, ATreeThatGoesTakesItsItemsWithIt) {
    OpenTree();
    Add(nullptr, "Mine", 1);
    {
        // This second control has the same ID and is given the same window, so it adds to the same
        // tree view as the first.
        FCCtrlTree second(TreeID);
        second.SetWindow(&window);
        FCString text("Second");
        FCTreeNode* node = second.AddNode(nullptr, &text);
        ASSERT_NE(node, nullptr);
        // A nested node shows that the destructor has to clear deeper levels too. Mine and these
        // two make the 3 items, and only Mine is left after the block.
        second.AddNode(node, &text);
        EXPECT_EQ(ItemCount(), 3);
    }
    EXPECT_EQ(ItemCount(), 1);
}

}  // namespace
}  // namespace uitest
