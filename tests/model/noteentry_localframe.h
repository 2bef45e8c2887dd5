// An entry frame held by the test itself, in the host's byte layout, for exercising entries
// and frame fix-ups without a score.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "host/frames.h"
#include "model/noteentry.h"
#include "shell/finaleapi.h"

namespace testing_frames {

// Braced lists fill the fields in this order: {-3, 1, 5} means displacement -3, raiseLower 1,
// noteID 5 and flags 0.
struct NoteFields {
    std::int16_t displacement = 0;
    std::int16_t raiseLower = 0;
    std::uint16_t noteID = 0;
    std::uint32_t flags = 0;
};

class LocalFrame {
public:
    // Goes into an entry's flags, where it tells a note entry from a rest. The same value in a
    // note's flags is the tie.
    static constexpr std::uint32_t NoteFlag = 0x40000000;

    explicit LocalFrame(int entryCount, std::uint16_t measure = 1, std::uint16_t layerIndex = 0)
        : records_(static_cast<std::size_t>(entryCount * fx::EntryRecordSize)) {
        header_.measure = measure;
        header_.layerIndex = layerIndex;
        header_.entryCount = static_cast<std::int16_t>(entryCount);
        // The records start zeroed and the vector is not resized afterwards, so this pointer stays
        // good for the life of the frame. A copied header would still point at the first frame's
        // records, hence the deleted copies.
        header_.entries = records_.data();
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

    fx::Frame* Header() { return &header_; }
    std::uint8_t* Record(int index) { return records_.data() + fx::EntryRecordSize * index; }

    // Writes the low byte first: 1024 (0x0400) in two bytes becomes 00 04. Neither index nor
    // offset is checked, so the caller must stay within the records.
    void Put(int index, int offset, std::uint32_t value, int size) {
        for (int at = 0; at < size; ++at) {
            Record(index)[offset + at] = static_cast<std::uint8_t>(value >> 8 * at);
        }
    }
    std::uint32_t Get(int index, int offset, int size) {
        std::uint32_t value = 0;
        for (int at = 0; at < size; ++at)
            value |= std::uint32_t{Record(index)[offset + at]} << 8 * at;
        return value;
    }

    // The note count comes from the list, so a call without notes writes 0. A test that fills
    // notes from a vector must set the count after this call. Note records beyond the list keep
    // the bytes they had.
    void SetEntry(int index, std::uint32_t number, std::uint16_t duration, std::uint32_t flags,
                  std::initializer_list<NoteFields> notes = {}) {
        Put(index, host::entryfield::Number, number, 4);
        Put(index, host::entryfield::Duration, duration, 2);
        Put(index, host::entryfield::Flags, flags, 4);
        Put(index, host::entryfield::NoteCount, static_cast<std::uint32_t>(notes.size()), 2);
        int note = 0;
        for (const NoteFields& fields : notes) SetNote(index, note++, fields);
    }
    // Leaves the count alone, which lets tests place leftovers behind the last counted note.
    // Signed fields pass through 16 bits first, so -3 is stored as FD FF.
    void SetNote(int index, int note, const NoteFields& fields) {
        int at = NoteOffset(note);
        Put(index, at + host::notefield::Displacement,
            static_cast<std::uint16_t>(fields.displacement), 2);
        Put(index, at + host::notefield::Alteration, static_cast<std::uint16_t>(fields.raiseLower),
            2);
        Put(index, at + host::notefield::ID, fields.noteID, 2);
        Put(index, at + host::notefield::Flags, fields.flags, 4);
    }
    std::uint32_t Flags(int index) { return Get(index, host::entryfield::Flags, 4); }
    std::uint16_t NoteCount(int index) {
        return static_cast<std::uint16_t>(Get(index, host::entryfield::NoteCount, 2));
    }
    std::uint16_t NoteID(int index, int note) {
        return static_cast<std::uint16_t>(Get(index, NoteOffset(note) + host::notefield::ID, 2));
    }
    std::uint32_t NoteFlags(int index, int note) {
        return Get(index, NoteOffset(note) + host::notefield::Flags, 4);
    }

    // A tuplet table element: entries first to last, the tuplet's number at its first entry,
    // and a description whose bytes all equal mark.
    void AddTuplet(std::int16_t first, std::int16_t last, std::uint16_t number, std::uint8_t mark) {
        std::vector<std::uint8_t> element(fx::TupletElementSize);
        element[0] = static_cast<std::uint8_t>(first);
        element[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(first) >> 8);
        element[2] = static_cast<std::uint8_t>(last);
        element[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(last) >> 8);
        // Just the low byte is written, so number must stay below 256; bytes 5 to 9 remain zero.
        element[4] = static_cast<std::uint8_t>(number);
        for (int at = 10; at < fx::TupletElementSize; ++at)
            element[static_cast<std::size_t>(at)] = mark;
        tuplets_.insert(tuplets_.end(), element.begin(), element.end());
        // The insertion may have moved the table, so the header's pointer is set again after each
        // element.
        header_.tuplets = tuplets_.data();
        header_.tupletCount = static_cast<std::int16_t>(tuplets_.size() / fx::TupletElementSize);
    }

    // Entry objects over every record, chained in record order after previous.
    std::vector<std::unique_ptr<FCNoteEntry>> MakeEntries(FCNoteEntry* previous = nullptr) {
        std::vector<std::unique_ptr<FCNoteEntry>> entries;
        for (int index = 0; index < header_.entryCount; ++index) {
            // Growing the vector moves the owning pointers, not the entries, so previous stays
            // valid. The entries refer to this frame's records and header and must not be used
            // after it is gone.
            entries.push_back(std::make_unique<FCNoteEntry>(Record(index), &header_, previous));
            previous = entries.back().get();
        }
        return entries;
    }

private:
    static int NoteOffset(int note) { return host::entryfield::Notes + host::NoteSize * note; }

    std::vector<std::uint8_t> records_;
    std::vector<std::uint8_t> tuplets_;
    fx::Frame header_{};
};

}  // namespace testing_frames
