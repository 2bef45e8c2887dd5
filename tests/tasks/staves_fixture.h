// What the staff tasks' tests share: a selection read as the tasks read it, each operation in
// an edit, the staves of the result in the compact notation, and at the end no detail, shape
// or mark left without what it names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "platform/standin/userdriver.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace staves_testing {

constexpr std::uint32_t ArticulationDefTag = 0x4F044958;
// Bytes of one entry record. A cell's entries lie one after the other, so entry n starts at n *
// EntrySize.
constexpr int EntrySize = 146;

// Base of the staff task tests. Its TearDown checks the document after each test, so a test that
// passes its own checks still fails if it leaves dangling records behind.
class StavesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        win32standin::ResetDesktop();
    }

    // The checks come before the base's TearDown because they still read the document. They record
    // failures without returning, so the base's part runs in any case. A queued message box answer
    // that no box used up counts as a failure too.
    void TearDown() override {
        for (const std::string& fault : host::EntryDetailFaults()) ADD_FAILURE() << fault;
        ExpectEveryShapeHeld();
        EXPECT_EQ(win32standin::QueuedMessageBoxAnswers(), 0u) << "answers left unasked";
        HostTest::TearDown();
    }

    // Slots and measures count from 1, with the ends included. A negative endMeasure stands for
    // the last measure, so Select(1, 1) takes the whole top staff. The selection stays set in the
    // host, which is what callers that drop the returned region rely on.
    FCMusicRegion Select(int startSlot, int endSlot, int startMeasure = 1, int endMeasure = -1) {
        if (endMeasure < 0) endMeasure = finale.MeasureCount();
        finale.Select(host::Region::Measures(startSlot, endSlot, startMeasure, endMeasure));
        FCMusicRegion region;
        EXPECT_TRUE(region.SetCurrentSelection());
        return region;
    }

    // One line per staff, without the staff's header and the first measure's default time
    // and key.
    std::vector<std::string> Staves() const {
        std::vector<std::string> lines;
        std::string notation = finale.Notation();
        // A final line break adds no empty line, since start then equals the size and the loop
        // ends. Text without one is read up to its end.
        for (std::size_t start = 0; start < notation.size();) {
            std::size_t end = notation.find('\n', start);
            if (end == std::string::npos) end = notation.size();
            std::string line = notation.substr(start, end - start);
            // Everything before the first barline is the header: "staff bass | C3w |" becomes "|
            // C3w |". A line without a barline becomes empty.
            std::size_t bar = line.find('|');
            if (bar == std::string::npos) bar = line.size();
            line = line.substr(bar);
            // The printer states the first measure's time and key.
            if (line.rfind("| 4/4 key 0 ", 0) == 0) line = "| " + line.substr(12);
            // The prefix cut above is 12 characters long, so "| 4/4 key 0 C5w |" ends up as "| C5w
            // |". A different time or key does not match and stays in the line.
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }

    // Slots count from 1. One outside the score gives an empty string, so the comparison in the
    // test fails instead of reading past the list.
    std::string Staff(int slot) const {
        std::vector<std::string> lines = Staves();
        return slot >= 1 && slot <= static_cast<int>(lines.size()) ? lines[slot - 1] : "";
    }

    // Visits every staff in the order, every measure and all four layers, and collects the number
    // in the first four bytes of each entry record.
    std::set<std::uint32_t> HeldEntryNumbers() const {
        std::set<std::uint32_t> held;
        for (std::uint16_t staff : finale.StaffOrder()) {
            for (int measure = 1; measure <= finale.MeasureCount(); ++measure) {
                for (int layer = 0; layer < 4; ++layer) {
                    host::Bytes entries =
                        finale.Entries(staff, static_cast<std::uint16_t>(measure), layer);
                    // The bound lets in whole records only, and an empty cell gives no round at
                    // all.
                    for (std::size_t at = 0; at + EntrySize <= entries.size(); at += EntrySize) {
                        held.insert(bytes::Read32(entries.data() + at, 0));
                    }
                }
            }
        }
        return held;
    }

    // Entry-attached shapes end on held entries; marks name shapes that exist.
    void ExpectEveryShapeHeld() const {
        // Entries are collected first and shape numbers during the first loop, because the mark
        // loops need the full set of shapes.
        std::set<std::uint32_t> held = HeldEntryNumbers();
        std::set<std::uint16_t> shapes;
        for (const auto& [keys, data] : finale.Records(ShapeTag)) {
            // The number is in the first two key bytes, low byte first: 0x2C and 0x01 give 300.
            std::uint16_t number = static_cast<std::uint16_t>(keys[0] | keys[1] << 8);
            shapes.insert(number);
            // Shapes without this bit are not attached to entries. Their number is already noted
            // above, so marks may still name them.
            if ((bytes::Read32(data.data(), 2) & 0x40000000) == 0) continue;
            // The two ends of the shape start at bytes 6 and 36, each with its entry number four
            // bytes in, so bytes 10 and 40 are read.
            for (int segment : {6, 36}) {
                std::uint32_t entry = bytes::Read32(data.data(), segment + 4);
                EXPECT_TRUE(held.contains(entry))
                    << "shape " << number << " ends on entry " << entry << ", which no cell holds";
            }
        }
        for (const auto& [keys, data] : finale.Records(MeasureMarkTag)) {
            std::uint16_t shape = bytes::Read16(data.data(), 0);
            // A measure mark may hold 0 instead of a shape. The entry marks below get no such
            // exception.
            EXPECT_TRUE(shape == 0 || shapes.contains(shape))
                << "a measure mark names shape " << shape << ", which is gone";
        }
        for (const auto& [keys, data] : finale.Records(EntryMarkTag)) {
            std::uint16_t shape = bytes::Read16(data.data(), 0);
            EXPECT_TRUE(shapes.contains(shape))
                << "an entry mark names shape " << shape << ", which is gone";
        }
    }

    // The measures whose marks name the shape, with their center shape numbers.
    std::vector<std::pair<int, int>> MeasureMarksOf(std::uint16_t shape) const {
        std::vector<std::pair<int, int>> marks;
        for (const auto& [keys, data] : finale.Records(MeasureMarkTag)) {
            if (bytes::Read16(data.data(), 0) != shape) continue;
            marks.emplace_back(keys[0] | keys[1] << 8, bytes::Read16(data.data(), 2));
        }
        return marks;
    }

    std::vector<std::uint16_t> ShapeNumbers() const {
        std::vector<std::uint16_t> numbers;
        for (const auto& [keys, data] : finale.Records(ShapeTag)) {
            numbers.push_back(static_cast<std::uint16_t>(keys[0] | keys[1] << 8));
        }
        return numbers;
    }

    // The index counts within one cell and must name an entry that is there, as it goes straight
    // into the offset: index 2 reads at byte 292.
    std::uint32_t EntryNumber(std::uint16_t staff, std::uint16_t measure, int layerIndex,
                              int index) const {
        host::Bytes entries = finale.Entries(staff, measure, layerIndex);
        return bytes::Read32(entries.data() + EntrySize * index, 0);
    }

    // An entry-attached slur between two entries of one staff's layer, made as the host's
    // import makes them; its number.
    std::uint16_t AddSlur(std::uint16_t staff, int leftMeasure, int leftIndex, int rightMeasure,
                          int rightIndex, int layerIndex = 0, int rightLayerIndex = -1) {
        // Without a layer of its own the right end lies in the left end's layer.
        if (rightLayerIndex < 0) rightLayerIndex = layerIndex;
        EditScope edit("Slur");
        // One loader per frame, so that saving one does not write over the other's bits.
        FCNoteEntryLayer left(layerIndex, staff, leftMeasure,
                              layerIndex == rightLayerIndex ? rightMeasure : leftMeasure);
        // Loaded and saved only if the ends are in different layers. Otherwise the left loader
        // already reaches to rightMeasure and serves both ends.
        FCNoteEntryLayer right(rightLayerIndex, staff, rightMeasure, rightMeasure);
        bool oneLoader = layerIndex == rightLayerIndex;
        EXPECT_TRUE(left.Load() && (oneLoader || right.Load()));
        FCNoteEntry* from = left.GetItemAt(leftIndex);
        FCNoteEntry* to = oneLoader ? nullptr : right.GetItemAt(rightIndex);
        if (oneLoader) {
            // Positions run on across measures, while rightIndex counts from the start of
            // rightMeasure. With four entries in the left measure and a slur to index 1 of the
            // next, the first match is at position 4 and the slur ends at position 5.
            for (int position = 0; position < left.GetCount() && to == nullptr; ++position) {
                FCNoteEntry* entry = left.GetItemAt(position);
                if (entry->GetMeasure() != rightMeasure) continue;
                to = left.GetItemAt(position + rightIndex);
            }
        }
        FCSmartShape shape;
        shape.SetEntryAttached(true);
        for (FCSmartShapeSegment* segment : {shape.GetLeftSegment(), shape.GetRightSegment()}) {
            segment->SetStaff(staff);
        }
        shape.GetLeftSegment()->SetMeasure(static_cast<std::int16_t>(leftMeasure));
        shape.GetRightSegment()->SetMeasure(static_cast<std::int16_t>(rightMeasure));
        EXPECT_TRUE(shape.SaveNewAttached(from, to));
        // Saved after the shape, so that what attaching it changed in the loaded entries reaches
        // the document.
        EXPECT_TRUE(left.Save() && (oneLoader || right.Save()));
        return shape.GetItemNo();
    }

    // Every message box shown so far, caption and text in one line each.
    std::vector<std::u16string> Messages() const {
        std::vector<std::u16string> shown;
        for (const auto& box : win32standin::MessageBoxesShown()) {
            shown.push_back(box.caption + u": " + box.text);
        }
        return shown;
    }
};

}  // namespace staves_testing
