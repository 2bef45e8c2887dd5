// One object per dialog item. A control reaches its item through the item identifier: Windows
// calls go to GetDlgItem(window handle, item), host calls get (window handle, item).
#pragma once

#include <cstdint>

#include "core/strings.h"
#include "platform/win32.h"

class FCUserWindow;

class FCControl : public __FCBase {
public:
    // How the window's dialog procedure treats a command from the control.
    enum CommandKinds : std::int32_t {
        OrdinaryCommand = 0,
        OkCommand = 1,
        CancelCommand = 2,
        ThirdCommand = 3,
    };

    explicit FCControl(std::int16_t itemID) : itemID_(itemID) {}
    const char* ClassName() const override { return "FCControl"; }

    // 0 for ordinary controls, 2 for check lists, 3 for trees.
    virtual std::int32_t GetControlType() { return 0; }
    virtual void Redraw();
    virtual void SetEnabled(bool enable);
    virtual bool IsEnabled();
    virtual void SetVisible(bool visible);
    // A null text sets an empty text.
    virtual void SetText(FCString* text);
    virtual void GetText(FCString* text);
    // Collected while the window defers moves, otherwise at once.
    virtual void ResizeBy(std::int32_t dw, std::int32_t dh);

    // Collected while the window defers moves, otherwise at once.
    void MoveBy(std::int32_t dx, std::int32_t dy);
    void MoveTo(std::int32_t x, std::int32_t y);
    // The collected top when a move is pending, else the current top in client coordinates.
    std::int32_t GetTop();
    // The collected left edge when a move is pending, else the current one.
    std::int32_t GetLeft();
    // The item's current window size, whatever is pending.
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;
    // At once, keeping the height.
    void SetWidth(std::int32_t width);
    void SetFocus();

    std::int16_t GetItemID() const { return itemID_; }
    FCUserWindow* GetWindow() const { return window_; }
    void SetWindow(FCUserWindow* window) { window_ = window; }
    std::int32_t GetCommandKind() const { return commandKind_; }
    void SetCommandKind(std::int32_t kind) { commandKind_ = kind; }

    // The window's dialog handle (null while it is not open) and the control's item in it.
    HWND GetDialogHandle() const;
    HWND GetItemWindow() const;

    bool IsMovePending() const { return movePending_; }
    bool IsSizePending() const { return sizePending_; }
    std::int32_t GetPendingX() const { return pendingX_; }
    std::int32_t GetPendingY() const { return pendingY_; }
    std::int32_t GetPendingWidth() const { return pendingWidth_; }
    std::int32_t GetPendingHeight() const { return pendingHeight_; }
    void ClearPending() { movePending_ = sizePending_ = false; }

private:
    bool DefersMoves() const;
    // The item's rectangle in its dialog's client coordinates.
    RECT ClientRect() const;
    // A second collected move or resize builds on the first, not on the item's old place.
    POINT CurrentOrPendingPosition() const;
    POINT CurrentOrPendingSize() const;
    void ResizeTo(std::int32_t width, std::int32_t height);

    bool movePending_ = false;
    bool sizePending_ = false;
    std::int32_t pendingX_ = 0;
    std::int32_t pendingY_ = 0;
    std::int32_t pendingWidth_ = 0;
    std::int32_t pendingHeight_ = 0;
    std::int16_t itemID_;
    FCUserWindow* window_ = nullptr;
    std::int32_t commandKind_ = OrdinaryCommand;
};

class FCCtrlStatic : public FCControl {
public:
    using FCControl::FCControl;
    const char* ClassName() const override { return "FCCtrlStatic"; }
};

// An etched line.
class FCCtrlLine : public FCControl {
public:
    using FCControl::FCControl;
    const char* ClassName() const override { return "FCCtrlLine"; }
};

class FCCtrlEdit : public FCControl {
public:
    using FCControl::FCControl;
    const char* ClassName() const override { return "FCCtrlEdit"; }
};

// A drop-down list. The host counts its items from 1; 0 is no selection.
class FCCtrlPopup : public FCControl {
public:
    using FCControl::FCControl;
    const char* ClassName() const override { return "FCCtrlPopup"; }

    std::int32_t GetSelectedItem() const;
    void SetSelectedItem(std::int32_t item);
};

// Read through the list-box messages.
class FCCtrlListBox : public FCControl {
public:
    using FCControl::FCControl;
    const char* ClassName() const override { return "FCCtrlListBox"; }
};

class FCCtrlCheckbox : public FCControl {
public:
    using FCControl::FCControl;

    virtual void SetCheck(std::int32_t value);
    virtual std::int16_t GetCheck();
};

class FCCtrlButton : public FCCtrlCheckbox {
public:
    using FCCtrlCheckbox::FCCtrlCheckbox;
};
