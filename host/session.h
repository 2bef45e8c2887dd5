// The stand-in's state behind the driver API and the FX_ functions, and the bookkeeping every
// FX_ function shares: counting the call, refusing it as a protocol violation, and changing
// the document under the open edit's journal.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/clipboard.h"
#include "host/document.h"
#include "host/finale.h"
#include "host/journal.h"
#include "host/versions.h"
#include "shell/finaleapi.h"

namespace host {

constexpr std::uint32_t ApiStamp = NewestHost;

// A frame the plug-in holds: the header it sees and the buffers its pointers name. The buffers
// are replaced, never resized, when entries are inserted or deleted, and are exactly their size,
// so that a stale pointer or a write past the end shows.
// Every frame lent is new memory, so it holds no more than the checks need.
struct LentFrame {
    fx::EntryFrame header{};
    // The host's fields of the header as handed out, to see them changed.
    struct HostFields {
        std::uint16_t hostField4 = 0;
        std::uint16_t hostField12 = 0;
        std::uint16_t readOnly = 0;
    } handedOut;
    Bytes entries;
    Bytes tuplets;
    // What makes the frame current: the edit it was lent in (0 for none), the cell it stands
    // for, and the host's save clock when it last matched that cell.
    KeyOrder cell = 0;
    std::uint64_t matchedAt = 0;
    std::uint32_t edit = 0;
    // From FX_LoadTGF until FX_FreeTGF.
    bool lent = false;
};

// Every frame lent in a document, for the rest of it: a freed frame keeps its address, so that
// a stale pointer is never taken for a newer frame. They are made in blocks, since a document
// lends many, and one allocation each would leave them strewn among the entries' buffers. The
// store also finds the frame a pointer names, so that lending and freeing allocate nothing.
class FrameStore {
public:
    // A new frame, lent, at an address no other frame of the document had.
    LentFrame& Make();
    // The lent frame whose header `frame` points to; none for any other pointer, also one to a
    // freed frame.
    LentFrame* FindLent(const fx::EntryFrame* frame);
    void Free(LentFrame& lent);
    int LentCount() const { return lentCount_; }
    void Clear();

private:
    static constexpr std::size_t BlockSize = 256;
    // Each reserved to the block size and never grown past it, so frames keep their addresses;
    // a frame is made only when lent.
    std::vector<std::vector<LentFrame>> blocks_;
    // The blocks' indexes by the address of their frames, to find the block a pointer falls in.
    std::vector<std::pair<std::uintptr_t, std::size_t>> blocksByAddress_;
    int lentCount_ = 0;
};

// A dialog FX_Dialog opened: the plug-in's procedure and the user data it gets back.
struct DialogBinding {
    HWND dialog{};
    fx::DialogProcedure procedure = nullptr;
    void* userData = nullptr;
};

// How often each FX_ function was called, by the address of its name, which every FX_ call
// passes: counting costs no string. The same name at two addresses counts under both; Of adds
// them up. Every call counts, so the names last counted are looked at before the map.
class CallCounts {
public:
    CallCounts() = default;
    // The recent names point into the map.
    CallCounts(const CallCounts&) = delete;
    CallCounts& operator=(const CallCounts&) = delete;

    void Count(const char* function) {
        Recent& recent = recent_[RecentSlot(function)];
        if (recent.function == function) {
            ++*recent.count;
        } else {
            CountAnew(function, recent);
        }
    }
    int Of(const std::string& functionName) const;
    void Clear();

private:
    struct Recent {
        const char* function = nullptr;
        int* count = nullptr;
    };
    static constexpr int RecentBits = 6;
    static std::size_t RecentSlot(const char* function) {
        auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(function));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15u) >> (64 - RecentBits));
    }
    void CountAnew(const char* function, Recent& recent);

    std::unordered_map<const char*, int> counts_;
    std::array<Recent, std::size_t{1} << RecentBits> recent_{};
};

struct Finale::State {
    std::uint32_t hostVersion = NewestHost;
    std::int16_t lastDocumentNumber = 0;
    Document document{0};
    std::optional<Journal> edit;
    // Counts the edits started, so that a frame knows the edit it was lent in.
    std::uint32_t editSerial = 0;
    History history;
    std::vector<std::string> violations;
    CallCounts calls;
    int writes = 0;
    int failingWrite = 0;
    std::map<std::int32_t, std::u16string> folders;
    std::map<std::int32_t, PercussionMap> percussionMaps;

    // Not document state: entry numbers stay used after a cancel or an undo.
    std::uint32_t lastEntryNumber = 0;
    // Frames handed out by FX_LoadTGF, lent until FX_FreeTGF.
    FrameStore frames;
    // Ticks at every frame save; each cell remembers the tick of its last save (0: never).
    std::uint64_t saveClock = 0;
    CellTable<std::uint64_t> cellSavedAt;
    std::set<KeyOrder> readOnlyFrames;
    std::int32_t currentPart = 0;
    std::array<bool, 4> layerShown{true, true, true, true};
    std::vector<Region> redraws;
    std::vector<MenuCommand> menuCommands;

    // Windows outlive documents: they are the program's, not the score's.
    HMODULE pluginModule{};
    HWND mainWindow{};
    std::vector<DialogBinding> dialogs;
    // The binding of the dialog being made, until its first message names its window.
    std::optional<DialogBinding> openingDialog;
    // Copied music by clipboard token, until the token is disposed of.
    std::map<std::uint32_t, Clip> clips;
    std::uint32_t lastClipToken = 0;
    Finale::ClipFailure clipFailure = Finale::ClipFailure::None;
    // By function name: how many more checked calls pass before one fails.
    std::map<std::string, int> clipboardFailures;
};

struct FinaleAccess {
    using State = Finale::State;
    static State& Current() { return *Finale::Instance().state_; }
};

using HostState = FinaleAccess::State;

// Counts a call of an FX_ function and gives the state it works on. `function` is the
// function's name as a string literal: its address is the key it counts under.
inline HostState& Enter(const char* function) {
    HostState& state = FinaleAccess::Current();
    state.calls.Count(function);
    return state;
}
// Logs what was wrong with a call and gives the refusal.
fx::Result16 Refuse(HostState& state, const char* function, const std::string& what);
// Refuses a call whose stamp is not the API stamp; true when the stamp is right. Inline, with
// the refusal apart, since most FX_ calls check it.
bool RefuseApiStamp(HostState& state, const char* function, fx::Stamp stamp);
inline bool CheckApiStamp(HostState& state, const char* function, fx::Stamp stamp) {
    return stamp == ApiStamp || RefuseApiStamp(state, function, stamp);
}
// Counts a write that passed its checks; false when it is the one set to fail.
bool TakeWrite(HostState& state);
// Changes a piece of the current document under the open edit's journal. With no edit open the
// change is refused: it could not be undone.
bool Change(HostState& state, const char* function, const Piece& piece, PieceState after);
// Refuses a call that would change the document while no edit is open; true when one is.
bool RefuseNoEdit(HostState& state, const char* function);
inline bool CheckEditOpen(HostState& state, const char* function) {
    return state.edit.has_value() || RefuseNoEdit(state, function);
}
// The selection is the user's, not the score's: it may change outside an edit, and is
// journaled when one is open.
void ChangeSelection(HostState& state, const Piece& piece, PieceState after);
// Entry-metrics buffers filled and not yet freed.
int FilledMetricsBuffers(const HostState& state);

std::string Hex(std::uint32_t value);

}  // namespace host
