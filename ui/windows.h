// The plug-in's window: a modeless dialog that Finale makes from a template in the plug-in's
// resources. The window object owns one control per dialog item it uses, turns the dialog's
// messages into virtual operations, remembers its placement, can roll up to its caption
// (window shade) and moves many controls in one step.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "platform/win32.h"
#include "shell/finaleapi.h"
#include "ui/controls.h"

class FCUserWindow : public __FCCollection {
public:
    ~FCUserWindow() override;

    virtual void Close();
    // On WM_INITDIALOG: the window cannot be resized beyond its template size unless a
    // subclass widens the limits.
    virtual void InitWindow();
    virtual void CancelPressed();
    virtual void OkPressed();
    virtual void ThirdCommandPressed();
    // The control may be null: a command from an item without a control object.
    virtual bool HandleCommand(FCControl* control);
    virtual void HandleSpin(FCControl* control, std::int32_t delta);
    virtual void HandleTimer(WPARAM timerID);
    virtual void HandleActivate(bool active);
    virtual void HandleResize(std::int32_t newWidth, std::int32_t newHeight, std::int32_t oldWidth,
                              std::int32_t oldHeight);
    virtual bool HandleNotify(WPARAM wParam, LPARAM lParam);

    // The procedure handed to FX_Dialog; Finale passes the window object back as the last
    // argument.
    static std::int32_t FXAPI FrameworkDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM lParam, void* window);

    // The window owns the control from now on.
    template <typename Control>
    Control* AddControl(Control* control) {
        Add(control);
        control->SetWindow(this);
        return control;
    }
    FCControl* FindControl(std::int32_t itemID) const;
    FCControl* GetControlAt(int index) const { return static_cast<FCControl*>(GetItemAt(index)); }

    void RememberPlacement();
    bool RestorePlacement();
    void SetShade(bool shade);
    // Follows the enabled state of Finale's top-level window.
    void SyncEnabledWithHost();
    void BeginDeferredMoves();
    bool EndDeferredMoves();

    // The dialog exists: from WM_INITDIALOG until Close.
    bool IsOpen() const;

    std::int16_t GetCloseResult() const { return closeResult_; }
    HWND GetHandle() const { return handle_; }
    std::int32_t GetMaxTrackWidth() const { return maxTrackWidth_; }
    std::int32_t GetMinTrackWidth() const { return minTrackWidth_; }
    std::int32_t GetMaxTrackHeight() const { return maxTrackHeight_; }
    std::int32_t GetMinTrackHeight() const { return minTrackHeight_; }
    void SetMaxTrackWidth(std::int32_t width) { maxTrackWidth_ = width; }
    void SetMinTrackWidth(std::int32_t width) { minTrackWidth_ = width; }
    void SetMaxTrackHeight(std::int32_t height) { maxTrackHeight_ = height; }
    void SetMinTrackHeight(std::int32_t height) { minTrackHeight_ = height; }
    std::int32_t GetClientWidth() const { return clientWidth_; }
    std::int32_t GetClientHeight() const { return clientHeight_; }
    bool GetPositionKnown() const { return positionKnown_; }
    void SetPositionKnown(bool known) { positionKnown_ = known; }
    std::int32_t GetPlacementX() const { return placementX_; }
    std::int32_t GetPlacementY() const { return placementY_; }
    void SetPlacementX(std::int32_t x) { placementX_ = x; }
    void SetPlacementY(std::int32_t y) { placementY_ = y; }
    bool GetSizeKnown() const { return sizeKnown_; }
    void SetSizeKnown(bool known) { sizeKnown_ = known; }
    std::int32_t GetPlacementWidth() const { return placementWidth_; }
    std::int32_t GetPlacementHeight() const { return placementHeight_; }
    void SetPlacementWidth(std::int32_t width) { placementWidth_ = width; }
    void SetPlacementHeight(std::int32_t height) { placementHeight_ = height; }
    bool GetShaded() const { return shaded_; }
    std::int32_t GetUnshadedHeight() const { return unshadedHeight_; }
    void SetUnshadedHeight(std::int32_t height) { unshadedHeight_ = height; }
    bool GetDeferMoves() const { return deferMoves_; }
    bool GetInitialised() const { return initialised_; }
    bool GetPlacementRestored() const { return placementRestored_; }
    bool GetNoEnableSync() const { return noEnableSync_; }
    void SetNoEnableSync(bool noSync) { noEnableSync_ = noSync; }
    bool GetClosing() const { return closing_; }
    fx::DialogProcedure GetDialogProc() const { return dialogProc_; }
    void SetDialogProc(fx::DialogProcedure procedure) { dialogProc_ = procedure; }

protected:
    FCUserWindow() = default;

private:
    void RecordClientSize();
    std::int32_t HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    std::int32_t Command(WPARAM wParam);
    void Resized(WPARAM kind, LPARAM size);
    void Shown();
    void ReportSizingLimits(MINMAXINFO& limits) const;

    void NotifyDisplayText(FCControl* control, LPARAM lParam);
    void NotifyItemChanged(FCControl* control, const NMLISTVIEW& change);
    void NotifySpin(FCControl* control, const NMUPDOWN& spin);

    RECT WindowRect() const;
    void SetWindowHeight(std::int32_t height);
    // Unrolls or rolls up again around a placement change; both only while the user can act on
    // the window, so a rolled-up window may stay rolled up.
    void Unroll();
    void RollUp();
    int CountPendingControls() const;

    std::int16_t closeResult_ = 0;
    HWND handle_ = nullptr;
    std::int32_t maxTrackWidth_ = 0;
    std::int32_t minTrackWidth_ = 0;
    std::int32_t maxTrackHeight_ = 0;
    std::int32_t minTrackHeight_ = 0;
    std::int32_t clientWidth_ = 0;
    std::int32_t clientHeight_ = 0;
    bool positionKnown_ = false;
    std::int32_t placementX_ = 0;
    std::int32_t placementY_ = 0;
    bool sizeKnown_ = false;
    std::int32_t placementWidth_ = 0;
    std::int32_t placementHeight_ = 0;
    bool shaded_ = false;
    std::int32_t unshadedHeight_ = 0;
    bool deferMoves_ = false;
    bool initialised_ = false;
    bool placementRestored_ = false;
    bool noEnableSync_ = false;
    bool closing_ = false;
    fx::DialogProcedure dialogProc_ = nullptr;
};

// A window made from a dialog template of the plug-in's resources.
class FCResourceWindow : public FCUserWindow {
public:
    explicit FCResourceWindow(std::int16_t resourceID) : resourceID_(resourceID) {}

    std::int16_t GetResourceID() const { return resourceID_; }
    // Opens the dialog through Finale, owned by the given window, with the framework's dialog
    // procedure; Finale's result.
    std::int32_t ShowModeless(HWND owner);

private:
    std::int16_t resourceID_;
};
