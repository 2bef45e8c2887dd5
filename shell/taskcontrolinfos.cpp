/*
 * Turns percentages and rules into pixel positions for a task's controls. Layout walks the entries
 * in the order they were added and gives Place the last entry it placed, so a relative rule
 * depends on that order. The area must be set before Layout runs.
 */
#include "shell/taskcontrolinfos.h"

#include "platform/win32.h"
#include "ui/controls.h"

FCTaskControlInfo* FCTaskControlInfos::AddControl(FCControl* control, std::int32_t xPercent,
                                                  std::int32_t widthPercent, std::int32_t yRule) {
    auto* info = new FCTaskControlInfo(control, xPercent, widthPercent, yRule);
    Add(info);
    return info;
}

namespace {

std::int32_t HeightOf(const FCControl* control) {
    RECT rect{};
    GetWindowRect(control->GetItemWindow(), &rect);
    return rect.bottom - rect.top;
}

}  // namespace

void FCTaskControlInfos::Place(const FCTaskControlInfo& entry, const FCTaskControlInfo* previous) {
    FCControl* control = entry.GetControl();
    // A rule that names a previous entry where there is none places the control at the top.
    std::int32_t percent = entry.GetYRule() < 0 ? 0 : entry.GetYRule();
    // Multiplies before dividing to keep whole-number precision: an area from 100 to 300 with rule
    // 25 gives 100 + 200 * 25 / 100 = 150.
    std::int32_t y = areaTop_ + (areaBottom_ - areaTop_) * percent / 100;
    if (previous != nullptr && entry.GetYRule() == FCTaskControlInfo::BelowPrevious) {
        y = previous->GetControl()->GetTop() + HeightOf(previous->GetControl()) + 1;
    } else if (previous != nullptr && entry.GetYRule() == FCTaskControlInfo::CentredOnPrevious) {
        // A previous control at top 50 with height 20 puts one of height 14 at 50 + 6 / 2 = 53.
        y = previous->GetControl()->GetTop() +
            (HeightOf(previous->GetControl()) - HeightOf(control)) / 2;
    }
    std::int32_t x = areaLeft_ + (areaRight_ - areaLeft_) * entry.GetXPercent() / 100;
    control->MoveTo(x, y);
    control->SetWidth((areaRight_ - areaLeft_) * entry.GetWidthPercent() / 100);
}

void FCTaskControlInfos::Layout() {
    const FCTaskControlInfo* previous = nullptr;
    for (int index = 0; index < GetCount(); ++index) {
        const FCTaskControlInfo* entry = GetItemAt(index);
        // An entry without a control is skipped and does not become the previous one.
        if (entry->GetControl() == nullptr) continue;
        Place(*entry, previous);
        entry->GetControl()->SetVisible(true);
        previous = entry;
    }
}
