/*
 * Turns a score already read from MusicXML into the measures, staves, entries and detail records
 * of a host document. Overlapping notes are first moved to voices of their own; then come all
 * measures, each part's cells, and at the end what needs the whole score: fitting measures to
 * their music and pairing slurs. Each cell is written and read back, because tuplets,
 * articulations, lyrics, slurs and percussion notes are keyed by the numbers of its entries. What
 * cannot be represented goes to the losses, and what cannot be built ends in a ScoreError.
 */
#include "host/musicxml/builder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <tinyxml2.h>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/musicxml/keeping.h"
#include "host/percussion.h"
#include "host/recordfields.h"
#include "host/score.h"
#include "host/smartshapes.h"

namespace musicxml {
namespace {

// The largest value that fits the 16-bit duration field of an entry.
constexpr int MaximumDuration = 0xFFFF;
constexpr std::uint16_t HoldValueDefault = 100;

// Notes that start before the voice's music before them has ended go to a voice of their own,
// so that each layer stays a sequence.
void SeparateOverlaps(MeasureRead& measure, const std::string& part, int index, Losses& losses) {
    // The loop goes by index and copies the place because voiceOrder can grow inside it. A voice
    // added here is visited later in the same loop, so three notes sounding together in voice 1
    // end up in 1, 1' and 1''.
    for (std::size_t at = 0; at < measure.voiceOrder.size(); ++at) {
        VoicePlace place = measure.voiceOrder[at];
        std::vector<EventRead> kept;
        std::vector<EventRead> moved;
        ExactTime end;
        for (EventRead& event : measure.voices[place]) {
            // With a kept note from 0 to 1024, one at 512 is moved and one at 1024 is kept. A
            // moved note does not shift the end, so what follows is measured against the kept
            // notes alone.
            if (event.onset < end) {
                moved.push_back(std::move(event));
                continue;
            }
            end = event.onset + event.length;
            kept.push_back(std::move(event));
        }
        measure.voices[place] = std::move(kept);
        if (moved.empty()) continue;
        losses.Add({part, index},
                   "overlapping notes of voice " + place.voice + " moved to a layer of their own");
        VoicePlace extra{place.staff, place.voice + "'"};
        auto& target = measure.voices[extra];
        // The extra voice is entered in the order when it has no events yet, so that a voice
        // already listed is not visited and assigned twice.
        if (target.empty()) measure.voiceOrder.push_back(extra);
        for (EventRead& event : moved) target.push_back(std::move(event));
    }
}

// A staff's voices in one measure to their layer indexes.
using StaffLayers = std::map<std::string, int>;

// With the second voice in layer 1, a fifth place for a voice: layer 2, left free by the voice
// that goes to voice 2 of layer 1. Taken only when the four layers are not free.
constexpr int ExtraPlace = host::MaximumLayers;

// One measure's time signature as it goes into the measure record. For a composite signature beats
// holds the measure's number instead of a count, and so does beatDuration when the groups differ
// in beat; length is then the one field that tells how long the measure is.
struct MeasureShape {
    int beats = 4;
    int beatDuration = 1024;
    std::int64_t length = 4096;
};

struct ShapeEnd {
    std::uint16_t staffID;
    std::uint16_t measure;
    int layer;
    std::uint32_t entryNumber;
};

// A tuplet while its notes are gathered and after. first and last are entry indexes, at first
// within the voice and, for a merged cell, moved by AddTuplets to the cell's own indexes. written
// sums the note values inside; unit is used for implicit tuplets, those the file does not mark, to
// tell when they are full.
struct OpenTuplet {
    int first;
    int last;
    int actual;
    int normal;
    bool implicit;
    int unit;
    int written;
};

// Builds one score, once: the counters and lists below start empty and are not reset. It keeps
// references to what the constructor is given, so all of that must outlive it.
class Builder {
public:
    Builder(host::Finale& finale, const std::string& file, ScoreRead& score, Losses& losses,
            const ImportOptions& options)
        : finale_(finale), file_(file), score_(score), losses_(losses), options_(options) {}

    // The order of the steps matters. Overlaps are separated before layers are assigned; measures
    // exist before the parts, which compare keys with them and set flags in their records; fitting
    // and slur pairing read what the cells left behind.
    void Build() {
        finale_.AddDefaultPreferences();
        PutClefList();
        for (PartRead& part : score_.parts) {
            for (std::size_t m = 0; m < part.measures.size(); ++m) {
                SeparateOverlaps(part.measures[m], part.id, static_cast<int>(m + 1), losses_);
            }
        }
        BuildMeasures();
        // The total is counted before the first part is built, since the progress callback reports
        // against it after each measure.
        for (const PartRead& part : score_.parts) measuresToBuild_ += part.measures.size();
        for (PartRead& part : score_.parts) BuildPart(part);
        FitMeasures();
        PairSlurs();
        // AddSpanner erases a spanner when its stop arrives, so whatever is left here was started
        // and not stopped.
        for (const auto& [spanner, start] : openSpanners_) {
            losses_.Add({std::get<0>(spanner), start.end.measure},
                        std::get<1>(spanner) + " that never ends not represented");
        }
    }

private:
    [[noreturn]] void Fail(const Place& place, const std::string& what) const {
        throw ScoreError(file_, place, what);
    }

    // A record of the type's size at the host's version, all zeros.
    host::Bytes NewRecord(std::uint32_t tag) const {
        // The size depends on the host version, which is why fields are written by offset into
        // these bytes and why fields nobody writes read as 0.
        return host::Bytes(host::RecordSize(tag, finale_.HostVersion()), 0);
    }

    void PutClefList() {
        const std::vector<Clef>& clefs = ClefList();
        // Numbers 0 to 4 are the standard clefs, for which host/metricsfunctions.cpp has its own
        // middle C table when a document holds no definition. The ones after them would be unknown
        // without a record.
        for (std::size_t number = 5; number < clefs.size(); ++number) {
            host::Bytes record = NewRecord(host::ClefTag);
            host::Write16(record.data() + host::clefield::MiddleCPosition,
                          static_cast<std::uint16_t>(clefs[number].middleCPosition));
            finale_.PutRecord(host::ClefTag, host::OtherKey(static_cast<std::uint16_t>(number)),
                              record);
        }
    }

    void BuildMeasures() {
        // Needs at least one part, and each part must have as many measures as the first, since
        // the loops index all parts by the same m.
        const PartRead& first = score_.parts.front();
        TimeRead time{{4}, {1024}};
        std::uint16_t key = 0;
        for (std::size_t m = 0; m < first.measures.size(); ++m) {
            const MeasureRead& measure = first.measures[m];
            // Time and key carry on until the first part states new ones; before any is stated the
            // score is in 4/4 with key word 0.
            if (measure.time) time = *measure.time;
            if (measure.key) key = *measure.key;
            for (const PartRead& part : score_.parts) {
                const auto& other = part.measures[m].time;
                // A part is compared where it states a time itself, against the one now in force
                // in the first part. Keys are not compared here, since BuildPart can give a
                // differing key to the cells.
                if (other && !(*other == time)) {
                    losses_.Add({part.id, static_cast<int>(m + 1)},
                                "time signature differing from the first part's not represented");
                }
            }
            PutMeasure(static_cast<int>(m + 1), time, key);
        }
    }

    // For 3+2 eighths the beats are {3, 2} and the durations {512, 512}: length 2560, beats the
    // measure's number, beatDuration 512. For 2 quarters plus 3 eighths the length is 2048 + 1536
    // = 3584 and both fields hold the measure's number, which is the key of the composite records.
    void PutMeasure(int number, const TimeRead& time, std::uint16_t key) {
        auto measure = static_cast<std::uint16_t>(number);
        bool composite = time.beats.size() > 1;
        bool mixedBeats = std::adjacent_find(time.beatDurations.begin(), time.beatDurations.end(),
                                             std::not_equal_to<>()) != time.beatDurations.end();
        MeasureShape shape;
        shape.length = 0;
        for (std::size_t g = 0; g < time.beats.size(); ++g) {
            shape.length += std::int64_t{time.beats[g]} * time.beatDurations[g];
        }
        shape.beats = composite ? number : time.beats.front();
        shape.beatDuration = composite && mixedBeats ? number : time.beatDurations.front();
        // shapes_, times_, fileEnds_ and measureKeys_ each get one element per call, so that index
        // m in any of them is measure m + 1.
        shapes_.push_back(shape);
        times_.push_back(time);
        fileEnds_.emplace_back();
        finale_.AddMeasures(1, key, static_cast<std::uint16_t>(shape.beats),
                            static_cast<std::uint16_t>(shape.beatDuration));
        measureKeys_.push_back(key);
        if (!composite) return;
        PutCompositeTop(measure, time.beats);
        if (mixedBeats) PutCompositeBottom(measure, time.beatDurations);
        // The flags go into the record AddMeasures made, so they are set after it. They tell that
        // the beats, and with mixed beats the duration too, are composite keys and not plain
        // numbers.
        std::uint16_t flags = CompositeTopFlag | (mixedBeats ? CompositeBottomFlag : 0);
        ChangeMeasureFlags(measure, flags);
    }

