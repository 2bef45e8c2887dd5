// COMBOBOX (drop-down list) and LISTBOX over one list of strings with item data. Programmatic
// selection never notifies; the user's does (CBN_SELCHANGE, LBN_SELCHANGE with LBS_NOTIFY).
//
// Geometry at the dialog font (MS Sans Serif 8: base unit height 13): items are 13 pixels
// high; a drop-down combo box's window is its closed selection field, 21 pixels high, and its
// list opens directly below the field (the template height is the opened height). The opened
// list holds the mouse capture, so clicks on it reach the combo box itself.
#include <algorithm>

#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

// The items and the selection behind both list classes. selection_ is an index into items_ or -1
// for none, and each change to the items adjusts it so that it stays on the same item. Methods
// that fail return -1 and change no item. Nothing here notifies the parent; that is left to the
// window classes.
class StringList {
public:
    struct Item {
        std::u16string text;
        LPARAM data = 0;
    };

    LRESULT Count() const { return static_cast<LRESULT>(items_.size()); }
    // WPARAM is unsigned, so an index of -1 arrives as a huge number and this one comparison
    // refuses it.
    bool Has(WPARAM index) const { return index < items_.size(); }
    // Does no check; the caller must have asked Has or hold a valid selection.
    const Item& At(WPARAM index) const { return items_[index]; }

    LRESULT Add(std::u16string_view text, bool sorted) {
        auto place = items_.end();
        if (sorted) {
            // Finds the first item that sorts after the new text, so equal texts keep their order
            // of arrival: "banana" added to "Apple", "Pear" gets index 1. This relies on the list
            // being in order already, which Insert does not keep.
            place = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
                return Lowered(item.text) > Lowered(text);
            });
        }
        // Taken before the insert, which makes place invalid.
        LRESULT index = place - items_.begin();
        items_.insert(place, Item{std::u16string(text), 0});
        AdjustSelectionForInsert(index);
        return index;
    }

    // An index of -1 appends; one past the end fails.
    LRESULT Insert(WPARAM index, std::u16string_view text) {
        // Made signed so that -1 can be recognised. With three items, both -1 and 3 append at
        // index 3, and 4 fails.
        auto position = static_cast<LRESULT>(index);
        if (position == -1) position = Count();
        if (position < 0 || position > Count()) return -1;
        items_.insert(items_.begin() + position, Item{std::u16string(text), 0});
        AdjustSelectionForInsert(position);
        return position;
    }

    LRESULT Delete(WPARAM index) {
        if (!Has(index)) return -1;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        auto position = static_cast<LRESULT>(index);
        // Deleting the selected item leaves none selected, and -1 then fails the next test. With
        // item 4 selected, deleting item 2 moves the selection to 3.
        if (selection_ == position) selection_ = -1;
        if (selection_ > position) --selection_;
        return Count();
    }

    void Clear() {
        items_.clear();
        selection_ = -1;
    }

    LRESULT Selection() const { return selection_; }
    // Selecting outside the list clears the selection and reports failure.
    LRESULT Select(WPARAM index) {
        selection_ = Has(index) ? static_cast<LRESULT>(index) : -1;
        return Has(index) ? selection_ : -1;
    }

    LRESULT TextLength(WPARAM index) const {
        // Does not count the terminating zero, so a buffer for the text needs one unit more.
        return Has(index) ? static_cast<LRESULT>(items_[index].text.size()) : -1;
    }
    // The list messages' buffers have no size: they must hold the whole text.
    LRESULT CopyItemText(WPARAM index, LPARAM buffer) const {
        if (!Has(index)) return -1;
        return CopyText(items_[index].text, reinterpret_cast<WCHAR*>(buffer),
                        items_[index].text.size() + 1);
    }
    // Item data that is itself -1 cannot be told from a missing index by this answer.
    LRESULT Data(WPARAM index) const { return Has(index) ? items_[index].data : -1; }
    LRESULT SetData(WPARAM index, LPARAM data) {
        if (!Has(index)) return -1;
        items_[index].data = data;
        return 0;
    }

    // The messages the two classes share under their own numbers.
    struct Messages {
        // The two tables below fill these by position, and all have the same type, so a changed
        // order here would compile and mix up the messages.
        UINT add, insert, remove, reset, count, getSelection, setSelection, getText, getTextLength,
            getData, setData;
    };

    bool Handles(const Messages& messages, UINT message) const {
        for (UINT known :
             {messages.add, messages.insert, messages.remove, messages.reset, messages.count,
              messages.getSelection, messages.setSelection, messages.getText,
              messages.getTextLength, messages.getData, messages.setData}) {
            if (known == message) return true;
        }
        return false;
    }

    // Call only when Handles has returned true for the same table: the last line takes whatever is
    // left as setData. The numbers are fields rather than constants, hence the chain of ifs
    // instead of a switch.
    LRESULT Handle(const Messages& messages, bool sorted, UINT message, WPARAM wParam,
                   LPARAM lParam) {
        if (message == messages.add) return Add(TextAt(lParam), sorted);
        if (message == messages.insert) return Insert(wParam, TextAt(lParam));
        if (message == messages.remove) return Delete(wParam);
        if (message == messages.reset) {
            Clear();
            return 0;
        }
        if (message == messages.count) return Count();
        if (message == messages.getSelection) return Selection();
        if (message == messages.setSelection) return Select(wParam);
        if (message == messages.getText) return CopyItemText(wParam, lParam);
        if (message == messages.getTextLength) return TextLength(wParam);
        if (message == messages.getData) return Data(wParam);
        return SetData(wParam, lParam);
    }

