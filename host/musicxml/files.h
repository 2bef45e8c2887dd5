// Score files on disk: MusicXML text (.musicxml, .xml) and the compressed container (.mxl, a zip
// archive whose META-INF/container.xml names the score inside).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "host/musicxml/xmlstream.h"

namespace musicxml {

bool IsCompressedName(const std::string& path);

// Opens the file (plain or compressed) and lets `read` take its XML text piece by piece, so that
// the text is never held whole; throws ScoreError naming the file when it cannot be read.
using ReadText = std::function<void(const xmlstream::TextSource&)>;
void ReadScoreText(const std::string& path, const ReadText& read);

// The score's XML text whole.
std::string ReadScoreFile(const std::string& path);

// Lets `write` print the XML text into a temporary file beside the target, which replaces the
// target only when written whole (compressed when the name ends in .mxl, from a second
// temporary file that holds the text), so that the text is never held whole; throws
// ScoreError on failure.
using WriteText = std::function<void(std::FILE*)>;
void WriteScoreText(const std::string& path, const WriteText& write);

// Writes the text so.
void WriteScoreFile(const std::string& path, const std::string& xml);

// Whether two paths name one file (so that an output never replaces its input by accident).
bool SameFile(const std::string& first, const std::string& second);

}  // namespace musicxml
