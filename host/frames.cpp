/*
 * Reads and rewrites a frame's fixed-size entry records as raw bytes, along with the frame's
 * tuplet table. NormalizationFault judges a single entry. TupletSpans works out which entries each
 * tuplet covers from the start flags and a lookup, and LayOut turns such spans into positions and
 * durations. AfterDeletion and AfterInsertion renumber spans when entries go or come. Spans name
 * entries by index, so they must match the entry sequence that LayOut is given.
 */
#include "host/frames.h"

#include <algorithm>
#include <numeric>
#include <array>
#include <cstring>

#include "host/bytes.h"

namespace host {
namespace {

// Exact time, so that three triplet eighths end on the beat.
struct Time {
    std::int64_t numerator = 0;
    // Stays positive: it starts at 1 and is multiplied only by nonzero products of unsigned tuplet
    // fields.
    std::int64_t denominator = 1;

    static Time Reduced(std::int64_t numerator, std::int64_t denominator) {
        // A zero numerator makes the divisor the whole denominator, so zero comes out as 0/1.
        std::int64_t divisor = std::gcd(numerator, denominator);
        if (divisor > 1) return {numerator / divisor, denominator / divisor};
        return {numerator, denominator};
    }
    Time operator+(const Time& other) const {
        // Most entries lie on whole EDUs: no fraction to reduce.
        if (denominator == 1 && other.denominator == 1) return {numerator + other.numerator, 1};
        return Reduced(numerator * other.denominator + other.numerator * denominator,
                       denominator * other.denominator);
    }
    // Integer division truncates toward zero, which is the floor only because times here are not
    // negative.
    std::int64_t Floor() const { return numerator / denominator; }
};

std::int32_t Duration(const std::uint8_t* entry) { return Read16(entry + entryfield::Duration); }

bool IsGrace(const std::uint8_t* entry) {
    return (Read32(entry + entryfield::Flags) & GraceFlag) != 0;
}

// Compared as one block: every entry of every saved frame comes through here.
bool UnusedNotesAreZero(const std::uint8_t* entry, int count) {
    static constexpr std::array<std::uint8_t, MaximumNotes * NoteSize> zero{};
    const std::uint8_t* from = NoteAt(entry, count);
    // With all 12 notes in use the length is 0 and memcmp reports equality. The count must already
    // be within range, or the comparison would run past the zero block.
    auto length = static_cast<std::size_t>(NoteAt(entry, MaximumNotes) - from);
    return std::memcmp(from, zero.data(), length) == 0;
}

// The one note that normalization gives an entry that had none.
bool IsNormalizedEmptyRest(const std::uint8_t* entry) {
    const std::uint8_t* note = NoteAt(entry, 0);
    return (Read32(entry + entryfield::Flags) & EmptyRestFlag) != 0 &&
           Read16(note + notefield::Displacement) == 0 &&
           Read16(note + notefield::Alteration) == 0 && Read16(note + notefield::ID) == 0 &&
           Read32(note + notefield::Flags) == NoteCreatedFlag;
}

// Every saved frame's every entry comes through here, chords of a dozen notes among them: no
// early exit, so that no branch turns on a note. IDs above 63 are left to NoteIDFault.
bool NoteIDsAreSound(const std::uint8_t* entry, int count) {
    std::uint64_t seen = 0;
    bool faulty = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* note = NoteAt(entry, i);
        std::uint16_t id = Read16(note + notefield::ID);
        // Shifting by 64 or more is undefined, so such an ID gets no bit; the zero bit then sends
        // the entry to the slower check.
        std::uint64_t bit = id < 64 ? std::uint64_t{1} << id : 0;
        // The flags have room for the low five bits only: ID 33 must show there as 1.
        bool mirrored = ((Read32(note + notefield::Flags) >> 16) & 0x1F) == (id & 0x1FU);
        faulty |= (id == 0) | (bit == 0) | ((seen & bit) != 0) | !mirrored;
        seen |= bit;
    }
    return !faulty;
}

// Names the first fault; only entries that NoteIDsAreSound does not pass come here.
std::optional<std::string> NoteIDFault(const std::uint8_t* entry, int count) {
    std::array<std::uint16_t, MaximumNotes> seen{};
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* note = NoteAt(entry, i);
        std::uint16_t id = Read16(note + notefield::ID);
        auto which = [i] { return "note " + std::to_string(i); };
        if (id == 0) return which() + " has note ID 0";
        // Searches only the IDs stored so far, so the array's zero filler plays no part.
        if (std::find(seen.begin(), seen.begin() + i, id) != seen.begin() + i) {
            return which() + " repeats note ID " + std::to_string(id);
        }
        seen[static_cast<std::size_t>(i)] = id;
        if (((Read32(note + notefield::Flags) >> 16) & 0x1F) != (id & 0x1F)) {
            return which() + "'s flag bits 16 to 20 do not repeat its ID " + std::to_string(id);
        }
    }
    // Reached when the quick check failed only because of IDs above 63 that are distinct and
    // mirrored: the entry is sound after all.
    return std::nullopt;
}

