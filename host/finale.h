// The host stand-in: plays Finale for the plug-in. This header is the driver API that tests and
// the command use (plain C++); the plug-in sees only the FX_ functions, which the stand-in
// registers under the module name "FINALE.EXE".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/store.h"
#include "platform/win32.h"

namespace host {

// Where a percussion map's note names are: the path of a note-name XML document and the name
// of the note-name list in it (8-bit, as the host hands it over).
struct PercussionMap {
    std::u16string documentPath;
    std::string listName;
};

// A menu command the plug-in ran, with the part and selection it ran on.
struct MenuCommand {
    std::int32_t command;
    std::int32_t part;
    Region selection;
    bool operator==(const MenuCommand&) const = default;
};

// Finale's menu commands that the plug-in runs.
constexpr std::int32_t RespaceCommand = 12106;
constexpr std::int32_t TieMergeCommand = 12122;

class Finale {
public:
    // The process's one stand-in; the first call registers "FINALE.EXE" and opens an empty
    // document.
    static Finale& Instance() {
        static Finale finale;
        return finale;
    }

    // Replaces every document by one new empty document, which becomes current; clears the
    // violation log, the call counts, the undo history, the folders and the percussion maps,
    // so that no test sees another's. The host version is kept.
    void NewDocument();
    std::int16_t CurrentDocument() const;

    // Record layouts, sizes and stamps follow this version (OldestHost ... NewestHost of
    // host/versions.h).
    void SetHostVersion(std::uint32_t version);
    std::uint32_t HostVersion() const;

    // Records of the current document, read and written around the plug-in's back (no
    // checks, no journal): for building fixtures and reading results. A type code the host
    // does not know throws std::invalid_argument, since its keys cannot be read.
    void PutRecord(std::uint32_t tag, const KeyBlock& keys, Bytes data);
    std::optional<Bytes> Record(std::uint32_t tag, const KeyBlock& keys) const;
    // Every record of a type in key order.
    std::vector<std::pair<KeyBlock, Bytes>> Records(std::uint32_t tag) const;
    // The whole current document as bytes, for byte-identity checks.
    Bytes Snapshot() const;

    // Calls the host refused because they broke the protocol (wrong size, stamp or type for
    // this version, an edit call out of turn ...), each with a line saying what was wrong.
    int ProtocolViolations() const;
    const std::vector<std::string>& ViolationLog() const;
    // Hands over the log and empties it, for tests that provoke refusals on purpose.
    std::vector<std::string> TakeViolations();
    // How often the plug-in called an FX_ function by name.
    int CallCount(const std::string& functionName) const;

    // A simulated failure of the host itself (memory or disk full): the n-th write from now on,
    // counting from 1, fails as Finale's own failures do, changing nothing. Writes are frame
    // saves, entry insertions and deletions, and record saves, creations and deletions. Only a
    // call that passes every check counts, so the failure is no protocol violation and a real
    // violation still shows as one. One write fails, not those after it; 0 fails none.
    void FailWrite(int n);
    // The writes counted since the last FailWrite or NewDocument, the failed one included.
    int WriteCount() const;

    // Finale's clipboard lives in a file, and a copy or paste fails when it cannot be written
    // or read: the n-th call from now on, counting from 1, of FX_CopyCutMusic or
    // FX_InsertMergeMusic (the function's name) gives 0 and changes nothing. Only a call that
    // passes every check counts, so the failure is no protocol violation. 0 fails none.
    void FailClipboardCall(const std::string& functionName, int n);

    // Edits: the open edit's name, if any; committed edits can be undone and redone. The
    // undo names run from the oldest edit to the newest; undo and redo fail while an edit is
    // open or when there is nothing to undo or redo.
    std::optional<std::u16string> OpenEdit() const;
    std::vector<std::u16string> UndoNames() const;
    bool Undo();
    bool Redo();

