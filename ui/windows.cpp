/*
 * Routes the messages of one modeless dialog to overridable handlers and keeps the dialog's
 * handle, size limits and placement in step with them. ShowModeless passes the window object to
 * the host, which hands it back with each message; FrameworkDialogProc turns it into a call on
 * that object, and HandleMessage picks the handler. WM_INITDIALOG has to come first, because it
 * stores the handle that measuring, moving and enabling work on. Close drops that handle again, so
 * IsOpen guards much of the placement work. Rolling up, restoring and resizing share the shaded
 * flag and the unrolled height, and the order in which these are set matters.
 */
#include "ui/windows.h"

#include <algorithm>

#include "shell/hostinterface.h"
#include "ui/datalist.h"
#include "ui/messageboxes.h"

namespace {

// Sent by MFC frame windows, such as Finale's, to their floating windows when the frame's
// activation or enabled state changes.
constexpr UINT WM_FLOATSTATUS = 0x036D;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr DWORD SpinsWithoutNegation = 0x0002;
constexpr UINT TickedBit = 0x2000;
// Shared by the moves and resizes here, so that changing a rectangle neither reorders windows nor
// takes the activation from the window in use.
constexpr UINT KeepPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
constexpr std::int16_t OkResult = 1;
constexpr std::int16_t CancelResult = 2;

// The control type is checked before the static cast, since the cast itself verifies nothing. A
// null control or one of another type gives null, which callers have to expect.
FCCtrlDataList* AsDataList(FCControl* control) {
    return control != nullptr && control->GetControlType() == 2
               ? static_cast<FCCtrlDataList*>(control)
               : nullptr;
}

}  // namespace

// Ends a dialog that is still open, visible or not: the dialog would otherwise go on calling
// into a deleted object. The controls go while the window is still whole, and no control
// reaches the ended dialog.
FCUserWindow::~FCUserWindow() {
    if (IsOpen()) fx::EndDialog(handle_);
    handle_ = nullptr;
    dialogProc_ = nullptr;
    ClearAll();
}

// IsWindow also catches a dialog that was destroyed without Close, where handle_ is still set but
// stale.
bool FCUserWindow::IsOpen() const { return handle_ != nullptr && IsWindow(handle_) != FALSE; }

// Searches in collection order, so with a duplicate item ID the first control wins. Gives null
// when no control has the ID.
FCControl* FCUserWindow::FindControl(std::int32_t itemID) const {
    for (int index = 0; index < GetCount(); ++index) {
        FCControl* control = GetControlAt(index);
        if (control != nullptr && control->GetItemID() == itemID) return control;
    }
    return nullptr;
}

void FCUserWindow::Close() {
    // Set before the dialog ends, so that an OK or cancel arriving in the meantime does not enter
    // Close a second time.
    closing_ = true;
    if (IsOpen() && IsWindowVisible(handle_) != FALSE) fx::EndDialog(handle_);
    dialogProc_ = nullptr;
    // Cleared last, because the check above and EndDialog still need the handle.
    handle_ = nullptr;
}

// Needs handle_ to be set already, as both measurements read the live window. Minimum and maximum
// start out equal: a template 400 wide and 300 high gives 400 for both widths and 300 for both
// heights. Resetting closing_ lets the same object be opened again after a Close.
void FCUserWindow::InitWindow() {
    closing_ = false;
    RECT rect = WindowRect();
    maxTrackWidth_ = minTrackWidth_ = rect.right - rect.left;
    maxTrackHeight_ = minTrackHeight_ = rect.bottom - rect.top;
    RecordClientSize();
}

// The client rectangle starts at 0,0, so right and bottom are the width and height. Resized later
// passes these on as the old size.
void FCUserWindow::RecordClientSize() {
    RECT client{};
    GetClientRect(handle_, &client);
    clientWidth_ = client.right;
    clientHeight_ = client.bottom;
}

void FCUserWindow::CancelPressed() {
    // The result is stored before Close, so an override of Close can already read it.
    closeResult_ = CancelResult;
    if (!closing_) Close();
}

void FCUserWindow::OkPressed() {
    closeResult_ = OkResult;
    if (!closing_) Close();
}

void FCUserWindow::ThirdCommandPressed() {
    closeResult_ = CancelResult;
    if (!closing_) Close();
}

bool FCUserWindow::HandleCommand(FCControl*) { return false; }

void FCUserWindow::HandleSpin(FCControl*, std::int32_t) {}

void FCUserWindow::HandleTimer(WPARAM) {}