Time ScaledDuration(const std::uint8_t* entry, int index, const std::vector<TupletSpan>& spans) {
    if (IsGrace(entry)) return {};
    Time time{Duration(entry), 1};
    // Spans include both ends, and nested ones multiply: 512 in a 3:2 triplet gives 1024/3, and
    // inside a second one 2048/9.
    for (const TupletSpan& span : spans) {
        if (index < span.first || index > span.last) continue;
        TupletRatio ratio = RatioOf(span.description);
        std::int64_t written = std::int64_t{ratio.count} * ratio.unit;
        std::int64_t played = std::int64_t{ratio.referenceCount} * ratio.referenceUnit;
        // A zero product would divide by zero or wipe out the duration; such a tuplet leaves the
        // time unscaled.
        if (written == 0 || played == 0) continue;
        time = Time::Reduced(time.numerator * played, time.denominator * written);
    }
    return time;
}

}  // namespace

TupletDescription DescribeTuplet(const TupletRatio& ratio) {
    // Bytes 8 to 29 are not written below and stay zero.
    TupletDescription description{};
    Write16(description.data(), ratio.count);
    Write16(description.data() + 2, ratio.unit);
    Write16(description.data() + 4, ratio.referenceCount);
    Write16(description.data() + 6, ratio.referenceUnit);
    return description;
}

TupletRatio RatioOf(const TupletDescription& description) {
    return {Read16(description.data()), Read16(description.data() + 2),
            Read16(description.data() + 4), Read16(description.data() + 6)};
}

Bytes EncodeTuplets(const std::vector<TupletSpan>& spans) {
    // The zero fill matters for bytes 6 to 9 of each element, which nothing below writes; the
    // description takes bytes 10 to 39.
    Bytes table(spans.size() * TupletElementSize, 0);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        std::uint8_t* element = table.data() + i * TupletElementSize;
        Write16(element, static_cast<std::uint16_t>(spans[i].first));
        Write16(element + 2, static_cast<std::uint16_t>(spans[i].last));
        Write16(element + 4, spans[i].number);
        std::copy(spans[i].description.begin(), spans[i].description.end(), element + 10);
    }
    return table;
}

// The table must hold 40 bytes per element. Bytes 6 to 9 are not carried into the span, so
// decoding and encoding again leaves zeros there.
std::vector<TupletSpan> DecodeTuplets(const std::uint8_t* table, int count) {
    std::vector<TupletSpan> spans;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* element = table + i * TupletElementSize;
        TupletSpan span{static_cast<std::int16_t>(Read16(element)),
                        static_cast<std::int16_t>(Read16(element + 2)),
                        Read16(element + 4),
                        {}};
        std::copy(element + 10, element + TupletElementSize, span.description.begin());
        spans.push_back(span);
    }
    return spans;
}

std::optional<std::string> NormalizationFault(const std::uint8_t* entry) {
    // Read as signed, so a stored 0xFFFF is reported as -1 notes.
    auto count = static_cast<std::int16_t>(Read16(entry + entryfield::NoteCount));
    if (count < 1 || count > MaximumNotes) {
        return "entry has " + std::to_string(count) + " notes";
    }
    // Must follow the range check, since the count is used here to address notes.
    if (!UnusedNotesAreZero(entry, count)) return "note records beyond the count are not zero";
    // Must precede the ID checks, which would refuse this rest for its note ID 0.
    if (count == 1 && IsNormalizedEmptyRest(entry)) return std::nullopt;
    if (NoteIDsAreSound(entry, count)) return std::nullopt;
    return NoteIDFault(entry, count);
}

namespace {

struct TupletStart {
    int first;
    std::uint16_t number;
    TupletDescription description;
};

// The starts come out by entry index and then by number; TupletSpans relies on that order when it
// walks them backward.
std::vector<TupletStart> TupletStarts(const Bytes& entries, const TupletLookup& lookup) {
    std::vector<TupletStart> starts;
    for (int first = 0; first < EntryCount(entries); ++first) {
        const std::uint8_t* entry = EntryAt(entries, first);
        if ((Read32(entry + entryfield::Flags) & TupletStartFlag) == 0) continue;
        std::uint32_t number = Read32(entry + entryfield::Number);
        // The first number without a record ends the search, so number 2 is not found when 1 is
        // absent. The lookup has to return none at some point for the loop to end.
        for (std::uint16_t n = 0;; ++n) {
            std::optional<TupletDescription> description = lookup(number, n);
            if (!description) break;
            starts.push_back({first, n, *description});
        }
    }
    return starts;
}

// The outermost of the tuplets already laid that starts at `index` inside the tuplet starting at
// (`first`, `number`): later at the same entry, or at a later entry.
const TupletSpan* InnerTupletAt(const std::vector<TupletSpan>& laid, int index, int first,
                                std::uint16_t number) {
    // Points into `laid`, so it holds only until the next push_back there; TupletSpans is done
    // with it by then.
    const TupletSpan* outermost = nullptr;
    for (const TupletSpan& span : laid) {
        if (span.first != index || (index == first && span.number <= number)) continue;
        if (outermost == nullptr || span.number < outermost->number) outermost = &span;
    }
    return outermost;
}

}  // namespace

