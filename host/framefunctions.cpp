// Entry frames. FX_LoadTGF lends the plug-in a frame of one cell's layer; the frame stays the
// host's until FX_FreeTGF. A frame goes back to the cell its header names when saved, so that a
// frame relabelled to another layer, measure or staff replaces that cell's layer. The host takes
// back only frames it lent, with their buffers and counts as it left them, and only after frame
// normalization; every entry without a number gets a new one, unique in the document and never
// used again.
//
// What else the host holds to, since the real program would corrupt the document otherwise:
// - A frame changes the document only within the edit it was lent in, and only while its cell
//   has not been saved from another frame since (a stale copy would undo that save).
// - An entry number lives in one cell: a saved frame may hold only new entries and entries of
//   the cell it is saved to. Moving music to another cell makes new entries.
// - The tuplet table is the host's: it moves with inserted and deleted entries, and a saved
//   frame's table must be the one the host derives from its entries.
// - The header fields hostField4, hostField12 and readOnly are the host's to set.
// - The load flag is 0 or 1. With it clear, a cell whose layer holds no entries gives no frame
//   ("nothing here"); with it set, an empty frame to fill.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/functions.h"
#include "host/score.h"
#include "host/session.h"

namespace host {
namespace {

// Buffers exactly their size, so that writing past the end shows under the sanitizers; one
// that is already is kept rather than copied.
Bytes Exact(Bytes bytes) {
    if (bytes.capacity() == bytes.size()) return bytes;
    Bytes exact;
    exact.reserve(bytes.size());
    exact.assign(bytes.begin(), bytes.end());
    return exact;
}

void Attach(LentFrame& lent) {
    lent.header.entries = lent.entries.empty() ? nullptr : lent.entries.data();
    lent.header.entryCount = static_cast<std::int16_t>(EntryCount(lent.entries));
    lent.header.tuplets = lent.tuplets.empty() ? nullptr : lent.tuplets.data();
    lent.header.tupletCount = static_cast<std::int16_t>(lent.tuplets.size() / TupletElementSize);
}

// A refusal whose text is made of fixed parts, out of the way of the checks every frame passes.
[[gnu::noinline, gnu::cold]] bool RefuseFixed(HostState& state, const char* function,
                                              const char* what, const char* more = "",
                                              const char* end = "") {
    Refuse(state, function, std::string(what) + more + end);
    return false;
}

LentFrame* FindLent(HostState& state, const char* function, const fx::Frame* frame) {
    if (LentFrame* lent = state.frames.FindLent(frame)) return lent;
    RefuseFixed(state, function,
                frame == nullptr ? "no frame" : "a frame the host did not hand out");
    return nullptr;
}

bool CheckBuffers(HostState& state, const char* function, LentFrame& lent) {
    const fx::EntryFrame& header = lent.header;
    bool entries = header.entries == (lent.entries.empty() ? nullptr : lent.entries.data()) &&
                   header.entryCount == EntryCount(lent.entries);
    bool tuplets = header.tuplets == (lent.tuplets.empty() ? nullptr : lent.tuplets.data()) &&
                   header.tupletCount == static_cast<int>(lent.tuplets.size() / TupletElementSize);
    return (entries && tuplets) ||
           RefuseFixed(state, function, "the frame's ", entries ? "tuplet table" : "entries",
                       " pointer or count is not the one the host handed out");
}

bool CheckNormalized(HostState& state, const char* function, const LentFrame& lent) {
    for (int i = 0; i < EntryCount(lent.entries); ++i) {
        if (auto fault = NormalizationFault(EntryAt(lent.entries, i))) {
            Refuse(state, function,
                   "the frame was not normalized: entry " + std::to_string(i) + ": " + *fault);
            return false;
        }
    }
    return true;
}

[[gnu::noinline, gnu::cold]] void RefuseTarget(HostState& state, const char* function,
                                               const fx::EntryFrame& header,
                                               std::uint16_t staffID) {
    std::string what;
    if (header.staffList != ScoreStaffList) {
        what = "staff list " + std::to_string(header.staffList);
    } else if (staffID == 0) {
        what = "slot " + std::to_string(header.slot) + " holds no staff";
    } else if (header.measure < 1 || header.measure > MeasureCount(state.document)) {
        what = "measure " + std::to_string(header.measure) + " is not in the document";
    } else {
        what = "layer index " + std::to_string(header.layerIndex);
    }
    Refuse(state, function, "the frame's header names no cell: " + what);
}

// The cell and layer a frame's header names.
std::optional<KeyOrder> FrameTarget(HostState& state, const char* function,
                                    const fx::EntryFrame& header) {
    std::uint16_t staffID = StaffInSlot(state.document, state.currentPart, header.slot);
    if (header.staffList == ScoreStaffList && staffID != 0 && header.measure >= 1 &&
        header.measure <= MeasureCount(state.document) && header.layerIndex < MaximumLayers) {
        return FrameOrder(staffID, header.measure, header.layerIndex);
    }
    RefuseTarget(state, function, header, staffID);
    return std::nullopt;
}

// The cell a frame goes back to, unless it names none or is read-only.
std::optional<KeyOrder> WritableTarget(HostState& state, const char* function,
                                       const LentFrame& lent) {
    auto target = FrameTarget(state, function, lent.header);
    if (!target || !state.readOnlyFrames.contains(*target)) return target;
    RefuseFixed(state, function, "the frame is read-only");
    return std::nullopt;
}

bool IsSavedSince(const HostState& state, const LentFrame& lent) {
    return state.cellSavedAt.Get(lent.cell) > lent.matchedAt;
}

[[gnu::noinline, gnu::cold]] bool RefuseStale(HostState& state, const char* function,
                                              const LentFrame& lent) {
    const char* what = "the frame's cell was saved from another frame since the frame was lent";
    if (lent.edit != state.editSerial) {
        what = lent.edit == 0 ? "the frame was lent outside any edit"
                              : "the frame was lent in an edit that has ended or was cancelled";
    }
    Refuse(state, function, std::string("a stale frame: ") + what);
    return false;
}

bool CheckCurrent(HostState& state, const char* function, const LentFrame& lent) {
    if (!CheckEditOpen(state, function)) return false;
    if (lent.edit == state.editSerial && !IsSavedSince(state, lent)) return true;
    return RefuseStale(state, function, lent);
}

bool CheckHostFields(HostState& state, const char* function, const LentFrame& lent) {
    const fx::EntryFrame& header = lent.header;
    const LentFrame::HostFields& handedOut = lent.handedOut;
    const char* field = header.hostField4 != handedOut.hostField4     ? "hostField4"
                        : header.hostField12 != handedOut.hostField12 ? "hostField12"
                        : header.readOnly != handedOut.readOnly       ? "readOnly"
                                                                      : nullptr;
    return field == nullptr ||
           RefuseFixed(state, function, "the plug-in changed the host's header field ", field);
}

// A frame accepted for changing and the cell it names.
struct Accepted {
    LentFrame* lent = nullptr;
    KeyOrder target = 0;
};

// Accepts a frame for changing: lent in this edit and still current, untouched buffers and host
// fields, writable and normalized.
Accepted AcceptFrame(HostState& state, const char* function, const fx::Frame* frame) {
    LentFrame* lent = FindLent(state, function, frame);
    if (lent == nullptr || !CheckCurrent(state, function, *lent) ||
        !CheckBuffers(state, function, *lent) || !CheckHostFields(state, function, *lent)) {
        return {};
    }
    std::optional<KeyOrder> target = WritableTarget(state, function, *lent);
    if (!target || !CheckNormalized(state, function, *lent)) return {};
    return {lent, *target};
}

using Numbers = std::pmr::vector<std::uint32_t>;

// Sorted, for lookups by number.
Numbers NumbersIn(const Bytes& entries, std::pmr::memory_resource& memory) {
    Numbers numbers(&memory);
    numbers.reserve(static_cast<std::size_t>(EntryCount(entries)));
    for (int i = 0; i < EntryCount(entries); ++i) {
        numbers.push_back(Read32(EntryAt(entries, i) + entryfield::Number));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Inserts into a sorted list; false when the number is there already.
bool InsertNew(Numbers& sorted, std::uint32_t number) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), number);
    if (at != sorted.end() && *at == number) return false;
    sorted.insert(at, number);
    return true;
}

[[gnu::noinline, gnu::cold]] bool RefuseEntryNumber(HostState& state, const char* function,
                                                    int index, std::uint32_t number,
                                                    const char* why) {
    Refuse(state, function,
           "entry " + std::to_string(index) + " has entry number " + std::to_string(number) + why);
    return false;
}

// Every save checks, so the numbers of a frame of usual size stay off the heap.
bool CheckEntryNumbers(HostState& state, const char* function, const Bytes& entries,
                       const Bytes& heldByTarget) {
    std::array<std::byte, 1024> room;
    std::pmr::monotonic_buffer_resource memory(room.data(), room.size());
    Numbers held = NumbersIn(heldByTarget, memory);
    Numbers seen(&memory);
    seen.reserve(static_cast<std::size_t>(EntryCount(entries)));
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint32_t number = Read32(EntryAt(entries, i) + entryfield::Number);
        if (number == 0) continue;
        if (number > state.lastEntryNumber) {
            return RefuseEntryNumber(state, function, i, number, ", which the host never assigned");
        }
        if (!InsertNew(seen, number)) {
            return RefuseEntryNumber(state, function, i, number, " twice in the frame");
        }
        if (std::binary_search(held.begin(), held.end(), number)) continue;
        return RefuseEntryNumber(state, function, i, number,
                                 state.document.HoldsEntry(number)
                                     ? ", which another cell holds"
                                     : ", which has left the document");
    }
    return true;
}