    // The score, built around the plug-in's back like PutRecord. Staff IDs count from 1 in the
    // order staves are added; a new staff joins the end of the score's order and gets a staff
    // record in the current host version's layout with its first clef (a clef list number).
    std::uint16_t AddStaff(const std::string& name = "", std::uint8_t clef = 0);
    std::string StaffName(std::uint16_t staffID) const;
    // The staves a part shows, in its order; part 0 is the score.
    void SetStaffOrder(std::int32_t part, const std::vector<std::uint16_t>& staves);
    std::vector<std::uint16_t> StaffOrder(std::int32_t part = 0) const;
    // A linked part with its own staves and its own selection; its ID (1, 2 ...).
    std::int32_t AddPart(const std::vector<std::uint16_t>& staves);
    // The part the plug-in sees (FX_GetCurrentPartID), 0 for the score.
    void SetCurrentPart(std::int32_t part);
    std::int32_t CurrentPart() const;
    // Measures appended to the document, each with its key word (sharps in the low byte, the
    // mode above), beats and beat duration in EDUs.
    void AddMeasures(int count, std::uint16_t keyWord = 0, std::uint16_t beats = 4,
                     std::uint16_t beatDuration = 1024);
    int MeasureCount() const;
    // The clef list, the general and option preferences a new score has.
    void AddDefaultPreferences();

    // The entry records (146 bytes each) of one staff, measure and layer index, laid out as
    // FX_LoadTGF hands them out. Putting entries gives those without a number new ones.
    Bytes Entries(std::uint16_t staffID, std::uint16_t measure, int layerIndex) const;
    void PutEntries(std::uint16_t staffID, std::uint16_t measure, int layerIndex, Bytes entries);
    std::uint32_t LastEntryNumber() const;
    // A read-only frame may be loaded but not changed or saved.
    void SetReadOnly(std::uint16_t staffID, std::uint16_t measure, int layerIndex, bool readOnly);
    // Frames handed out by FX_LoadTGF and not yet freed.
    int LentFrames() const;
    // Clipboard tokens not yet disposed of, and entry-metrics buffers filled and not yet freed.
    int OpenClipTokens() const;
    int FilledMetricsBuffers() const;
    // Every detail and smart shape of the current document that points at an entry no cell
    // holds, one line each; an edit may not end so.
    std::vector<std::string> DanglingAttachments() const;

    // Finale keeps copied music in clip files on disk; when they cannot be written (a full
    // disk), FX_CopyCutMusic gives no token or FX_InsertMergeMusic pastes nothing. Not a
    // protocol violation: the plug-in asked correctly. A new document writes them again.
    enum class ClipFailure { None, Copy, Paste };
    void SetClipFailure(ClipFailure failure);

    // FX_GetShowLayer; every layer is shown in a new document.
    void ShowLayer(int layerIndex, bool shown);

    // The current part's selection (region A of FX_GetCurERegions); an empty region clears it.
    void Select(const Region& region);
    Region Selection() const;
    // What FX_RedrawMusic and FX_ExecuteMenuItem were asked, oldest first.
    const std::vector<Region>& Redraws() const;
    const std::vector<MenuCommand>& MenuCommands() const;

    // A score in the compact notation of host/notation.h, built into an empty document, and the
    // current document printed back in that notation.
    void Build(std::string_view notation);
    std::string Notation() const;

    // The folder FX_GetFinalePath reports for a path kind (7, 14, 15); unset kinds report an
    // empty path and fail. Kind 14 is the path of the percussion note-type definition file
    // itself, folder and file name.
    void SetFolder(std::int32_t pathKind, std::u16string folder);

    // The plug-in's module: FX_Dialog makes dialogs from the templates in its resources.
    void SetPluginModule(HMODULE module);
    // Finale's main window: what FX_GetCurrentWindow gives and what owns the plug-in's
    // dialogs. Made when first asked for, and again after it was destroyed.
    HWND MainWindow();
    // The dialogs FX_Dialog opened that are still open, oldest first.
    std::vector<HWND> OpenDialogs() const;

    // What FX_GetPercMapRefData reports for a map number; unset maps fail. Cleared with the
    // document, like the folders.
    void SetPercussionMap(std::int32_t mapNumber, PercussionMap map);

private:
    Finale();
    struct State;
    State* state_;
    friend struct FinaleAccess;
};

}  // namespace host
