// What the staff tasks' tests share: the strict teardown (no detail or shape left without its
// entry), selecting slots, and reading the notes of staves as places and pitches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/frames.h"
#include "model/entrylayers.h"
#include "model/smartshapes.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace stafftasks_testing {

// One sounding note: where it starts and what it is, relative to the key, as the host keeps it.
struct Sounding {
    int measure;
    std::int32_t position;
    std::int16_t displacement;
    std::int16_t alteration;
    // The default comparison goes through the members in the order they are declared: measure,
    // position, displacement, alteration. Notes sorts by it, so reordering the members changes the
    // order of its result.
    auto operator<=>(const Sounding&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Sounding. Measure 2, position 1024, displacement 3, alteration -1 prints as {m2 @1024 3/-1}.
inline void PrintTo(const Sounding& s, std::ostream* out) {
    *out << "{m" << s.measure << " @" << s.position << " " << s.displacement << "/" << s.alteration
         << "}";
}

class StaffTasksTest : public HostTest {
protected:
    // Both checks read the document, so they run before the base class tears down. ADD_FAILURE
    // does not stop, so every fault of a test is listed.
    void TearDown() override {
        for (const std::string& fault : host::EntryDetailFaults()) ADD_FAILURE() << fault;
        for (const std::string& fault : ShapeFaults()) ADD_FAILURE() << fault;
        HostTest::TearDown();
    }

    // An end measure of 0 stands for the last measure of the document, which is only known at the
    // time of the call.
    void SelectSlots(int startSlot, int endSlot, int startMeasure = 1, int endMeasure = 0) {
        if (endMeasure == 0) endMeasure = finale.MeasureCount();
        finale.Select(host::Region::Measures(startSlot, endSlot, startMeasure, endMeasure));
    }

    // Empty lines are dropped, so an index into the result counts non-empty lines: "a\n\nb" gives
    // "a" and "b".
    std::vector<std::string> StaffLines() const {
        std::vector<std::string> lines;
        std::string notation = finale.Notation();
        for (std::size_t start = 0; start < notation.size();) {
            std::size_t end = notation.find('\n', start);
            // A last line without a newline ends at the end of the text; start then moves past the
            // size and the loop stops.
            if (end == std::string::npos) end = notation.size();
            if (end > start) lines.push_back(notation.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // An entry-attached shape between two entries of layer 1 of a staff, made as the plug-in
    // makes shapes.
    void Slur(std::uint16_t staff, int leftIndex, int rightIndex) {
        EditScope edit("Slur");
        FCNoteEntryLayer layer(0, staff, 1, -1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(layer.Load());
        // Both indexes must name existing entries, because the pointers are used directly below.
        // The entries belong to the layer, which has to outlive their use.
        FCNoteEntry* left = layer.GetItemAt(leftIndex);
        FCNoteEntry* right = layer.GetItemAt(rightIndex);
        FCSmartShape shape;
        shape.SetEntryAttached(true);
        for (auto [segment, entry] :
             {std::pair{shape.GetLeftSegment(), left}, std::pair{shape.GetRightSegment(), right}}) {
            segment->SetStaff(staff);
            // Each end takes the measure of its own entry, so a slur may cross a barline.
            segment->SetMeasure(entry->GetMeasure());
        }
        ASSERT_TRUE(shape.SaveNewAttached(left, right));
        // The layer is saved last, so that any change attaching makes to the loaded entries is
        // written too.
        ASSERT_TRUE(layer.Save());
    }

    // The staff of each end of every shape, and whether the end's entry is in that staff.
    struct ShapeEnds {
        // Only the two staff numbers are held and compared; whether the entries really exist is
        // left to ShapeFaults.
        std::uint16_t leftStaff;
        std::uint16_t rightStaff;
        bool operator==(const ShapeEnds&) const = default;
    };
    std::vector<ShapeEnds> Shapes() const {
        std::vector<ShapeEnds> shapes;
        // Shapes of every kind are listed, in the order of the records. The staff of the left end
        // is at offset 6, that of the right end 30 bytes later.
        for (const auto& [keys, data] : finale.Records(ShapeTag)) {
            shapes.push_back({host::Read16(data.data() + 6), host::Read16(data.data() + 36)});
        }
        return shapes;
    }

    // The notes of the staves in every layer, sorted, so that two readings compare as multisets.
    std::vector<Sounding> Notes(const std::vector<std::uint16_t>& staves) const {
        // A Sounding does not name its staff. A note that moves between the listed staves leaves
        // the result the same, while a lost, doubled or shifted note changes it.
        std::vector<Sounding> notes;
        for (std::uint16_t staff : staves) {
            for (int measure = 1; measure <= finale.MeasureCount(); ++measure) {
                for (int layer = 0; layer < 4; ++layer) {
                    AppendNotes(staff, measure, layer, notes);
                }
            }
        }
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    // Entries of a cell of zero length that are not grace notes: what a half-done cut leaves.
    int ZeroLengthEntries(std::uint16_t staff, int measure) const {
        int count = 0;
        for (int layer = 0; layer < 4; ++layer) {
            host::Bytes entries = finale.Entries(staff, static_cast<std::uint16_t>(measure), layer);
            for (int index = 0; index < host::EntryCount(entries); ++index) {
                const std::uint8_t* entry = host::EntryAt(entries, index);
                // Grace notes are left out because a zero length is no fault in them.
                bool grace = (host::Read32(entry + host::entryfield::Flags) & host::GraceFlag) != 0;
                if (!grace && host::Read16(entry + host::entryfield::Duration) == 0) ++count;
            }
        }
        return count;
    }

    // Entry-attached shapes with an end on an entry that no cell holds.
    std::vector<std::string> ShapeFaults() const {
        // All entry numbers in the document are gathered first, over every staff, measure and
        // layer, since a shape may end on any of them.
        std::set<std::uint32_t> held;
        for (std::uint16_t staff : finale.StaffOrder()) {
            for (int measure = 1; measure <= finale.MeasureCount(); ++measure) {
                for (int layer = 0; layer < 4; ++layer) {
                    host::Bytes entries =
                        finale.Entries(staff, static_cast<std::uint16_t>(measure), layer);
                    for (int index = 0; index < host::EntryCount(entries); ++index) {
                        held.insert(host::Read32(host::EntryAt(entries, index) + 0));
                    }
                }
            }
        }
        std::vector<std::string> faults;
        for (const auto& [keys, data] : finale.Records(ShapeTag)) {
            // Shapes without the entry-attached bit are passed over; their ends are not checked
            // against entries.
            if ((host::Read32(data.data() + 2) & 0x40000000) == 0) continue;
            // 6 and 36 are where the two ends start. The entry number follows 4 bytes later, at 10
            // and 40.
            for (int end : {6, 36}) {
                std::uint32_t number = host::Read32(data.data() + end + 4);
                if (!held.contains(number)) {
                    // The shape's number is put together from two keys, the second one shifted up
                    // by 8 bits: 0x34 and 0x12 give 0x1234, printed as 4660.
                    faults.push_back("shape " + std::to_string(keys[0] | keys[1] << 8) +
                                     " ends on entry " + std::to_string(number) +
                                     ", which no cell holds");
                }
            }
        }
        return faults;
    }

private:
    // Notes are added to what the vector already holds, which is how Notes collects all its cells
    // in one list.
    void AppendNotes(std::uint16_t staff, int measure, int layer,
                     std::vector<Sounding>& notes) const {
        host::Bytes entries = finale.Entries(staff, static_cast<std::uint16_t>(measure), layer);
        for (int index = 0; index < host::EntryCount(entries); ++index) {
            const std::uint8_t* entry = host::EntryAt(entries, index);
            std::uint32_t flags = host::Read32(entry + host::entryfield::Flags);
            // Rests do not carry this flag and are skipped, so a staff filled with rests adds
            // nothing.
            if ((flags & host::NoteEntryFlag) == 0) continue;
            std::int32_t position =
                static_cast<std::int32_t>(host::Read32(entry + host::entryfield::Position));
            for (int note = 0; note < host::Read16(entry + host::entryfield::NoteCount); ++note) {
                const std::uint8_t* record = host::NoteAt(entry, note);
                // The fields are read as unsigned 16-bit values and cast back to signed, so 0xFFFF
                // becomes -1 and notes below the reference sort before those above it.
                notes.push_back({measure, position,
                                 static_cast<std::int16_t>(
                                     host::Read16(record + host::notefield::Displacement)),
                                 static_cast<std::int16_t>(
                                     host::Read16(record + host::notefield::Alteration))});
            }
        }
    }
};

}  // namespace stafftasks_testing
