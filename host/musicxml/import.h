// MusicXML (partwise) into a host document: parts and staves in score order, measures with their
// time and key, clefs as frame holds, voices of a staff to layers in the order they appear, notes,
// chords, rests, tuplets, grace notes, ties and frozen stems as entries, slurs as entry-attached
// smart shapes, articulations and fermatas as articulation records, dynamics and words as
// expressions, unpitched notes on percussion staves.
#pragma once

#include <string>

#include "host/finale.h"
#include "host/musicxml/report.h"

namespace musicxml {

// Builds the score into the current document, which must be empty (Finale::NewDocument). A file
// that cannot be read throws ScoreError naming the file, part and measure; music the document
// cannot hold is left out and reported, one warning for each kind of thing in each measure.
Warnings ImportScore(host::Finale& finale, const std::string& xml, const std::string& fileName);

// The text without processing instructions after the XML declaration: Finale writes some, they
// say nothing about the music, and the parser takes them for misplaced declarations.
std::string WithoutProcessingInstructions(const std::string& xml);

// Reads the file (plain or compressed) and imports it.
Warnings ImportFile(host::Finale& finale, const std::string& path);

}  // namespace musicxml
