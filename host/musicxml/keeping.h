// What a MusicXML score has that the host's records do not hold, kept in the document's own
// MusicXML space so that edits, undo and copies of the document carry it: which part each staff
// belongs to, and the texts behind expression and articulation definitions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/finale.h"

namespace musicxml {

struct StaffPart {
    std::string id;
    std::string name;
    int staffNumber = 1;  // the staff's number within its part, from 1
};

void KeepStaffPart(host::Finale& finale, std::uint16_t staffID, const StaffPart& part);
std::optional<StaffPart> KeptStaffPart(const host::Finale& finale, std::uint16_t staffID);

// The time signature a measure shows where its music needs another ("4/4" over five quarters).
void KeepWrittenTime(host::Finale& finale, std::uint16_t measure, const std::string& written);
std::optional<std::string> KeptWrittenTime(const host::Finale& finale, std::uint16_t measure);

// A definition's MusicXML meaning: the element name (and text, for words).
// Lyric lines and syllables are kept as definitions too: a line as its number and name, a tab
// between; a syllable as its text.
enum class DefinitionKind : std::uint32_t {
    Expression = 2,
    Articulation = 3,
    Instrument = 4,
    LyricLine = 6,
    LyricSyllable = 7,
};
void KeepDefinition(host::Finale& finale, DefinitionKind kind, std::uint16_t number,
                    const std::string& text);
std::optional<std::string> KeptDefinition(const host::Finale& finale, DefinitionKind kind,
                                          std::uint16_t number);
// The number of the definition with this text, a new one when there is none.
std::uint16_t DefinitionFor(host::Finale& finale, DefinitionKind kind, const std::string& text);

}  // namespace musicxml
