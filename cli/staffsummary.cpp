/*
 * Counts what each staff of a score holds and describes the difference between two such counts.
 * CountStaves walks every measure and layer of each staff for notes, rests, articulations and
 * lyrics, then adds expressions in one pass over the whole document. DescribeChanges takes the
 * counts from before and after a task and writes a line for each staff that differs. The counts
 * are copies, so the earlier one stays valid while the document changes.
 */
#include "cli/staffsummary.h"

#include <set>
#include <sstream>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/musicxml/vocabulary.h"
#include "host/score.h"

namespace cli {
namespace {

constexpr int ExpressionStaffOffset = 8;

// Tries the numbers 0, 1, 2 and so on until a record is missing, so records after a gap are not
// counted.
int RecordsOf(const host::Finale& finale, std::uint32_t tag, std::uint32_t entry) {
    int count = 0;
    while (finale.Record(tag, host::EntryDetailKey(entry, static_cast<std::uint16_t>(count)))) {
        ++count;
    }
    return count;
}

void CountCell(const host::Finale& finale, const host::Bytes& entries, StaffCounts& counts) {
    for (int i = 0; i < host::EntryCount(entries); ++i) {
        const std::uint8_t* entry = host::EntryAt(entries, i);
        std::uint32_t flags = host::Read32(entry + host::entryfield::Flags);
        if ((flags & host::NoteEntryFlag) != 0) {
            // A chord counts by its notes: an entry with three adds three.
            counts.notes += host::Read16(entry + host::entryfield::NoteCount);
        } else {
            ++counts.rests;
        }
        // The first four bytes of an entry are its number, the key to its detail records.
        counts.markings += RecordsOf(finale, musicxml::ArticulationTag, host::Read32(entry));
        counts.lyrics += RecordsOf(finale, musicxml::LyricTag, host::Read32(entry));
    }
}

StaffCounts CountStaff(const host::Finale& finale, std::uint16_t staffID) {
    StaffCounts counts;
    std::string name = finale.StaffName(staffID);
    counts.label = "staff " + std::to_string(staffID) + (name.empty() ? "" : " \"" + name + "\"");
    for (int m = 1; m <= finale.MeasureCount(); ++m) {
        for (int layer = 0; layer < host::MaximumLayers; ++layer) {
            host::Bytes entries = finale.Entries(staffID, static_cast<std::uint16_t>(m), layer);
            CountCell(finale, entries, counts);
            // The measure and layer are part of the text, so the same entries moved from layer 0
            // to layer 1 still show as a change.
            counts.music += std::to_string(m) + "/" + std::to_string(layer) + ":" +
                            std::string(entries.begin(), entries.end()) + ";";
        }
    }
    return counts;
}

// Only staves that sing have lyrics to show.
std::string LyricsChange(const StaffCounts& before, const StaffCounts& after) {
    if (before.lyrics == 0 && after.lyrics == 0) return "";
    return ", lyrics " + std::to_string(before.lyrics) + " -> " + std::to_string(after.lyrics);
}

}  // namespace

ScoreCounts CountStaves(const host::Finale& finale) {
    ScoreCounts counts;
    for (std::uint16_t staffID : finale.StaffOrder()) counts[staffID] = CountStaff(finale, staffID);
    for (const auto& [keys, record] : finale.Records(musicxml::ExpressionTag)) {
        // Each expression names its staff in its own data; one on a staff outside the staff order
        // is skipped.
        auto found = counts.find(host::Read16(record.data() + ExpressionStaffOffset));
        if (found != counts.end()) ++found->second.markings;
    }
    return counts;
}

std::string DescribeChanges(const ScoreCounts& before, const ScoreCounts& after) {
    // The union of both sides, sorted by staff number, so added and removed staves get a line too.
    std::set<std::uint16_t> staves;
    for (const auto& [staffID, counts] : before) staves.insert(staffID);
    for (const auto& [staffID, counts] : after) staves.insert(staffID);
    std::ostringstream out;
    for (std::uint16_t staffID : staves) {
        auto was = before.find(staffID);
        auto is = after.find(staffID);
        StaffCounts none;
        const StaffCounts& a = was != before.end() ? was->second : none;
        const StaffCounts& b = is != after.end() ? is->second : none;
        // Notes and rests need no test of their own, since they are counted from the entries in
        // the music text. A change of pitch alone gives a line such as "notes 40 -> 40".
        if (a.music == b.music && a.markings == b.markings && a.lyrics == b.lyrics) continue;
        // The newer label wins; a removed staff has only the old one.
        out << (b.label.empty() ? a.label : b.label) << ": notes " << a.notes << " -> " << b.notes
            << ", rests " << a.rests << " -> " << b.rests << ", markings " << a.markings << " -> "
            << b.markings << LyricsChange(a, b)
            << (is == after.end()     ? " (removed)"
                : was == before.end() ? " (new)"
                                      : "")
            << "\n";
    }
    return out.str();
}

}  // namespace cli
