#include "host/entrydetails.h"

#include <map>
#include <set>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/score.h"
#include "host/smartshapes.h"

namespace host {
namespace {

constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t TupletFlag = 0x00080000;
constexpr std::uint32_t NoteDetailFlag = 0x00400000;
constexpr std::uint32_t PerformanceFlag = 0x00020000;
constexpr std::uint32_t DotTieFlag = 0x00001000;
constexpr std::uint32_t SecondaryBreakFlag = 0x00000400;
constexpr std::uint32_t BeamStemFlag = 0x00000080;
constexpr std::uint16_t SmartShapeFlag = 0x0020;

std::set<std::uint32_t> EntryNumbersOf(const Bytes& entries) {
    std::set<std::uint32_t> numbers;
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint32_t number = Read32(EntryAt(entries, i) + entryfield::Number);
        if (number != 0) numbers.insert(number);
    }
    return numbers;
}

// Drops from `numbers` those some cell of the document still holds.
void KeepOnlyUnheld(const Document& document, std::set<std::uint32_t>& numbers) {
    std::erase_if(numbers,
                  [&document](std::uint32_t number) { return document.HoldsEntry(number); });
}

void RemoveDetailsOf(HostState& state, std::uint32_t entryNumber) {
    KeyOrder first = OrderOf(KeyKind::EntryDetail, EntryDetailKey(entryNumber, 0));
    KeyOrder last = OrderOf(KeyKind::EntryDetail, EntryDetailKey(entryNumber, Unassigned));
    for (const EntryDetailKind& kind : EntryDetailKinds()) {
        while (auto key = state.document.HighestKey(kind.tag, first, last)) {
            Change(state, RecordPiece(kind.tag, *key), std::nullopt);
        }
    }
}

constexpr std::uint32_t EntryAttachedShape = 0x40000000;
constexpr std::uint32_t MeasureMarkTag = 0x6F744D78;
constexpr std::uint32_t EntryMarkTag = 0x65644578;
constexpr int LeftSegmentEntry = 6 + 4;
constexpr int RightSegmentEntry = 36 + 4;

bool IsAttachedToAny(const Bytes& shape, const std::set<std::uint32_t>& entryNumbers) {
    if ((Read32(shape.data() + 2) & EntryAttachedShape) == 0) return false;
    return entryNumbers.count(Read32(shape.data() + LeftSegmentEntry)) != 0 ||
           entryNumbers.count(Read32(shape.data() + RightSegmentEntry)) != 0;
}

// Deletes the records of `tag` whose first word names one of the shapes.
void RemoveRecordsNaming(HostState& state, std::uint32_t tag,
                         const std::set<std::uint16_t>& shapes) {
    for (const auto& [key, data] : state.document.Records(tag)) {
        if (shapes.count(Read16(data.data())) != 0) Change(state, RecordPiece(tag, key), std::nullopt);
    }
}

// As Finale does, a shape attached to an entry goes with the entry, and so do the marks that
// index it by measure and by entry and its center shapes.
void RemoveShapesAttachedTo(HostState& state, const std::set<std::uint32_t>& entryNumbers) {
    std::set<std::uint16_t> shapes;
    for (const auto& [key, data] : state.document.Records(SmartShapeTag)) {
        if (!IsAttachedToAny(data, entryNumbers)) continue;
        shapes.insert(static_cast<std::uint16_t>(key >> 16));
        Change(state, RecordPiece(SmartShapeTag, key), std::nullopt);
    }
    if (shapes.empty()) return;
    for (const auto& [key, data] : state.document.Records(CenterShapeTag)) {
        if (shapes.count(static_cast<std::uint16_t>(key >> 32)) != 0) {
            Change(state, RecordPiece(CenterShapeTag, key), std::nullopt);
        }
    }
    RemoveRecordsNaming(state, MeasureMarkTag, shapes);
    RemoveRecordsNaming(state, EntryMarkTag, shapes);
}

// The entry record of every entry number the document holds.
std::map<std::uint32_t, const std::uint8_t*> EntriesByNumber(const Document& document) {
    std::map<std::uint32_t, const std::uint8_t*> entries;
    for (const auto& [cell, records] : document.Pieces(Space::Frames)) {
        for (int i = 0; i < EntryCount(records); ++i) {
            const std::uint8_t* entry = EntryAt(records, i);
            entries.emplace(Read32(entry + entryfield::Number), entry);
        }
    }
    return entries;
}

std::string FaultOf(const EntryDetailKind& kind, std::uint32_t entryNumber,
                    const std::uint8_t* entry) {
    std::string record = std::string(kind.name) + " of entry " + std::to_string(entryNumber);
    if (entry == nullptr) return record + ": no cell holds the entry";
    std::uint32_t flags = Read32(entry + entryfield::Flags);
    std::uint16_t secondFlags = Read16(entry + entryfield::SecondFlags);
    if ((flags & kind.entryFlags) != kind.entryFlags) {
        return record + ": the entry's flags " + Hex(flags) + " lack " + Hex(kind.entryFlags);
    }
    if ((secondFlags & kind.secondFlags) != kind.secondFlags) {
        return record + ": the entry's second flags lack " + Hex(kind.secondFlags);
    }
    return {};
}

}  // namespace

