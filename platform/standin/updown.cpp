// msctls_updown32: a press on the upper half of the arrows proposes one step towards the
// maximum, on the lower half one step towards the minimum (so with the default range 100 to 0
// the upper arrow lowers the number). The parent sees UDN_DELTAPOS first and may refuse.
#include <algorithm>

#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

class UpDown : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case UDM_SETRANGE32:
                minimum_ = static_cast<int>(wParam);
                maximum_ = static_cast<int>(lParam);
                return 0;
            case UDM_GETRANGE32:
                if (auto* low = reinterpret_cast<int*>(wParam)) *low = minimum_;
                if (auto* high = reinterpret_cast<int*>(lParam)) *high = maximum_;
                return 0;
            case UDM_SETPOS32: {
                int previous = position_;
                position_ = Clamped(static_cast<int>(lParam));
                return previous;
            }
            case UDM_GETPOS32:
                return position_;
            case WM_LBUTTONDOWN:
                Step(window, PointFrom(lParam).y < ClientSize(window).y / 2);
                return 0;
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

private:
    int Clamped(int value) const {
        return std::clamp(value, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
    }

    void Step(Window& window, bool towardsMaximum) {
        int direction = (maximum_ >= minimum_) == towardsMaximum ? 1 : -1;
        NMUPDOWN change{};
        change.iPos = position_;
        change.iDelta = direction;
        HWND handle = window.handle;
        if (NotifyParent(window, change.hdr, UDN_DELTAPOS) != 0 || Lookup(handle) == nullptr)
            return;
        int target = position_ + change.iDelta;
        int low = std::min(minimum_, maximum_);
        int high = std::max(minimum_, maximum_);
        if ((window.style & UDS_WRAP) != 0 && (target < low || target > high)) {
            target = target < low ? high : low;
        }
        position_ = Clamped(target);
    }

    int minimum_ = 100;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeUpDown() { return std::make_unique<UpDown>(); }

}  // namespace win32standin