private:
    static std::u16string Lowered(std::u16string_view text) {
        std::u16string lowered(text);
        for (char16_t& c : lowered) {
            // Folds only the ASCII letters; other characters compare by their code unit.
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        }
        return lowered;
    }

    void AdjustSelectionForInsert(LRESULT index) {
        // An insert at the selected index pushes the selected item up too: selection 2 becomes 3
        // for an insert at 2 but stays for one at 3. With no selection, -1 is below any index and
        // stays.
        if (selection_ >= index) ++selection_;
    }

    std::vector<Item> items_;
    LRESULT selection_ = -1;
};

// Also the divisor when a click is turned into an index, so units.y must not be zero.
int ItemHeight(const Window& window) { return window.units.y; }

constexpr StringList::Messages comboMessages{
    CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,   CB_GETCURSEL,
    CB_SETCURSEL, CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETITEMDATA,  CB_SETITEMDATA};

constexpr StringList::Messages listBoxMessages{
    LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,   LB_GETCURSEL,
    LB_SETCURSEL, LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETITEMDATA,  LB_SETITEMDATA};

// window.text mirrors the selected item, or is empty without one. A press opens the list and a
// release below the field ends it, so the parent sees CBN_DROPDOWN, CBN_SELCHANGE if the choice
// changed, CBN_SELENDOK and CBN_CLOSEUP.
class ComboBox : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (list_.Handles(comboMessages, message)) {
            LRESULT result = list_.Handle(comboMessages, (window.style & CBS_SORT) != 0, message,
                                          wParam, lParam);
            // Adding, deleting or resetting can move or drop the selection as well as setting it,
            // so the text is refreshed after any list message.
            ShowSelection(window);
            return result;
        }
        switch (message) {
            case WM_CREATE:
                // The template gives the opened height; the window is the closed field.
                if ((window.style & CBS_DROPDOWNLIST) != CBS_SIMPLE) {
                    // With 13-pixel items the field is 21 high, so a top of 40 gives a bottom of
                    // 61. A CBS_SIMPLE box keeps its full height.
                    window.rect.bottom = window.rect.top + FieldHeight(window);
                }
                return 0;
            case CB_GETDROPPEDSTATE:
                return dropped_ ? TRUE : FALSE;
            case WM_LBUTTONDOWN:
                if (!dropped_) Open(window);
                return 0;
            case WM_LBUTTONUP:
                if (dropped_) ReleasedOnList(window, PointFrom(lParam));
                return 0;
            case WM_SETFOCUS:
                CommandParent(window, CBN_SETFOCUS);
                return 0;
            case WM_KILLFOCUS: {
                // Close notifies the parent, whose handler may destroy this window, so the handle
                // is kept to look it up again.
                HWND handle = window.handle;
                if (dropped_) Close(window);
                if (Window* still = Lookup(handle)) CommandParent(*still, CBN_KILLFOCUS);
                return 0;
            }
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

private:
    static int FieldHeight(const Window& window) { return ItemHeight(window) + 8; }

    void ShowSelection(Window& window) const {
        LRESULT selection = list_.Selection();
        window.text = selection >= 0 ? list_.At(static_cast<WPARAM>(selection)).text : u"";
    }

    void Open(Window& window) {
        HWND handle = window.handle;
        SetFocus(handle);
        // Moving the focus runs other handlers; if one destroyed the combo box, neither window nor
        // dropped_ may be touched.
        if (Lookup(handle) == nullptr) return;
        dropped_ = true;
        CommandParent(window, CBN_DROPDOWN);
    }

    void Close(Window& window) {
        // Cleared before the notification, so a parent asking for CB_GETDROPPEDSTATE during
        // CBN_CLOSEUP gets FALSE.
        dropped_ = false;
        CommandParent(window, CBN_CLOSEUP);
    }

    // A release on the field itself (the end of the opening click) leaves the list open.
    void ReleasedOnList(Window& window, POINT point) {
        int listTop = FieldHeight(window);
        if (point.y < listTop) return;
        // With a 21-pixel field and 13-pixel items, y 50 gives (50 - 21) / 13 = 2, the third item.
        auto index = static_cast<WPARAM>((point.y - listTop) / ItemHeight(window));
        HWND handle = window.handle;
        // Choosing the selected item again, or releasing below the last one, skips CBN_SELCHANGE
        // but still closes the list.
        if (list_.Has(index) && static_cast<LRESULT>(index) != list_.Selection()) {
            list_.Select(index);
            // The selection and the text are both updated before the parent hears of it, so its
            // handler reads the new choice.
            ShowSelection(window);
            CommandParent(window, CBN_SELCHANGE);
        }
        // Any of these notifications may destroy the window, so it is looked up afresh before each
        // further one.
        if (Window* still = Lookup(handle)) CommandParent(*still, CBN_SELENDOK);
        if (Window* still = Lookup(handle)) Close(*still);
    }

    StringList list_;
    bool dropped_ = false;
};

