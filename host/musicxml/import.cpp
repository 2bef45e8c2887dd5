#include "host/musicxml/import.h"

#include <cstdint>
#include <stdexcept>

#include "host/musicxml/builder.h"
#include "host/musicxml/files.h"
#include "host/musicxml/reader.h"

namespace musicxml {

namespace {

template <typename Text>
Warnings Import(host::Finale& finale, const Text& text, const std::string& fileName,
                const ImportOptions& options) {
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

// The file's text is read as the score is, never whole. Reading the text and building the
// document are each half of the progress: the reading goes by the text's bytes, the building by
// measures.
Warnings ImportFile(host::Finale& finale, const std::string& path, const ImportOptions& options) {
    Warnings warnings;
    ReadScoreText(path, [&](const xmlstream::TextSource& source, std::uint64_t size) {
        if (!options.progress) {
            warnings = Import(finale, source, path, options);
            return;
        }
        std::size_t read = 0;
        auto total = static_cast<std::size_t>(2 * size);
        xmlstream::TextSource counted = [&](char* buffer, std::size_t wanted) {
            std::size_t got = source(buffer, wanted);
            read += got;
            options.progress(read, total);
            return got;
        };
        ImportOptions building = options;
        building.progress = [&options](std::size_t done, std::size_t measures) {
            options.progress(measures + done, 2 * measures);
        };
        warnings = Import(finale, counted, path, building);
    });
    return warnings;
}

}  // namespace musicxml
