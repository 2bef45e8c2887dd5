// The stand-in's state behind the driver API and the FX_ functions, and the bookkeeping every
// FX_ function shares: counting the call, refusing it as a protocol violation, and changing
// the document under the open edit's journal.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/finale.h"
#include "host/journal.h"
#include "shell/finaleapi.h"

namespace host {

constexpr std::uint32_t ApiStamp = 0x12050000;
// From this version on texts pass as UTF-16.
constexpr std::uint32_t FirstUnicodeHost = 0x11000000;

struct Finale::State {
    std::uint32_t hostVersion = 0x12050000;
    std::int16_t lastDocumentNumber = 0;
    Document document{0};
    std::optional<Journal> edit;
    History history;
    std::vector<std::string> violations;
    std::map<std::string, int> calls;
    std::map<std::int32_t, std::u16string> folders;
    std::map<std::int32_t, PercussionMap> percussionMaps;
};

struct FinaleAccess {
    using State = Finale::State;
    static State& Current() { return *Finale::Instance().state_; }
};

using HostState = FinaleAccess::State;

// Counts a call of an FX_ function and gives the state it works on.
HostState& Enter(const char* function);
// Logs what was wrong with a call and gives the refusal.
fx::Result16 Refuse(HostState& state, const char* function, const std::string& what);
// Refuses a call whose stamp is not the API stamp; true when the stamp is right.
bool CheckApiStamp(HostState& state, const char* function, fx::Stamp stamp);
// Changes a piece of the current document, journaled when an edit is open.
void Change(HostState& state, const Piece& piece, PieceState after);

std::string Hex(std::uint32_t value);

}  // namespace host
