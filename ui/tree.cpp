/*
 * Mirrors a tree view in node objects, where each node owns its children and keeps the handle of
 * its item. Lookups walk the nodes depth-first from a root that has no item of its own. A new node
 * joins its parent only after the tree view has accepted its item, and deleting a node deletes the
 * item too. The remembered window handle decides whether such a deletion is still sent, so nodes
 * can outlive the window they were shown in.
 */
#include "ui/tree.h"

namespace {

// TVM_DELETEITEM with a null item empties the whole tree view, so only real items are sent.
void SendDeleteItem(HWND treeView, HTREEITEM item) {
    if (item == nullptr) return;
    SendMessageW(treeView, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

template <typename Match>
FCTreeNode* FindBelow(const FCTreeNode* node, const Match& matches) {
    // The starting node itself is never tested, so callers that accept the root check for it
    // separately.
    for (int index = 0; index < node->GetCount(); ++index) {
        FCTreeNode* child = node->GetChildAt(index);
        if (matches(child)) return child;
        if (FCTreeNode* found = FindBelow(child, matches)) return found;
    }
    return nullptr;
}

}  // namespace

FCTreeNode::FCTreeNode(const FCString* text, FCCtrlTree* tree, FCTreeNode* parent)
    : tree_(tree), parent_(parent) {
    if (text != nullptr) text_ = *text;
}

// The children go first, so that no item handle outlives the item it names. The handle is
// cleared before the item is deleted: a selection change that the deletion reports cannot
// find this node any more.
FCTreeNode::~FCTreeNode() {
    ClearAll();
    HTREEITEM item = itemHandle_;
    itemHandle_ = nullptr;
    if (tree_ != nullptr) tree_->DeleteItem(item);
}

FCCtrlTree::FCCtrlTree(std::int16_t itemID)
    : FCControl(itemID), root_(new FCTreeNode(nullptr, this, nullptr)) {}

// The nodes call back into DeleteItem while they are destroyed, so the root must go here, while
// the tree's members still exist.
FCCtrlTree::~FCCtrlTree() { delete root_; }

void FCCtrlTree::DeleteItem(HTREEITEM item) {
    HWND treeView = GetItemWindow();
    if (treeView == nullptr || treeView != nodesTreeView_) return;
    SendDeleteItem(treeView, item);
}

FCTreeNode* FCCtrlTree::AddNode(FCTreeNode* parent, const FCString* text) {
    if (parent == nullptr) parent = root_;
    // The search compares addresses without reading through the parent pointer, so a node from
    // elsewhere is refused before it is used.
    if (!ContainsNode(parent)) return nullptr;
    auto* node = new FCTreeNode(text, this, parent);

    TVINSERTSTRUCTW insertion{};
    // The root's handle is null, which the tree view takes as the top level.
    insertion.hParent = parent->GetItemHandle();
    insertion.hInsertAfter = TVI_LAST;
    insertion.item.mask = TVIF_TEXT | TVIF_PARAM;
    insertion.item.pszText = const_cast<LPWSTR>(node->GetText()->GetUnicodeString());
    insertion.item.cchTextMax = static_cast<int>(node->GetText()->GetLength());
    insertion.item.lParam = reinterpret_cast<LPARAM>(node);

    HWND treeView = GetItemWindow();
    // The format is a lasting setting of the control that also governs its notifications, so the
    // former value is put back after the insertion.
    LRESULT previousFormat = SendMessageW(treeView, CCM_SETUNICODEFORMAT, TRUE, 0);
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(treeView, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insertion)));
    SendMessageW(treeView, CCM_SETUNICODEFORMAT, static_cast<WPARAM>(previousFormat), 0);

    if (item == nullptr) {
        // The node has no item handle yet and is in no collection, so its destructor sends no
        // deletion.
        delete node;
        return nullptr;
    }
    nodesTreeView_ = treeView;
    node->SetItemHandle(item);
    parent->Add(node);
    return node;
}

FCTreeNode* FCCtrlTree::GetSelectedNode() {
    auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(GetItemWindow(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr) return nullptr;
    return FindNodeByItem(item);
}

bool FCCtrlTree::SelectNode(FCTreeNode* node) {
    // The root must be refused: its null handle would clear the selection instead of moving it.
    if (node == nullptr || node == root_ || !ContainsNode(node)) return false;
    return SendMessageW(GetItemWindow(), TVM_SELECTITEM, TVGN_CARET,
                        reinterpret_cast<LPARAM>(node->GetItemHandle())) != 0;
}

FCTreeNode* FCCtrlTree::FindNodeByValue(std::int32_t value) const {
    return FindBelow(root_,
                     [value](const FCTreeNode* node) { return node->GetUserValue() == value; });
}

FCTreeNode* FCCtrlTree::FindNodeByItem(HTREEITEM item) const {
    if (item == nullptr) return nullptr;
    return FindBelow(root_,
                     [item](const FCTreeNode* node) { return node->GetItemHandle() == item; });
}

bool FCCtrlTree::ContainsNode(const FCTreeNode* node) const {
    if (node == nullptr) return false;
    if (node == root_) return true;
    return FindBelow(root_, [node](const FCTreeNode* candidate) { return candidate == node; }) !=
           nullptr;
}

void FCCtrlTree::RemoveChildren(FCTreeNode* node) {
    if (node == nullptr) node = root_;
    if (ContainsNode(node)) RemoveChildrenOf(node);
}

void FCCtrlTree::RemoveChildrenOf(FCTreeNode* node) {
    while (node->GetCount() > 0) {
        int last = node->GetCount() - 1;
        // Empties the last child before deleting it, so nodes go from the deepest up and from last
        // to first. With children A and B, everything below B goes, then B, then A's branch; the
        // given node itself stays.
        RemoveChildrenOf(node->GetChildAt(last));
        node->ClearItemAt(last);
    }
}