[[gnu::noinline, gnu::cold]] bool RefuseTupletTable(HostState& state, const char* function,
                                                    const std::vector<TupletSpan>& table,
                                                    const std::vector<TupletSpan>& derived) {
    auto describe = [](const std::vector<TupletSpan>& spans) {
        std::string text;
        for (const TupletSpan& span : spans) {
            text += " " + std::to_string(span.first) + "-" + std::to_string(span.last) + "#" +
                    std::to_string(span.number);
        }
        return text.empty() ? std::string(" none") : text;
    };
    Refuse(state, function,
           "the frame's tuplet table (" + describe(table) +
               " ) is not the one its entries and tuplet records give (" + describe(derived) +
               " )");
    return false;
}

bool CheckTupletTable(HostState& state, const char* function, const LentFrame& lent,
                      const std::vector<TupletSpan>& derived) {
    std::vector<TupletSpan> table = DecodeTuplets(lent.tuplets.data(), lent.header.tupletCount);
    return table == derived || RefuseTupletTable(state, function, table, derived);
}

void Retire(HostState& state, LentFrame& lent) {
    state.frames.Free(lent);
    lent.entries = Bytes();
    lent.tuplets = Bytes();
    std::memset(&lent.header, 0xDD, sizeof lent.header);
}

// Whether any entry was new.
bool AssignEntryNumbers(HostState& state, Bytes& entries) {
    bool assigned = false;
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint8_t* number = EntryAt(entries, i) + entryfield::Number;
        if (Read32(number) != 0) continue;
        Write32(number, ++state.lastEntryNumber);
        assigned = true;
    }
    return assigned;
}

