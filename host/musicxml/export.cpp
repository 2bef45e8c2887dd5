/*
 * Turns a host document into partwise MusicXML text, returned as a string or drained into a file
 * between measures. The exporter first gathers parts, cells of laid-out entries, slurs and spanner
 * ends, then picks one divisions value, and only then prints. That order matters: shapes and
 * orphans are checked against the entry numbers taken from the cells, and the divisions depend on
 * the times collected before them. While printing, a time cursor is handed by reference from voice
 * to voice and staff to staff, and backup or forward elements bridge the gaps. What cannot be
 * written becomes a warning and the export goes on.
 */
#include "host/musicxml/export.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tinyxml2.h>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/musicxml/exacttime.h"
#include "host/musicxml/files.h"
#include "host/musicxml/keeping.h"
#include "host/musicxml/vocabulary.h"
#include "host/pitch.h"
#include "host/score.h"
#include "host/smartshapes.h"

namespace musicxml {
namespace {

// Also the stride of the voice numbers: each staff of a part takes this many in a row, so a change
// here renumbers the voices.
constexpr int LayersPerStaff = host::MaximumLayers;
// MusicXML 4.0 allows the number attribute of slurs and other spanners to run from 1 to 16; shape
// numbers are folded into that range.
constexpr int SlurNumbers = 16;
// How much text the printer holds before it goes into the file: large pieces, little memory.
constexpr int DrainSize = 1 << 20;

// Decides the group an articulation's kept name is written under: these go inside ornaments, those
// of ArticulationNames inside articulations. A name in neither set, other than fermata, ends as a
// warning.
const std::set<std::string>& OrnamentNames() {
    static const std::set<std::string> names = {"trill-mark",
                                                "turn",
                                                "delayed-turn",
                                                "inverted-turn",
                                                "delayed-inverted-turn",
                                                "vertical-turn",
                                                "inverted-vertical-turn",
                                                "shake",
                                                "mordent",
                                                "inverted-mordent",
                                                "schleifer",
                                                "haydn"};
    return names;
}

const std::set<std::string>& ArticulationNames() {
    static const std::set<std::string> names = {
        "accent",   "strong-accent", "staccato", "tenuto",     "detached-legato", "staccatissimo",
        "spiccato", "scoop",         "plop",     "doit",       "falloff",         "breath-mark",
        "caesura",  "stress",        "unstress", "soft-accent"};
    return names;
}

// Dynamics that have a MusicXML element of their own. WriteDirection writes other values as the
// text of other-dynamics, since an unknown element name would make the file invalid.
const std::set<std::string>& DynamicNames() {
    static const std::set<std::string> names = {
        "p",    "pp",    "ppp",    "pppp", "ppppp", "pppppp", "f",   "ff",   "fff",
        "ffff", "fffff", "ffffff", "mp",   "mf",    "sf",     "sfp", "sfpp", "fp",
        "rf",   "rfz",   "sfz",    "sffz", "fz",    "n",      "pf",  "sfzp"};
    return names;
}

struct PartOut {
    std::string id;
    std::string name;
    // In score order; a staff's index here plus one is its MusicXML staff number, and the index
    // also sets its block of voice numbers.
    std::vector<std::uint16_t> staves;
    // Stays empty until WritePartList has CollectInstruments fill it, and then only for percussion
    // staves.
    std::map<std::string, std::string> instruments;  // id → name
};

struct TupletStartOut {
    host::TupletRatio ratio;
    int depth;  // 1 for a tuplet in no other
    // True for a tuplet of a single entry, whose stop is written right after its start and is not
    // listed in the entry's stops.
    bool alsoStops;
};

// One entry as the export sees it: its record, where it starts and how long it sounds.
struct EntryOut {
    // Points into the entries of the CellOut that holds this EntryOut, so those bytes must stay in
    // place as long as it is used.
    const std::uint8_t* record;
    ExactTime onset;
    ExactTime played;
    int actual = 1;  // time modification: actual notes in the time of normal notes
    int normal = 1;
    std::vector<TupletStartOut> starts;  // outermost first
    std::vector<int> stops;              // depths of the tuplets that stop here, innermost first
};

// The raw entries of one staff, measure and layer, together with their layout. The layout points
// into the bytes, so the two travel together and the cell is moved into the map rather than
// copied.
struct CellOut {
    host::Bytes entries;
    std::vector<EntryOut> out;
};

// One end of a slur, filed under the entry it is attached to. Both ends carry the same number,
// which is how a reader pairs them.
struct SlurMark {
    int number;
    bool start;
};

// One end of a measure-attached spanner. Ends are stored in pairs, but each is written on its own
// when its staff and measure come up.
struct SpannerEnd {
    const SpannerShape* spanner;
    int number;
    bool start;
    std::uint16_t staffID;
    int measure;
    // In EDUs from the start of the measure.
    ExactTime position;
};

// A signature as it is to be shown, with the measure's length in EDUs. Several pairs stand for a
// composite signature with different beat types, such as 3/4 followed by 2/8.
struct TimeOut {
    std::vector<std::pair<std::string, int>> signatures;  // beats text, beat type
    std::int64_t length = 0;
    bool operator==(const TimeOut&) const = default;
};

std::string Number(std::int64_t value) { return std::to_string(value); }

// The printer with each line's indent written at once rather than a level at a time: a large
// score has millions of lines.
class Printer : public tinyxml2::XMLPrinter {
protected:
    void PrintSpace(int depth) override {
        static constexpr char Spaces[] = "                                                  ";
        constexpr int Level = 4;
        // The array's size counts the terminating null, hence the one taken off before dividing
        // into whole levels.
        constexpr int Most = (sizeof Spaces - 1) / Level;
        // Depths beyond Most take several writes of at most Most levels each; a depth of zero or
        // less writes nothing.
        for (; depth > 0; depth -= Most) {
            Write(Spaces, static_cast<std::size_t>(std::min(depth, Most) * Level));
        }
    }
};

// Holds references to the document, the warnings and the options, which must outlive it. One
// object serves one Write: the collecting methods append to members that are not cleared, and the
// printer keeps its text.
class Exporter {
public:
    // With a file, the text goes into it measure by measure, and Write returns what is left.
    Exporter(const host::Finale& finale, Warnings& warnings, const ExportOptions& options,
             std::FILE* out = nullptr)
        : finale_(finale), warnings_(warnings), options_(options), out_(out) {}

    std::string Write() {
        measures_ = finale_.MeasureCount();
        CollectParts();
        CollectCells();
        CollectEntryNumbers();
        CollectShapes();
        ReportOrphans();
        ChooseDivisions();
        // No byte order mark, but the XML declaration; it has to come before the doctype and the
        // root element.
        printer_.PushHeader(false, true);
        printer_.PushUnknown(
            "DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
            "\"http://www.musicxml.org/dtds/partwise.dtd\"");
        printer_.OpenElement("score-partwise");
        printer_.PushAttribute("version", "4.0");
        WritePartList();
        for (const PartOut& part : parts_) WritePart(part);
        printer_.CloseElement();
        // A threshold of zero flushes whatever is left, so with a file the string returned below
        // is empty.
        if (out_) Drain(0);
        return printer_.CStr();
    }

private:
    // The printer's text so far into the file once it holds `atLeast` bytes; it goes on printing
    // where it was.
    void Drain(int atLeast) {
        // CStrSize counts the terminating null, which must not reach the file.
        int size = printer_.CStrSize() - 1;
        if (size <= atLeast) return;
        std::fwrite(printer_.CStr(), 1, static_cast<std::size_t>(size), out_);
        // Passing false keeps the printer from treating the next element as the first of a
        // document; its stack of open elements is untouched, so the closing tags still match.
        printer_.ClearBuffer(false);
    }

