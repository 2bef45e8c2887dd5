#include "host/musicxml/import.h"

#include <stdexcept>

#include "host/musicxml/builder.h"
#include "host/musicxml/files.h"
#include "host/musicxml/reader.h"

namespace musicxml {

Warnings ImportScore(host::Finale& finale, const std::string& xml, const std::string& fileName,
                     const ImportOptions& options) {
    if (!finale.StaffOrder().empty() || finale.MeasureCount() != 0) {
        throw std::logic_error("a score is imported into an empty document");
    }
    Losses losses;
    ScoreRead score = ReadScore(xml, fileName, losses);
    BuildScore(finale, fileName, score, losses, options);
    return losses.Take();
}

Warnings ImportFile(host::Finale& finale, const std::string& path, const ImportOptions& options) {
    return ImportScore(finale, ReadScoreFile(path), path, options);
}

}  // namespace musicxml
