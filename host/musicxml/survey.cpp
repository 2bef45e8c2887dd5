/*
 * Turns a host document into two kinds of text. DescribeScore adds up the entries of each staff
 * and of the whole score, lists the measures where time or key changes, and counts the records of
 * shapes, tuplets and marks. MusicOf writes the notation, then a line for each staff and measure,
 * then the shapes, expressions and written times; what it adds to the notation names entries by
 * their place, because entry numbers need not match between two documents. FirstDifference
 * compares two such texts line by line, so the order in which MusicOf writes things is part of the
 * comparison.
 */
#include "host/musicxml/survey.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/musicxml/keeping.h"
#include "host/musicxml/vocabulary.h"
#include "host/score.h"
#include "host/smartshapes.h"

namespace musicxml {
namespace {

struct Counts {
    int entries = 0;
    int noteEntries = 0;
    int noteHeads = 0;
    int rests = 0;
    int hiddenRests = 0;
    int chords = 0;
    int ties = 0;
    int graces = 0;
    int voiceTwo = 0;
};

host::Bytes MeasureRecord(const host::Finale& finale, int measure) {
    return *finale.Record(host::MeasureTag, host::OtherKey(static_cast<std::uint16_t>(measure)));
}

// The record comes in two layouts: from 30 bytes on, beats, duration and flags lie four bytes
// further in. The duration is in EDUs, 4096 to a whole note. Six beats of 512 give "6/8"; three
// beats of 1536 do not divide 4096 evenly and give "3x1536 EDUs".
std::string TimeText(const host::Bytes& record) {
    bool wide = record.size() >= 30;
    int beats = host::Read16(record.data() + (wide ? 8 : 4));
    int duration = host::Read16(record.data() + (wide ? 10 : 6));
    std::uint16_t flags = host::Read16(record.data() + (wide ? 12 : 8));
    if ((flags & CompositeTopFlag) != 0) return "composite";
    if (4096 % duration == 0) return std::to_string(beats) + "/" + std::to_string(4096 / duration);
    return std::to_string(beats) + "x" + std::to_string(duration) + " EDUs";
}

// Positive fifths are sharps and negative ones flats, so -3 in a minor key gives "3 flats minor".
std::string KeyText(std::uint16_t word) {
    int fifths = FifthsOf(word);
    std::string text = fifths == 0  ? "no sharps or flats"
                       : fifths > 0 ? std::to_string(fifths) + " sharp" + (fifths > 1 ? "s" : "")
                                    : std::to_string(-fifths) + " flat" + (fifths < -1 ? "s" : "");
    return text + (IsMinorKey(word) ? " minor" : " major");
}

void Count(const host::Bytes& entries, Counts& counts) {
    for (int i = 0; i < host::EntryCount(entries); ++i) {
        const std::uint8_t* entry = host::EntryAt(entries, i);
        std::uint32_t flags = host::Read32(entry + host::entryfield::Flags);
        // Hidden rests leave the loop here, before the other counters, so they add nothing to
        // entries, rests, graces or voice two. An invisible entry that is a note is still counted
        // like any other note entry.
        if ((flags & InvisibleFlag) != 0 && (flags & host::NoteEntryFlag) == 0) {
            ++counts.hiddenRests;
            continue;
        }
        ++counts.entries;
        if ((flags & host::GraceFlag) != 0) ++counts.graces;
        if ((flags & host::VoiceTwoFlag) != 0) ++counts.voiceTwo;
        if ((flags & host::NoteEntryFlag) == 0) {
            ++counts.rests;
            continue;
        }
        int notes = host::Read16(entry + host::entryfield::NoteCount);
        ++counts.noteEntries;
        counts.noteHeads += notes;
        if (notes > 1) ++counts.chords;
        for (int n = 0; n < notes; ++n) {
            // The tie flag belongs to the single note, not the entry: a chord of three notes with
            // two of them tied adds 2.
            if ((host::Read32(host::NoteAt(entry, n) + host::notefield::Flags) & host::TieFlag) !=
                0) {
                ++counts.ties;
            }
        }
    }
}

std::string StaffLabel(const host::Finale& finale, std::uint16_t staffID) {
    std::string name = finale.StaffName(staffID);
    std::optional<StaffPart> part = KeptStaffPart(finale, staffID);
    std::string label = "staff " + std::to_string(staffID);
    if (!name.empty()) label += " \"" + name + "\"";
    if (part) label += " (part " + part->id + ", staff " + std::to_string(part->staffNumber) + ")";
    return label;
}

}  // namespace

std::string DescribeScore(const host::Finale& finale) {
    std::ostringstream out;
    int measures = finale.MeasureCount();
    std::vector<std::uint16_t> staves = finale.StaffOrder();
    out << "staves: " << staves.size() << "\n";
    Counts total;
    for (std::uint16_t staffID : staves) {
        // Layers gather over all measures of the staff, numbered from 1 for display while the host
        // counts them from 0. The set prints them in ascending order, each once.
        std::set<int> layers;
        Counts counts;
        for (int m = 1; m <= measures; ++m) {
            for (int layer = 0; layer < host::MaximumLayers; ++layer) {
                host::Bytes entries = finale.Entries(staffID, static_cast<std::uint16_t>(m), layer);
                if (!entries.empty()) layers.insert(layer + 1);
                Count(entries, counts);
            }
        }
        out << "  " << StaffLabel(finale, staffID) << ": layers";
        for (int layer : layers) out << " " << layer;
        if (layers.empty()) out << " none";
        out << "; voice 2 " << (counts.voiceTwo > 0 ? "in use" : "not in use") << "\n";
        // Every counter is carried into the total except voiceTwo, which is reported only for its
        // staff.
        total.entries += counts.entries;
        total.noteEntries += counts.noteEntries;
        total.noteHeads += counts.noteHeads;
        total.rests += counts.rests;
        total.hiddenRests += counts.hiddenRests;
        total.chords += counts.chords;
        total.ties += counts.ties;
        total.graces += counts.graces;
    }
    out << "measures: " << measures << "\n";
    // Only changes are printed. The empty text and the unset key differ from whatever measure 1
    // holds, so its time and key are listed too.
    std::string lastTime;
    std::optional<std::uint16_t> lastKey;
    for (int m = 1; m <= measures; ++m) {
        host::Bytes record = MeasureRecord(finale, m);
        std::string time = TimeText(record);
        std::uint16_t key = host::Read16(record.data() + 2);
        // The written form joins the text before the comparison below, so a measure whose
        // signature is merely written differently, with the same beats and duration, still gets a
        // line.
        if (auto written = KeptWrittenTime(finale, static_cast<std::uint16_t>(m))) {
            time += " (written " + *written + ")";
        }
        if (time != lastTime) out << "  measure " << m << ": time " << time << "\n";
        if (!lastKey || key != *lastKey)
            out << "  measure " << m << ": key " << KeyText(key) << "\n";
        lastTime = time;
        lastKey = key;
    }
    int slurs = 0;
    std::map<std::string, int> spanners;
    for (const auto& [keys, record] : finale.Records(host::SmartShapeTag)) {
        // The shape type is a signed 16-bit number, so the unsigned read is cast before it is
        // compared and looked up.
        auto type = static_cast<std::int16_t>(host::Read16(record.data()));
        if (type == SlurShape) ++slurs;
        // Counted by element name, so shape types that share an element add to one figure. Shapes
        // without a spanner description are passed over.
        if (const SpannerShape* spanner = SpannerOfShape(type)) ++spanners[spanner->element];
    }
    // Each figure says what it counts: entries are note entries and rests, a chord is one note
    // entry of several note heads.
    out << "entries: " << total.entries << " (note entries " << total.noteEntries << ", rests "
        << total.rests << "; grace entries among them " << total.graces << ")\n";
    out << "hidden rests: " << total.hiddenRests << " (not among the entries)\n";
    out << "note heads: " << total.noteHeads << "\n";
    out << "chords: " << total.chords << " (note entries of two or more note heads)\n";
    out << "ties: " << total.ties << " (tied note heads)\n";
    out << "tuplets: " << finale.Records(host::TupletTag).size() << "\n";
    out << "slurs: " << slurs << "\n";
    out << "spanners:";
    for (const auto& [element, count] : spanners) out << " " << element << " " << count;
    out << (spanners.empty() ? " none\n" : "\n");
    out << "articulations: " << finale.Records(ArticulationTag).size() << "\n";
    out << "expressions: " << finale.Records(ExpressionTag).size() << "\n";
    out << "lyrics: " << finale.Records(LyricTag).size() << " (syllables)\n";
    return out.str();
}

namespace {

// Lyrics of one entry in their order: line, syllabic, text and extender.
std::string EntryLyrics(const host::Finale& finale, std::uint32_t entry) {
    // Records of one entry are numbered by inci from 0, and the first number without a record ends
    // the loop. The numbering must therefore have no gaps: with records 0, 1 and 3, the last would
    // not be read.
    std::string text;
    for (std::uint16_t inci = 0;; ++inci) {
        auto record = finale.Record(LyricTag, host::EntryDetailKey(entry, inci));
        if (!record) break;
        const std::uint8_t* data = record->data();
        // Line and syllable are stored as numbers of kept definitions, and their texts are printed
        // instead, so two documents that number them differently still compare equal. A definition
        // that is not found shows as "?".
        text +=
            " lyr:" +
            KeptDefinition(finale, DefinitionKind::LyricLine, host::Read16(data + lyricfield::Line))
                .value_or("?") +
            "/" + std::to_string(host::Read16(data + lyricfield::Syllabic)) + "/" +
            KeptDefinition(finale, DefinitionKind::LyricSyllable,
                           host::Read16(data + lyricfield::Syllable))
                .value_or("?") +
            "/" + std::to_string(host::Read16(data + lyricfield::Extend));
    }
    return text;
}

// Articulations of one entry in name order: their order among the records carries no music.
std::string EntryMarks(const host::Finale& finale, std::uint32_t entry) {
    // A multiset, so that an articulation present twice is printed twice and the loss of one of
    // them shows as a difference.
    std::multiset<std::string> names;
    for (std::uint16_t inci = 0;; ++inci) {
        auto record = finale.Record(ArticulationTag, host::EntryDetailKey(entry, inci));
        if (!record) break;
        names.insert(
            KeptDefinition(finale, DefinitionKind::Articulation, host::Read16(record->data()))
                .value_or("?"));
    }
    std::string text;
    for (const std::string& name : names) {
        // A name that stands for a known mark is printed as its group and XML name, any other name
        // as it is.
        std::optional<NoteMark> mark = MarkOfText(name);
        text += " art:" + (mark ? mark->group + "/" + mark->xml : name);
    }
    return text + EntryLyrics(finale, entry);
}

// Three characters for each entry: stem, visibility and voice. The stem direction counts only when
// frozen; otherwise it prints "-" even if the up flag is set. Voice two takes precedence over the
// start of a voice passage. A visible entry with a frozen up stem that starts a passage gives
// "u-s".
std::string CellFlags(const host::Bytes& entries) {
    std::string text;
    for (int i = 0; i < host::EntryCount(entries); ++i) {
        std::uint32_t flags = host::Read32(host::EntryAt(entries, i) + host::entryfield::Flags);
        text += (flags & FrozenStemFlag) ? ((flags & StemUpFlag) ? 'u' : 'd') : '-';
        text += (flags & InvisibleFlag) ? 'i' : '-';
        text += (flags & host::VoiceTwoFlag) ? '2' : (flags & VoicePassageStartFlag) ? 's' : '-';
    }
    return text;
}

}  // namespace

std::string MusicOf(const host::Finale& finale) {
    std::ostringstream out;
    out << finale.Notation();
    int measures = finale.MeasureCount();
    // Entry number to place, filled while the cells are written and read by the shapes further
    // down, so the cell loop has to come first.
    std::map<std::uint32_t, std::string> places;
    for (std::uint16_t staffID : finale.StaffOrder()) {
        out << StaffLabel(finale, staffID) << "\n";
        for (int m = 1; m <= measures; ++m) {
            auto measure = static_cast<std::uint16_t>(m);
            auto hold = finale.Record(host::FrameHoldTag, host::CellDetailKey(staffID, measure));
            auto cellKey = finale.Record(IndependentCellTag, host::CellDetailKey(staffID, measure));
            // A cell without a frame hold record prints clef 0. The key appears only where the
            // cell has a record of its own for it.
            out << " m" << m << " clef " << (hold ? host::Read16(hold->data()) : 0);
            if (cellKey) out << " key " << host::Read16(cellKey->data());
            // Clef changes within the measure follow in inci order, each with its position, up to
            // the first missing number.
            for (std::uint16_t inci = 0;; ++inci) {
                auto change =
                    finale.Record(host::ClefChangeTag, host::CellDetailKey(staffID, measure, inci));
                if (!change) break;
                out << " clef " << host::Read16(change->data() + host::ClefChangeClef) << " at "
                    << host::Read32(change->data() + host::ClefChangePosition);
            }
            for (int layer = 0; layer < host::MaximumLayers; ++layer) {
                host::Bytes entries = finale.Entries(staffID, measure, layer);
                if (entries.empty()) continue;
                out << " L" << layer + 1 << " " << CellFlags(entries);
                for (int i = 0; i < host::EntryCount(entries); ++i) {
                    std::uint32_t number = host::Read32(host::EntryAt(entries, i));
                    // Staff, measure, layer and position in the layer, the last two from 1: the
                    // third entry of layer 1 in measure 5 of staff 2 is "2/5/1/3".
                    std::string place = std::to_string(staffID) + "/" + std::to_string(m) + "/" +
                                        std::to_string(layer + 1) + "/" + std::to_string(i + 1);
                    places[number] = place;
                    std::string marks = EntryMarks(finale, number);
                    if (!marks.empty()) out << " [" << i + 1 << marks << "]";
                }
            }
            out << "\n";
        }
    }
    // By their places, not their numbers: shapes saved anew take new numbers.
    std::vector<std::string> shapes;
    for (const auto& shapeRecord : finale.Records(host::SmartShapeTag)) {
        const host::Bytes& record = shapeRecord.second;  // a lambda cannot capture a binding
        bool attached = (host::Read32(record.data() + 2) & EntryAttachedShape) != 0;
        // Reads one end of a shape, whose fields start at byte at. In an attached shape the 32-bit
        // number four bytes in is an entry number, which is replaced by the entry's place;
        // otherwise the same bytes hold a position, printed after the two 16-bit numbers before
        // it.
        auto end = [&](int at) {
            if (attached) return places[host::Read32(record.data() + at + 4)];
            return std::to_string(host::Read16(record.data() + at)) + "/" +
                   std::to_string(host::Read16(record.data() + at + 2)) + " at " +
                   std::to_string(host::Read32(record.data() + at + 4));
        };
        // The two ends have the same layout, one starting at byte 6 and the other at byte 36.
        shapes.push_back("shape " + std::to_string(host::Read16(record.data())) + " " + end(6) +
                         " to " + end(36));
    }
    // Sorting makes the text independent of the order in which the shapes are stored.
    std::sort(shapes.begin(), shapes.end());
    for (const std::string& shape : shapes) out << shape << "\n";
    for (int m = 1; m <= measures; ++m) {
        for (std::uint16_t inci = 0;; ++inci) {
            auto record =
                finale.Record(ExpressionTag, host::OtherKey(static_cast<std::uint16_t>(m), inci));
            if (!record) break;
            out << "expression m" << m << " at " << host::Read32(record->data() + 4) << " staff "
                << host::Read16(record->data() + 8) << " layer "
                << (host::Read16(record->data() + 10) & 7) << " "
                << KeptDefinition(finale, DefinitionKind::Expression, host::Read16(record->data()))
                       .value_or("?")
                << "\n";
        }
        if (auto written = KeptWrittenTime(finale, static_cast<std::uint16_t>(m))) {
            out << "written time m" << m << " " << *written << "\n";
        }
    }
    return out.str();
}

std::string FirstDifference(const std::string& before, const std::string& after) {
    std::istringstream first(before);
    std::istringstream second(after);
    std::string a;
    std::string b;
    for (int line = 1;; ++line) {
        // Both texts are read before either result is tested, which keeps them on the same line.
        // If one ends first, that counts as a difference and it is shown as "(end)".
        bool moreA = static_cast<bool>(std::getline(first, a));
        bool moreB = static_cast<bool>(std::getline(second, b));
        if (!moreA && !moreB) return "";
        if (!moreA || !moreB || a != b) {
            std::size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
            // Shows up to 80 characters starting 40 before the difference: one at offset 100
            // prints from 60, one at offset 12 from the line's start.
            std::size_t from = at > 40 ? at - 40 : 0;
            return "line " + std::to_string(line) + ": \"" +
                   (moreA ? a.substr(from, 80) : "(end)") + "\" became \"" +
                   (moreB ? b.substr(from, 80) : "(end)") + "\"";
        }
    }
}

}  // namespace musicxml