    // A measure whose music, as the host lays it out, outlasts its time signature gets one just
    // long enough, in beats of the written one's beat or a division of it; the written one is
    // kept for display. Less than an EDU over is the rounding of tuplets, not music.
    void FitMeasures() {
        for (std::size_t m = 0; m < shapes_.size(); ++m) {
            auto number = static_cast<std::uint16_t>(m + 1);
            // The division drops a fraction of an EDU from the file's end, so a rounding of that
            // size does not lengthen the measure.
            std::int64_t length =
                std::max(fileEnds_[m].numerator / fileEnds_[m].denominator, EntriesEnd(number));
            if (length <= shapes_[m].length) continue;
            std::int64_t written = times_[m].beatDurations.front();
            // In a 4/4 measure with music up to 4608, gcd(4608, 1024) is 512, which makes 9 beats
            // of 512.
            std::int64_t beat = std::gcd(length, written);
            // Beats too short to count to the end: whole written beats, the last one partly empty.
            if (length / beat > 0x7FFF) {
                // Music up to 40961 has a gcd of 1 with 1024, which would be 40961 beats. Whole
                // beats of 1024 round it up to 41 beats, a length of 41984.
                beat = written;
                length = (length + beat - 1) / beat * beat;
            }
            if (length > MaximumMeasureLength || length / beat > 0x7FFF) {
                Fail({score_.parts.front().id, static_cast<int>(number)}, TooLong(length));
            }
            host::Bytes record = *finale_.Record(host::MeasureTag, host::OtherKey(number));
            // Where the time fields stand depends on the size of the record, so the offsets are
            // taken from the record itself.
            host::measurefield::TimeFields fields = host::measurefield::TimeFieldsOf(record.size());
            host::Write16(record.data() + fields.beats, static_cast<std::uint16_t>(length / beat));
            host::Write16(record.data() + fields.beatDuration, static_cast<std::uint16_t>(beat));
            // Beats and duration are plain numbers from here on. With a composite flag left
            // standing they would be taken for the keys of composite records.
            host::Write16(record.data() + fields.flags,
                          host::Read16(record.data() + fields.flags) &
                              ~(CompositeTopFlag | CompositeBottomFlag));
            finale_.PutRecord(host::MeasureTag, host::OtherKey(number), record);
            KeepWrittenTime(finale_, number, times_[m].written);
            shapes_[m].length = length;
        }
    }

    static std::string TooLong(std::int64_t edus) {
        return "measure too long: its music lasts " + std::to_string(edus) +
               " EDUs, more than a time signature can hold";
    }

    // Where the measure's last entry on any staff and layer ends.
    std::int64_t EntriesEnd(std::uint16_t measure) const {
        // The latest end over all entries is taken instead of that of the last entry, because a
        // layer with voice-2 passages does not end with the entry that sounds longest. Position
        // and actual duration are not set by EntryRecord; they are read as the document holds
        // them.
        std::int64_t end = 0;
        for (std::uint16_t staffID : finale_.StaffOrder()) {
            for (int layer = 0; layer < host::MaximumLayers; ++layer) {
                host::Bytes entries = finale_.Entries(staffID, measure, layer);
                for (int i = 0; i < host::EntryCount(entries); ++i) {
                    const std::uint8_t* entry = host::EntryAt(entries, i);
                    end = std::max<std::int64_t>(
                        end, static_cast<std::int32_t>(
                                 host::Read32(entry + host::entryfield::Position)) +
                                 static_cast<std::int32_t>(
                                     host::Read32(entry + host::entryfield::ActualDuration)));
                }
            }
        }
        return end;
    }

    // Adds to the flags already there and clears none, so the composite and shape flags of one
    // measure can be set by separate calls. The measure's record must exist.
    void ChangeMeasureFlags(std::uint16_t measure, std::uint16_t flags) {
        host::Bytes record = *finale_.Record(host::MeasureTag, host::OtherKey(measure));
        int at = host::measurefield::TimeFieldsOf(record.size()).flags;
        host::Write16(record.data() + at, host::Read16(record.data() + at) | flags);
        finale_.PutRecord(host::MeasureTag, host::OtherKey(measure), record);
    }

    void PutCompositeTop(std::uint16_t number, const std::vector<int>& beats) {
        using namespace host::compositefield;
        // A list longer than one record goes on in the next, with the inci counting the records
        // from 0. Elements left over in the last record keep their zeros. Each group is written as
        // an element of its own with a count of 1.
        for (std::size_t at = 0; at < beats.size(); at += TopElementsPerRecord) {
            host::Bytes record = NewRecord(CompositeTopTag);
            for (std::size_t e = 0; e < TopElementsPerRecord && at + e < beats.size(); ++e) {
                std::uint8_t* element = record.data() + TopElementSize * e;
                host::Write16(element + TopBeats, static_cast<std::uint16_t>(beats[at + e]));
                host::Write16(element + TopCount, 1);
            }
            auto inci = static_cast<std::uint16_t>(at / TopElementsPerRecord);
            finale_.PutRecord(CompositeTopTag, host::OtherKey(number, inci), record);
        }
    }

    void PutCompositeBottom(std::uint16_t number, const std::vector<int>& durations) {
        using namespace host::compositefield;
        // The durations have one element per group, equal neighbours included, so the n-th element
        // here belongs to the n-th of the composite top.
        for (std::size_t at = 0; at < durations.size(); at += BottomElementsPerRecord) {
            host::Bytes record = NewRecord(CompositeBottomTag);
            for (std::size_t e = 0; e < BottomElementsPerRecord && at + e < durations.size(); ++e) {
                std::uint8_t* element = record.data() + BottomElementSize * e;
                host::Write16(element + BottomDuration,
                              static_cast<std::uint16_t>(durations[at + e]));
                host::Write16(element + BottomCount, 1);
            }
            auto inci = static_cast<std::uint16_t>(at / BottomElementsPerRecord);
            finale_.PutRecord(CompositeBottomTag, host::OtherKey(number, inci), record);
        }
    }

    // Staves of the part, their layers, then the music cell by cell.
    void BuildPart(PartRead& part) {
        // A voice may stand on a higher staff than the part declares. Raising the count first
        // makes staff - 1 a valid index for the voices in the lists below.
        for (std::size_t m = 0; m < part.measures.size(); ++m) {
            for (const VoicePlace& place : part.measures[m].voiceOrder) {
                part.staves = std::max(part.staves, place.staff);
            }
        }
        std::vector<std::uint16_t> staves;
        for (int s = 1; s <= part.staves; ++s) {
            // The staff's first clef is the one stated in the first measure, or clef 0 where none
            // is. The part needs at least one measure for this.
            auto clef = part.measures.front().clefs.find(s);
            std::uint8_t first = clef == part.measures.front().clefs.end()
                                     ? 0
                                     : static_cast<std::uint8_t>(clef->second);
            std::uint16_t staffID = finale_.AddStaff(part.name, first);
            KeepStaffPart(finale_, staffID, {part.id, part.name, s});
            staves.push_back(staffID);
        }
        std::vector<StaffLayers> layers(staves.size());
        // layers is replaced in each measure, while ownLayers lasts through the part: it remembers
        // the layer each voice had last, so that AssignLayers can give it back.
        std::vector<std::map<std::string, int>> ownLayers(staves.size());
        std::vector<std::uint16_t> clefs(staves.size(), 0);
        std::uint16_t key = 0;
        std::set<int> percussion;
        for (std::size_t m = 0; m < part.measures.size(); ++m) {
            MeasureRead& measure = part.measures[m];
            auto number = static_cast<std::uint16_t>(m + 1);
            if (measure.key) key = *measure.key;
            // A clef stays in force until a measure states another, so each frame hold gets a clef
            // even where the file is silent. Staff numbers outside the part are passed over.
            for (auto& [staff, clef] : measure.clefs) {
                if (staff >= 1 && staff <= part.staves)
                    clefs[static_cast<std::size_t>(staff - 1)] = clef;
            }
            for (std::size_t s = 0; s < staves.size(); ++s) {
                PutFrameHold(staves[s], number, clefs[s]);
                PutClefChanges({part.id, static_cast<int>(number)}, staves[s],
                               measure.clefChanges[static_cast<int>(s + 1)]);
                // The measure record has the first part's key; a cell record is needed just where
                // this part's running key differs from it.
                if (key != measureKeys_[m]) PutCellKey(staves[s], number, key);
            }
            Place place{part.id, static_cast<int>(number)};
            // All staves get their layers before the measure is built, because CellsOf looks up
            // the voices of the whole part at once.
            for (std::size_t s = 0; s < staves.size(); ++s) {
                layers[s] = AssignLayers(place, static_cast<int>(s + 1), measure, ownLayers[s]);
            }
            try {
                BuildMeasure(part, place, staves, layers, measure, key, percussion);
            } catch (const TimeOverflow&) {
                Fail(place,
                     "times that do not fit: the durations and tuplets are out of proportion");
            }
            if (options_.progress) options_.progress(++measuresBuilt_, measuresToBuild_);
        }
        // The layout of a percussion staff lists all note types used on it, which are known after
        // the last measure.
        for (int staff : percussion)
            MakePercussionStaff(part, staves[static_cast<std::size_t>(staff - 1)]);
    }

    // The music of one measure of a part: its cells, expressions and spanner ends.
    void BuildMeasure(const PartRead& part, const Place& place,
                      const std::vector<std::uint16_t>& staves,
                      const std::vector<StaffLayers>& layers, MeasureRead& measure,
                      std::uint16_t key, std::set<int>& percussion) {
        // The gaps before the voices' notes are filled with rests: no more than a measure's worth.
        if (measure.end > ExactTime{MaximumMeasureLength, 1}) {
            Fail(place, TooLong(measure.end.numerator / measure.end.denominator));
        }
        // All parts share one end per measure, and the longest wins; FitMeasures reads it.
        ExactTime& fileEnd = fileEnds_[static_cast<std::size_t>(place.measure - 1)];
        fileEnd = std::max(fileEnd, measure.end);
        std::map<std::pair<int, int>, std::vector<EventRead>> cells = CellsOf(layers, measure);
        // The merge must come first: MoveExtraPlaces needs to see whether layer 2 of a staff was
        // emptied by it.
        if (options_.voiceTwoInLayerOne) {
            BuildVoiceTwoCells(part, place, staves, cells, key, percussion);
            MoveExtraPlaces(place, cells);
        }
        for (const auto& [cell, events] : cells) {
            auto s = static_cast<std::size_t>(cell.first - 1);
            bool unpitched = BuildCell(part, place, staves[s], cell.second, events, key);
            if (unpitched) percussion.insert(cell.first);
        }
        // By staff and position, as the export writes them back, so that their records come back
        // in the same order.
        std::stable_sort(measure.directions.begin(), measure.directions.end(),
                         [](const DirectionRead& a, const DirectionRead& b) {
                             return std::tie(a.staff, a.position) < std::tie(b.staff, b.position);
                         });
        // The extra place exists just during the layout. Directions name a real layer, so a voice
        // given that place is turned into index 1, layer 2, where MoveExtraPlaces has put its
        // music.
        std::vector<StaffLayers> placed = layers;
        for (StaffLayers& staff : placed) {
            for (auto& [voice, layer] : staff) {
                if (layer == ExtraPlace) layer = 1;
            }
        }
        for (const DirectionRead& direction : measure.directions) {
            PutExpression(place, staves, placed, direction);
        }
        for (const SpannerRead& spanner : measure.spanners) AddSpanner(place, staves, spanner);
    }