void FCUserWindow::HandleActivate(bool) {}

void FCUserWindow::HandleResize(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

std::int32_t FXAPI FCUserWindow::FrameworkDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                     LPARAM lParam, void* window) {
    // Without a window object there is nothing to dispatch to; 0 reports the message as not
    // handled.
    if (window == nullptr) return 0;
    return static_cast<FCUserWindow*>(window)->HandleMessage(dialog, message, wParam, lParam);
}

std::int32_t FCUserWindow::HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Stored before InitWindow runs, which measures the window through it.
            handle_ = dialog;
            // Stays set until the first WM_SHOWWINDOW, where Shown uses it to recognise that first
            // showing.
            initialised_ = true;
            InitWindow();
            return 0;
        case WM_COMMAND:
            return Command(wParam);
        case WM_NOTIFY:
            return HandleNotify(wParam, lParam) ? 1 : 0;
        case WM_TIMER:
            HandleTimer(wParam);
            return 0;
        case WM_SIZE:
            Resized(wParam, lParam);
            return 0;
        case WM_ACTIVATE:
            // Activation by mouse click and by other means both count as active; only WA_INACTIVE
            // gives false.
            HandleActivate(LOWORD(wParam) != WA_INACTIVE);
            SyncEnabledWithHost();
            return 0;
        case WM_CLOSE:
            CancelPressed();
            return 0;
        case WM_SHOWWINDOW:
            Shown();
            return 0;
        case WM_GETMINMAXINFO:
            ReportSizingLimits(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_WINDOWPOSCHANGING:
        case WM_FLOATSTATUS:
            SyncEnabledWithHost();
            return 0;
        default:
            return 0;
    }
}

// Every notification code of a control counts as its command.
std::int32_t FCUserWindow::Command(WPARAM wParam) {
    // The low word of wParam is the item ID; the notification code in the high word is ignored.
    FCControl* control = FindControl(LOWORD(wParam));
    if (control != nullptr) {
        switch (control->GetCommandKind()) {
            case FCControl::OkCommand:
                OkPressed();
                return 1;
            case FCControl::CancelCommand:
                CancelPressed();
                return 1;
            case FCControl::ThirdCommand:
                ThirdCommandPressed();
                return 1;
            default:
                break;
        }
    }
    return HandleCommand(control) ? 1 : 0;
}

// A minimized or rolled-up window keeps the client size it had.
void FCUserWindow::Resized(WPARAM kind, LPARAM size) {
    if (kind != SIZE_RESTORED || shaded_) return;
    std::int32_t width = LOWORD(static_cast<UINT_PTR>(size));
    std::int32_t height = HIWORD(static_cast<UINT_PTR>(size));
    // The old size is still in the fields here, so they are updated only afterwards. Going from
    // 300 by 200 to 340 by 200 calls HandleResize(340, 200, 300, 200). A recorded width of 0 means
    // there is no earlier size to compare with, so the new one is just recorded.
    if (clientWidth_ != 0) HandleResize(width, height, clientWidth_, clientHeight_);
    clientWidth_ = width;
    clientHeight_ = height;
}

// A placement restored between WM_INITDIALOG and the first showing is applied once more when the
// window appears. The flags are cleared after that call, because RestorePlacement sets
// placementRestored_ itself; later showings then leave the window where it is.
void FCUserWindow::Shown() {
    if (initialised_ && placementRestored_) RestorePlacement();
    initialised_ = false;
    placementRestored_ = false;
}

// A rolled-up window may be as low as its caption.
void FCUserWindow::ReportSizingLimits(MINMAXINFO& limits) const {
    limits.ptMinTrackSize = {minTrackWidth_, shaded_ ? 0 : minTrackHeight_};
    limits.ptMaxTrackSize = {maxTrackWidth_, maxTrackHeight_};
}

// Gives false even for the codes it acts on: the effect lies in the calls made and, for display
// text, in the structure behind lParam. The code in the header decides which larger structure
// lParam is read as, so a case must match its cast.
bool FCUserWindow::HandleNotify(WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    FCControl* control = FindControl(LOWORD(wParam));
    if (header == nullptr || control == nullptr) return false;
    switch (header->code) {
        case LVN_GETDISPINFOW:
        case LVN_GETDISPINFOA:
            NotifyDisplayText(control, lParam);
            break;
        case LVN_ITEMCHANGED:
            NotifyItemChanged(control, *reinterpret_cast<const NMLISTVIEW*>(lParam));
            break;
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW:
        case TCN_SELCHANGE:
            // A new selection in a tree or tab control is treated like a command from that
            // control; the handler's result is not used.
            HandleCommand(control);
            break;
        case UDN_DELTAPOS:
            NotifySpin(control, *reinterpret_cast<const NMUPDOWN*>(lParam));
            break;
        case NM_DBLCLK:
            if (FCCtrlDataList* list = AsDataList(control)) list->DoubleClicked();
            break;
        default:
            break;
    }
    return false;
}