// Insertion may go anywhere up to the end; deletion must lie within the entries.
bool CheckEntryRange(HostState& state, const char* function, std::int32_t index, std::int32_t count,
                     int entryCount, bool inserting) {
    bool within = index >= 0 && count >= 0 &&
                  (inserting ? index <= entryCount && entryCount + count <= 0x7FFF
                             : index <= entryCount - count);
    if (within) return true;
    Refuse(state, function,
           "index " + std::to_string(index) + " and count " + std::to_string(count) +
               " for a frame of " + std::to_string(entryCount) + " entries");
    return false;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" fx::Frame* FXAPI FX_LoadTGF(std::int32_t staffList, std::int16_t slot,
                                       std::int16_t measure, std::int16_t layerIndex,
                                       std::int16_t loadFlag, fx::Stamp stamp) {
    constexpr const char* function = "FX_LoadTGF";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return nullptr;
    if (staffList != ScoreStaffList) {
        Refuse(state, function, "staff list " + std::to_string(staffList));
        return nullptr;
    }
    if (layerIndex < 0 || layerIndex >= MaximumLayers) {
        Refuse(state, function, "layer index " + std::to_string(layerIndex));
        return nullptr;
    }
    if (loadFlag != 0 && loadFlag != 1) {
        Refuse(state, function, "load flag " + std::to_string(loadFlag));
        return nullptr;
    }
    std::uint16_t staffID = StaffInSlot(state.document, state.currentPart, slot);
    if (staffID == 0 || measure < 1 || measure > MeasureCount(state.document)) return nullptr;

    auto cellMeasure = static_cast<std::uint16_t>(measure);
    auto layer = static_cast<std::uint16_t>(layerIndex);
    Bytes stored = StoredEntries(state.document, staffID, cellMeasure, layer);
    // The plug-in lends a layer measure after measure.
    PrefetchEntries(state.document, staffID, static_cast<std::uint16_t>(cellMeasure + 1), layer);
    if (stored.empty() && loadFlag == 0) return nullptr;
    LentFrame* lent = &state.frames.Make();
    std::vector<TupletSpan> tuplets = TupletsOf(state.document, stored);
    lent->entries =
        Exact(LaidOutEntries(state.document, staffID, cellMeasure, std::move(stored), tuplets));
    lent->tuplets = Exact(EncodeTuplets(tuplets));
    lent->header.staffList = static_cast<std::uint16_t>(staffList);
    lent->header.slot = static_cast<std::uint16_t>(slot);
    lent->header.measure = cellMeasure;
    lent->header.layerIndex = layer;
    lent->header.readOnly =
        state.readOnlyFrames.contains(FrameOrder(staffID, cellMeasure, layer)) ? 1 : 0;
    Attach(*lent);
    lent->handedOut = {lent->header.hostField4, lent->header.hostField12, lent->header.readOnly};
    lent->edit = state.edit ? state.editSerial : 0;
    lent->cell = FrameOrder(staffID, cellMeasure, layer);
    lent->matchedAt = state.saveClock;
    return &lent->header;
}