    // The events of each staff and layer of the measure, the voices sharing a layer in time
    // order.
    static std::map<std::pair<int, int>, std::vector<EventRead>> CellsOf(
        const std::vector<StaffLayers>& layers, MeasureRead& measure) {
        std::map<std::pair<int, int>, std::vector<EventRead>> cells;
        for (const VoicePlace& voice : measure.voiceOrder) {
            // at() relies on AssignLayers having placed each voice listed in voiceOrder.
            int layer = layers[static_cast<std::size_t>(voice.staff - 1)].at(voice.voice);
            std::vector<EventRead>& events = cells[{voice.staff, layer}];
            const std::vector<EventRead>& added = measure.voices[voice];
            events.insert(events.end(), added.begin(), added.end());
            // The sort is stable because events at one onset, such as grace notes and the note
            // they lead to, must keep the file's order.
            std::stable_sort(
                events.begin(), events.end(),
                [](const EventRead& a, const EventRead& b) { return a.onset < b.onset; });
        }
        return cells;
    }

    // Each staff's layers 1 and 2 as voices 1 and 2 of layer 1, where they can be; those cells
    // leave the list.
    void BuildVoiceTwoCells(const PartRead& part, const Place& place,
                            const std::vector<std::uint16_t>& staves,
                            std::map<std::pair<int, int>, std::vector<EventRead>>& cells,
                            std::uint16_t key, std::set<int>& percussion) {
        for (std::size_t s = 0; s < staves.size(); ++s) {
            int staff = static_cast<int>(s + 1);
            // Index 1 is the second voice's place. A staff without it has nothing to merge and is
            // left for BuildCell.
            auto second = cells.find({staff, 1});
            if (second == cells.end()) continue;
            auto first = cells.find({staff, 0});
            static const std::vector<EventRead> none;
            const std::vector<EventRead>& voiceOne = first == cells.end() ? none : first->second;
            std::optional<bool> unpitched =
                BuildVoiceTwoCell(part, place, staff, staves[s], voiceOne, second->second, key);
            // With no result both cells stay in the list, and BuildMeasure writes them as separate
            // layers 1 and 2.
            if (!unpitched) continue;
            if (*unpitched) percussion.insert(staff);
            cells.erase(second);
            if (first != cells.end()) cells.erase(first);
        }
    }

    // A fifth voice goes to layer 2 where the staff's second voice became voice 2 of layer 1;
    // where it could not, the staff has one place too few.
    void MoveExtraPlaces(const Place& place,
                         std::map<std::pair<int, int>, std::vector<EventRead>>& cells) {
        for (auto cell = cells.begin(); cell != cells.end();) {
            if (cell->first.second != ExtraPlace) {
                ++cell;
                continue;
            }
            int staff = cell->first.first;
            if (cells.count({staff, 1})) {
                Fail(place, "more than " + std::to_string(host::MaximumLayers) +
                                " voices sound at once on staff " + std::to_string(staff) +
                                ", and its second voice cannot be voice 2 of layer 1 here");
            }
            // Adding to the map while walking it leaves the iterator valid, and the new key sorts
            // before the current one, so the loop does not meet it again.
            cells[{staff, 1}] = std::move(cell->second);
            cell = cells.erase(cell);
        }
    }

    // Where a voice sounds in its measure; grace notes alone take a moment.
    static std::pair<ExactTime, ExactTime> SpanOf(const std::vector<EventRead>& events) {
        // Needs at least one event.
        ExactTime start = events.front().onset;
        ExactTime end = start;
        for (const EventRead& event : events) {
            start = std::min(start, event.onset);
            end = std::max(end, event.onset + event.length);
        }
        // Without the added EDU two voices of grace notes at onset 0 would both have the empty
        // span 0 to 0, and LayersFor would not see them as overlapping.
        if (end == start) end = start + ExactTime{1, 1};
        return {start, end};
    }

    // The voices of one staff in one measure to layers: a voice keeps the layer it had before
    // where that layer is free for its time span; a new voice takes a layer no voice of the
    // staff has had, else any free one. Only more voices sounding at once than there are layers
    // is refused. `own` holds each voice's last layer.
    StaffLayers AssignLayers(const Place& place, int staff, const MeasureRead& measure,
                             std::map<std::string, int>& own) {
        std::vector<std::pair<std::string, std::pair<ExactTime, ExactTime>>> voices;
        for (const VoicePlace& voice : measure.voiceOrder) {
            if (voice.staff == staff)
                voices.push_back({voice.voice, SpanOf(measure.voices.at(voice))});
        }
        // Known voices first keeps the layers of earlier measures; by onset, any order of
        // choices among free layers needs no more layers than voices sound at once.
        std::stable_sort(voices.begin(), voices.end(), [&own](const auto& a, const auto& b) {
            return own.count(a.first) > own.count(b.first);
        });
        int places = host::MaximumLayers + (options_.voiceTwoInLayerOne ? 1 : 0);
        std::optional<StaffLayers> layers = LayersFor(voices, own, places);
        if (!layers) {
            std::stable_sort(voices.begin(), voices.end(), [](const auto& a, const auto& b) {
                return a.second.first < b.second.first;
            });
            // The first try changed nothing in own, so the second starts from the same memory and
            // differs in the order of the voices alone.
            layers = LayersFor(voices, own, places);
        }
        if (!layers) {
            Fail(place, "more than " + std::to_string(places) + " voices sound at once on staff " +
                            std::to_string(staff));
        }
        // The comparison needs the layers of earlier measures, so it comes before own is updated.
        // Voices silent in this measure stay in own and keep their claim on a layer.
        ReportLayerChanges(place, staff, *layers, own);
        for (const auto& [voice, layer] : *layers) own[voice] = layer;
        return *layers;
    }

    using Span = std::pair<ExactTime, ExactTime>;

    static std::optional<StaffLayers> LayersFor(
        const std::vector<std::pair<std::string, Span>>& voices,
        const std::map<std::string, int>& own, int places) {
        StaffLayers layers;
        std::vector<std::vector<Span>> taken(static_cast<std::size_t>(places));
        // Spans are open at their end: a voice that ends at 2048 and one that starts there can
        // share a layer.
        auto free = [&taken](int layer, const Span& span) {
            return std::none_of(taken[static_cast<std::size_t>(layer)].begin(),
                                taken[static_cast<std::size_t>(layer)].end(),
                                [&span](const Span& other) {
                                    return span.first < other.second && other.first < span.second;
                                });
        };
        // Looks at the voices' last known layers, not at choices made in this call. In a part's
        // first measure no layer is owned, so two new voices at 0 to 2048 and 2048 to 4096 both
        // get index 0.
        auto owned = [&own](int layer) {
            return std::any_of(own.begin(), own.end(),
                               [layer](const auto& v) { return v.second == layer; });
        };
        // One pass without going back: each voice takes its former layer, else a free one nobody
        // has owned, else the lowest free one. The first voice that finds none ends the attempt,
        // and whether that happens can depend on the order of the voices.
        for (const auto& [voice, span] : voices) {
            std::optional<int> choice;
            if (auto known = own.find(voice); known != own.end() && free(known->second, span)) {
                choice = known->second;
            }
            for (int layer = 0; !choice && layer < places; ++layer) {
                if (!owned(layer) && free(layer, span)) choice = layer;
            }
            for (int layer = 0; !choice && layer < places; ++layer) {
                if (free(layer, span)) choice = layer;
            }
            if (!choice) return std::nullopt;
            layers[voice] = *choice;
            taken[static_cast<std::size_t>(*choice)].push_back(span);
        }
        return layers;
    }

    // A layer comes back as one voice: voices that share one in a measure, or a voice in the
    // layer another voice had, come back together; a voice that changes layers comes back as two.
    void ReportLayerChanges(const Place& place, int staff, const StaffLayers& layers,
                            const std::map<std::string, int>& own) {
        std::string where = " of staff " + std::to_string(staff);
        for (const auto& [voice, layer] : layers) {
            std::string layerName = PlaceName(layer);
            for (const auto& [other, otherLayer] : layers) {
                // Comparing the names makes each sharing pair appear once, reported at the voice
                // whose name sorts later.
                if (other < voice && otherLayer == layer) {
                    losses_.Add(place, "voices " + other + " and " + voice + where + " share " +
                                           layerName + " and come back as one voice");
                }
            }
            auto known = own.find(voice);
            if (known != own.end() && known->second != layer) {
                losses_.Add(place, "voice " + voice + where + " moves from " +
                                       PlaceName(known->second) + " to " + layerName);
                continue;
            }
            // A known voice that got here kept its layer, so nothing changes for it. The loop
            // below is for new voices.
            if (known != own.end()) continue;
            for (const auto& [other, otherLayer] : own) {
                // Owners that sound in this measure are left out: if they share the layer the loop
                // above has reported it, and if they moved they have a message of their own.
                if (otherLayer == layer && !layers.count(other)) {
                    losses_.Add(place, "voice " + voice + where + " takes " + layerName +
                                           " of voice " + other + "; they come back as one voice");
                }
            }
        }
    }

