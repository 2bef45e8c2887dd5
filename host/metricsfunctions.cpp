// Entry metrics. The host answers from what it last computed for an entry unless the caller
// asks it to refresh, as Finale does with its layout cache; so a plug-in that changed an entry
// and did not ask for a refresh sees the old stem. A filled buffer holds host state until it is
// freed, and may not be filled again before. The stem direction follows host/stems.h.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "host/bytes.h"
#include "host/functions.h"
#include "host/score.h"
#include "host/session.h"
#include "host/stems.h"

namespace host {
namespace {

// How many bytes FillMetrics clears in the caller's buffer for each layout, so the buffer must be
// at least this large.
constexpr std::size_t OlderMetricsSize = 304;
constexpr std::size_t NewerMetricsSize = 316;
constexpr int StemFlagsOffset = 10;

constexpr std::uint32_t IndependentCellTag = 0x4402464C;
constexpr std::uint16_t CellKeysAllowed = 0x8000;
constexpr std::uint16_t OwnKeyFlag = 0x0800;
constexpr int StaffTranspositionOffset = 20;
constexpr int StaffOptionsOffset = 22;

// The staff position of middle C of Finale's standard clefs (treble, alto, tenor, bass,
// percussion), for documents without clef definitions of their own.
constexpr int StandardMiddleC[] = {-10, -4, -2, 2, -4};

using EntryPlace = std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>;

// The stems last computed, by entry. An entry lives in one cell, so the host's numbers, counted
// from 1, index the stems of nearly every entry asked about, side by side as a layer's entries
// are; a place whose number is taken by another place, or is beyond the bound, is looked up by
// place instead.
class RememberedStems {
public:
    std::optional<bool> Find(const EntryPlace& place) const {
        auto [staff, measure, number] = place;
        if (number < byNumber_.size()) {
            const Stem& stem = byNumber_[number];
            if (stem.known && stem.staff == staff && stem.measure == measure) return stem.up;
        }
        auto found = byPlace_.find(place);
        if (found == byPlace_.end()) return std::nullopt;
        return found->second;
    }

