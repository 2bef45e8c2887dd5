// Entry details as the host keeps them: records keyed by entry number and increment, found by
// the host only when the entry carries the flag bits of their kind.
//
// What the host holds to:
// - An entry that leaves the document (its cell's frame is saved without it and no other cell
//   holds its number) takes its detail records with it, in the same edit, as Finale does; no
//   detail of an erased entry survives, and cancelling or undoing brings both back.
// - A flag bit without a record is harmless: the host looks and finds nothing.
// - A record whose entry lacks its kind's flag, or whose entry no cell holds, is one the host
//   would never show. The host does not refuse making such a record (the plug-in saves the
//   records first and the frame with the flags after), but EntryDetailFaults lists every one
//   left in the document, so that tests can ask for none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"

namespace host {

struct EntryDetailKind {
    std::uint32_t tag;
    const char* name;
    std::uint32_t entryFlags;   // bits of the entry's flags that must be set
    std::uint16_t secondFlags;  // bits of the entry's second flags word that must be set
};

const std::vector<EntryDetailKind>& EntryDetailKinds();

// Called as a cell's stored entries change from `before` to `after`: removes every detail
// record of the entries that no cell of the document holds any more.
void RemoveDetailsOfLeavingEntries(HostState& state, const Bytes& before, const Bytes& after);

// The detail records of the current document that the host would not show, one line each.
std::vector<std::string> EntryDetailFaults();

}  // namespace host
