// The layout of one task's option controls in the task window's option area. Handlers append
// their controls; the window places them each time the task is shown.
#pragma once

#include <cstdint>

#include "core/base.h"

class FCControl;

class FCTaskControlInfo : public __FCBase {
public:
    // A vertical rule from 0 to 100 is a percentage of the option area's height.
    static constexpr std::int32_t BelowPrevious = -1;
    static constexpr std::int32_t CentredOnPrevious = -2;

    FCTaskControlInfo(FCControl* control, std::int32_t xPercent, std::int32_t widthPercent,
                      std::int32_t yRule)
        : control_(control), xPercent_(xPercent), widthPercent_(widthPercent), yRule_(yRule) {}
    const char* ClassName() const override { return "FCTaskControlInfo"; }

    FCControl* GetControl() const { return control_; }
    std::int32_t GetXPercent() const { return xPercent_; }
    std::int32_t GetWidthPercent() const { return widthPercent_; }
    std::int32_t GetYRule() const { return yRule_; }

private:
    FCControl* control_;
    std::int32_t xPercent_;
    std::int32_t widthPercent_;
    std::int32_t yRule_;
};

// One task's option controls in display order, placed in the option area (client pixels).
class FCTaskControlInfos : public __FCCollection {
public:
    const char* ClassName() const override { return "FCTaskControlInfos"; }
    FCTaskControlInfo* GetItemAt(int index) const {
        return static_cast<FCTaskControlInfo*>(__FCCollection::GetItemAt(index));
    }

    FCTaskControlInfo* AddControl(FCControl* control, std::int32_t xPercent,
                                  std::int32_t widthPercent, std::int32_t yRule);
    // Places and shows every entry's control.
    void Layout();

    void SetArea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        areaLeft_ = left;
        areaTop_ = top;
        areaRight_ = right;
        areaBottom_ = bottom;
    }
    std::int32_t GetAreaLeft() const { return areaLeft_; }
    std::int32_t GetAreaTop() const { return areaTop_; }
    std::int32_t GetAreaRight() const { return areaRight_; }
    std::int32_t GetAreaBottom() const { return areaBottom_; }

private:
    void Place(const FCTaskControlInfo& entry, const FCTaskControlInfo* previous);

    std::int32_t areaLeft_ = 0;
    std::int32_t areaTop_ = 0;
    std::int32_t areaRight_ = 0;
    std::int32_t areaBottom_ = 0;
};