    // Names a place as the user will find it in the document, so index 4 is called layer 2 and,
    // with the voice-2 option, index 1 is voice 2 of layer 1.
    std::string PlaceName(int layer) const {
        if (layer == ExtraPlace) return "layer 2";
        if (options_.voiceTwoInLayerOne && layer == 1) return "voice 2 of layer 1";
        return "layer " + std::to_string(layer + 1);
    }

    void PutFrameHold(std::uint16_t staffID, std::uint16_t measure, std::uint16_t clef) {
        host::Bytes hold = NewRecord(host::FrameHoldTag);
        host::Write16(hold.data() + host::frameholdfield::Clef, clef);
        host::Write16(hold.data() + host::frameholdfield::Value, HoldValueDefault);
        finale_.PutRecord(host::FrameHoldTag, host::CellDetailKey(staffID, measure), hold);
    }

    // The changes are taken by value so that sorting them leaves the score alone. Incis then
    // follow the order of time, and changes at one position keep the file's order.
    void PutClefChanges(const Place& place, std::uint16_t staffID,
                        std::vector<std::pair<ExactTime, std::uint16_t>> changes) {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::uint16_t inci = 0;
        for (const auto& [position, clef] : changes) {
            if (!position.IsWhole())
                losses_.Add(place, "a clef change between EDUs moved to the EDU before");
            host::Bytes change = NewRecord(host::ClefChangeTag);
            host::Write16(change.data() + host::ClefChangeClef, clef);
            // The division cuts off the fraction: a change at 1536 and a half is stored at 1536.
            host::Write32(change.data() + host::ClefChangePosition,
                          static_cast<std::uint32_t>(position.numerator / position.denominator));
            finale_.PutRecord(
                host::ClefChangeTag,
                host::CellDetailKey(staffID, static_cast<std::uint16_t>(place.measure), inci++),
                change);
        }
    }

    // A part whose key differs from the score's (a transposing instrument) keys its own cells.
    void PutCellKey(std::uint16_t staffID, std::uint16_t measure, std::uint16_t key) {
        host::Bytes staff = *finale_.Record(host::StaffTag, host::OtherKey(staffID));
        std::uint8_t* flags = staff.data() + host::stafffield::KeyFlags;
        host::Write16(flags, host::Read16(flags) | CellKeysAllowed);
        finale_.PutRecord(host::StaffTag, host::OtherKey(staffID), staff);
        host::Bytes cell = NewRecord(IndependentCellTag);
        host::Write16(cell.data() + host::independentcellfield::Key, key);
        host::Write16(cell.data() + host::independentcellfield::Flags, OwnKeyFlag);
        finale_.PutRecord(IndependentCellTag, host::CellDetailKey(staffID, measure), cell);
    }

    // The note value in EDUs that goes into the entry, before any tuplet scaling. A grace note
    // without one becomes 512, an eighth.
    int WrittenOf(const Place& place, const EventRead& event) {
        if (event.grace) return event.written.value_or(512);
        ExactTime length = event.length;
        // A rest without a note value in a tuplet is scaled as a note is, below.
        if (event.rest &&
            (event.measureRest || (!event.written && event.actualNotes == event.normalNotes))) {
            if (!length.IsWhole()) Fail(place, "a rest whose duration does not fit");
            return CheckedDuration(place, length.numerator);
        }
        if (event.written) {
            // The length the note value should have: an eighth in a triplet gives 512 * 2 / 3 =
            // 341 and a third. A file that can write 341 at best is off by less than one of its
            // divisions, which counts as rounding.
            ExactTime played =
                ExactTime::Of(std::int64_t{*event.written} * event.normalNotes, event.actualNotes);
            if (!(played == length) && !WithinDivision(played, length, event.division)) {
                // A rest keeps the time it takes up and gives up its note value, so the music
                // after it stays in place. A note does the opposite, as the message below says.
                if (event.rest && length.IsWhole()) return CheckedDuration(place, length.numerator);
                losses_.Add(place, "a duration differing from its note value takes the value");
            }
            return CheckedDuration(place, *event.written);
        }
        // The tuplet scaling undone: a length of 1024/3 in a 3:2 tuplet gives 1024/3 * 3/2 = 512.
        ExactTime written = length.Times(event.actualNotes, event.normalNotes);
        if (!written.IsWhole()) Fail(place, "a duration that does not fit the host's units");
        return CheckedDuration(place, written.numerator);
    }

    static bool WithinDivision(const ExactTime& a, const ExactTime& b, const ExactTime& division) {
        // The smaller is taken from the larger, so the order of a and b does not matter. A
        // difference of exactly one division is no longer rounding.
        return (a < b ? b - a : a - b) < division;
    }

    int CheckedDuration(const Place& place, std::int64_t edus) const {
        // Zero is refused with the negative values: an entry of no length would leave the notes
        // after it at the same place.
        if (edus <= 0 || edus > MaximumDuration) {
            Fail(place, "a duration that does not fit: " + std::to_string(edus) +
                            " EDUs (1 to 65535, 1024 to a quarter)");
        }
        return static_cast<int>(edus);
    }

    static bool HasUnpitchedNote(const EventRead& event) {
        return std::any_of(event.notes.begin(), event.notes.end(),
                           [](const NoteRead& note) { return note.unpitched; });
    }

    static host::Bytes EntryRecord(const EventRead& event, int written, std::uint16_t key) {
        host::Bytes entry(host::EntrySize, 0);
        std::uint32_t flags =
            (event.rest ? 0 : host::NoteEntryFlag) | (event.grace ? host::GraceFlag : 0) |
            (event.invisible ? InvisibleFlag : 0) |
            (event.articulations.empty() ? 0 : ArticulationFlag) |
            (event.lyrics.empty() ? 0 : LyricFlag) | (HasUnpitchedNote(event) ? NoteDetailFlag : 0);
        // A stem given in the file is frozen in that direction. Without one neither flag is set
        // and the direction is left open.
        if (event.stemUp) flags |= FrozenStemFlag | (*event.stemUp ? StemUpFlag : 0);
        host::Write16(entry.data() + host::entryfield::Duration,
                      static_cast<std::uint16_t>(written));
        host::Write32(entry.data() + host::entryfield::Flags, flags);
        if (event.rest) {
            // A rest is an entry with one note that has the reserved rest ID, and without the note
            // flag in the entry's flags.
            host::Write16(entry.data() + host::entryfield::NoteCount, 1);
            std::uint8_t* note = host::NoteAt(entry.data(), 0);
            host::Write16(note + host::notefield::ID, host::RestNoteID);
            host::Write32(note + host::notefield::Flags, std::uint32_t{host::RestNoteID} << 16);
            return entry;
        }
        host::Write16(entry.data() + host::entryfield::NoteCount,
                      static_cast<std::uint16_t>(event.notes.size()));
        for (std::size_t i = 0; i < event.notes.size(); ++i) {
            const NoteRead& read = event.notes[i];
            // Unpitched notes are reckoned from key 0, because their line on the staff must not
            // move with the key; PutPercussionNotes does the same for the layout.
            KeyRelative pitch = RelativeToKey(read.pitch, read.unpitched ? 0 : key);
            std::uint8_t* note = host::NoteAt(entry.data(), static_cast<int>(i));
            // IDs count from 1 in the order of the notes. PutPercussionNotes uses the same i + 1
            // to point at a note, so the two must stay in step.
            auto id = static_cast<std::uint16_t>(i + 1);
            host::Write16(note + host::notefield::Displacement,
                          static_cast<std::uint16_t>(pitch.displacement));
            host::Write16(note + host::notefield::Alteration,
                          static_cast<std::uint16_t>(pitch.alteration));
            host::Write16(note + host::notefield::ID, id);
            // The ID is repeated in the upper 16 bits of the note's flags: for the second note
            // that is 0x20000, plus the tie flag if the note starts a tie.
            host::Write32(note + host::notefield::Flags,
                          std::uint32_t{id} << 16 | (read.tieStart ? host::TieFlag : 0));
        }
        return entry;
    }

    static host::Bytes GapRecord(int edus) {
        EventRead gap;
        gap.rest = true;
        gap.invisible = true;
        // The key passed does not matter, since a rest has no pitch.
        return EntryRecord(gap, edus, 0);
    }

    // One voice's entries from `from` on, with invisible rests in the gaps; `flags` marks them
    // all (the voice-2 flag for a passage).
    struct VoiceEntries {
        // entryOf and written have one element per event, onsets has one per entry. They differ in
        // length as soon as a gap is filled, because a gap's rests belong to no event.
        host::Bytes entries;
        std::vector<int> entryOf;       // each event's entry
        std::vector<int> written;       // each event's written value
        std::vector<ExactTime> onsets;  // each entry's onset
        bool unpitched = false;
    };

    VoiceEntries EntriesOf(const Place& place, const std::vector<const EventRead*>& events,
                           std::uint16_t key, ExactTime from, std::uint32_t flags) {
        VoiceEntries voice;
        // The cursor is the exact time the entries have reached. It advances by note values and
        // ratios, not by the file's durations, so rounding in the file does not add up over the
        // measure.
        ExactTime cursor = from;
        for (const EventRead* event : events) {
            // The file's onsets after a tuplet's rounded durations are that rounding off the
            // entries' own: no gap.
            bool gap =
                event->onset > cursor && !WithinDivision(event->onset, cursor, event->division);
            if (gap) AddGaps(place, voice, cursor, event->onset - cursor);
            // AddGaps drops a fraction of an EDU, so the cursor is set to the true onset instead
            // of the sum of the rests.
            if (gap) cursor = event->onset;
            int value = WrittenOf(place, *event);
            // The number of entries before the insertion is the index this event's entry will
            // have.
            voice.entryOf.push_back(host::EntryCount(voice.entries));
            voice.written.push_back(value);
            voice.onsets.push_back(cursor);
            host::Bytes entry = EntryRecord(*event, value, key);
            voice.entries.insert(voice.entries.end(), entry.begin(), entry.end());
            if (!event->grace) {
                // An eighth in a 3:2 tuplet moves the cursor by 1024/3, and three of them by
                // exactly 1024. Grace notes take no time, so they share the onset of the note
                // after them.
                cursor = cursor + ExactTime::Of(std::int64_t{value} * event->normalNotes,
                                                event->actualNotes);
            }
            for (const NoteRead& note : event->notes) voice.unpitched |= note.unpitched;
        }
        // The flags are added at the end so that the rests put into gaps get them as well.
        for (int i = 0; i < host::EntryCount(voice.entries); ++i) {
            std::uint8_t* entry = host::EntryAt(voice.entries, i);
            host::Write32(entry + host::entryfield::Flags,
                          host::Read32(entry + host::entryfield::Flags) | flags);
        }
        return voice;
    }