    // Callers pass an empty part or measure 0 where the place is not known at that point, for
    // instance when only an entry number is at hand.
    void Warn(const std::string& part, int measure, const std::string& text) {
        warnings_.push_back({{part, measure}, text});
    }

    void Element(const char* name, const std::string& text) {
        printer_.OpenElement(name);
        // PushText escapes characters such as & and <, so names and lyrics can be passed as they
        // are. The text ends at its first null character.
        printer_.PushText(text.c_str());
        printer_.CloseElement();
    }

    void Empty(const char* name) {
        printer_.OpenElement(name);
        printer_.CloseElement();
    }

    // Parts: consecutive staves that the import remembered as one part stay one part.
    void CollectParts() {
        std::set<std::string> used;
        for (std::uint16_t staffID : finale_.StaffOrder()) {
            std::optional<StaffPart> kept = KeptStaffPart(finale_, staffID);
            // Only the part just before is compared, so a remembered id that comes back after
            // another part opens a new part instead of joining the earlier one.
            if (kept && !parts_.empty() && parts_.back().id == kept->id) {
                parts_.back().staves.push_back(staffID);
                continue;
            }
            PartOut part;
            // Part ids must be unique in the file, so the loop below appends the staff number
            // until the id is free: a second P1 that begins at staff 5 becomes P1-5.
            part.id = kept ? kept->id : "P" + Number(staffID);
            while (!used.insert(part.id).second) part.id += "-" + Number(staffID);
            part.name = kept ? kept->name : finale_.StaffName(staffID);
            part.staves.push_back(staffID);
            parts_.push_back(part);
        }
    }

    // Reads one of an entry's tuplets, n being its number at that entry. A record of another size
    // counts as absent, which keeps the copy below within the fixed-size description.
    std::optional<host::TupletDescription> TupletRecord(std::uint32_t entry,
                                                        std::uint16_t n) const {
        auto record = finale_.Record(host::TupletTag, host::EntryDetailKey(entry, n));
        if (!record || record->size() != host::TupletDescriptionSize) return std::nullopt;
        host::TupletDescription description;
        std::copy(record->begin(), record->end(), description.begin());
        return description;
    }

    void CollectCells() {
        for (std::uint16_t staffID : finale_.StaffOrder()) {
            for (int m = 1; m <= measures_; ++m) {
                for (int layer = 0; layer < LayersPerStaff; ++layer) {
                    CellOut cell;
                    cell.entries = finale_.Entries(staffID, static_cast<std::uint16_t>(m), layer);
                    // Cells without entries are not stored, so finding a place in cells_ later
                    // means that it has music; VoiceTwoNumber relies on this.
                    if (cell.entries.empty()) continue;
                    auto lookup = [this](std::uint32_t entry, std::uint16_t n) {
                        return TupletRecord(entry, n);
                    };
                    // The spans give each tuplet's first and last entry as indexes into this
                    // cell's entries, the same indexes LayOutCell counts with.
                    std::vector<host::TupletSpan> spans = host::TupletSpans(cell.entries, lookup);
                    LayOutCell(cell, spans);
                    // Moved only after the layout is made, since the layout's record pointers
                    // refer to this cell's bytes.
                    cells_[{staffID, m, layer}] = std::move(cell);
                }
            }
        }
    }

    // Tuplets starting at one entry come outermost first.
    static int DepthOf(const host::TupletSpan& tuplet, const std::vector<host::TupletSpan>& spans) {
        // Counts the tuplets around this one. With A over entries 0 to 5, B over 0 to 2 and C over
        // 3 to 5, where A has the lower number at entry 0: A encloses B by its number and C by its
        // range, so A has depth 1 and the other two depth 2.
        int depth = 1;
        for (const host::TupletSpan& other : spans) {
            bool sameStart = other.first == tuplet.first;
            bool encloses = sameStart ? other.number < tuplet.number
                                      : other.first < tuplet.first && other.last >= tuplet.last;
            if (encloses) ++depth;
        }
        return depth;
    }

    // A voice-2 passage runs from the onset of the voice-1 entry before it; voice 1 goes on
    // after the passage as if it were not there.
    static void LayOutCell(CellOut& cell, const std::vector<host::TupletSpan>& spans) {
        // Each voice has its own clock. With a voice-1 quarter at 0, two voice-2 eighths after it
        // and another voice-1 quarter, the eighths start at 0 and 512 EDUs and the second quarter
        // at 1024.
        ExactTime voiceOne;
        ExactTime voiceTwo;
        ExactTime startOfLastVoiceOne;
        bool inPassage = false;
        for (int i = 0; i < host::EntryCount(cell.entries); ++i) {
            const std::uint8_t* record = host::EntryAt(cell.entries, i);
            bool secondVoice = IsVoiceTwo(record);
            // Only the first entry of a passage sets the clock back; the following ones go on from
            // where voice 2 has got to.
            if (secondVoice && !inPassage) voiceTwo = startOfLastVoiceOne;
            inPassage = secondVoice;
            // Must be taken before the onset moves on below, or a passage would begin at the end
            // of the voice-1 entry instead of at its start.
            if (!secondVoice) startOfLastVoiceOne = voiceOne;
            ExactTime& onset = secondVoice ? voiceTwo : voiceOne;
            EntryOut entry{record, onset, {}, 1, 1, {}, {}};
            bool grace = (host::Read32(record + host::entryfield::Flags) & host::GraceFlag) != 0;
            // A grace entry takes no time, so its played time is 0 and the next entry of its voice
            // gets the same onset.
            ExactTime played{grace ? 0 : host::Read16(record + host::entryfield::Duration), 1};
            std::int64_t actual = 1;
            std::int64_t normal = 1;
            // Nested tuplets multiply. For three eighths in the time of two, written is 3 * 512 =
            // 1536 and sounding 2 * 512 = 1024, so an eighth plays 512 * 1024 / 1536 = 1024/3
            // EDUs.
            for (const host::TupletSpan& span : spans) {
                if (i < span.first || i > span.last) continue;
                host::TupletRatio ratio = host::RatioOf(span.description);
                std::int64_t written = std::int64_t{ratio.count} * ratio.unit;
                std::int64_t sounding = std::int64_t{ratio.referenceCount} * ratio.referenceUnit;
                // A tuplet with a zero in its ratio would divide by zero or shrink its notes to
                // nothing; it changes no duration and gets no start or stop mark.
                if (written == 0 || sounding == 0) continue;
                played = played.Times(sounding, written);
                actual *= written;
                normal *= sounding;
                int depth = DepthOf(span, spans);
                if (span.first == i) entry.starts.push_back({ratio, depth, span.last == i});
                // A one-entry tuplet is left out here because its start already carries the stop;
                // listing it twice would close it twice.
                if (span.last == i && span.first != i) entry.stops.push_back(depth);
            }
            // Sorting through reverse iterators puts the greatest depth first, so inner tuplets
            // close before those around them.
            std::sort(entry.stops.rbegin(), entry.stops.rend());
            // Reduces the ratio for time-modification: 1536 to 1024 becomes 3 to 2, and an entry
            // in no tuplet stays at 1 to 1.
            ExactTime ratio = ExactTime::Of(actual, normal);
            entry.actual = static_cast<int>(ratio.numerator);
            entry.normal = static_cast<int>(ratio.denominator);
            entry.played = played;
            // Advances the clock of the entry's own voice, since onset is a reference; the entry
            // took its copy of the old value above.
            onset = onset + played;
            cell.out.push_back(entry);
        }
    }

