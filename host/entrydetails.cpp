/*
 * Finds records that point at an entry or smart shape the document no longer has, and details
 * whose entry lacks the flags of their kind. DanglingAttachments asks the document's count of
 * entry holders and, when given an open edit, its journal too; EntryDetailFaults also needs the
 * entries' flags, so it first walks the frames and maps numbers to entry records. Both go through
 * the one table of kinds that EntryDetailKinds returns. Findings come back as text lines, none
 * when nothing is amiss, and the document is only read.
 */
#include "host/entrydetails.h"

#include <map>
#include <set>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/score.h"
#include "host/smartshapes.h"

namespace host {
namespace {

// These bits belong to the entry's 32-bit flags, except SmartShapeFlag, which is tested in the
// separate 16-bit second flags word.
constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t TupletFlag = 0x00080000;
constexpr std::uint32_t NoteDetailFlag = 0x00400000;
constexpr std::uint32_t PerformanceFlag = 0x00020000;
constexpr std::uint32_t DotTieFlag = 0x00001000;
constexpr std::uint32_t SecondaryBreakFlag = 0x00000400;
constexpr std::uint32_t BeamStemFlag = 0x00000080;
constexpr std::uint32_t LyricFlag = 0x00100000;
constexpr std::uint16_t SmartShapeFlag = 0x0020;

// Tested in the 32-bit word at byte 2 of a smart shape record. Without it the record's end entries
// are not looked at.
constexpr std::uint32_t EntryAttachedShape = 0x40000000;
constexpr std::uint32_t MeasureMarkTag = 0x6F744D78;
// The same tag stands in the table of kinds, so an entry mark is checked twice: there for its
// entry, here for its shape.
constexpr std::uint32_t EntryMarkTag = 0x65644578;
// Byte offsets of the 32-bit entry numbers of a shape's two ends, 10 and 40, so an attached
// shape's record must be at least 44 bytes long.
constexpr int LeftSegmentEntry = 6 + 4;
constexpr int RightSegmentEntry = 36 + 4;

bool DeletedByEdit(const Document& document, const Journal& edit, std::uint16_t shape) {
    return edit.Removed(RecordPiece(SmartShapeTag, Join(shape, 0)), document);
}

void AddDanglingShapes(const Document& document, std::vector<std::string>& lines) {
    for (const auto& [key, data] : document.Records(SmartShapeTag)) {
        if ((Read32(data.data() + 2) & EntryAttachedShape) == 0) continue;
        // Each end is judged by itself, so one shape can give two lines.
        for (auto [end, offset] :
             {std::pair{"left", LeftSegmentEntry}, std::pair{"right", RightSegmentEntry}}) {
            std::uint32_t entry = Read32(data.data() + offset);
            if (document.HoldsEntry(entry)) continue;
            lines.push_back("smart shape " + std::to_string(GroupOf(key)) + ": its " + end +
                            " end names entry " + std::to_string(entry) + ", which no cell holds");
        }
    }
}

// Records that index a shape by its number: center shapes by key, marks by their first word.
void AddMarksOfDeletedShapes(const Document& document, const Journal& edit,
                             std::vector<std::string>& lines) {
    for (const auto& [key, data] : document.Records(CenterShapeTag)) {
        // The shape number lies above the low 32 bits of the key: 0x500000001 gives shape 5.
        auto shape = static_cast<std::uint16_t>(key >> 32);
        if (DeletedByEdit(document, edit, shape)) {
            lines.push_back("a center shape of smart shape " + std::to_string(shape) +
                            ", which is gone");
        }
    }
    for (std::uint32_t tag : {MeasureMarkTag, EntryMarkTag}) {
        for (const auto& [key, data] : document.Records(tag)) {
            std::uint16_t shape = Read16(data.data());
            // A mark whose first word is 0 names no shape and is passed over before the journal is
            // asked.
            if (shape == 0 || !DeletedByEdit(document, edit, shape)) continue;
            lines.push_back(std::string(tag == MeasureMarkTag ? "a measure" : "an entry") +
                            " mark of smart shape " + std::to_string(shape) + ", which is gone");
        }
    }
}

}  // namespace

// With an edit, call this while its journal is still open, before it is committed or rolled back,
// as FX_EndFinaleEdit does.
std::vector<std::string> DanglingAttachments(const Document& document, const Journal* edit) {
    std::vector<std::string> lines;
    for (const EntryDetailKind& kind : EntryDetailKinds()) {
        for (const auto& [key, data] : document.Records(kind.tag)) {
            // The low 16 bits of the key are the increment and the entry number lies above them:
            // 0x70002 is increment 2 of entry 7.
            auto entry = static_cast<std::uint32_t>(key >> 16);
            if (document.HoldsEntry(entry)) continue;
            lines.push_back(std::string(kind.name) + " of entry " + std::to_string(entry) +
                            ": no cell holds the entry");
        }
    }
    AddDanglingShapes(document, lines);
    if (edit != nullptr) AddMarksOfDeletedShapes(document, *edit, lines);
    return lines;
}

namespace {

// The entry record of every entry number the document holds.
std::map<std::uint32_t, const std::uint8_t*> EntriesByNumber(const Document& document) {
    std::map<std::uint32_t, const std::uint8_t*> entries;
    document.WalkFrames([&entries](KeyOrder, const Bytes& records) {
        for (int i = 0; i < EntryCount(records); ++i) {
            const std::uint8_t* entry = EntryAt(records, i);
            // emplace keeps the first record met, so a number held by several frames is judged by
            // the earliest in key order. The pointers lead into the document's stored bytes, so
            // the map must not outlive a change to the frames.
            entries.emplace(Read32(entry + entryfield::Number), entry);
        }
    });
    return entries;
}

// Returns an empty string when the host would show the record. Only the first fault is told, and
// the missing entry has to come first because the later checks read through the pointer.
std::string FaultOf(const EntryDetailKind& kind, std::uint32_t entryNumber,
                    const std::uint8_t* entry) {
    std::string record = std::string(kind.name) + " of entry " + std::to_string(entryNumber);
    if (entry == nullptr) return record + ": no cell holds the entry";
    std::uint32_t flags = Read32(entry + entryfield::Flags);
    std::uint16_t secondFlags = Read16(entry + entryfield::SecondFlags);
    // All bits of the mask must be set, not just one. A start tie needs 0x00401000, so flags of
    // 0x00400000 are a fault; further bits do no harm, and a mask of 0 passes any entry.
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
    // Built on the first call and kept, so callers may hold the reference. Some names stand under
    // two tags, and a report line then does not tell which.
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
        {0x65644C79, "lyric syllable", LyricFlag, 0},
    };
    return kinds;
}

std::vector<std::string> EntryDetailFaults() {
    const Document& document = FinaleAccess::Current().document;
    // Built once for all kinds, since HoldsEntry tells only whether an entry exists and not what
    // its flags are.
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