    // The pointers go into the given vector, which must stay in place for as long as they are
    // used.
    static std::vector<const EventRead*> Pointers(const std::vector<EventRead>& events) {
        std::vector<const EventRead*> pointers;
        for (const EventRead& event : events) pointers.push_back(&event);
        return pointers;
    }

    // One voice of one cell: its entries, then the tuplets, articulations, slurs and percussion
    // note types that need the entries' numbers.
    bool BuildCell(const PartRead& part, const Place& place, std::uint16_t staffID, int layer,
                   const std::vector<EventRead>& events, std::uint16_t key) {
        VoiceEntries voice = EntriesOf(place, Pointers(events), key, {}, 0);
        std::vector<OpenTuplet> tuplets = PlanTuplets(place, events, voice.entryOf, voice.written);
        for (const OpenTuplet& tuplet : tuplets) {
            std::uint8_t* first = host::EntryAt(voice.entries, tuplet.first);
            // The first entry of a tuplet is flagged before the cell is written. PutTuplets writes
            // the records that go with it.
            host::Write32(first + host::entryfield::Flags,
                          host::Read32(first + host::entryfield::Flags) | host::TupletStartFlag);
        }
        // Pairs each event with its entry, passing over the rests in gaps, so that the details
        // reach the right entry numbers.
        std::vector<std::pair<const EventRead*, int>> placed;
        for (std::size_t i = 0; i < events.size(); ++i)
            placed.push_back({&events[i], voice.entryOf[i]});
        PutCell(part, place, {staffID, layer}, voice.entries, tuplets, placed, voice.unpitched);
        return voice.unpitched;
    }

    struct CellPlace {
        std::uint16_t staffID;
        int layer;
    };

    void PutCell(const PartRead& part, const Place& place, const CellPlace& cell,
                 const host::Bytes& entries, const std::vector<OpenTuplet>& tuplets,
                 const std::vector<std::pair<const EventRead*, int>>& placed, bool unpitched) {
        auto measure = static_cast<std::uint16_t>(place.measure);
        finale_.PutEntries(cell.staffID, measure, cell.layer, entries);
        // Reading the entries back gives their numbers, which EntryRecord left at 0. The indexes
        // in tuplets and placed hold for this copy as well.
        host::Bytes numbered = finale_.Entries(cell.staffID, measure, cell.layer);
        if (!tuplets.empty()) {
            PutTuplets(place, numbered, tuplets);
            // On the first write there were no tuplet records yet, since they need the numbers.
            // The same entries are written again now that the records exist.
            finale_.PutEntries(cell.staffID, measure, cell.layer, numbered);
        }
        for (const auto& [event, index] : placed) {
            std::uint32_t number = host::Read32(host::EntryAt(numbered, index));
            PutArticulations(number, *event);
            PutLyrics(number, *event);
            if (!event->slurs.empty()) {
                for (const SlurRead& slur : event->slurs) {
                    // A slur cannot be made yet, as its other end may be in a cell still to come.
                    // The entry's number and place are kept for PairSlurs.
                    slurEnds_.push_back({place.part,
                                         event->voice,
                                         event->onset,
                                         event->order,
                                         slur,
                                         {cell.staffID, measure, cell.layer, number}});
                }
            }
            // The flag covers the whole cell, so events without unpitched notes come here too;
            // PutPercussionNotes skips their notes.
            if (unpitched) PutPercussionNotes(part, cell.staffID, number, *event);
        }
    }

    // A staff's second voice as voice-2 passages of layer 1: each passage starts with the
    // voice-1 entry at its first note's onset and runs on through the voice's rests; where no
    // voice-1 entry starts at a note after a rest, the passage before it goes on to that note.
    struct Passage {
        int start;  // the voice-1 entry
        ExactTime onset;
        // Where the passage's last event ends, which decides whether the next one follows on
        // directly.
        ExactTime end;
        std::vector<const EventRead*> events;
    };

    // The passages, or why the voice cannot be held so. A passage cannot start inside a voice-1
    // tuplet: the tuplet would take in the passage's entries.
    std::variant<std::vector<Passage>, std::string> PassagesOf(
        const VoiceEntries& first, const std::set<int>& inTuplets,
        const std::vector<EventRead>& second) {
        std::vector<Passage> passages;
        for (const EventRead& event : second) {
            // Unprinted rests before the voice's music are silence, as a forward is.
            if (passages.empty() && event.rest && event.invisible) continue;
            ExactTime end = event.onset + event.length;
            // Voice 1 in quarters with voice 2 in halves at 0 and 2048 makes one passage, since
            // the second half starts where the first ends, although a voice-1 entry starts there
            // too.
            if (!passages.empty() && event.onset == passages.back().end) {
                passages.back().events.push_back(&event);
                passages.back().end = end;
                continue;
            }
            int start =
                StartEntryAt(first, event.onset, passages.empty() ? -1 : passages.back().start);
            if (inTuplets.count(start)) start = -1;
            // After a silence the voice starts a new passage if voice 1 has an entry at that
            // onset. An eighth at 0 and a note at 2048 over quarters make two passages.
            if (start >= 0 && (passages.empty() || passages.back().end <= event.onset)) {
                passages.push_back({start, event.onset, end, {&event}});
            } else if (!passages.empty()) {
                // Over a whole note the same two events have no voice-1 entry at 2048, so the
                // second joins the passage before it, and EntriesOf fills the 1536 EDUs between
                // them with rests.
                passages.back().events.push_back(&event);
                passages.back().end = end;
            } else {
                // Reached by the first event of the voice alone, while there is no passage it
                // could continue.
                return std::string("it starts inside a voice-1 note or tuplet");
            }
        }
        return passages;
    }

    // The last voice-1 entry after `after` that starts at `onset` (past its grace notes).
    static int StartEntryAt(const VoiceEntries& first, const ExactTime& onset, int after) {
        int found = -1;
        // Searching after the last passage's start keeps the starts rising and distinct, which the
        // single walk through the passages in BuildVoiceTwoCell relies on.
        for (int i = after + 1; i < host::EntryCount(first.entries); ++i) {
            if (first.onsets[static_cast<std::size_t>(i)] == onset) found = i;
        }
        return found;
    }

    // The entries of a tuplet but its last.
    static std::set<int> InsideTuplets(const std::vector<OpenTuplet>& tuplets) {
        std::set<int> inside;
        for (const OpenTuplet& tuplet : tuplets) {
            // The last entry is left out because a passage placed after it stands behind the whole
            // tuplet. A triplet on entries 0 to 2 gives 0 and 1.
            for (int i = tuplet.first; i < tuplet.last; ++i) inside.insert(i);
        }
        return inside;
    }

    // A voice's tuplets moved to where its entries stand in the cell, their first entries
    // flagged there.
    static void AddTuplets(host::Bytes& cell, std::vector<OpenTuplet>& all,
                           std::vector<OpenTuplet> tuplets, const std::vector<int>& indexInCell) {
        for (OpenTuplet& tuplet : tuplets) {
            // Entries of the other voice may stand between those of the tuplet, so both ends are
            // looked up rather than shifted by one amount.
            tuplet.first = indexInCell[static_cast<std::size_t>(tuplet.first)];
            tuplet.last = indexInCell[static_cast<std::size_t>(tuplet.last)];
            std::uint8_t* entry = host::EntryAt(cell, tuplet.first);
            host::Write32(entry + host::entryfield::Flags,
                          host::Read32(entry + host::entryfield::Flags) | host::TupletStartFlag);
            all.push_back(tuplet);
        }
    }