    static bool IsVoiceTwo(const std::uint8_t* record) {
        return (host::Read32(record + host::entryfield::Flags) & host::VoiceTwoFlag) != 0;
    }

    void CollectEntryNumbers() {
        for (const auto& [place, cell] : cells_) {
            // An entry's number is the first four bytes of its record.
            for (const EntryOut& entry : cell.out) entryNumbers_.insert(host::Read32(entry.record));
        }
    }

    bool EntryExists(std::uint32_t number) const { return entryNumbers_.count(number) > 0; }

    // Sorts smart shapes into slurs, which are filed by entry, and spanners, which are filed by
    // staff and measure. Needs entryNumbers_ complete, or live slurs would be reported as lost.
    void CollectShapes() {
        for (const auto& [keys, record] : finale_.Records(host::SmartShapeTag)) {
            // The reads below and in CollectSpanner reach byte 43 at most, so this length check
            // covers them all.
            if (record.size() < 66) continue;
            std::uint16_t shape = host::Read16(keys.data());
            auto type = static_cast<std::int16_t>(host::Read16(record.data()));
            bool attached = (host::Read32(record.data() + 2) & EntryAttachedShape) != 0;
            auto measure = static_cast<int>(host::Read16(record.data() + 8));
            // The same field of the record has two uses: a spanner is taken only when attached to
            // measures, a slur only when attached to entries. Other combinations fall through to
            // the warning.
            if (!attached && SpannerOfShape(type) != nullptr) {
                CollectSpanner(shape, *SpannerOfShape(type), record);
                continue;
            }
            if (type != SlurShape || !attached) {
                Warn("", measure,
                     "smart shape " + Number(shape) + " of type " + Number(type) + " not exported");
                continue;
            }
            std::uint32_t left = host::Read32(record.data() + 10);
            std::uint32_t right = host::Read32(record.data() + 40);
            // Both ends or neither: a start without its stop would leave a slur open in the file.
            if (!EntryExists(left) || !EntryExists(right)) {
                Warn("", measure,
                     "slur " + Number(shape) +
                         " left out: an entry it is attached to no longer exists");
                continue;
            }
            // Folds the shape's number into 1 to 16: shape 15 gives 16, shape 16 gives 1. Both
            // ends use the same value.
            int number = shape % SlurNumbers + 1;
            slurs_[left].push_back({number, true});
            slurs_[right].push_back({number, false});
        }
    }

    // A measure-attached spanner's two ends, each written where its staff, measure and
    // position are; an end on a staff or measure the score no longer has leaves it out.
    void CollectSpanner(std::uint16_t shape, const SpannerShape& spanner,
                        const host::Bytes& record) {
        // Gathered apart from spannerEnds_ first, so that a bad second end drops the first one too
        // and no half spanner is written.
        std::vector<SpannerEnd> ends;
        // The two end points start at bytes 6 and 36 and have the same layout: staff, then measure
        // two bytes on, then position four bytes on.
        for (int at : {6, 36}) {
            std::uint16_t staffID = host::Read16(record.data() + at);
            int measure = static_cast<std::int16_t>(host::Read16(record.data() + at + 2));
            auto position = static_cast<std::int32_t>(host::Read32(record.data() + at + 4));
            const auto& order = finale_.StaffOrder();
            if (std::find(order.begin(), order.end(), staffID) == order.end() || measure < 1 ||
                measure > measures_ || position < 0) {
                Warn("", measure,
                     spanner.element + " " + Number(shape) +
                         " left out: an end lies outside the score");
                return;
            }
            // The end point at byte 6 is the start, the one at byte 36 the stop; they share a
            // number so that a reader can pair them.
            ends.push_back({&spanner, shape % SlurNumbers + 1, at == 6, staffID, measure,
                            ExactTime{position, 1}});
        }
        spannerEnds_.insert(spannerEnds_.end(), ends.begin(), ends.end());
    }

    // Only reports. The writing methods look these records up by the numbers of entries in the
    // cells, so a record of a missing entry is not reached there and would vanish without notice.
    // An entry that left three lyrics behind gives three warnings.
    void ReportOrphans() {
        struct Kind {
            std::uint32_t tag;
            const char* what;
        };
        for (Kind kind : {Kind{ArticulationTag, "articulation"}, Kind{host::TupletTag, "tuplet"},
                          Kind{PercussionNoteTag, "percussion note type"},
                          Kind{EntryMarkTag, "smart shape entry mark"}, Kind{LyricTag, "lyric"}}) {
            for (const auto& [keys, record] : finale_.Records(kind.tag)) {
                // The first four bytes of the key are the number of the entry that the detail
                // belongs to.
                std::uint32_t entry = host::Read32(keys.data());
                if (!EntryExists(entry)) {
                    Warn("", 0,
                         std::string(kind.what) + " of entry " + Number(entry) +
                             " left out: the entry no longer exists");
                }
            }
        }
    }

    std::vector<std::pair<host::KeyBlock, host::Bytes>> ExpressionsOf(int measure) const {
        std::vector<std::pair<host::KeyBlock, host::Bytes>> found;
        // Records are numbered from 0 without gaps; the first missing number ends the list, so
        // anything after a gap is not seen.
        for (std::uint16_t inci = 0;; ++inci) {
            auto record = finale_.Record(ExpressionTag,
                                         host::OtherKey(static_cast<std::uint16_t>(measure), inci));
            if (!record) break;
            found.push_back({host::OtherKey(static_cast<std::uint16_t>(measure), inci), *record});
        }
        return found;
    }

    // The divisions of a quarter that make every duration and position a whole number.
    void ChooseDivisions() {
        // Keeps a running least common multiple of the denominators in quarters. An onset of
        // 1024/3 EDUs is 1/3 of a quarter and needs 3, an eighth is 1/2 and needs 2, so together
        // they give 6.
        std::int64_t divisions = 1;
        auto need = [&divisions](const ExactTime& edus) {
            ExactTime quarters = edus.Times(1, EdusPerQuarter);
            divisions = std::lcm(divisions, quarters.denominator);
        };
        for (const auto& [place, cell] : cells_) {
            for (const EntryOut& entry : cell.out) {
                need(entry.onset);
                need(entry.played);
            }
        }
        // Spanner ends and expressions count as well as notes, since the cursor has to reach their
        // positions by backup or forward.
        for (const SpannerEnd& end : spannerEnds_) need(end.position);
        for (int m = 1; m <= measures_; ++m) {
            for (const auto& [keys, record] : ExpressionsOf(m)) {
                need(ExactTime{host::Read32(record.data() + 4), 1});
            }
            need(ExactTime{TimeOf(m).length, 1});
        }
        divisions_ = divisions;
    }

    // Converts EDUs to the file's units. With divisions_ at 6, an eighth of 512 EDUs gives 512 * 6
    // / 1024 = 3 and a triplet eighth of 1024/3 gives 2.
    std::string Divisions(const ExactTime& edus) const {
        ExactTime value = edus.Times(divisions_, EdusPerQuarter);
        return Number(value.numerator / value.denominator);
    }

    // Time and key.
    host::Bytes MeasureRecord(int measure) const {
        // Dereferenced without a check, so the record must exist. Callers pass measures from 1 to
        // measures_ and take care not to ask for the one before the first.
        return *finale_.Record(host::MeasureTag,
                               host::OtherKey(static_cast<std::uint16_t>(measure)));
    }

