// EDIT, single-line use: typed characters go in at the caret, which a click puts at the end of
// the text. Every change of the text, typed or set with WM_SETTEXT, reports EN_UPDATE and then
// EN_CHANGE, as a single-line edit does; a multi-line edit reports only typed changes.
#include <algorithm>

#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

class Edit : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_SETTEXT: {
                window.text = std::u16string(TextAt(lParam));
                caret_ = window.text.size();
                if ((window.style & ES_MULTILINE) == 0) ReportChange(window);
                return TRUE;
            }
            case WM_LBUTTONDOWN:
                SetFocus(window.handle);
                caret_ = window.text.size();
                return 0;
            case WM_CHAR:
                Typed(window, static_cast<char16_t>(wParam));
                return 0;
            case WM_SETFOCUS:
                CommandParent(window, EN_SETFOCUS);
                return 0;
            case WM_KILLFOCUS:
                CommandParent(window, EN_KILLFOCUS);
                return 0;
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

private:
    static void ReportChange(const Window& window) {
        HWND handle = window.handle;
        CommandParent(window, EN_UPDATE);
        if (Window* still = Lookup(handle)) CommandParent(*still, EN_CHANGE);
    }

    void Typed(Window& window, char16_t character) {
        if ((window.style & ES_READONLY) != 0) return;
        caret_ = std::min(caret_, window.text.size());
        if (character == VK_BACK) {
            if (caret_ == 0) return;
            window.text.erase(--caret_, 1);
        } else if (character >= u' ') {
            window.text.insert(caret_++, 1, character);
        } else {
            return;
        }
        ReportChange(window);
    }

    std::size_t caret_ = 0;
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeEdit() { return std::make_unique<Edit>(); }

}  // namespace win32standin