    // Merges the staff's second voice into layer 1 as voice 2; whether the cell holds unpitched
    // notes, or none (with a warning) where the measure keeps the voice in layer 2.
    std::optional<bool> BuildVoiceTwoCell(const PartRead& part, const Place& place, int staffNumber,
                                          std::uint16_t staffID,
                                          const std::vector<EventRead>& voiceOne,
                                          const std::vector<EventRead>& voiceTwo,
                                          std::uint16_t key) {
        std::string staff = part.staves > 1 ? " on staff " + std::to_string(staffNumber) : "";
        VoiceEntries first = EntriesOf(place, Pointers(voiceOne), key, {}, 0);
        std::vector<OpenTuplet> firstTuplets =
            PlanTuplets(place, voiceOne, first.entryOf, first.written);
        auto passages = PassagesOf(first, InsideTuplets(firstTuplets), voiceTwo);
        std::string reason = voiceOne.empty() ? "there is no voice 1"
                             : std::holds_alternative<std::string>(passages)
                                 ? std::get<std::string>(passages)
                                 : "";
        // Nothing has been written to the document up to here, so the caller can still build the
        // two voices as layers of their own.
        if (!reason.empty()) {
            losses_.Add(place, "second voice" + staff + " kept in layer 2: " + reason);
            return std::nullopt;
        }
        host::Bytes entries;
        std::vector<std::pair<const EventRead*, int>> placed;
        std::vector<OpenTuplet> tuplets;
        std::vector<int> combinedIndex;
        bool unpitched = first.unpitched;
        std::size_t next = 0;
        const auto& list = std::get<std::vector<Passage>>(passages);
        // Copies voice 1 and puts each passage right behind the entry it starts at. With four
        // entries and a two-entry passage at entry 1, the cell becomes 0, 1, p, p, 2, 3 and
        // combinedIndex is 0, 1, 4, 5.
        for (int i = 0; i < host::EntryCount(first.entries); ++i) {
            combinedIndex.push_back(host::EntryCount(entries));
            const std::uint8_t* entry = host::EntryAt(first.entries, i);
            entries.insert(entries.end(), entry, entry + host::EntrySize);
            if (next == list.size() || list[next].start != i) continue;
            // The flag goes on the copy in the cell, through a pointer taken after the insertion
            // and dropped before the next, since inserting may move the bytes.
            std::uint8_t* startEntry = host::EntryAt(entries, host::EntryCount(entries) - 1);
            host::Write32(startEntry + host::entryfield::Flags,
                          host::Read32(startEntry + host::entryfield::Flags) |
                              VoicePassageStartFlag);
            const Passage& passage = list[next++];
            VoiceEntries second =
                EntriesOf(place, passage.events, key, passage.onset, host::VoiceTwoFlag);
            // Indexes within the passage count from 0; adding the entries already in the cell
            // turns them into cell indexes.
            int base = host::EntryCount(entries);
            std::vector<EventRead> events;
            for (std::size_t e = 0; e < passage.events.size(); ++e) {
                placed.push_back({passage.events[e], base + second.entryOf[e]});
                events.push_back(*passage.events[e]);
            }
            entries.insert(entries.end(), second.entries.begin(), second.entries.end());
            std::vector<int> passageIndex(
                static_cast<std::size_t>(host::EntryCount(second.entries)));
            std::iota(passageIndex.begin(), passageIndex.end(), base);
            AddTuplets(entries, tuplets, PlanTuplets(place, events, second.entryOf, second.written),
                       passageIndex);
            unpitched |= second.unpitched;
        }
        // Voice 1's tuplets come after the loop, because an entry's place in the cell is known
        // once the passages before it are in.
        AddTuplets(entries, tuplets, firstTuplets, combinedIndex);
        for (std::size_t e = 0; e < voiceOne.size(); ++e) {
            placed.push_back(
                {&voiceOne[e], combinedIndex[static_cast<std::size_t>(first.entryOf[e])]});
        }
        PutCell(part, place, {staffID, 0}, entries, tuplets, placed, unpitched);
        return unpitched;
    }

    void AddGaps(const Place& place, VoiceEntries& voice, ExactTime at, ExactTime gap) {
        if (!gap.IsWhole()) losses_.Add(place, "a gap of a fraction of an EDU rounded down");
        std::int64_t left = gap.numerator / gap.denominator;
        while (left > 0) {
            // Long gaps are split into rests of a whole note at most: 5120 EDUs become 4096 and
            // 1024.
            int piece = static_cast<int>(std::min<std::int64_t>(left, 4096));
            host::Bytes rest = GapRecord(piece);
            voice.entries.insert(voice.entries.end(), rest.begin(), rest.end());
            // Each rest gets its onset too, so that StartEntryAt can find it and a voice-2 passage
            // can start at a rest of voice 1.
            voice.onsets.push_back(at);
            at = at + ExactTime{piece, 1};
            left -= piece;
        }
    }

    std::vector<OpenTuplet> PlanTuplets(const Place& place, const std::vector<EventRead>& events,
                                        const std::vector<int>& entryOf,
                                        const std::vector<int>& written) {
        // open is a stack with the innermost tuplet at its end; closed collects the finished ones
        // in the order they end.
        std::vector<OpenTuplet> open;
        std::vector<OpenTuplet> closed;
        // A closed tuplet fills the one around it at its reference duration.
        auto close = [&]() {
            closed.push_back(open.back());
            open.pop_back();
            // A triplet of eighths has 1536 written and counts as 1536 * 2 / 3 = 1024 for the
            // tuplet around it.
            if (!open.empty()) open.back().written += ReferenceOf(closed.back());
        };
        for (std::size_t i = 0; i < events.size(); ++i) {
            const EventRead& event = events[i];
            bool scaled = event.actualNotes != event.normalNotes;
            // Notes scaled without a start mark open a tuplet of their own. Inside an open tuplet
            // the ratio is taken as that tuplet's, so none is added.
            if (scaled && open.empty() && event.tupletStarts.empty()) {
                // The unit is the note type the file gives for the tuplet or else the value of its
                // first note; actual times the unit is when it is full.
                int unit = event.normalType ? event.normalType : written[i];
                open.push_back(
                    {entryOf[i], entryOf[i], event.actualNotes, event.normalNotes, true, unit, 0});
            }
            for (const TupletStartRead& start : event.tupletStarts) {
                // StartTuplet divides by the tuplets already open, so the starts at one note must
                // be listed from the outermost inwards.
                open.push_back(StartTuplet(place, start, event, open, entryOf[i]));
            }
            for (OpenTuplet& tuplet : open) tuplet.last = entryOf[i];
            // A note's value counts for the innermost tuplet alone. Those around it receive it in
            // scaled form when the inner one closes, so nothing is counted twice.
            if (!open.empty() && !event.grace) open.back().written += written[i];
            // Stops beyond the tuplets that are open are ignored.
            for (int stop = 0; stop < event.tupletStops && !open.empty(); ++stop) {
                while (!open.empty() && open.back().implicit) close();
                if (!open.empty()) close();
            }
            // A change of ratio, or the last event, ends an implicit tuplet even when it is not
            // full.
            bool nextDiffers = i + 1 == events.size() ||
                               events[i + 1].actualNotes != event.actualNotes ||
                               events[i + 1].normalNotes != event.normalNotes;
            // Six eighths at 3:2 with unit 512 and no marks become two triplets: written reaches 3
            // * 512 = 1536 at the third, which closes, and the fourth opens the next.
            while (!open.empty() && open.back().implicit &&
                   (open.back().written >= open.back().actual * open.back().unit || nextDiffers)) {
                close();
            }
        }
        if (!open.empty()) losses_.Add(place, "a tuplet not closed in its measure ends there");
        while (!open.empty()) close();
        // Tuplets go by first entry and, at the same entry, the longer one first. PutTuplets
        // numbers them in this order, so the outer one gets the lower inci.
        std::sort(closed.begin(), closed.end(), [](const OpenTuplet& a, const OpenTuplet& b) {
            return a.first != b.first ? a.first < b.first : a.last > b.last;
        });
        return closed;
    }

    static int ReferenceOf(const OpenTuplet& tuplet) {
        // The product is made in 64 bits, as the sum of the values times normal may not fit an
        // int. The division rounds down.
        return static_cast<int>(std::int64_t{tuplet.written} * tuplet.normal / tuplet.actual);
    }

    // An inner tuplet's own ratio is its notes' ratio over those of the tuplets around it.
    OpenTuplet StartTuplet(const Place& place, const TupletStartRead& start, const EventRead& event,
                           const std::vector<OpenTuplet>& open, int entry) const {
        // A start that states its own numbers is taken at its word; 0 or less means the file gave
        // none.
        if (start.actual > 0) return {entry, entry, start.actual, start.normal, false, 0, 0};
        ExactTime ratio = ExactTime::Of(event.actualNotes, event.normalNotes);
        for (const OpenTuplet& outer : open) {
            // Notes at 9:4 inside a 3:2 tuplet give 9/4 * 2/3 = 3/2, so the inner tuplet is a
            // triplet itself.
            ratio = ratio.Times(outer.normal, outer.actual);
            // The ratio ends up in the 16-bit fields of TupletRatio, and checking at each step
            // also keeps the next product small.
            if (ratio.numerator > 0xFFFF || ratio.denominator > 0xFFFF) {
                Fail(place, "tuplets nested beyond what their ratios can hold");
            }
        }
        return {entry,
                entry,
                static_cast<int>(ratio.numerator),
                static_cast<int>(ratio.denominator),
                false,
                0,
                0};
    }

    void PutTuplets(const Place& place, host::Bytes& entries,
                    const std::vector<OpenTuplet>& tuplets) {
        std::map<int, std::uint16_t> startingAt;
        for (const OpenTuplet& tuplet : tuplets) {
            // A ratio such as 1:1 does not change the length of its notes, so it gets no record.
            if (tuplet.actual == tuplet.normal) continue;
            std::optional<host::TupletRatio> ratio = RatioFor(tuplet);
            if (!ratio) {
                losses_.Add(place, "a tuplet of " + std::to_string(tuplet.actual) + ":" +
                                       std::to_string(tuplet.normal) +
                                       " whose notes do not fill it not represented");
                continue;
            }
            std::uint32_t number = host::Read32(host::EntryAt(entries, tuplet.first));
            // Tuplets that begin at the same entry share its number in their keys, and the inci
            // tells them apart.
            std::uint16_t inci = startingAt[tuplet.first]++;
            host::TupletDescription description = host::DescribeTuplet(*ratio);
            finale_.PutRecord(host::TupletTag, host::EntryDetailKey(number, inci),
                              host::Bytes(description.begin(), description.end()));
        }
    }

