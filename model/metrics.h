// The host's computed layout of one note entry, of which the plug-in reads the stem direction.
#pragma once

#include <cstdint>

#include "core/base.h"

class FCNoteEntry;

class FCEntryMetrics : public __FCBase {
public:
    FCEntryMetrics() = default;
    // The host keeps its own state for a filled buffer until it is freed.
    FCEntryMetrics(const FCEntryMetrics&) = delete;
    FCEntryMetrics& operator=(const FCEntryMetrics&) = delete;
    ~FCEntryMetrics() override;

    const char* ClassName() const override { return "FCEntryMetrics"; }

    bool LoadFor(const FCNoteEntry* entry);
    void Free();
    bool IsLoaded() const { return loaded_; }
    bool IsStemUp() const;

    // Process-wide: set after entries changed, so that the next load asks the host to lay the
    // entry out anew instead of answering from what it computed before. A load clears it.
    static void SetRefreshFlag(bool on);
    static bool GetRefreshFlag();

private:
    // Older hosts fill 304 bytes, newer ones 316; one buffer serves both.
    static constexpr int NewerHostSize = 316;
    static constexpr int StemFlagsOffset = 10;

    bool loaded_ = false;
    std::uint8_t buffer_[NewerHostSize] = {};
};