// Unlike the combo box it selects on the press, not the release, and leaves window.text alone when
// the selection changes.
class ListBox : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (list_.Handles(listBoxMessages, message)) {
            return list_.Handle(listBoxMessages, (window.style & LBS_SORT) != 0, message, wParam,
                                lParam);
        }
        switch (message) {
            case WM_LBUTTONDOWN:
                Pressed(window, PointFrom(lParam));
                return 0;
            case WM_LBUTTONDBLCLK:
                Notify(window, LBN_DBLCLK);
                return 0;
            case WM_SETFOCUS:
                Notify(window, LBN_SETFOCUS);
                return 0;
            case WM_KILLFOCUS:
                Notify(window, LBN_KILLFOCUS);
                return 0;
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

private:
    static void Notify(const Window& window, WORD code) {
        // Without LBS_NOTIFY the parent hears nothing, not even focus changes, though the
        // selection still follows clicks.
        if ((window.style & LBS_NOTIFY) != 0) CommandParent(window, code);
    }

    void Pressed(Window& window, POINT point) {
        HWND handle = window.handle;
        SetFocus(handle);
        // Lookup comes first because SetFocus may have led to the window's destruction. A negative
        // y has to be refused before the division, which rounds toward zero: -5 / 13 is 0 and
        // would pick the first item.
        if (Lookup(handle) == nullptr || point.y < 0) return;
        auto index = static_cast<WPARAM>(point.y / ItemHeight(window));
        // A press below the last item keeps the selection, and one on the selected item sends no
        // second LBN_SELCHANGE.
        if (!list_.Has(index) || static_cast<LRESULT>(index) == list_.Selection()) return;
        list_.Select(index);
        Notify(window, LBN_SELCHANGE);
    }

    StringList list_;
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeComboBox() { return std::make_unique<ComboBox>(); }
std::unique_ptr<WindowBehaviour> MakeListBox() { return std::make_unique<ListBox>(); }

}  // namespace win32standin
