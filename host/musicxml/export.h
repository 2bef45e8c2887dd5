// A host document as MusicXML 4.0 (partwise): the staves of each remembered part (a staff the
// import did not make is a part of its own), measures with their attributes, the layers of each
// staff as voices (voice-2 passages as voices of their own), the records that point at entries,
// and measure-attached spanners as directions at their ends. Records whose entries no longer
// exist are left out and reported.
#pragma once

#include <string>

#include "host/finale.h"
#include "host/musicxml/progress.h"
#include "host/musicxml/report.h"

namespace musicxml {

struct ExportOptions {
    // Each note and rest in the colour of its layer (LayerColor), so that a rendering shows
    // which layer holds what.
    bool colorLayers = false;
    // Told of each measure of each part written.
    Progress progress;
};

// The colour of a layer (0-based) as MusicXML writes it; voice 2 is a lighter shade.
std::string LayerColor(int layer, bool voiceTwo);

std::string ExportScore(const host::Finale& finale, Warnings& warnings,
                        const ExportOptions& options = {});

// Exports and writes the file atomically, compressed when its name ends in .mxl.
void ExportFile(const host::Finale& finale, const std::string& path, Warnings& warnings,
                const ExportOptions& options = {});

}  // namespace musicxml
