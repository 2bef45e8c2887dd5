// MusicXML (partwise) into a host document: parts and staves in score order, measures with their
// time and key, clefs as frame holds, voices of a staff to layers in the order they appear, notes,
// chords, rests, tuplets, grace notes, ties and frozen stems as entries, slurs as entry-attached
// smart shapes, wedges, octave shifts, pedals, brackets and dashes as measure-attached ones
// (each end at its staff, measure and position), articulations and fermatas as articulation
// records, dynamics and words as expressions, unpitched notes on percussion staves.
#pragma once

#include <filesystem>
#include <string>

#include "host/finale.h"
#include "host/musicxml/progress.h"
#include "host/musicxml/report.h"

namespace musicxml {

struct ImportOptions {
    // A staff's second voice as voice 2 of layer 1 rather than as layer 2: passages that start
    // with the voice-1 note at their first note's onset. A measure where it cannot be so keeps
    // it in layer 2, with a warning.
    bool voiceTwoInLayerOne = false;
    // Where the note names of each percussion staff's map are written; without a folder the
    // percussion staves get no map, and no instrument plays their layers.
    std::filesystem::path noteNameFolder;
    // Told of each measure of each part built into the document.
    Progress progress;
};

// Builds the score into the current document, which must be empty (Finale::NewDocument). A file
// that cannot be read throws ScoreError naming the file, part and measure; music the document
// cannot hold is left out and reported, one warning for each kind of thing in each measure.
Warnings ImportScore(host::Finale& finale, const std::string& xml, const std::string& fileName,
                     const ImportOptions& options = {});

// Reads the file (plain or compressed) and imports it.
Warnings ImportFile(host::Finale& finale, const std::string& path,
                    const ImportOptions& options = {});

}  // namespace musicxml
