// What the host holds of a cell, read around the plug-in's back, for the loader tests.
#pragma once

#include <cstdint>
#include <vector>

#include "host/finale.h"
#include "host/frames.h"
#include "model/records.h"

namespace testing_scores {

// Counts and lists the entries of one layer in one cell straight from the bytes the host returns,
// so that tests can compare the stored score with what the loaders report. The functions ask the
// host for a packed run of records of host::EntrySize bytes and take single fields out of it.
// Their lists follow record order, so the same position in two lists means the same entry as long
// as the host's data does not change between the calls.
inline int HostEntryCount(const host::Finale& finale, std::uint16_t staff, std::uint16_t measure,
                          int layerIndex) {
    return static_cast<int>(finale.Entries(staff, measure, layerIndex).size() / host::EntrySize);
}

inline std::vector<int> HostDurations(const host::Finale& finale, std::uint16_t staff,
                                      std::uint16_t measure, int layerIndex) {
    host::Bytes entries = finale.Entries(staff, measure, layerIndex);
    std::vector<int> durations;
    // The bound admits whole records only; a shorter remainder at the end is not read.
    for (std::size_t at = 0; at + host::EntrySize <= entries.size(); at += host::EntrySize) {
        durations.push_back(bytes::Read16(entries.data() + at, host::entryfield::Duration));
    }
    return durations;
}

// The displacement of each entry's first note; rests give 100.
inline std::vector<int> HostPitches(const host::Finale& finale, std::uint16_t staff,
                                    std::uint16_t measure, int layerIndex) {
    host::Bytes entries = finale.Entries(staff, measure, layerIndex);
    std::vector<int> pitches;
    for (std::size_t at = 0; at + host::EntrySize <= entries.size(); at += host::EntrySize) {
        const std::uint8_t* entry = entries.data() + at;
        bool note = (bytes::Read32(entry, host::entryfield::Flags) & 0x40000000) != 0;
        // The displacement is read from the start of the entry's notes, so a chord is represented
        // by its first note alone.
        pitches.push_back(note ? bytes::ReadSigned16(entry, host::entryfield::Notes) : 100);
    }
    return pitches;
}

inline std::vector<std::uint32_t> HostNumbers(const host::Finale& finale, std::uint16_t staff,
                                              std::uint16_t measure, int layerIndex) {
    host::Bytes entries = finale.Entries(staff, measure, layerIndex);
    std::vector<std::uint32_t> numbers;
    for (std::size_t at = 0; at + host::EntrySize <= entries.size(); at += host::EntrySize) {
        numbers.push_back(bytes::Read32(entries.data() + at, host::entryfield::Number));
    }
    return numbers;
}

}  // namespace testing_scores
