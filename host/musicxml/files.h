// Score files on disk: MusicXML text (.musicxml, .xml) and the compressed container (.mxl, a zip
// archive whose META-INF/container.xml names the score inside).
#pragma once

#include <string>

namespace musicxml {

bool IsCompressedName(const std::string& path);

// The score's XML text; throws ScoreError naming the file when it cannot be read.
std::string ReadScoreFile(const std::string& path);

// Writes the text, compressed when the name ends in .mxl, through a temporary file beside the
// target that replaces it only when written whole; throws ScoreError on failure.
void WriteScoreFile(const std::string& path, const std::string& xml);

// Whether two paths name one file (so that an output never replaces its input by accident).
bool SameFile(const std::string& first, const std::string& second);

}  // namespace musicxml