    static std::optional<host::TupletRatio> RatioFor(const OpenTuplet& tuplet) {
        std::int64_t written = tuplet.written;
        // The usual case: a triplet of eighths has 1536 written, 1536 / 3 = 512, which makes 3 of
        // 512 in the time of 2 of 512. Mixed values work too, as only the sum matters.
        if (written > 0 && written % tuplet.actual == 0 && written / tuplet.actual <= 0xFFFF) {
            auto unit = static_cast<std::uint16_t>(written / tuplet.actual);
            return host::TupletRatio{static_cast<std::uint16_t>(tuplet.actual), unit,
                                     static_cast<std::uint16_t>(tuplet.normal), unit};
        }
        // When the sum does not split into actual equal parts, the tuplet is described as one long
        // note in the time of another. At 6:4 with 9 written, 9 * 4 / 6 = 6 gives 1 of 9 in the
        // time of 1 of 6.
        std::int64_t played = written * tuplet.normal;
        if (written > 0 && written <= 0xFFFF && played % tuplet.actual == 0) {
            return host::TupletRatio{1, static_cast<std::uint16_t>(written), 1,
                                     static_cast<std::uint16_t>(played / tuplet.actual)};
        }
        return std::nullopt;
    }

    void PutArticulations(std::uint32_t entryNumber, const EventRead& event) {
        // Counting from 0 is enough because PutCell comes here once per entry. Slur marks reach an
        // entry in several calls and therefore need entryMarks_.
        std::uint16_t inci = 0;
        for (const std::string& mark : event.articulations) {
            std::uint16_t definition = DefinitionFor(finale_, DefinitionKind::Articulation, mark);
            // The mark's definition must exist for the record to refer to. An empty one is made at
            // the first use and left alone after that.
            if (!finale_.Record(ArticulationDefinitionTag, host::OtherKey(definition))) {
                finale_.PutRecord(ArticulationDefinitionTag, host::OtherKey(definition),
                                  NewRecord(ArticulationDefinitionTag));
            }
            host::Bytes record = NewRecord(ArticulationTag);
            host::Write16(record.data() + host::articulationfield::Definition, definition);
            finale_.PutRecord(ArticulationTag, host::EntryDetailKey(entryNumber, inci++), record);
        }
    }

    void PutLyrics(std::uint32_t entryNumber, const EventRead& event) {
        std::uint16_t inci = 0;
        for (const LyricRead& lyric : event.lyrics) {
            host::Bytes record = NewRecord(LyricTag);
            std::uint8_t* data = record.data();
            // Texts are kept once and referred to by number. A line is known by its number and
            // name together, joined by a tab, so two lines with one number but different names
            // stay apart.
            host::Write16(data + lyricfield::Line,
                          Kept(DefinitionKind::LyricLine, lyric.number + '\t' + lyric.name));
            host::Write16(data + lyricfield::Syllable,
                          Kept(DefinitionKind::LyricSyllable, lyric.text));
            host::Write16(data + lyricfield::Syllabic, static_cast<std::uint16_t>(lyric.syllabic));
            host::Write16(data + lyricfield::Extend, static_cast<std::uint16_t>(lyric.extend));
            finale_.PutRecord(LyricTag, host::EntryDetailKey(entryNumber, inci++), record);
        }
    }

    // The number of a kept text of lyrics. The document starts empty, and a score's syllables
    // are many: each text is looked up here rather than among all that are kept.
    std::uint16_t Kept(DefinitionKind kind, const std::string& text) {
        auto& numbers = lyricTexts_[kind];
        auto found = numbers.find(text);
        if (found != numbers.end()) return found->second;
        // Numbers run from 1 to 0xFFFF without holes, as none is given back, so the size of the
        // map is also the last number used. Each kind counts for itself.
        if (numbers.size() >= 0xFFFF) Fail({}, "more lyric texts than the document can number");
        auto number = static_cast<std::uint16_t>(numbers.size() + 1);
        KeepDefinition(finale_, kind, number, text);
        numbers.emplace(text, number);
        return number;
    }

    // Slur starts and stops paired as MusicXML means them: in time order (at one note its stops
    // before its starts), a stop with the latest open start of its number in its own voice, else
    // in another voice of the part (a slur across voices or staves).
    void PairSlurs() {
        // The pairing depends on this order, since the cells were built staff by staff and not in
        // the order of time. The pointers collected below go into slurEnds_, which must not change
        // after the sort.
        std::stable_sort(
            slurEnds_.begin(), slurEnds_.end(), [](const SlurEnd& a, const SlurEnd& b) {
                return std::tie(a.part, a.end.measure, a.onset, a.order, a.slur.start) <
                       std::tie(b.part, b.end.measure, b.onset, b.order, b.slur.start);
            });
        std::vector<const SlurEnd*> open;
        for (const SlurEnd& end : slurEnds_) {
            if (end.slur.start) {
                open.push_back(&end);
                continue;
            }
            auto matches = [&end](bool sameVoice) {
                return [&end, sameVoice](const SlurEnd* start) {
                    return start->part == end.part && start->slur.number == end.slur.number &&
                           (!sameVoice || start->voice == end.voice);
                };
            };
            // Searching from the back finds the latest open start, so nested slurs with the same
            // number close from the inside out.
            auto found = std::find_if(open.rbegin(), open.rend(), matches(true));
            if (found == open.rend())
                found = std::find_if(open.rbegin(), open.rend(), matches(false));
            if (found == open.rend()) {
                losses_.Add({end.part, end.end.measure},
                            "a slur end without its start not represented");
                continue;
            }
            PutSlur((*found)->end, end.end);
            // erase needs a forward iterator. The base of a reverse iterator stands one element
            // past it, so the step forward first makes base() point at the start that was found.
            open.erase(std::next(found).base());
        }
        for (const SlurEnd* start : open) {
            losses_.Add({start->part, start->end.measure}, "slur " +
                                                               std::to_string(start->slur.number) +
                                                               " that never ends not represented");
        }
    }

    void PutSlur(const ShapeEnd& left, const ShapeEnd& right) {
        std::uint16_t shape =
            PutShape(SlurShape, EntryAttachedShape, {left.staffID, left.measure, left.entryNumber},
                     {right.staffID, right.measure, right.entryNumber});
        // Both entries get a mark naming the shape and a flag. The inci comes from entryMarks_
        // because an entry can end one slur and begin another, and each mark needs a key of its
        // own.
        for (const ShapeEnd& end : {left, right}) {
            host::Bytes mark = NewRecord(EntryMarkTag);
            host::Write16(mark.data() + host::shapemarkfield::Shape, shape);
            finale_.PutRecord(EntryMarkTag,
                              host::EntryDetailKey(end.entryNumber, entryMarks_[end.entryNumber]++),
                              mark);
            MarkEntryWithShape(end);
        }
    }

    // A spanner's start opens its shape; its stop, on any staff of the part, closes it.
    void AddSpanner(const Place& place, const std::vector<std::uint16_t>& staves,
                    const SpannerRead& spanner) {
        // Staff 0 gives -1, which as an unsigned number is past any list, so it falls back to the
        // first staff like a number that is too high.
        std::size_t staff = static_cast<std::size_t>(spanner.staff - 1);
        if (staff >= staves.size()) staff = 0;
        if (!spanner.position.IsWhole())
            losses_.Add(place,
                        "a " + spanner.element + " end between EDUs moved to the EDU before");
        SegmentEnd end{
            staves[staff], static_cast<std::uint16_t>(place.measure),
            static_cast<std::uint32_t>(spanner.position.numerator / spanner.position.denominator)};
        // The staff is no part of the key, which is what lets a stop on another staff find its
        // start.
        auto key = std::make_tuple(place.part, spanner.element, spanner.number);
        if (spanner.start != nullptr) {
            if (openSpanners_.count(key)) {
                losses_.Add(place, spanner.element +
                                       " started again before its end: the first not represented");
            }
            // A start with the same key replaces the one still open, after the loss has been
            // noted.
            openSpanners_[key] = {spanner.start->shape, end};
            return;
        }
        auto open = openSpanners_.find(key);
        if (open == openSpanners_.end()) {
            losses_.Add(place, "a " + spanner.element + " end without its start not represented");
            return;
        }
        // The attachment is 0 because the ends are positions in their measures; PutSlur passes
        // EntryAttachedShape and entry numbers instead.
        PutShape(open->second.shape, 0, open->second.end, end);
        openSpanners_.erase(open);
    }

    // One end of a shape: its staff, measure and entry number (entry-attached) or position.
    struct SegmentEnd {
        std::uint16_t staffID;
        std::uint16_t measure;
        std::uint32_t value;
    };

    struct OpenSpanner {
        std::int16_t shape;
        SegmentEnd end;
    };

    // The shape with its center shapes and measure marks; its number.
    std::uint16_t PutShape(std::int16_t type, std::uint32_t attachment, const SegmentEnd& left,
                           const SegmentEnd& right) {
        // Slurs and other spanners count together from 1, so a shape's number is not used twice.
        auto shape = static_cast<std::uint16_t>(++lastShape_);
        using namespace host::smartshapefield;
        host::Bytes record = NewRecord(host::SmartShapeTag);
        host::Write16(record.data() + Type, static_cast<std::uint16_t>(type));
        host::Write32(record.data() + Flags, BaseFlags | attachment);
        // Both ends have the same fields, at different base offsets. The value is an entry number
        // or a position, depending on the attachment.
        for (auto [end, at] : {std::pair{left, LeftEnd}, std::pair{right, RightEnd}}) {
            host::Write16(record.data() + at + EndStaff, end.staffID);
            host::Write16(record.data() + at + EndMeasure, end.measure);
            host::Write32(record.data() + at + EndValue, end.value);
        }
        finale_.PutRecord(host::SmartShapeTag, host::OtherKey(shape), record);
        std::uint16_t center = 0;
        for (std::uint16_t m = left.measure; m <= right.measure; ++m) {
            std::uint16_t centerNumber = 0;
            // The measures between the two ends each get a center shape, numbered from 1. A shape
            // from measure 2 to 5 has center 1 in measure 3 and center 2 in measure 4; the marks
            // in 2 and 5 carry 0.
            if (m > left.measure && m < right.measure) {
                centerNumber = ++center;
                finale_.PutRecord(host::CenterShapeTag, host::DetailKey(shape, centerNumber),
                                  NewRecord(host::CenterShapeTag));
            }
            host::Bytes mark = NewRecord(MeasureMarkTag);
            host::Write16(mark.data() + host::shapemarkfield::Shape, shape);
            host::Write16(mark.data() + host::shapemarkfield::CenterShape, centerNumber);
            // Marks in a measure come from shapes of all parts, so the next inci is kept per
            // measure for the whole score.
            finale_.PutRecord(MeasureMarkTag, host::OtherKey(m, measureMarks_[m]++), mark);
            ChangeMeasureFlags(m, MeasureHasShapes);
        }
        return shape;
    }