// The wide and ANSI requests carry different structures, so the code must choose the cast, or the
// text would be written in the wrong character width.
void FCUserWindow::NotifyDisplayText(FCControl* control, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == LVN_GETDISPINFOW) {
        FCCtrlDataList::SupplyDisplayText(AsDataList(control),
                                          *reinterpret_cast<NMLVDISPINFOW*>(lParam));
    } else {
        FCCtrlDataList::SupplyDisplayText(AsDataList(control),
                                          *reinterpret_cast<NMLVDISPINFOA*>(lParam));
    }
}

void FCUserWindow::NotifyItemChanged(FCControl* control, const NMLISTVIEW& change) {
    FCCtrlDataList* list = AsDataList(control);
    if (list == nullptr) return;
    // Only bits that differ count. From 0x2000 to 0x2002 the difference is 0x0002, so the row is
    // reported as selected and its unchanged tick is not reported. The two tests are independent,
    // as one notification may change both.
    UINT changed = change.uNewState ^ change.uOldState;
    if ((changed & TickedBit) != 0) {
        list->RowCheckChanged(change.iItem, (change.uNewState & TickedBit) != 0);
    }
    if ((changed & LVIS_SELECTED) != 0) {
        if ((change.uNewState & LVIS_SELECTED) != 0) {
            list->RowSelected(change.iItem);
        } else {
            list->RowDeselected(change.iItem);
        }
    }
}

// The sign depends on the style of the spin control that sent the notification: a delta of 1
// reaches HandleSpin as 1 when the style bit is set and as -1 when it is not.
void FCUserWindow::NotifySpin(FCControl* control, const NMUPDOWN& spin) {
    std::int32_t delta = spin.iDelta;
    DWORD style = static_cast<DWORD>(GetWindowLongW(spin.hdr.hwndFrom, GWL_STYLE));
    if ((style & SpinsWithoutNegation) == 0) delta = -delta;
    HandleSpin(control, delta);
}

RECT FCUserWindow::WindowRect() const {
    RECT rect{};
    GetWindowRect(handle_, &rect);
    return rect;
}

void FCUserWindow::SetWindowHeight(std::int32_t height) {
    RECT rect = WindowRect();
    // The zero coordinates are ignored because of SWP_NOMOVE; the current width is passed back
    // unchanged.
    SetWindowPos(handle_, nullptr, 0, 0, rect.right - rect.left, height,
                 SWP_NOMOVE | KeepPlaceFlags);
}

void FCUserWindow::Unroll() {
    if (!shaded_ || !IsOpen() || !UIInteractive()) return;
    // Cleared before the resize, so that the WM_SIZE it causes is handled normally and the usual
    // minimum height applies again.
    shaded_ = false;
    SetWindowHeight(unshadedHeight_);
}

void FCUserWindow::RollUp() {
    if (shaded_ || !IsOpen() || !UIInteractive()) return;
    // Set before the height changes: SetWindowPos sends its messages before it returns, and
    // Resized and ReportSizingLimits must already see the window as rolled up. Otherwise the
    // caption height would be recorded as a client size and the minimum height would block the
    // shrinking.
    shaded_ = true;
    RECT rect = WindowRect();
    unshadedHeight_ = rect.bottom - rect.top;
    // With a caption of 23 and a border of 1, the rolled-up window is 25 high.
    SetWindowHeight(GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER));
}

void FCUserWindow::SetShade(bool shade) {
    if (!IsOpen() || shade == shaded_ || !UIInteractive()) return;
    if (shade) {
        RollUp();
    } else {
        Unroll();
    }
}

// Without an open dialog there is nothing to measure; a window that stays rolled up (a message
// box is open) is remembered at its unrolled height.
void FCUserWindow::RememberPlacement() {
    if (!IsOpen()) return;
    bool wasShaded = shaded_;
    Unroll();
    RECT rect = WindowRect();
    placementX_ = rect.left;
    placementY_ = rect.top;
    placementWidth_ = rect.right - rect.left;
    // If the window was 400 high before rolling up, 400 is stored whether or not Unroll could act,
    // never the caption height.
    placementHeight_ = shaded_ ? unshadedHeight_ : rect.bottom - rect.top;
    positionKnown_ = true;
    sizeKnown_ = true;
    if (wasShaded) RollUp();
}