    void Remember(const EntryPlace& place, bool up) {
        auto [staff, measure, number] = place;
        if (number < HighEntryNumber) {
            if (number >= byNumber_.size()) {
                byNumber_.resize(std::max<std::size_t>(number + 1, 2 * byNumber_.size()));
            }
            Stem& stem = byNumber_[number];
            if (!stem.known || (stem.staff == staff && stem.measure == measure)) {
                stem = {staff, measure, true, up};
                return;
            }
        }
        byPlace_.insert_or_assign(place, up);
    }

private:
    struct Stem {
        std::uint16_t staff = 0;
        std::uint16_t measure = 0;
        bool known = false;
        bool up = false;
    };
    static constexpr std::uint32_t HighEntryNumber = 1u << 22;
    std::vector<Stem> byNumber_;
    std::map<EntryPlace, bool> byPlace_;
};

// What outlives one call: the stems last computed and the buffers not yet freed, for one
// document (a new document starts afresh).
struct MetricsMemory {
    std::int16_t document = -1;
    RememberedStems stems;
    // Addresses of buffers between FillMetrics and FX_FreeEntryMetrics; they serve as keys and are
    // not read through.
    std::set<const void*> filled;
};

MetricsMemory& MemoryFor(const HostState& state) {
    static MetricsMemory memory;
    // A changed document number drops the remembered stems together with the record of filled
    // buffers, since both belong to the document before.
    if (memory.document != state.document.Number()) memory = {state.document.Number(), {}, {}};
    return memory;
}

std::uint16_t Word(const Bytes* record, std::size_t offset) {
    // A missing record and one too short for the word both read as 0, which the callers take as no
    // flag, no key or no transposition.
    return record != nullptr && record->size() >= offset + 2 ? Read16(record->data() + offset) : 0;
}

std::uint16_t CellKeyWord(const Document& document, std::uint16_t staffID, std::uint16_t measure,
                          const Bytes* staffSpec) {
    if ((Word(staffSpec, StaffOptionsOffset) & CellKeysAllowed) != 0) {
        const Bytes* cell =
            document.FindRecord(IndependentCellTag, CellDetailOrder(staffID, measure));
        if ((Word(cell, 8) & OwnKeyFlag) != 0) return Word(cell, 0);
    }
    return Word(document.FindRecord(MeasureTag, OtherOrder(measure)), 2);
}

int MiddleCPosition(const Document& document, std::uint16_t clef) {
    const Bytes* definition = document.FindRecord(ClefTag, OtherOrder(clef));
    if (definition != nullptr) return static_cast<std::int16_t>(Word(definition, 0));
    return clef < std::size(StandardMiddleC) ? StandardMiddleC[clef] : 0;
}

int TranspositionSteps(std::uint16_t word) {
    // The mask leaves out bit 0x4000, so a word with nothing but that bit set is no transposition.
    if ((word & 0xBFFF) == 0) return 0;
    if ((word & 0x2000) == 0) {
        // Bits 6 to 11 hold a signed six-bit number: for the word 0x0FC0 they read 63, which
        // becomes 63 - 64 = -1.
        int steps = word >> 6 & 0x3F;
        return steps >= 32 ? steps - 64 : steps;
    }
    int signedByte = static_cast<std::int8_t>(word & 0xFF);
    // In this form zero is not a possible result: byte 0 means 1 step, byte 1 means 2, while 0xFF
    // stays -1.
    return signedByte >= 0 ? signedByte + 1 : signedByte;
}

bool HasNoteEntry(const Bytes& entries) {
    for (int i = 0; i < EntryCount(entries); ++i) {
        if ((Read32(EntryAt(entries, i) + entryfield::Flags) & NoteEntryFlag) != 0) return true;
    }
    return false;
}

bool HasVoiceTwo(const Bytes& entries) {
    for (int i = 0; i < EntryCount(entries); ++i) {
        if ((Read32(EntryAt(entries, i) + entryfield::Flags) & VoiceTwoFlag) != 0) return true;
    }
    return false;
}

// The stem of an entry of the cell, none when no layer of the cell holds the entry.
std::optional<bool> ComputeStem(const Document& document, std::uint16_t staffID,
                                std::uint16_t measure, std::uint32_t entryNumber) {
    // Read in place, not copied: every metrics call looks at all four layers of the cell.
    std::array<const Bytes*, MaximumLayers> layers{};
    for (std::uint16_t layer = 0; layer < MaximumLayers; ++layer) {
        layers[layer] = &EntriesHeld(document, staffID, measure, layer);
    }
    for (int layer = 0; layer < MaximumLayers; ++layer) {
        for (int i = 0; i < EntryCount(*layers[layer]); ++i) {
            const std::uint8_t* entry = EntryAt(*layers[layer], i);
            if (Read32(entry + entryfield::Number) != entryNumber) continue;
            bool otherLayerHasNotes = false;
            for (int other = 0; other < MaximumLayers; ++other) {
                if (other != layer && HasNoteEntry(*layers[other])) otherLayerHasNotes = true;
            }
            const Bytes* staffSpec =
                StaffSpecAt(document, staffID, measure,
                            static_cast<std::int32_t>(Read32(entry + entryfield::Position)));
            StemSituation situation{entry,
                                    layer,
                                    HasVoiceTwo(*layers[layer]),
                                    otherLayerHasNotes,
                                    CellKeyWord(document, staffID, measure, staffSpec),
                                    MiddleCPosition(document, ClefOf(document, staffID, measure)),
                                    TranspositionSteps(Word(staffSpec, StaffTranspositionOffset))};
            return StemPointsUp(situation);
        }
    }
    return std::nullopt;
}

fx::Result16 FillMetrics(const char* function, bool newerLayout, std::int16_t staffID,
                         std::int16_t measure, std::int32_t entryNumber, void* buffer,
                         std::int32_t reserved, std::int32_t refresh, fx::Stamp stamp) {
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if ((state.hostVersion >= NewLayoutHost) != newerLayout) {
        return Refuse(state, function,
                      "not the metrics function of host " + Hex(state.hostVersion));
    }
    if (buffer == nullptr) return Refuse(state, function, "no buffer");
    if (reserved != 0)
        return Refuse(state, function, "reserved argument " + std::to_string(reserved));
    MetricsMemory& memory = MemoryFor(state);
    if (memory.filled.contains(buffer)) {
        return Refuse(state, function, "the buffer holds metrics that were not freed");
    }
    auto staff = static_cast<std::uint16_t>(staffID);
    auto cellMeasure = static_cast<std::uint16_t>(measure);
    auto number = static_cast<std::uint32_t>(entryNumber);
    std::optional<bool> computed = ComputeStem(state.document, staff, cellMeasure, number);
    if (!computed) return 0;
    EntryPlace place{staff, cellMeasure, number};
    std::optional<bool> up = memory.stems.Find(place);
    if (refresh != 0 || !up) {
        memory.stems.Remember(place, *computed);
        up = computed;
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::memset(bytes, 0, newerLayout ? NewerMetricsSize : OlderMetricsSize);
    bytes[StemFlagsOffset] = *up ? 1 : 0;
    memory.filled.insert(buffer);
    return 1;
}

}  // namespace

int FilledMetricsBuffers(const HostState& state) {
    return static_cast<int>(MemoryFor(state).filled.size());
}

}  // namespace host

using namespace host;

extern "C" fx::Result16 FXAPI FX_GetEntryMetrics2009a(std::int16_t staffID, std::int16_t measure,
                                                      std::int32_t entryNumber, void* buffer,
                                                      std::int32_t reserved, std::int32_t refresh,
                                                      fx::Stamp stamp) {
    return FillMetrics("FX_GetEntryMetrics2009a", false, staffID, measure, entryNumber, buffer,
                       reserved, refresh, stamp);
}

extern "C" fx::Result16 FXAPI FX_GetEntryMetrics2014(std::int16_t staffID, std::int16_t measure,
                                                     std::int32_t entryNumber, void* buffer,
                                                     std::int32_t reserved, std::int32_t refresh,
                                                     fx::Stamp stamp) {
    return FillMetrics("FX_GetEntryMetrics2014", true, staffID, measure, entryNumber, buffer,
                       reserved, refresh, stamp);
}

extern "C" fx::Result16 FXAPI FX_FreeEntryMetrics(void* buffer, fx::Stamp stamp) {
    constexpr const char* function = "FX_FreeEntryMetrics";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    // erase counts what it removed, so freeing the same buffer twice is refused the second time,
    // just like freeing one that was not filled.
    if (MemoryFor(state).filled.erase(buffer) == 0) {
        return Refuse(state, function, "a buffer the host did not fill");
    }
    return 1;
}
