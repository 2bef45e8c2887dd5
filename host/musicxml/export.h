// A host document as MusicXML 4.0 (partwise): the staves of each remembered part (a staff the
// import did not make is a part of its own), measures with their attributes, the layers of each
// staff as voices (voice-2 passages as voices of their own), the records that point at entries,
// and measure-attached spanners as directions at their ends. Records whose entries no longer
// exist are left out and reported.
#pragma once

#include <string>

#include "host/finale.h"
#include "host/musicxml/report.h"

namespace musicxml {

std::string ExportScore(const host::Finale& finale, Warnings& warnings);

// Exports and writes the file atomically, compressed when its name ends in .mxl.
void ExportFile(const host::Finale& finale, const std::string& path, Warnings& warnings);

}  // namespace musicxml