// Inner tuplets first (from the last start back), so that an outer tuplet counts each inner one
// at its reference duration rather than at the written durations of its entries.
std::vector<TupletSpan> TupletSpans(const Bytes& entries, const TupletLookup& lookup) {
    std::vector<TupletStart> starts = TupletStarts(entries, lookup);
    int count = EntryCount(entries);
    std::vector<TupletSpan> laid;
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        TupletRatio ratio = RatioOf(start->description);
        // Three notes of 512 need 1536, so plain eighths at entries 4, 5 and 6 give a last entry
        // of 6.
        std::int32_t needed = std::int32_t{ratio.count} * ratio.unit;
        std::int32_t filled = 0;
        int last = start->first;
        // Continuing from `last` steps over an inner tuplet as a whole. If the frame ends before
        // the tuplet is full, the span ends at the frame's final entry.
        for (int index = start->first; index < count; index = last + 1) {
            const TupletSpan* inner = InnerTupletAt(laid, index, start->first, start->number);
            if (inner != nullptr) {
                TupletRatio innerRatio = RatioOf(inner->description);
                // An inner 3, 512, 2, 512 adds 1024, although its entries are written as 1536.
                filled += std::int32_t{innerRatio.referenceCount} * innerRatio.referenceUnit;
                last = inner->last;
            } else {
                // A grace entry adds nothing but still falls inside the span.
                if (!IsGrace(EntryAt(entries, index))) filled += Duration(EntryAt(entries, index));
                last = index;
            }
            // Tested after an entry is taken, so a tuplet that needs 0 still covers its first
            // entry, and grace entries following a full tuplet stay outside.
            if (filled >= needed) break;
        }
        laid.push_back({static_cast<std::int16_t>(start->first), static_cast<std::int16_t>(last),
                        start->number, start->description});
    }
    // Restores the order by entry and number.
    std::reverse(laid.begin(), laid.end());
    return laid;
}

// A voice-2 passage follows the voice-1 entry it starts from and runs from that entry's
// position; voice 1 goes on after the passage as if it were not there.
void LayOut(Bytes& entries, const std::vector<TupletSpan>& spans, std::uint16_t clef) {
    Time voiceOne;
    Time voiceTwo;
    Time startOfLastVoiceOne;
    bool inPassage = false;
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint8_t* entry = EntryAt(entries, i);
        bool secondVoice = (Read32(entry + entryfield::Flags) & VoiceTwoFlag) != 0;
        // Only the first entry of a passage resets the time; the rest run on from it. A passage
        // that opens the frame starts at 0.
        if (secondVoice && !inPassage) voiceTwo = startOfLastVoiceOne;
        inPassage = secondVoice;
        // Taken before `elapsed` advances below, so it is the entry's start and not its end.
        if (!secondVoice) startOfLastVoiceOne = voiceOne;
        Time& elapsed = secondVoice ? voiceTwo : voiceOne;
        Time after = elapsed + ScaledDuration(entry, i, spans);
        Write32(entry + entryfield::Position, static_cast<std::uint32_t>(elapsed.Floor()));
        // The difference of two floors, not the floor of the duration, so rounding does not pile
        // up: triplet eighths at 0, 1024/3 and 2048/3 get 341, 341 and 342, together 1024.
        Write32(entry + entryfield::ActualDuration,
                static_cast<std::uint32_t>(after.Floor() - elapsed.Floor()));
        Write16(entry + entryfield::Clef, clef);
        elapsed = after;
    }
}

std::vector<TupletSpan> AfterDeletion(const std::vector<TupletSpan>& spans, int index, int count) {
    int end = index + count;
    std::vector<TupletSpan> kept;
    // A copy, so that the shifts below leave the caller's spans alone.
    for (TupletSpan span : spans) {
        if (span.first >= index && span.first < end) continue;
        if (span.first >= end) {
            span.first = static_cast<std::int16_t>(span.first - count);
            span.last = static_cast<std::int16_t>(span.last - count);
        } else if (span.last >= index) {
            // Counts the deleted entries that lie inside the tuplet: for a span 2 to 6, deleting
            // five from index 4 removes three, and the span ends at 3.
            int removed = std::min<int>(span.last, end - 1) - index + 1;
            span.last = static_cast<std::int16_t>(span.last - removed);
        }
        kept.push_back(span);
    }
    return kept;
}

std::vector<TupletSpan> AfterInsertion(std::vector<TupletSpan> spans, int index, int count) {
    for (TupletSpan& span : spans) {
        // Inserting one entry into a span 2 to 4 gives 3 to 5 at index 2, 2 to 5 at index 3, and
        // no change at index 5.
        if (span.first >= index) span.first = static_cast<std::int16_t>(span.first + count);
        if (span.last >= index) span.last = static_cast<std::int16_t>(span.last + count);
    }
    return spans;
}

}  // namespace host
