/*
 * Asks the host for the computed layout of an entry and holds the answer until the next load, Free
 * or the destructor hands it back to the host. FCNoteEntry::IsStemUp makes a short-lived object
 * for this, reads one bit and lets the destructor do the release.
 */
#include "model/metrics.h"

#include <cstring>

#include "model/noteentry.h"
#include "model/staves.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"

namespace {

bool refreshFlag = false;

}  // namespace

FCEntryMetrics::~FCEntryMetrics() { Free(); }

void FCEntryMetrics::SetRefreshFlag(bool on) { refreshFlag = on; }

bool FCEntryMetrics::GetRefreshFlag() { return refreshFlag; }

bool FCEntryMetrics::LoadFor(const FCNoteEntry* entry) {
    if (entry == nullptr) return false;
    FCCurrentStaffSpec staffSpec;
    if (!staffSpec.LoadForEntry(entry)) return false;
    // Freed only after the entry and its staff have passed, so an early refusal keeps the metrics
    // loaded before.
    Free();
    auto staffID = entry->GetStaff();
    auto measure = entry->GetMeasure();
    auto number = static_cast<std::int32_t>(entry->GetEntryNumber());
    std::int32_t refresh = refreshFlag ? 1 : 0;
    fx::Result16 result =
        fx::HostIsAtLeast(fx::NewLayoutHost)
            ? fx::GetEntryMetrics2014(staffID, measure, number, buffer_, 0, refresh)
            : fx::GetEntryMetrics2009a(staffID, measure, number, buffer_, 0, refresh);
    if (result == 0) return false;
    // Cleared only on success: after a failed call the refresh still waits for the next load.
    refreshFlag = false;
    loaded_ = true;
    return true;
}

void FCEntryMetrics::Free() {
    if (!loaded_) return;
    fx::FreeEntryMetrics(buffer_);
    std::memset(buffer_, 0, sizeof buffer_);
    loaded_ = false;
}

bool FCEntryMetrics::IsStemUp() const { return loaded_ && (buffer_[StemFlagsOffset] & 1) != 0; }

bool FCNoteEntry::IsStemUp() {
    if (!IsNote()) return false;
    FCEntryMetrics metrics;
    return metrics.LoadFor(this) && metrics.IsStemUp();
}
