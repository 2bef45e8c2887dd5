/*
 * Texts are turned into bytes and written as pieces of the current document, addressed by the
 * MusicXML space, a kind and a number (staff, measure or definition). Each writing function has a
 * reading counterpart that must use the same kind and byte layout; a piece that is not found comes
 * back as nullopt. DefinitionFor sits on top: it looks for an equal text before it keeps a new
 * one.
 */
#include "host/musicxml/keeping.h"

#include "host/session.h"

namespace musicxml {
namespace {

constexpr std::uint32_t StaffPartKind = 1;
constexpr std::uint32_t WrittenTimeKind = 5;  // apart from the kinds of definitions

// The argument only picks the const or non-const overload; the document is the current one,
// whichever Finale is passed.
host::Document& DocumentOf(host::Finale&) { return host::FinaleAccess::Current().document; }
const host::Document& DocumentOf(const host::Finale&) {
    return host::FinaleAccess::Current().document;
}

host::Piece KeptPiece(std::uint32_t kind, host::KeyOrder key) {
    return {host::Space::MusicXML, kind, key};
}

// Zero bytes separate the fields, so neither string may contain one: "P1", "Violin", 2 becomes P1,
// zero, Violin, zero, 2.
host::Bytes Joined(const std::string& first, const std::string& second, int number) {
    std::string text = first + '\0' + second + '\0' + std::to_string(number);
    return host::Bytes(text.begin(), text.end());
}

}  // namespace

void KeepStaffPart(host::Finale& finale, std::uint16_t staffID, const StaffPart& part) {
    DocumentOf(finale).Write(KeptPiece(StaffPartKind, staffID),
                             Joined(part.id, part.name, part.staffNumber));
}

std::optional<StaffPart> KeptStaffPart(const host::Finale& finale, std::uint16_t staffID) {
    const host::Bytes* bytes = DocumentOf(finale).Find(KeptPiece(StaffPartKind, staffID));
    if (bytes == nullptr) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    std::size_t first = text.find('\0');
    // With no first separator, npos + 1 wraps to 0 and this search fails too; the check below
    // covers both.
    std::size_t second = text.find('\0', first + 1);
    if (first == std::string::npos || second == std::string::npos) return std::nullopt;
    // The number runs to the end of the text; std::stoi throws if no digits lead it.
    return StaffPart{text.substr(0, first), text.substr(first + 1, second - first - 1),
                     std::stoi(text.substr(second + 1))};
}

void KeepWrittenTime(host::Finale& finale, std::uint16_t measure, const std::string& written) {
    DocumentOf(finale).Write(KeptPiece(WrittenTimeKind, measure),
                             host::Bytes(written.begin(), written.end()));
}

std::optional<std::string> KeptWrittenTime(const host::Finale& finale, std::uint16_t measure) {
    const host::Bytes* bytes = DocumentOf(finale).Find(KeptPiece(WrittenTimeKind, measure));
    if (bytes == nullptr) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void KeepDefinition(host::Finale& finale, DefinitionKind kind, std::uint16_t number,
                    const std::string& text) {
    DocumentOf(finale).Write(KeptPiece(static_cast<std::uint32_t>(kind), number),
                             host::Bytes(text.begin(), text.end()));
}

std::optional<std::string> KeptDefinition(const host::Finale& finale, DefinitionKind kind,
                                          std::uint16_t number) {
    const host::Bytes* bytes =
        DocumentOf(finale).Find(KeptPiece(static_cast<std::uint32_t>(kind), number));
    if (bytes == nullptr) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Equal texts of one kind share a number, found by a linear search. Numbering starts at 1.
std::uint16_t DefinitionFor(host::Finale& finale, DefinitionKind kind, const std::string& text) {
    const auto& kept =
        DocumentOf(finale).Pieces(host::Space::MusicXML, static_cast<std::uint32_t>(kind));
    std::uint16_t last = 0;
    for (const auto& [number, bytes] : kept) {
        if (std::string(bytes->begin(), bytes->end()) == text) {
            return static_cast<std::uint16_t>(number);
        }
        last = static_cast<std::uint16_t>(number);
    }
    // One past the last number visited, so it is free only if the pieces come in ascending order:
    // after 1, 2, 5 it is 6, and the gap stays unused.
    auto number = static_cast<std::uint16_t>(last + 1);
    KeepDefinition(finale, kind, number, text);
    return number;
}

}  // namespace musicxml
