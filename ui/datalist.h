// A report list view with check boxes whose rows are objects: each list-view item carries its
// row as item data, and the cells are handed to the list view when it asks for them.
#pragma once

#include <cstdint>

#include "ui/controls.h"

class FCCtrlDataList;

// One cell per column, in column order.
class FCDataListRow : public FCStrings {
public:
    const char* ClassName() const override { return "FCDataListRow"; }

    bool GetTicked() const { return ticked_; }
    void SetTicked(bool ticked) { ticked_ = ticked; }
    // The row's index in the list view; negative while it is not shown.
    std::int32_t GetListIndex() const { return listIndex_; }
    void SetListIndex(std::int32_t index) { listIndex_ = index; }
    FCCtrlDataList* GetList() const { return list_; }
    void SetList(FCCtrlDataList* list) { list_ = list; }

private:
    bool ticked_ = false;
    std::int32_t listIndex_ = -1;
    FCCtrlDataList* list_ = nullptr;
};

class FCCtrlDataList : public FCControl {
public:
    using FCControl::FCControl;
    const char* ClassName() const override { return "FCCtrlDataList"; }
    std::int32_t GetControlType() override { return 2; }

    virtual void RowSelected(std::int32_t index);
    virtual void RowDeselected(std::int32_t index);
    // Follows the user's click on a row's check box into the row's Ticked flag.
    virtual void RowCheckChanged(std::int32_t index, bool ticked);
    virtual void DoubleClicked();

    bool AddColumn(FCString* title, std::int32_t width);
    // The list takes the row; the result is its list index, negative when it is not shown.
    std::int32_t AddRow(FCDataListRow* row);
    bool RemoveFirstRow();
    // Deletes every row object without a word to the list view: when the dialog opens again
    // its list view is new, and the rows of the old one are shown nowhere.
    void DeleteRows();
    void RemoveAllRows();
    // The rows the list view shows.
    std::int32_t GetRowCount();

    // Rows in the order they were added.
    FCDataListRow* GetRowAt(int index) const {
        return static_cast<FCDataListRow*>(rows_.GetItemAt(index));
    }
    // The row that item data names, if it is one of this list's rows; item data is only
    // trusted after this check.
    FCDataListRow* FindRow(LPARAM itemData) const;

    // A list view's requests for cell texts: a cell of one of the list's rows, otherwise an
    // empty text (UTF-16) or "???" (8-bit). A null list has no rows.
    static void SupplyDisplayText(const FCCtrlDataList* list, NMLVDISPINFOW& request);
    static void SupplyDisplayText(const FCCtrlDataList* list, NMLVDISPINFOA& request);

private:
    static FCString* CellOf(const FCCtrlDataList* list, LPARAM itemData, int column);
    FCDataListRow* RowAtListIndex(std::int32_t index);
    int CollectionIndexOf(const FCDataListRow* row) const;
    void ShowTicked(std::int32_t index, bool ticked);
    // Rows added to a list view that has since closed are shown nowhere; they go when rows
    // are added to the next one.
    void ForgetRowsOfClosedList(HWND listView);

    __FCCollection rows_;
    HWND rowsListView_ = nullptr;
};