extern "C" fx::Result16 FXAPI FX_SaveTGF(fx::Frame* frame, fx::Stamp stamp) {
    constexpr const char* function = "FX_SaveTGF";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    auto [lent, target] = AcceptFrame(state, function, frame);
    if (lent == nullptr) return 0;
    static const Bytes nothingHeld;
    const Bytes* held = state.document.Find(SpacePiece(Space::Frames, target));
    if (!CheckEntryNumbers(state, function, lent->entries, held != nullptr ? *held : nothingHeld)) {
        return 0;
    }
    std::vector<TupletSpan> tuplets = TupletsOf(state.document, lent->entries);
    if (!CheckTupletTable(state, function, *lent, tuplets) || !TakeWrite(state)) return 0;
    Bytes entries = lent->entries;
    // Tuplets are found by entry number, so new numbers may find others.
    if (AssignEntryNumbers(state, entries)) tuplets = TupletsOf(state.document, entries);
    Piece piece = SpacePiece(Space::Frames, target);
    PieceState after;
    if (!entries.empty()) {
        after = LaidOutEntries(state.document, FrameStaff(target), FrameMeasure(target),
                               std::move(entries), tuplets);
    }
    if (!Change(state, function, piece, std::move(after))) return 0;
    state.cellSavedAt.Set(target, ++state.saveClock);
    lent->cell = target;
    lent->matchedAt = state.saveClock;
    return 1;
}

extern "C" fx::Result16 FXAPI FX_FreeTGF(fx::Frame* frame, fx::Stamp stamp) {
    constexpr const char* function = "FX_FreeTGF";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    LentFrame* lent = FindLent(state, function, frame);
    if (lent == nullptr) return 0;
    Retire(state, *lent);
    return 1;
}

// New entries are zero: no number, no duration, no notes, until the plug-in fills them.
extern "C" fx::Result16 FXAPI FX_InsertEXENTRY(fx::Frame* frame, std::int32_t index,
                                               std::int32_t count, fx::Stamp stamp) {
    constexpr const char* function = "FX_InsertEXENTRY";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    LentFrame* lent = AcceptFrame(state, function, frame).lent;
    if (lent == nullptr) return 0;
    int entryCount = EntryCount(lent->entries);
    if (!CheckEntryRange(state, function, index, count, entryCount, true)) return 0;
    if (!TakeWrite(state)) return 0;
    Bytes entries;
    entries.reserve(lent->entries.size() + static_cast<std::size_t>(count) * EntrySize);
    entries.assign(lent->entries.begin(), lent->entries.begin() + index * EntrySize);
    entries.resize(entries.size() + static_cast<std::size_t>(count) * EntrySize, 0);
    entries.insert(entries.end(), lent->entries.begin() + index * EntrySize, lent->entries.end());
    std::vector<TupletSpan> tuplets =
        AfterInsertion(DecodeTuplets(lent->tuplets.data(), lent->header.tupletCount), index, count);
    lent->entries = std::move(entries);
    lent->tuplets = Exact(EncodeTuplets(tuplets));
    Attach(*lent);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_DeleteEXENTRY(fx::Frame* frame, std::int32_t index,
                                               std::int32_t count, fx::Stamp stamp) {
    constexpr const char* function = "FX_DeleteEXENTRY";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    LentFrame* lent = AcceptFrame(state, function, frame).lent;
    if (lent == nullptr) return 0;
    int entryCount = EntryCount(lent->entries);
    if (!CheckEntryRange(state, function, index, count, entryCount, false)) return 0;
    if (!TakeWrite(state)) return 0;
    Bytes entries;
    entries.reserve(lent->entries.size() - static_cast<std::size_t>(count) * EntrySize);
    entries.assign(lent->entries.begin(), lent->entries.begin() + index * EntrySize);
    entries.insert(entries.end(), lent->entries.begin() + (index + count) * EntrySize,
                   lent->entries.end());
    std::vector<TupletSpan> tuplets =
        AfterDeletion(DecodeTuplets(lent->tuplets.data(), lent->header.tupletCount), index, count);
    lent->entries = std::move(entries);
    lent->tuplets = Exact(EncodeTuplets(tuplets));
    Attach(*lent);
    return 1;
}