    TimeOut TimeOf(int measure) const {
        host::Bytes record = MeasureRecord(measure);
        // The record comes in two layouts, told apart by size; in the longer one the time fields
        // and flags sit four bytes further on.
        bool wide = record.size() >= 30;
        int beats = host::Read16(record.data() + (wide ? 8 : 4));
        int beatDuration = host::Read16(record.data() + (wide ? 10 : 6));
        std::uint16_t flags = host::Read16(record.data() + (wide ? 12 : 8));
        TimeOut time;
        if ((flags & CompositeTopFlag) == 0) {
            // Finds the largest plain note value that divides the beat. Three beats of 1024 give
            // 3/4; two beats of 1536 have the unit 512 and so give 2 * 1536 / 512 = 6 over 4096 /
            // 512 = 8.
            int unit = std::gcd(beatDuration, 4096);
            time.signatures.push_back(
                {Number(std::int64_t{beats} * beatDuration / unit), 4096 / unit});
            time.length = std::int64_t{beats} * beatDuration;
            return time;
        }
        // With the composite flag set, the beats field is not a count but the number of a list of
        // counts. The beat duration is likewise a list number when the bottom flag is set.
        std::vector<int> counts = CompositeValues(CompositeTopTag, beats, 6, 2);
        std::vector<int> durations;
        if ((flags & CompositeBottomFlag) != 0) {
            durations = CompositeValues(CompositeBottomTag, beatDuration, 4, 3);
        }
        for (std::size_t g = 0; g < counts.size(); ++g) {
            // A group beyond the end of the duration list repeats its last duration; with no list
            // at all, the measure's own beat duration serves for every group.
            int duration = g < durations.size() ? durations[g]
                           : durations.empty()  ? beatDuration
                                                : durations.back();
            int type = 4096 / std::max(1, std::gcd(duration, 4096));
            std::string count = Number(std::int64_t{counts[g]} * duration / (4096 / type));
            // Neighbouring groups of the same beat type share one signature: counts 3 and 2 at 512
            // EDUs become "3+2" over 8, with a length of 5 * 512 = 2560. A different type opens a
            // new pair.
            if (!time.signatures.empty() && time.signatures.back().second == type) {
                time.signatures.back().first += "+" + count;
            } else {
                time.signatures.push_back({count, type});
            }
            time.length += std::int64_t{counts[g]} * duration;
        }
        return time;
    }

    // The time signature a measure shows: the one kept where its music needed a longer one.
    TimeOut ShownTimeOf(int measure) const {
        TimeOut time = TimeOf(measure);
        std::optional<std::string> written =
            KeptWrittenTime(finale_, static_cast<std::uint16_t>(measure));
        if (!written) return time;
        // Only the signatures are replaced. The length stays that of the measure itself, which is
        // what its music fills.
        time.signatures.clear();
        // The kept text is a list parted by spaces, each item split at its slash: "3/4 2/8" gives
        // 3 over 4 and 2 over 8. Where no space follows, min turns the failed search into the end
        // of the text.
        for (std::size_t at = 0; at < written->size();) {
            std::size_t end = std::min(written->find(' ', at), written->size());
            std::string signature = written->substr(at, end - at);
            std::size_t slash = signature.find('/');
            time.signatures.push_back(
                {signature.substr(0, slash), std::stoi(signature.substr(slash + 1))});
            at = end + 1;
        }
        return time;
    }

    // Reads a list spread over numbered records, each with perRecord slots of size bytes and the
    // value in a slot's first two bytes. A zero value or a missing record ends it.
    std::vector<int> CompositeValues(std::uint32_t tag, int number, int size, int perRecord) const {
        std::vector<int> values;
        for (std::uint16_t inci = 0;; ++inci) {
            auto record =
                finale_.Record(tag, host::OtherKey(static_cast<std::uint16_t>(number), inci));
            if (!record) break;
            for (int e = 0; e < perRecord; ++e) {
                int value = static_cast<std::int16_t>(host::Read16(record->data() + size * e));
                if (value == 0) return values;
                values.push_back(value);
            }
        }
        return values;
    }

    std::uint16_t KeyOf(std::uint16_t staffID, int measure) const {
        auto staff = finale_.Record(host::StaffTag, host::OtherKey(staffID));
        // A staff's own key counts only if the staff allows it and the cell's flag says it has
        // one; failing either, the measure's key applies.
        if (staff && (host::Read16(staff->data() + 22) & CellKeysAllowed) != 0) {
            auto cell =
                finale_.Record(IndependentCellTag,
                               host::CellDetailKey(staffID, static_cast<std::uint16_t>(measure)));
            if (cell && (host::Read16(cell->data() + 8) & OwnKeyFlag) != 0)
                return host::Read16(cell->data());
        }
        return host::Read16(MeasureRecord(measure).data() + 2);
    }

    bool IsPercussion(std::uint16_t staffID) const {
        auto staff = finale_.Record(host::StaffTag, host::OtherKey(staffID));
        return staff && (host::Read16(staff->data() + 10) & PercussionStaffFlag) != 0;
    }

    // Changes come back as pairs of position in EDUs and clef number, in the order they are
    // stored. ClefAtEnd takes the last pair as the one that holds at the barline.
    std::vector<std::pair<std::int32_t, std::uint16_t>> ClefChanges(std::uint16_t staffID,
                                                                    int measure) const {
        std::vector<std::pair<std::int32_t, std::uint16_t>> changes;
        for (std::uint16_t inci = 0;; ++inci) {
            auto change = finale_.Record(
                host::ClefChangeTag,
                host::CellDetailKey(staffID, static_cast<std::uint16_t>(measure), inci));
            if (!change) break;
            changes.push_back(
                {static_cast<std::int32_t>(host::Read32(change->data() + host::ClefChangePosition)),
                 host::Read16(change->data() + host::ClefChangeClef)});
        }
        return changes;
    }

    // The clef in effect at the end of a measure: its last change, else its own.
    std::uint16_t ClefAtEnd(std::uint16_t staffID, int measure) const {
        auto changes = ClefChanges(staffID, measure);
        return changes.empty() ? ClefOf(staffID, measure) : changes.back().second;
    }

    // Each clef change within the measure at its place, after the staff's music.
    void WriteClefChanges(const PartOut& part, std::size_t staff, int measure, ExactTime& cursor) {
        // The cursor may stand at the end of the staff's last voice, so the first change often
        // needs a backup; later ones go on from there.
        for (const auto& [position, clef] : ClefChanges(part.staves[staff], measure)) {
            MoveTo(cursor, ExactTime{position, 1});
            printer_.OpenElement("attributes");
            WriteClef(part, staff, clef);
            printer_.CloseElement();
        }
    }

    std::uint16_t ClefOf(std::uint16_t staffID, int measure) const {
        // Without a frame hold for the cell, the staff's own clef in byte 12 applies, and clef 0
        // if there is no staff record either.
        auto hold = finale_.Record(
            host::FrameHoldTag, host::CellDetailKey(staffID, static_cast<std::uint16_t>(measure)));
        if (hold) return host::Read16(hold->data());
        auto staff = finale_.Record(host::StaffTag, host::OtherKey(staffID));
        return staff ? (*staff)[12] : 0;
    }

    // The part list.
    std::optional<std::string> InstrumentOf(std::uint32_t entry, std::uint16_t noteID) const {
        // Searches the entry's percussion records for the one that names this note. Gives nothing
        // when the records run out or when no instrument is kept for the note type; the text found
        // is the id, a tab and the name.
        for (std::uint16_t inci = 0;; ++inci) {
            auto mod = finale_.Record(PercussionNoteTag, host::EntryDetailKey(entry, inci));
            if (!mod) return std::nullopt;
            if (host::Read16(mod->data()) != noteID) continue;
            return KeptDefinition(finale_, DefinitionKind::Instrument,
                                  host::Read16(mod->data() + 2));
        }
    }

