// A tree view whose items are node objects: each tree-view item carries its node as item data.
#pragma once

#include <cstdint>

#include "ui/controls.h"

class FCCtrlTree;

// Its items are its child nodes, in display order.
class FCTreeNode : public __FCCollection {
public:
    FCTreeNode(const FCString* text, FCCtrlTree* tree, FCTreeNode* parent);
    // Deletes the node's children and then its own tree-view item.
    ~FCTreeNode() override;
    const char* ClassName() const override { return "FCTreeNode"; }

    FCTreeNode* GetChildAt(int index) const { return static_cast<FCTreeNode*>(GetItemAt(index)); }
    // The task window keeps a group or task identifier here.
    std::int32_t GetUserValue() const { return userValue_; }
    void SetUserValue(std::int32_t value) { userValue_ = value; }
    HTREEITEM GetItemHandle() const { return itemHandle_; }
    void SetItemHandle(HTREEITEM item) { itemHandle_ = item; }
    FCString* GetText() { return &text_; }
    FCCtrlTree* GetTree() const { return tree_; }
    FCTreeNode* GetParent() const { return parent_; }

private:
    std::int32_t userValue_ = 0;
    HTREEITEM itemHandle_ = nullptr;
    FCString text_;
    FCCtrlTree* tree_;
    FCTreeNode* parent_;
};

class FCCtrlTree : public FCControl {
public:
    explicit FCCtrlTree(std::int16_t itemID);
    ~FCCtrlTree() override;
    const char* ClassName() const override { return "FCCtrlTree"; }
    std::int32_t GetControlType() override { return 3; }

    // A null parent is the root; a parent of another tree gives null and changes nothing.
    FCTreeNode* AddNode(FCTreeNode* parent, const FCString* text);
    FCTreeNode* GetSelectedNode();
    bool SelectNode(FCTreeNode* node);
    // Depth-first, each node before its children; the root itself is never found.
    FCTreeNode* FindNodeByValue(std::int32_t value) const;
    FCTreeNode* FindNodeByItem(HTREEITEM item) const;
    // True for the root and every node below it.
    bool ContainsNode(const FCTreeNode* node) const;
    // A null node is the root.
    void RemoveChildren(FCTreeNode* node);

    FCTreeNode* GetRootNode() const { return root_; }
    // Removes a node's item, but only from the tree view its items were added to: a tree view
    // of an earlier opening of the dialog is gone, and its item handles mean nothing to the
    // present one.
    void DeleteItem(HTREEITEM item);

private:
    void RemoveChildrenOf(FCTreeNode* node);

    FCTreeNode* root_;
    HWND nodesTreeView_ = nullptr;
};