    void MarkEntryWithShape(const ShapeEnd& end) {
        // The cell is read anew, flagged and written back whole. Entries are found by number,
        // since the cell's indexes from the time of its writing are not kept.
        host::Bytes entries = finale_.Entries(end.staffID, end.measure, end.layer);
        for (int i = 0; i < host::EntryCount(entries); ++i) {
            std::uint8_t* entry = host::EntryAt(entries, i);
            if (host::Read32(entry) != end.entryNumber) continue;
            host::Write16(entry + host::entryfield::SecondFlags,
                          host::Read16(entry + host::entryfield::SecondFlags) | EntryHasShapes);
        }
        finale_.PutEntries(end.staffID, end.measure, end.layer, entries);
    }

    void PutExpression(const Place& place, const std::vector<std::uint16_t>& staves,
                       const std::vector<StaffLayers>& layers, const DirectionRead& direction) {
        std::size_t staff = static_cast<std::size_t>(direction.staff - 1);
        if (staff >= staves.size()) staff = 0;
        // The field counts layers from 1 and uses 0 for a direction without a voice, or with one
        // that has no layer on this staff in this measure.
        int layer = 0;
        if (direction.voice) {
            auto found = layers[staff].find(*direction.voice);
            if (found != layers[staff].end()) layer = found->second + 1;
        }
        if (!direction.position.IsWhole())
            losses_.Add(place, "a direction between EDUs moved to the EDU before");
        std::uint16_t definition =
            DefinitionFor(finale_, DefinitionKind::Expression, direction.text);
        using namespace host::expressionfield;
        host::Bytes record = NewRecord(ExpressionTag);
        host::Write16(record.data() + Definition, definition);
        host::Write32(record.data() + Position,
                      static_cast<std::uint32_t>(direction.position.numerator /
                                                 direction.position.denominator));
        host::Write16(record.data() + Staff, staves[staff]);
        host::Write16(record.data() + Layer, static_cast<std::uint16_t>(layer));
        auto measure = static_cast<std::uint16_t>(place.measure);
        // The key holds the measure but no staff, so the expressions of all parts in a measure
        // share one count.
        finale_.PutRecord(ExpressionTag, host::OtherKey(measure, expressions_[measure]++), record);
    }

    // Each instrument of the part is a note type; a note's type is kept as its percussion
    // note modification.
    void PutPercussionNotes(const PartRead& part, std::uint16_t staffID, std::uint32_t entryNumber,
                            const EventRead& event) {
        std::uint16_t inci = 0;
        for (std::size_t i = 0; i < event.notes.size(); ++i) {
            const NoteRead& note = event.notes[i];
            if (!note.unpitched) continue;
            auto name = part.instruments.find(note.instrument);
            // The instrument's ID and name are joined by a tab; without a name the ID stands in
            // for it.
            std::string text = note.instrument + '\t' +
                               (name == part.instruments.end() ? note.instrument : name->second);
            std::uint16_t type = DefinitionFor(finale_, DefinitionKind::Instrument, text);
            host::Bytes mod = NewRecord(PercussionNoteTag);
            // The same i + 1 that EntryRecord gave the note as its ID. The index counts pitched
            // notes too, while the inci counts the unpitched ones alone.
            host::Write16(mod.data() + host::percussionnotefield::NoteID,
                          static_cast<std::uint16_t>(i + 1));
            host::Write16(mod.data() + host::percussionnotefield::NoteType, type);
            finale_.PutRecord(PercussionNoteTag, host::EntryDetailKey(entryNumber, inci++), mod);
            // One line per note type and staff: if an instrument appears at several heights, the
            // last one built stands.
            layoutNotes_[staffID][type] = RelativeToKey(note.pitch, 0).displacement;
            auto key = part.unpitchedKeys.find(note.instrument);
            if (key != part.unpitchedKeys.end()) {
                // MusicXML counts unpitched MIDI keys from 1 and the map from 0, so 36 in the file
                // becomes 35. An instrument without a key is left out of the map.
                staffSounds_[staffID][type] = {key->second - 1, name == part.instruments.end()
                                                                    ? note.instrument
                                                                    : name->second};
            }
        }
    }

    void MakePercussionStaff(const PartRead& part, std::uint16_t staffID) {
        std::vector<host::LayoutNote> notes;
        // Clef 4 is the percussion clef, whose middle C position turns displacements into lines of
        // the staff.
        int middleC = ClefList()[4].middleCPosition;
        for (const auto& [type, displacement] : layoutNotes_[staffID]) {
            notes.push_back({type, static_cast<std::int16_t>(middleC + displacement + 10)});
        }
        host::PutPercussionStaff(finale_, staffID, 0x4453, staffID, staffID);
        host::PutPercussionLayout(finale_, staffID, notes);
        // The map refers to a file on disk, so it is made when there is a folder to write that
        // file into.
        if (!options_.noteNameFolder.empty()) PutPercussionMap(part, staffID);
    }

    // The staff's map names the sounds its notes play, by their MIDI keys; one instrument,
    // numbered like the staff, plays all its layers.
    void PutPercussionMap(const PartRead& part, std::uint16_t staffID) {
        // The staff's number in the name keeps the files of different staves apart within the
        // folder.
        std::filesystem::path document =
            options_.noteNameFolder / ("notenames-" + std::to_string(staffID) + ".xml");
        // The file is written before the document refers to it, so a failure leaves no map
        // pointing at nothing. The place has measure 0 because the failure belongs to the part as
        // a whole.
        if (!WriteNoteNames(document, part.name, staffSounds_[staffID])) {
            Fail({part.id, 0}, "the percussion note names could not be written");
        }
        std::u16string path = document.u16string();
        // The stored path has backslashes throughout, whatever separators the platform used.
        std::replace(path.begin(), path.end(), u'/', u'\\');
        finale_.SetPercussionMap(staffID, {path, part.name});
        host::PutInstrumentDefinition(finale_, staffID, staffID);
        auto value = static_cast<std::uint16_t>(staffID - 1);
        host::PutLayerInstruments(finale_, staffID, staffID, {value, value, value, value});
    }

    struct Sound {
        int key;
        std::string name;
    };

    static bool WriteNoteNames(const std::filesystem::path& file, const std::string& listName,
                               const std::map<std::uint16_t, Sound>& sounds) {
        tinyxml2::XMLDocument document;
        document.InsertEndChild(document.NewDeclaration());
        tinyxml2::XMLElement* list = document.NewElement("NoteNameList");
        // InsertEndChild returns the node it inserted, so each call in the chain nests one level
        // deeper and the list ends up innermost. The document owns the elements and frees them.
        document.InsertEndChild(document.NewElement("FinaleNameDocument"))
            ->InsertEndChild(document.NewElement("MasterDeviceNames"))
            ->InsertEndChild(list);
        list->InsertNewChildElement("Name")->SetText(listName.c_str());
        for (const auto& [type, sound] : sounds) {
            tinyxml2::XMLElement* note = list->InsertNewChildElement("Note");
            note->InsertNewChildElement("Number")->SetText(sound.key);
            note->InsertNewChildElement("PercNoteType")->SetText(type);
            note->InsertNewChildElement("Name")->SetText(sound.name.c_str());
        }
        // False when the file cannot be written, which the caller turns into a ScoreError.
        return document.SaveFile(file.string().c_str()) == tinyxml2::XML_SUCCESS;
    }

    host::Finale& finale_;
    const std::string& file_;
    ScoreRead& score_;
    Losses& losses_;
    const ImportOptions& options_;
    std::vector<MeasureShape> shapes_;
    std::vector<TimeRead> times_;      // as written, each measure's
    std::vector<ExactTime> fileEnds_;  // where each measure's music ends by the durations
    std::vector<std::uint16_t> measureKeys_;
    std::size_t measuresToBuild_ = 0;  // of all parts, for the progress
    std::size_t measuresBuilt_ = 0;
    struct SlurEnd {
        std::string part;
        std::string voice;
        ExactTime onset;
        std::size_t order;
        SlurRead slur;
        ShapeEnd end;
    };
    std::vector<SlurEnd> slurEnds_;
    // Starts waiting for their stop, by part, element and number.
    std::map<std::tuple<std::string, std::string, int>, OpenSpanner> openSpanners_;
    int lastShape_ = 0;
    // The next inci for each measure's shape marks; the two maps below do the same for entries'
    // shape marks and measures' expressions. A missing key starts at 0.
    std::map<std::uint16_t, std::uint16_t> measureMarks_;
    std::map<std::uint32_t, std::uint16_t> entryMarks_;
    std::map<std::uint16_t, std::uint16_t> expressions_;
    std::map<DefinitionKind, std::map<std::string, std::uint16_t>> lyricTexts_;
    // By staff and note type, the displacement each unpitched note is written at. staffSounds_ has
    // the same keys but lacks the types without a MIDI key.
    std::map<std::uint16_t, std::map<std::uint16_t, std::int16_t>> layoutNotes_;
    std::map<std::uint16_t, std::map<std::uint16_t, Sound>> staffSounds_;
};

}  // namespace

// The score is changed on the way: overlapping notes move to other voices, directions are sorted
// and staff counts raised. If an error is thrown, the document keeps what was written before it.
void BuildScore(host::Finale& finale, const std::string& file, ScoreRead& score, Losses& losses,
                const ImportOptions& options) {
    Builder(finale, file, score, losses, options).Build();
}

}  // namespace musicxml