    void CollectInstruments(PartOut& part) {
        for (std::uint16_t staffID : part.staves) {
            if (!IsPercussion(staffID)) continue;
            for (auto& [place, cell] : cells_) {
                if (std::get<0>(place) != staffID) continue;
                for (const EntryOut& entry : cell.out) {
                    int count = host::Read16(entry.record + host::entryfield::NoteCount);
                    for (int n = 0; n < count; ++n) {
                        std::uint16_t id =
                            host::Read16(host::NoteAt(entry.record, n) + host::notefield::ID);
                        auto text = InstrumentOf(host::Read32(entry.record), id);
                        // A text that starts with a tab has no id and is passed over; WriteEntry
                        // makes the same test, so no note refers to an instrument that is not
                        // declared.
                        if (text && text->find('\t') != 0) {
                            std::size_t tab = text->find('\t');
                            // The map drops repeats, so an instrument played by many notes is
                            // listed once. Without a tab the whole text serves as both id and
                            // name.
                            part.instruments[text->substr(0, tab)] =
                                tab == std::string::npos ? *text : text->substr(tab + 1);
                        }
                    }
                }
            }
        }
    }

    void WritePartList() {
        printer_.OpenElement("part-list");
        // Not const, because the instruments are filled in here, just before the part is declared;
        // notes refer to these ids later.
        for (PartOut& part : parts_) {
            CollectInstruments(part);
            printer_.OpenElement("score-part");
            printer_.PushAttribute("id", part.id.c_str());
            Element("part-name", part.name);
            for (const auto& [id, name] : part.instruments) {
                printer_.OpenElement("score-instrument");
                printer_.PushAttribute("id", id.c_str());
                Element("instrument-name", name.empty() ? id : name);
                printer_.CloseElement();
            }
            printer_.CloseElement();
        }
        printer_.CloseElement();
    }

    // A part, measure by measure.
    void WritePart(const PartOut& part) {
        printer_.OpenElement("part");
        printer_.PushAttribute("id", part.id.c_str());
        // MIDI keys tied on from the last entry of each staff and voice. It lives as long as the
        // part, so ties carry over barlines.
        std::map<std::pair<std::uint16_t, int>, std::set<int>> tiedFrom;
        for (int m = 1; m <= measures_; ++m) {
            printer_.OpenElement("measure");
            printer_.PushAttribute("number", Number(m).c_str());
            WriteAttributes(part, m);
            // Time within the measure, starting at 0 for each measure and shared by all staves of
            // the part.
            ExactTime cursor;
            for (std::size_t s = 0; s < part.staves.size(); ++s) {
                for (int layer = 0; layer < LayersPerStaff; ++layer) {
                    auto cell = cells_.find({part.staves[s], m, layer});
                    if (cell == cells_.end()) continue;
                    // A new layer starts back at the beginning of the measure, as MusicXML time
                    // otherwise runs on from the last note written.
                    MoveTo(cursor, {});
                    CellVoice voiceOne{static_cast<int>(s), layer,
                                       Voice(static_cast<int>(s), layer), false};
                    WriteCell(part, voiceOne, m, cell->second, tiedFrom[{part.staves[s], layer}],
                              cursor);
                    // The cell is written twice when it holds voice-2 entries: WriteCell picks one
                    // voice per call and moves the cursor over the gaps.
                    if (!HasVoiceTwo(cell->second)) continue;
                    CellVoice voiceTwo{static_cast<int>(s), layer,
                                       VoiceTwoNumber(part, static_cast<int>(s), layer, m), true};
                    // Voice 2 keeps its ties in slots after those of the layers, so they do not
                    // mix with the ties of voice 1 in the same layer.
                    WriteCell(part, voiceTwo, m, cell->second,
                              tiedFrom[{part.staves[s], LayersPerStaff + layer}], cursor);
                }
                WriteClefChanges(part, s, m, cursor);
                WriteDirections(part, static_cast<int>(s), m, cursor);
            }
            printer_.CloseElement();
            // Between measures the text is complete up to this point, and the printer goes back to
            // little memory once it holds a megabyte.
            if (out_) Drain(DrainSize);
            if (options_.progress) {
                // The total counts measures over all parts: three parts of 100 measures report up
                // to 300.
                options_.progress(++measuresWritten_,
                                  parts_.size() * static_cast<std::size_t>(measures_));
            }
        }
        printer_.CloseElement();
    }

    // Durations in the file must be positive, so the direction picks the element and the order of
    // the subtraction; no move writes nothing. From 4096 back to 0 with one division a quarter
    // gives a backup of 4.
    void MoveTo(ExactTime& cursor, const ExactTime& target) {
        if (cursor == target) return;
        bool back = target < cursor;
        printer_.OpenElement(back ? "backup" : "forward");
        Element("duration", Divisions(back ? cursor - target : target - cursor));
        printer_.CloseElement();
        cursor = target;
    }

    void WriteAttributes(const PartOut& part, int measure) {
        bool first = measure == 1;
        // The key shown is that of the part's first staff, and only that staff is compared with
        // the measure before.
        std::uint16_t key = KeyOf(part.staves.front(), measure);
        // The test for the first measure comes first here and below, so the measure before it is
        // not looked up.
        bool keyChanged = first || key != KeyOf(part.staves.front(), measure - 1);
        TimeOut time = ShownTimeOf(measure);
        bool timeChanged = first || !(time == ShownTimeOf(measure - 1));
        std::vector<std::size_t> clefs;
        for (std::size_t s = 0; s < part.staves.size(); ++s) {
            // Compared with the clef at the end of the previous measure, not at its start, so a
            // change already written within that measure is not written again at the barline.
            if (first ||
                ClefOf(part.staves[s], measure) != ClefAtEnd(part.staves[s], measure - 1)) {
                clefs.push_back(s);
            }
        }
        if (!keyChanged && !timeChanged && clefs.empty()) return;
        printer_.OpenElement("attributes");
        // Written once and valid for the rest of the part. The elements from here on follow the
        // order the schema wants: divisions, key, time, staves, clefs.
        if (first) Element("divisions", Number(divisions_));
        if (keyChanged) {
            printer_.OpenElement("key");
            Element("fifths", Number(FifthsOf(key)));
            Element("mode", IsMinorKey(key) ? "minor" : "major");
            printer_.CloseElement();
        }
        if (timeChanged) {
            printer_.OpenElement("time");
            for (const auto& [beats, type] : time.signatures) {
                Element("beats", beats);
                Element("beat-type", Number(type));
            }
            printer_.CloseElement();
        }
        if (first && part.staves.size() > 1)
            Element("staves", Number(static_cast<std::int64_t>(part.staves.size())));
        for (std::size_t s : clefs) WriteClef(part, s, ClefOf(part.staves[s], measure));
        printer_.CloseElement();
    }

    void WriteClef(const PartOut& part, std::size_t staff, std::uint16_t number) {
        const std::vector<Clef>& list = ClefList();
        // A clef number beyond the list falls back to the list's first clef, so some clef is
        // written.
        const Clef& clef = number < list.size() ? list[number] : list.front();
        printer_.OpenElement("clef");
        if (part.staves.size() > 1)
            printer_.PushAttribute("number", Number(static_cast<std::int64_t>(staff + 1)).c_str());
        Element("sign", clef.sign);
        // These signs sit on no particular line, so the line element is left out.
        if (clef.sign != "percussion" && clef.sign != "none") Element("line", Number(clef.line));
        if (clef.octaveChange != 0) Element("clef-octave-change", Number(clef.octaveChange));
        printer_.CloseElement();
    }

    static std::string Voice(int staff, int layer) {
        // Both arguments count from 0. With four layers a staff, the first layer of the second
        // staff gets 1 * 4 + 0 + 1 = 5.
        return Number(staff * LayersPerStaff + layer + 1);
    }

