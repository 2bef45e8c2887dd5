/*
 * Turns MusicXML text, held in a string or pulled from a file, into a document in two stages: the
 * score is read into a structure of its own, then built into the document. Both stages add to one
 * record of losses, which becomes the returned warnings.
 */
#include "host/musicxml/import.h"

#include <stdexcept>

#include "host/musicxml/builder.h"
#include "host/musicxml/files.h"
#include "host/musicxml/reader.h"

namespace musicxml {

namespace {

template <typename Text>
Warnings Import(host::Finale& finale, const Text& text, const std::string& fileName,
                const ImportOptions& options) {
    // Checked before any text is read; a filled document is the caller's mistake, hence
    // logic_error and not ScoreError.
    if (!finale.StaffOrder().empty() || finale.MeasureCount() != 0) {
        throw std::logic_error("a score is imported into an empty document");
    }
    Losses losses;
    ScoreRead score = ReadScore(text, fileName, losses);
    BuildScore(finale, fileName, score, losses, options);
    return losses.Take();
}

}  // namespace

Warnings ImportScore(host::Finale& finale, const std::string& xml, const std::string& fileName,
                     const ImportOptions& options) {
    return Import(finale, xml, fileName, options);
}

// The file's text is read as the score is, never whole.
Warnings ImportFile(host::Finale& finale, const std::string& path, const ImportOptions& options) {
    // Filled inside the callback, which ReadScoreText runs before it returns.
    Warnings warnings;
    ReadScoreText(path, [&](const xmlstream::TextSource& source) {
        warnings = Import(finale, source, path, options);
    });
    return warnings;
}

}  // namespace musicxml