// A window that stays rolled up gets the restored height as the height it unrolls to.
bool FCUserWindow::RestorePlacement() {
    if (!positionKnown_) return false;
    bool wasShaded = shaded_;
    Unroll();
    if (sizeKnown_) {
        // A remembered size below the current minimum is raised to it: width 200 with a minimum of
        // 300 becomes 300. The raised values are also kept as the remembered placement.
        placementWidth_ = std::max(placementWidth_, minTrackWidth_);
        placementHeight_ = std::max(placementHeight_, minTrackHeight_);
        RECT rect = WindowRect();
        std::int32_t height = placementHeight_;
        if (shaded_) {
            unshadedHeight_ = placementHeight_;
            height = rect.bottom - rect.top;
        }
        SetWindowPos(handle_, nullptr, placementX_, placementY_, placementWidth_, height,
                     KeepPlaceFlags);
    } else {
        SetWindowPos(handle_, nullptr, placementX_, placementY_, 0, 0, SWP_NOSIZE | KeepPlaceFlags);
    }
    placementRestored_ = true;
    // Rolling up again after the move makes RollUp record the restored height as the one to unroll
    // to. It does nothing if the window never unrolled.
    if (wasShaded) RollUp();
    return true;
}

// A host without a current window says nothing about being enabled; the window keeps its
// state rather than being disabled for good.
void FCUserWindow::SyncEnabledWithHost() {
    // Lets a window opt out and manage its enabled state itself.
    if (noEnableSync_) return;
    HWND top = fx::GetCurrentWindow();
    if (top == nullptr || IsWindow(top) == FALSE) return;
    while (HWND parent = GetParent(top)) top = parent;
    EnableWindow(handle_, IsWindowEnabled(top));
}

void FCUserWindow::BeginDeferredMoves() {
    if (!IsOpen()) return;
    // Drops requests left from earlier, so that the batch holds only what is asked for after this
    // point.
    for (int index = 0; index < GetCount(); ++index) GetControlAt(index)->ClearPending();
    deferMoves_ = true;
}

// A control with both a move and a size pending counts once, since it takes a single
// DeferWindowPos call.
int FCUserWindow::CountPendingControls() const {
    int pending = 0;
    for (int index = 0; index < GetCount(); ++index) {
        const FCControl* control = GetControlAt(index);
        if (control->IsMovePending() || control->IsSizePending()) ++pending;
    }
    return pending;
}

bool FCUserWindow::EndDeferredMoves() {
    if (!deferMoves_ || !IsOpen() || GetCount() == 0) return false;
    int pending = CountPendingControls();
    if (pending == 0) return false;
    HDWP positions = BeginDeferWindowPos(pending);
    for (int index = 0; index < GetCount(); ++index) {
        FCControl* control = GetControlAt(index);
        if (!control->IsMovePending() && !control->IsSizePending()) continue;
        UINT flags = KeepPlaceFlags;
        // A control with only a new size keeps its position: SWP_NOMOVE makes Windows ignore the
        // pending coordinates, and SWP_NOSIZE does the same for the size.
        if (!control->IsMovePending()) flags |= SWP_NOMOVE;
        if (!control->IsSizePending()) flags |= SWP_NOSIZE;
        // The returned handle replaces the old one, because the call may move the structure to a
        // new place.
        positions = DeferWindowPos(positions, control->GetItemWindow(), nullptr,
                                   control->GetPendingX(), control->GetPendingY(),
                                   control->GetPendingWidth(), control->GetPendingHeight(), flags);
        if (positions == nullptr) return false;
    }
    EndDeferWindowPos(positions);
    // The requests are cleared only now, since the loop above reads them to build the batch.
    for (int index = 0; index < GetCount(); ++index) GetControlAt(index)->ClearPending();
    deferMoves_ = false;
    return true;
}

std::int32_t FCResourceWindow::ShowModeless(HWND owner) {
    // Set at each opening, because Close clears the procedure. Passing this object along is what
    // lets FrameworkDialogProc find it again, so it has to outlive the dialog; the destructor ends
    // a dialog that is still open.
    SetDialogProc(&FCUserWindow::FrameworkDialogProc);
    return fx::Dialog(resourceID_, GetDialogProc(), owner, 0, this);
}