    // Voice 2 of layer 1 is the staff's second voice, numbered as layer 2 unless layer 2 has
    // music of its own in the measure; then a number past all the layers' numbers.
    std::string VoiceTwoNumber(const PartOut& part, int staff, int layer, int measure) const {
        if (layer == 0 &&
            !cells_.count({part.staves[static_cast<std::size_t>(staff)], measure, 1})) {
            return Voice(staff, 1);
        }
        auto staves = static_cast<int>(part.staves.size());
        // Skips the blocks of all the part's staves. With two staves of four layers, voice 2 of
        // the first staff's first layer becomes (2 + 0) * 4 + 0 + 1 = 9, just past the last
        // layer's 8.
        return Number((staves + staff) * LayersPerStaff + layer + 1);
    }

    static bool HasVoiceTwo(const CellOut& cell) {
        return std::any_of(cell.out.begin(), cell.out.end(),
                           [](const EntryOut& entry) { return IsVoiceTwo(entry.record); });
    }

    // Which of a cell's voices is written, and with which MusicXML voice number.
    struct CellVoice {
        int staff;
        int layer;
        std::string number;
        bool second;
    };

    void WriteCell(const PartOut& part, const CellVoice& voice, int measure, const CellOut& cell,
                   std::set<int>& tiedFrom, ExactTime& cursor) {
        std::uint16_t staffID = part.staves[static_cast<std::size_t>(voice.staff)];
        // Percussion staves use key 0 in each measure, so that a note's displacement gives the
        // same display step whatever key the music is in.
        std::uint16_t key = IsPercussion(staffID) ? 0 : KeyOf(staffID, measure);
        // Counts entries of both voices: a rest with voice-2 music beside it is not a
        // whole-measure rest.
        bool lone = cell.out.size() == 1;
        for (const EntryOut& entry : cell.out) {
            if (IsVoiceTwo(entry.record) != voice.second) continue;
            // Fills gaps with a forward, as before a voice-2 passage that starts in mid-measure,
            // and goes back where the voice starts before the cursor.
            MoveTo(cursor, entry.onset);
            bool rest =
                (host::Read32(entry.record + host::entryfield::Flags) & host::NoteEntryFlag) == 0;
            bool wholeMeasure =
                lone && rest && entry.played == ExactTime{TimeOf(measure).length, 1};
            WriteEntry(part, voice, entry, key, wholeMeasure, tiedFrom);
            cursor = cursor + entry.played;
        }
    }

    // Writes one note element for each note of a chord, or one for a rest. The schema fixes the
    // order of the children (grace, chord, pitch, duration, tie, instrument, voice, type, stem,
    // staff, notations, lyric), so the steps below cannot be moved about.
    void WriteEntry(const PartOut& part, const CellVoice& voice, const EntryOut& entry,
                    std::uint16_t key, bool wholeMeasure, std::set<int>& tiedFrom) {
        int staff = voice.staff;
        std::uint32_t flags = host::Read32(entry.record + host::entryfield::Flags);
        bool rest = (flags & host::NoteEntryFlag) == 0;
        int count = rest ? 1 : host::Read16(entry.record + host::entryfield::NoteCount);
        std::set<int> tiedNow;
        std::uint32_t number = host::Read32(entry.record);
        bool percussion = IsPercussion(part.staves[static_cast<std::size_t>(staff)]);
        for (int n = 0; n < count; ++n) {
            const std::uint8_t* note = host::NoteAt(entry.record, n);
            printer_.OpenElement("note");
            if ((flags & InvisibleFlag) != 0) printer_.PushAttribute("print-object", "no");
            std::string color = options_.colorLayers ? LayerColor(voice.layer, voice.second) : "";
            if (!color.empty()) printer_.PushAttribute("color", color.c_str());
            bool grace = (flags & host::GraceFlag) != 0;
            if (grace) Empty("grace");
            // Marks a note as sounding with the one before it; a reader then does not advance time
            // for it, which is why the caller adds the entry's length only once.
            if (n > 0) Empty("chord");
            int midi = 0;
            bool tieStop = false;
            bool tieStart = false;
            if (rest) {
                printer_.OpenElement("rest");
                if (wholeMeasure) printer_.PushAttribute("measure", "yes");
                printer_.CloseElement();
            } else {
                KeyRelative relative{
                    static_cast<std::int16_t>(host::Read16(note + host::notefield::Displacement)),
                    static_cast<std::int16_t>(host::Read16(note + host::notefield::Alteration))};
                WritePitch(SpelledInKey(relative, key), percussion);
                midi = host::MidiKeyOf(relative.displacement, relative.alteration, key);
                // A tie is stored only on the note it leaves, so its stop is found by looking for
                // the same MIDI key among those tied on by the voice's previous entry.
                tieStop = tiedFrom.count(midi) > 0;
                tieStart = (host::Read32(note + host::notefield::Flags) & host::TieFlag) != 0;
                if (tieStart) tiedNow.insert(midi);
            }
            // Grace notes must not have a duration in MusicXML.
            if (!grace) Element("duration", Divisions(entry.played));
            if (tieStop) TieElement("tie", "stop");
            if (tieStart) TieElement("tie", "start");
            if (percussion && !rest) {
                auto instrument = InstrumentOf(number, host::Read16(note + host::notefield::ID));
                if (instrument && instrument->find('\t') != 0) {
                    printer_.OpenElement("instrument");
                    printer_.PushAttribute("id",
                                           instrument->substr(0, instrument->find('\t')).c_str());
                    printer_.CloseElement();
                }
            }
            Element("voice", voice.number);
            WriteValue(entry, wholeMeasure);
            // The stem direction is written only when it is fixed in the document; otherwise it is
            // left for the reading program to decide.
            if (!rest && (flags & FrozenStemFlag) != 0) {
                printer_.OpenElement("stem");
                if (!color.empty()) printer_.PushAttribute("color", color.c_str());
                printer_.PushText((flags & StemUpFlag) != 0 ? "up" : "down");
                printer_.CloseElement();
            }
            if (part.staves.size() > 1) Element("staff", Number(staff + 1));
            WriteNotations(entry, n == 0, tieStop, tieStart);
            if (n == 0) WriteLyrics(number);
            printer_.CloseElement();
        }
        // Replaces the set rather than adding to it, so a tie reaches the voice's next entry only;
        // a rest leaves the set empty.
        tiedFrom = std::move(tiedNow);
    }

    // Serves two elements with the same shape: tie, which concerns the sound, and tied inside
    // notations, which is the drawn curve.
    void TieElement(const char* name, const char* type) {
        printer_.OpenElement(name);
        printer_.PushAttribute("type", type);
        printer_.CloseElement();
    }

    void WritePitch(const Spelled& pitch, bool unpitched) {
        printer_.OpenElement(unpitched ? "unpitched" : "pitch");
        // An unpitched note has only a place on the staff, so it takes the display names and no
        // alter.
        Element(unpitched ? "display-step" : "step", std::string(1, LetterOfStep(pitch.step)));
        if (!unpitched && pitch.alter != 0) Element("alter", Number(pitch.alter));
        Element(unpitched ? "display-octave" : "octave", Number(pitch.octave));
        printer_.CloseElement();
    }