const std::vector<EntryDetailKind>& EntryDetailKinds() {
    static const std::vector<EntryDetailKind> kinds = {
        {0x45035450, "tuplet", TupletFlag, 0},
        {0x6564494D, "articulation", ArticulationFlag, 0},
        {0x65644153, "entry alteration", NoteDetailFlag, 0},
        {0x65644578, "smart shape entry mark", 0, SmartShapeFlag},
        {0x4502424C, "beam modification", BeamStemFlag, 0},
        {0x65647562, "broken beam modification", BeamStemFlag, 0},
        {0x65647342, "secondary beam break", SecondaryBreakFlag, 0},
        {0x65645354, "stem modification", BeamStemFlag, 0},
        {0x65645374, "stem modification", BeamStemFlag, 0},
        {0x65645355, "custom stem", BeamStemFlag, 0},
        {0x6564736C, "custom stem", BeamStemFlag, 0},
        {0x6564646F, "dot modification", NoteDetailFlag | DotTieFlag, 0},
        {0x45035473, "start tie", NoteDetailFlag | DotTieFlag, 0},
        {0x45035465, "end tie", NoteDetailFlag | DotTieFlag, 0},
        {0x45024168, "accidental modification", NoteDetailFlag, 0},
        {0x4502636E, "notehead modification", NoteDetailFlag, 0},
        {0x65646E43, "percussion note modification", NoteDetailFlag, 0},
        {0x65646163, "performance modification", NoteDetailFlag | PerformanceFlag, 0},
    };
    return kinds;
}

void RemoveDetailsOfLeavingEntries(HostState& state, const Bytes& before, const Bytes& after) {
    std::set<std::uint32_t> leaving = EntryNumbersOf(before);
    for (std::uint32_t staying : EntryNumbersOf(after)) leaving.erase(staying);
    if (leaving.empty()) return;
    KeepOnlyUnheld(state.document, leaving);
    if (leaving.empty()) return;
    RemoveShapesAttachedTo(state, leaving);
    for (std::uint32_t entryNumber : leaving) RemoveDetailsOf(state, entryNumber);
}

std::vector<std::string> EntryDetailFaults() {
    const Document& document = FinaleAccess::Current().document;
    auto entries = EntriesByNumber(document);
    std::vector<std::string> faults;
    for (const EntryDetailKind& kind : EntryDetailKinds()) {
        for (const auto& [key, data] : document.Records(kind.tag)) {
            auto entryNumber = static_cast<std::uint32_t>(key >> 16);
            auto found = entries.find(entryNumber);
            std::string fault =
                FaultOf(kind, entryNumber, found == entries.end() ? nullptr : found->second);
            if (!fault.empty()) faults.push_back(fault);
        }
    }
    return faults;
}

}  // namespace host
