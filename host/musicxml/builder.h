// A score's description made into a host document: parts and staves in score order, measures
// with their time and key, clefs as frame holds, voices of a staff to layers in the order they
// appear, events as entries with their tuplets, articulations, slurs, spanners, expressions and
// percussion note types.
#pragma once

#include <string>

#include "host/finale.h"
#include "host/musicxml/import.h"
#include "host/musicxml/reader.h"

namespace musicxml {

// Builds into the current document, which must be empty; music that does not fit the document
// throws ScoreError, what it cannot hold is added to the losses.
void BuildScore(host::Finale& finale, const std::string& file, ScoreRead& score, Losses& losses,
                const ImportOptions& options);

}  // namespace musicxml