    void WriteValue(const EntryOut& entry, bool wholeMeasure) {
        // The written duration, not the played one: a triplet eighth is still an eighth, and
        // time-modification below tells how it sounds.
        int written = host::Read16(entry.record + host::entryfield::Duration);
        if (std::optional<WrittenValue> value = WrittenValueOf(written)) {
            // A whole-measure rest that would need dots gets no type: in 3/4 its 3072 EDUs are a
            // dotted half, while in 4/4 the 4096 are a plain whole note and keep theirs.
            if (!wholeMeasure || value->dots == 0) {
                Element("type", value->type);
                for (int dot = 0; dot < value->dots; ++dot) Empty("dot");
            }
        }
        if (entry.actual != entry.normal) {
            printer_.OpenElement("time-modification");
            Element("actual-notes", Number(entry.actual));
            Element("normal-notes", Number(entry.normal));
            printer_.CloseElement();
        }
    }

    bool HasNotations(const EntryOut& entry, bool firstNote, bool tie) const {
        std::uint32_t number = host::Read32(entry.record);
        // Tuplets, slurs and articulations belong to the entry, so they go on the first note of a
        // chord only. Looking for articulation record 0 is enough, as the numbering starts there.
        // This test must keep in step with what WriteNotations writes.
        bool marks =
            firstNote && (!entry.starts.empty() || !entry.stops.empty() || slurs_.count(number) ||
                          finale_.Record(ArticulationTag, host::EntryDetailKey(number, 0)));
        return tie || marks;
    }

    void WriteNotations(const EntryOut& entry, bool firstNote, bool tieStop, bool tieStart) {
        if (!HasNotations(entry, firstNote, tieStop || tieStart)) return;
        printer_.OpenElement("notations");
        if (tieStop) TieElement("tied", "stop");
        if (tieStart) TieElement("tied", "start");
        if (firstNote) {
            WriteTuplets(entry);
            WriteSlurs(host::Read32(entry.record));
            WriteArticulations(host::Read32(entry.record));
        }
        printer_.CloseElement();
    }

    // Nested tuplets are numbered by depth; a tuplet of one entry starts and stops at once.
    void WriteTuplets(const EntryOut& entry) {
        for (const auto& [ratio, depth, alsoStops] : entry.starts) {
            printer_.OpenElement("tuplet");
            printer_.PushAttribute("type", "start");
            printer_.PushAttribute("number", Number(depth).c_str());
            int sounding = ratio.referenceCount * ratio.referenceUnit;
            // The counts are given only if the sounding time is a whole number of the tuplet's
            // units. Three eighths in the time of one quarter: 1 * 1024 / 512 = 2, so 3 to 2.
            // Otherwise time-modification alone carries the ratio.
            if (ratio.unit > 0 && sounding % ratio.unit == 0 && sounding >= ratio.unit) {
                TupletPart("tuplet-actual", ratio.count);
                TupletPart("tuplet-normal", sounding / ratio.unit);
            }
            printer_.CloseElement();
            if (alsoStops) {
                printer_.OpenElement("tuplet");
                printer_.PushAttribute("type", "stop");
                printer_.PushAttribute("number", Number(depth).c_str());
                printer_.CloseElement();
            }
        }
        // Taken in the order LayOutCell sorted them, deepest first, with the depth that each start
        // used as its number.
        for (int depth : entry.stops) {
            printer_.OpenElement("tuplet");
            printer_.PushAttribute("type", "stop");
            printer_.PushAttribute("number", Number(depth).c_str());
            printer_.CloseElement();
        }
    }

    void TupletPart(const char* name, int number) {
        printer_.OpenElement(name);
        Element("tuplet-number", Number(number));
        printer_.CloseElement();
    }

    void WriteSlurs(std::uint32_t entry) {
        auto found = slurs_.find(entry);
        if (found == slurs_.end()) return;
        for (const SlurMark& slur : found->second) {
            printer_.OpenElement("slur");
            printer_.PushAttribute("type", slur.start ? "start" : "stop");
            printer_.PushAttribute("number", Number(slur.number).c_str());
            printer_.CloseElement();
        }
    }

    // Sorts the entry's marks into groups before printing, because each group is one element and
    // the records may come in mixed order.
    void WriteArticulations(std::uint32_t entry) {
        std::vector<std::string> articulations;
        std::vector<std::string> ornaments;
        std::map<std::string, std::vector<NoteMark>> marks;  // by group
        for (std::uint16_t inci = 0;; ++inci) {
            auto record = finale_.Record(ArticulationTag, host::EntryDetailKey(entry, inci));
            if (!record) break;
            std::uint16_t definition = host::Read16(record->data());
            std::optional<std::string> name =
                KeptDefinition(finale_, DefinitionKind::Articulation, definition);
            // A kept definition is either a mark with its own XML and group or a plain name; the
            // mark is tried first.
            std::optional<NoteMark> mark = name ? MarkOfText(*name) : std::nullopt;
            if (mark) {
                marks[mark->group].push_back(*mark);
            } else if (name && *name == "fermata") {
                // Stands directly under notations, so it is printed at once, ahead of the groups
                // collected by this loop.
                Empty("fermata");
            } else if (name && ArticulationNames().count(*name)) {
                articulations.push_back(*name);
            } else if (name && OrnamentNames().count(*name)) {
                ornaments.push_back(*name);
            } else {
                Warn("", 0,
                     "articulation definition " + Number(definition) + " of entry " +
                         Number(entry) + " has no MusicXML name; left out");
            }
        }
        // Technical has no list of plain names, hence the null pointer; it is written only when
        // kept marks belong to it.
        for (auto [group, names] :
             {std::pair{"articulations", &articulations}, std::pair{"ornaments", &ornaments},
              std::pair{"technical", static_cast<std::vector<std::string>*>(nullptr)}}) {
            if ((names == nullptr || names->empty()) && !marks.count(group)) continue;
            printer_.OpenElement(group);
            if (names != nullptr) {
                for (const std::string& name : *names) Empty(name.c_str());
            }
            for (const NoteMark& mark : marks[group]) WriteMark(mark);
            printer_.CloseElement();
        }
        // Marks with an empty group name go straight into notations, after the grouped ones.
        for (const NoteMark& mark : marks[""]) WriteMark(mark);
    }

    void WriteLyrics(std::uint32_t entry) {
        for (std::uint16_t inci = 0;; ++inci) {
            auto record = finale_.Record(LyricTag, host::EntryDetailKey(entry, inci));
            if (!record) break;
            WriteLyric(entry, record->data());
        }
    }

    void WriteLyric(std::uint32_t entry, const std::uint8_t* record) {
        // Line and syllable are looked up separately, since the record holds only their definition
        // numbers; if either is gone the lyric is dropped with a warning.
        std::optional<std::string> line = KeptDefinition(finale_, DefinitionKind::LyricLine,
                                                         host::Read16(record + lyricfield::Line));
        std::optional<std::string> text = KeptDefinition(
            finale_, DefinitionKind::LyricSyllable, host::Read16(record + lyricfield::Syllable));
        if (!line || !text) {
            Warn("", 0, "a lyric of entry " + Number(entry) + " without its text left out");
            return;
        }
        std::size_t tab = line->find('\t');
        printer_.OpenElement("lyric");
        // The line text is the lyric number, a tab and the name. A leading tab means no number,
        // and a tab at the very end means no name, so that attribute is left out.
        if (tab > 0) printer_.PushAttribute("number", line->substr(0, tab).c_str());
        if (tab != std::string::npos && tab + 1 < line->size()) {
            printer_.PushAttribute("name", line->substr(tab + 1).c_str());
        }
        auto syllabic = static_cast<LyricSyllabic>(host::Read16(record + lyricfield::Syllabic));
        static const char* const syllabics[] = {"", "single", "begin", "middle", "end"};
        // A value past the last known one is turned into None before it is used as an index into
        // the array above.
        if (syllabic > LyricSyllabic::End) syllabic = LyricSyllabic::None;
        if (syllabic != LyricSyllabic::None) {
            Element("syllabic", syllabics[static_cast<int>(syllabic)]);
        }
        auto extend = static_cast<LyricExtend>(host::Read16(record + lyricfield::Extend));
        // A lyric that is only an extender has no text in the file either.
        if (!text->empty() || syllabic != LyricSyllabic::None || extend == LyricExtend::None) {
            Element("text", *text);
        }
        static const char* const extendTypes[] = {"", "", "start", "stop", "continue"};
        // The upper bound keeps a value beyond Continue from indexing past the end of extendTypes;
        // such a lyric gets no extend element. A plain extender is written without a type.
        if (extend != LyricExtend::None && extend <= LyricExtend::Continue) {
            printer_.OpenElement("extend");
            if (extend != LyricExtend::Plain) {
                printer_.PushAttribute("type", extendTypes[static_cast<int>(extend)]);
            }
            printer_.CloseElement();
        }
        printer_.CloseElement();
    }

