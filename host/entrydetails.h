// Entry details as the host keeps them: records keyed by entry number and increment, found by
// the host only when the entry carries the flag bits of their kind.
//
// What the host holds to:
// - The host never deletes a record on its own: whoever erases an entry deletes or re-homes its
//   details, the smart shapes attached to it and their marks and center shapes. What still
//   points at an entry no cell holds when an edit ends is a protocol violation
//   (DanglingAttachments).
// - A flag bit without a record is harmless: the host looks and finds nothing.
// - A record whose entry lacks its kind's flag, or whose entry no cell holds, is one the host
//   would never show. The host does not refuse making such a record (the plug-in saves the
//   records first and the frame with the flags after), but EntryDetailFaults lists every one
//   left in the document, so that tests can ask for none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/journal.h"
#include "host/session.h"

namespace host {

struct EntryDetailKind {
    std::uint32_t tag;
    const char* name;
    std::uint32_t entryFlags;   // bits of the entry's flags that must be set
    std::uint16_t secondFlags;  // bits of the entry's second flags word that must be set
};

const std::vector<EntryDetailKind>& EntryDetailKinds();

// Every detail and entry-attached smart shape of the document that points at an entry no cell
// holds, one line each; with an edit, also every center shape and mark of a shape the edit
// deleted. (A mark of a shape that was never there is the fixture's, not the plug-in's.)
std::vector<std::string> DanglingAttachments(const Document& document,
                                             const Journal* edit = nullptr);

// The detail records of the current document that the host would not show, one line each.
std::vector<std::string> EntryDetailFaults();

}  // namespace host
