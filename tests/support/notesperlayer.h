// Where the notes of a score are, in one line a test can compare.
#pragma once

#include <cstdint>
#include <string>

#include "host/bytes.h"
#include "host/finale.h"
#include "host/frames.h"

// Notes per staff and layer, "staff.layer=count", staves in score order, empty layers left out.
// Read back from MusicXML, a staff's layers are its voices in order of appearance: music moved
// to layer 4 of a staff whose other layers are empty comes back as layer 1.
inline std::string NotesPerLayer(const host::Finale& finale) {
    std::string text;
    int staff = 0;
    for (std::uint16_t staffID : finale.StaffOrder()) {
        ++staff;
        for (int layer = 0; layer < host::MaximumLayers; ++layer) {
            int notes = 0;
            for (int m = 1; m <= finale.MeasureCount(); ++m) {
                host::Bytes entries = finale.Entries(staffID, static_cast<std::uint16_t>(m), layer);
                for (int i = 0; i < host::EntryCount(entries); ++i) {
                    const std::uint8_t* entry = host::EntryAt(entries, i);
                    if ((host::Read32(entry + host::entryfield::Flags) & host::NoteEntryFlag) !=
                        0) {
                        notes += host::Read16(entry + host::entryfield::NoteCount);
                    }
                }
            }
            if (notes > 0) {
                text += (text.empty() ? "" : " ") + std::to_string(staff) + "." +
                        std::to_string(layer + 1) + "=" + std::to_string(notes);
            }
        }
    }
    return text;
}