    void WriteMark(const NoteMark& mark) {
        tinyxml2::XMLDocument fragment;
        // Parsed again first, so a broken text costs only this mark and not the whole file.
        if (fragment.Parse(mark.xml.c_str(), mark.xml.size()) != tinyxml2::XML_SUCCESS ||
            fragment.RootElement() == nullptr) {
            Warn("", 0, "a kept mark that is no XML left out");
            return;
        }
        // Visiting the root prints it with its attributes and children into the open element, at
        // the printer's current depth.
        fragment.RootElement()->Accept(&printer_);
    }

    void WriteDirections(const PartOut& part, int staff, int measure, ExactTime& cursor) {
        std::uint16_t staffID = part.staves[static_cast<std::size_t>(staff)];
        for (const auto& [keys, record] : ExpressionsOf(measure)) {
            // Expressions are stored by measure for all staves, so each staff picks out its own
            // here.
            if (host::Read16(record.data() + 8) != staffID) continue;
            std::optional<std::string> text =
                KeptDefinition(finale_, DefinitionKind::Expression, host::Read16(record.data()));
            // The kept text must have the form kind, colon, value, since WriteDirection splits it
            // at the colon.
            if (!text || text->find(':') == std::string::npos) {
                Warn(part.id, measure, "an expression without a MusicXML text left out");
                continue;
            }
            MoveTo(cursor, ExactTime{host::Read32(record.data() + 4), 1});
            // The low three bits hold the layer counted from 1, with 0 for none.
            WriteDirection(part, staff, *text, host::Read16(record.data() + 10) & 0x7);
        }
        WriteSpannerEnds(part, staff, measure, cursor);
    }

    // Stops before starts at one position, so that a spanner ending where the next begins
    // closes before the other opens.
    void WriteSpannerEnds(const PartOut& part, int staff, int measure, ExactTime& cursor) {
        std::uint16_t staffID = part.staves[static_cast<std::size_t>(staff)];
        std::vector<const SpannerEnd*> here;
        for (const SpannerEnd& end : spannerEnds_) {
            if (end.staffID == staffID && end.measure == measure) here.push_back(&end);
        }
        // Stable, so that ends equal in place and kind keep the order in which they were
        // collected.
        std::stable_sort(here.begin(), here.end(), [](const SpannerEnd* a, const SpannerEnd* b) {
            return a->position != b->position ? a->position < b->position : !a->start && b->start;
        });
        for (const SpannerEnd* end : here) {
            MoveTo(cursor, end->position);
            printer_.OpenElement("direction");
            printer_.OpenElement("direction-type");
            // The printer keeps this pointer until the element is closed, so the name must live
            // that long; it belongs to the spanner shape, not to a temporary string.
            printer_.OpenElement(end->spanner->element.c_str());
            printer_.PushAttribute("type", end->start ? end->spanner->startType.c_str() : "stop");
            printer_.PushAttribute("number", Number(end->number).c_str());
            // Size 0 means that the spanner has none to write.
            if (end->spanner->size != 0)
                printer_.PushAttribute("size", Number(end->spanner->size).c_str());
            if (end->spanner->element == "pedal") printer_.PushAttribute("line", "yes");
            // MusicXML requires line-end on a bracket, at its start and at its stop.
            if (end->spanner->element == "bracket") printer_.PushAttribute("line-end", "none");
            printer_.CloseElement();
            printer_.CloseElement();
            if (part.staves.size() > 1) Element("staff", Number(staff + 1));
            printer_.CloseElement();
        }
    }

    void WriteDirection(const PartOut& part, int staff, const std::string& text, int layer) {
        // Split at the first colon only, so the value may contain more: "words:a: b" gives the
        // value "a: b".
        std::string kind = text.substr(0, text.find(':'));
        std::string value = text.substr(text.find(':') + 1);
        printer_.OpenElement("direction");
        printer_.OpenElement("direction-type");
        if (kind == "dynamics") {
            printer_.OpenElement("dynamics");
            if (DynamicNames().count(value)) {
                Empty(value.c_str());
            } else {
                // A dynamic without an element of its own keeps its text this way.
                Element("other-dynamics", value);
            }
            printer_.CloseElement();
        } else {
            Element("words", value);
        }
        printer_.CloseElement();
        // The layer counts from 1 here but from 0 in Voice. A layer of 0 or beyond the staff's
        // layers leaves the direction without a voice.
        if (layer >= 1 && layer <= LayersPerStaff) Element("voice", Voice(staff, layer - 1));
        if (part.staves.size() > 1) Element("staff", Number(staff + 1));
        printer_.CloseElement();
    }

    const host::Finale& finale_;
    Warnings& warnings_;
    const ExportOptions& options_;
    // Null when the text is returned as a string; then nothing is drained and the printer holds it
    // all.
    std::FILE* out_;
    Printer printer_;
    int measures_ = 0;
    std::size_t measuresWritten_ = 0;  // of all parts, for the progress
    // Set once by ChooseDivisions, before any duration is printed.
    std::int64_t divisions_ = 1;
    std::vector<PartOut> parts_;
    // By staff, measure and layer; only places with entries are in it.
    std::map<std::tuple<std::uint16_t, int, int>, CellOut> cells_;
    std::set<std::uint32_t> entryNumbers_;
    // By entry number; an entry where one slur ends and another begins has two marks.
    std::map<std::uint32_t, std::vector<SlurMark>> slurs_;
    std::vector<SpannerEnd> spannerEnds_;
};

}  // namespace

std::string LayerColor(int layer, bool voiceTwo) {
    // Hues far apart, dark enough on white; MusicXML wants upper-case hex.
    static constexpr const char* Colors[LayersPerStaff][2] = {
        {"#1F5FBF", "#7FA8E6"},  // blue
        {"#C0392B", "#E8908A"},  // red
        {"#1E8449", "#7DC99A"},  // green
        {"#9A5B00", "#E0A850"},  // amber
    };
    // An empty string tells WriteEntry to leave the color attribute out.
    if (layer < 0 || layer >= LayersPerStaff) return "";
    return Colors[layer][voiceTwo ? 1 : 0];
}

std::string ExportScore(const host::Finale& finale, Warnings& warnings,
                        const ExportOptions& options) {
    // The exporter is a temporary, but Write copies the printer's text into a string before it
    // goes.
    return Exporter(finale, warnings, options).Write();
}

// Into the file as it is printed: a large score's text is never held whole.
void ExportFile(const host::Finale& finale, const std::string& path, Warnings& warnings,
                const ExportOptions& options) {
    // The returned string is dropped: with a file, Write has drained the printer by then.
    WriteScoreText(path, [&](std::FILE* out) { Exporter(finale, warnings, options, out).Write(); });
}

}  // namespace musicxml
