/*
 * Sets up and inspects the host from outside the calls a plug-in makes: it fills the document,
 * arranges failures and reads back what happened. What it puts into the document is written
 * directly, not through an edit's journal, so it never becomes an undo step of its own. Staff,
 * measure and clef records take their size from the host version in force when they are made, so
 * the version has to be set before them. Selections likewise go to the part that is current at the
 * time.
 */
#include "host/finale.h"

#include <stdexcept>

#include "host/bytes.h"
#include "host/entrydetails.h"
#include "host/notation.h"
#include "host/recordtypes.h"
#include "host/registration.h"
#include "host/score.h"
#include "host/session.h"

namespace host {
namespace {

// Tells how a key block of this type turns into a key order. An unknown tag throws, so PutRecord,
// Record and Records reject it before they touch the document.
KeyKind KindOf(std::uint32_t tag) {
    const RecordType* type = FindRecordType(tag);
    if (type == nullptr) throw std::invalid_argument("no record type " + DescribeTag(tag));
    return type->keys;
}

// The tag must have a layout at this version, as the result is followed directly; it is asked for
// staff, measure and clef records.
std::int32_t RecordSize(std::uint32_t tag, std::uint32_t hostVersion) {
    return FindRecordType(tag)->LayoutAt(hostVersion)->size;
}

// A record already there wins, so defaults can be added after a score has set its own.
void PutIfAbsent(Document& document, std::uint32_t tag, const KeyBlock& keys, Bytes data) {
    Piece piece = RecordPiece(tag, OrderOf(KindOf(tag), keys));
    if (!document.Find(piece)) document.Write(piece, std::move(data));
}

// Staff positions of middle C under the clef list's clefs: treble, alto, tenor, bass,
// percussion (counted in staff steps from the top line).
constexpr std::int16_t MiddleCPositions[] = {-10, -4, -2, 2, -4};

}  // namespace

// The state lives as long as the process: the plug-in may call the host until its very end.
Finale::Finale() : state_(new State) {
    RegisterFinaleFunctions();
    NewDocument();
}

// Everything tied to the old document goes, along with counters and planned failures. The host
// version, the edit serial and the running document number carry on, so each new document gets a
// number of its own.
void Finale::NewDocument() {
    State& state = *state_;
    state.document = Document(++state.lastDocumentNumber);
    // An open edit is dropped, not rolled back: the document it changed is already replaced, and
    // rolling back would write old pieces into the new one.
    state.edit.reset();
    state.history = History();
    state.violations.clear();
    state.calls.Clear();
    state.clipboardFailures.clear();
    state.writes = 0;
    state.failingWrite = 0;
    state.folders.clear();
    state.percussionMaps.clear();
    state.lastEntryNumber = 0;
    // A new document starts the frame addresses afresh; within a document none comes back.
    state.frames.Clear();
    state.cellSavedAt.Clear();
    state.readOnlyFrames.clear();
    state.currentPart = ScorePart;
    state.layerShown = {true, true, true, true};
    state.redraws.clear();
    state.menuCommands.clear();
    state.clips.clear();
    state.clipFailure = ClipFailure::None;
}

std::int16_t Finale::CurrentDocument() const { return state_->document.Number(); }

// Records made earlier keep the size and layout they were made with.
void Finale::SetHostVersion(std::uint32_t version) { state_->hostVersion = version; }

std::uint32_t Finale::HostVersion() const { return state_->hostVersion; }

// Replaces any record under the key and stores the bytes as given, without comparing their size to
// the type's layout.
void Finale::PutRecord(std::uint32_t tag, const KeyBlock& keys, Bytes data) {
    state_->document.Write(RecordPiece(tag, OrderOf(KindOf(tag), keys)), std::move(data));
}

// Returns a copy, which stays good when the document changes; no value means no record, as
// distinct from an empty one.
std::optional<Bytes> Finale::Record(std::uint32_t tag, const KeyBlock& keys) const {
    const Bytes* record = state_->document.FindRecord(tag, OrderOf(KindOf(tag), keys));
    if (record == nullptr) return std::nullopt;
    return *record;
}

std::vector<std::pair<KeyBlock, Bytes>> Finale::Records(std::uint32_t tag) const {
    KeyKind kind = KindOf(tag);
    std::vector<std::pair<KeyBlock, Bytes>> records;
    for (auto& [key, data] : state_->document.Records(tag)) {
        // The document handed out copies, so moving the bytes on takes nothing from it.
        records.emplace_back(BlockOf(kind, key), std::move(data));
    }
    return records;
}

Bytes Finale::Snapshot() const { return state_->document.Snapshot(); }

int Finale::ProtocolViolations() const { return static_cast<int>(state_->violations.size()); }

const std::vector<std::string>& Finale::ViolationLog() const { return state_->violations; }

void Finale::FailWrite(int n) {
    // Restarting the count makes n count from this call; WriteCount starts over with it.
    state_->writes = 0;
    state_->failingWrite = n;
}

int Finale::WriteCount() const { return state_->writes; }

std::vector<std::string> Finale::TakeViolations() {
    std::vector<std::string> log;
    // The swap leaves the log empty, so ProtocolViolations counts from 0 again.
    log.swap(state_->violations);
    return log;
}

int Finale::CallCount(const std::string& functionName) const {
    return state_->calls.Of(functionName);
}

void Finale::FailClipboardCall(const std::string& functionName, int n) {
    // An n below 1 takes back a planned failure; otherwise a later call for the same function
    // replaces the earlier n.
    if (n < 1) {
        state_->clipboardFailures.erase(functionName);
    } else {
        state_->clipboardFailures[functionName] = n;
    }
}

std::optional<std::u16string> Finale::OpenEdit() const {
    if (!state_->edit) return std::nullopt;
    return state_->edit->Name();
}

std::vector<std::u16string> Finale::UndoNames() const { return state_->history.UndoNames(); }

// Refused while an edit is open: its journal keeps states to roll back to, and stepping through
// the history would change pieces underneath it.
bool Finale::Undo() { return !state_->edit && state_->history.Undo(state_->document); }

bool Finale::Redo() { return !state_->edit && state_->history.Redo(state_->document); }

// Takes the lowest free staff ID from 1, but places the staff last in the score. With staves 1 and
// 3 in that order the new one is 2, and the order becomes 1, 3, 2.
std::uint16_t Finale::AddStaff(const std::string& name, std::uint8_t clef) {
    Document& document = state_->document;
    std::uint16_t staffID = 1;
    while (document.FindRecord(StaffTag, OrderOf(KeyKind::Other, OtherKey(staffID)))) ++staffID;
    Bytes staff(static_cast<std::size_t>(RecordSize(StaffTag, state_->hostVersion)), 0);
    staff[12] = clef;
    document.Write(RecordPiece(StaffTag, OrderOf(KeyKind::Other, OtherKey(staffID))), staff);
    document.Write(SpacePiece(Space::StaffNames, staffID), Bytes(name.begin(), name.end()));
    std::vector<std::uint16_t> order = StaffOrder(ScorePart);
    order.push_back(staffID);
    SetStaffOrder(ScorePart, order);
    // The score needs a part record too; the first staff creates it and later ones leave it as it
    // is.
    PutIfAbsent(document, PartTag, OtherKey(ScorePart), Bytes(12, 0));
    return staffID;
}

std::string Finale::StaffName(std::uint16_t staffID) const {
    const Bytes* name = state_->document.Find(SpacePiece(Space::StaffNames, staffID));
    return name == nullptr ? std::string() : std::string(name->begin(), name->end());
}

// Replaces the part's whole list. It makes no part record, which is why AddStaff and AddPart write
// one themselves.
void Finale::SetStaffOrder(std::int32_t part, const std::vector<std::uint16_t>& staves) {
    state_->document.Write(SpacePiece(Space::Parts, static_cast<KeyOrder>(part)),
                           EncodeStaves(staves));
}

std::vector<std::uint16_t> Finale::StaffOrder(std::int32_t part) const {
    // The qualifier is needed: inside the class the plain name finds this method and hides the
    // free function. The same holds for the other host:: calls below.
    return host::StaffOrder(state_->document, part);
}

std::int32_t Finale::AddPart(const std::vector<std::uint16_t>& staves) {
    const auto& parts = state_->document.Pieces(Space::Parts);
    // The map is in key order, so its last key is the greatest. Gaps are not filled: after parts 1
    // and 4 comes 5.
    std::int32_t part = parts.empty() ? 1 : static_cast<std::int32_t>(parts.rbegin()->first) + 1;
    SetStaffOrder(part, staves);
    KeyBlock keys = OtherKey(static_cast<std::uint16_t>(part));
    state_->document.Write(RecordPiece(PartTag, OrderOf(KeyKind::Other, keys)), Bytes(12, 0));
    return part;
}

void Finale::SetCurrentPart(std::int32_t part) {
    // Checked before the change, so a failed call leaves the current part as it was.
    if (!PartExists(state_->document, part)) {
        throw std::invalid_argument("no part " + std::to_string(part));
    }
    state_->currentPart = part;
}

std::int32_t Finale::CurrentPart() const { return state_->currentPart; }

void Finale::AddMeasures(int count, std::uint16_t keyWord, std::uint16_t beats,
                         std::uint16_t beatDuration) {
    bool newLayout = state_->hostVersion >= NewLayoutHost;
    for (int added = 0; added < count; ++added) {
        // Asked anew in each round, because the measure written in the round before has raised the
        // count.
        auto measure = static_cast<std::uint16_t>(host::MeasureCount(state_->document) + 1);
        Bytes record(static_cast<std::size_t>(RecordSize(MeasureTag, state_->hostVersion)), 0);
        Write16(record.data() + 2, keyWord);
        // The key word stays at byte 2 in both layouts, but beats and beat duration move from
        // bytes 4 and 6 to 8 and 10 from NewLayoutHost on.
        Write16(record.data() + (newLayout ? 8 : 4), beats);
        Write16(record.data() + (newLayout ? 10 : 6), beatDuration);
        state_->document.Write(RecordPiece(MeasureTag, OrderOf(KeyKind::Other, OtherKey(measure))),
                               std::move(record));
    }
}

int Finale::MeasureCount() const { return host::MeasureCount(state_->document); }

void Finale::AddDefaultPreferences() {
    Document& document = state_->document;
    Bytes clef(static_cast<std::size_t>(RecordSize(ClefTag, state_->hostVersion)), 0);
    for (std::uint16_t number = 0; number < std::size(MiddleCPositions); ++number) {
        // The position is stored as its 16-bit two's complement, -10 as 0xFFF6. The buffer can be
        // reused since each call takes its own copy.
        Write16(clef.data(), static_cast<std::uint16_t>(MiddleCPositions[number]));
        PutIfAbsent(document, ClefTag, OtherKey(number), clef);
    }
    // These three are zero-filled at fixed sizes, whatever the host version.
    PutIfAbsent(document, 0x70666770, OtherKey(1), Bytes(66, 0));
    PutIfAbsent(document, 0x6F743431, OtherKey(65534), Bytes(12, 0));
    PutIfAbsent(document, 0x6F744649, OtherKey(10), Bytes(12, 0));
}

Bytes Finale::Entries(std::uint16_t staffID, std::uint16_t measure, int layerIndex) const {
    auto layer = static_cast<std::uint16_t>(layerIndex);
    return LaidOutEntries(state_->document, staffID, measure,
                          StoredEntries(state_->document, staffID, measure, layer));
}

void Finale::PutEntries(std::uint16_t staffID, std::uint16_t measure, int layerIndex,
                        Bytes entries) {
    for (int i = 0; i < EntryCount(entries); ++i) {
        std::uint8_t* number = EntryAt(entries, i) + entryfield::Number;
        // Only entries numbered 0 get a number, and given numbers do not move the counter. With 3
        // handed out last, entries 0, 50, 0 become 4, 50, 5.
        if (Read32(number) == 0) Write32(number, ++state_->lastEntryNumber);
    }
    Piece piece = FramePiece(staffID, measure, static_cast<std::uint16_t>(layerIndex));
    // No entries means no frame: the piece is removed rather than stored empty.
    if (entries.empty()) {
        state_->document.Write(piece, std::nullopt);
        return;
    }
    state_->document.Write(piece,
                           LaidOutEntries(state_->document, staffID, measure, std::move(entries)));
}

std::uint32_t Finale::LastEntryNumber() const { return state_->lastEntryNumber; }

void Finale::SetReadOnly(std::uint16_t staffID, std::uint16_t measure, int layerIndex,
                         bool readOnly) {
    // The mark belongs to the cell, whether or not a frame is there, and stays until taken back or
    // until NewDocument.
    KeyOrder cell = FrameOrder(staffID, measure, static_cast<std::uint16_t>(layerIndex));
    if (readOnly) {
        state_->readOnlyFrames.insert(cell);
    } else {
        state_->readOnlyFrames.erase(cell);
    }
}

int Finale::LentFrames() const { return state_->frames.LentCount(); }

int Finale::OpenClipTokens() const { return static_cast<int>(state_->clips.size()); }

int Finale::FilledMetricsBuffers() const { return host::FilledMetricsBuffers(*state_); }

std::vector<std::string> Finale::DanglingAttachments() const {
    // No edit is passed, so marks and center shapes of deleted shapes are not reported here.
    return host::DanglingAttachments(state_->document);
}

void Finale::SetClipFailure(ClipFailure failure) { state_->clipFailure = failure; }

void Finale::ShowLayer(int layerIndex, bool shown) {
    // at throws std::out_of_range for an index without a layer; a negative one turns into a huge
    // number and throws as well.
    state_->layerShown.at(static_cast<std::size_t>(layerIndex)) = shown;
}

void Finale::Select(const Region& region) {
    Piece piece = SelectionPiece(state_->currentPart);
    // A default region stands for no selection and removes the piece instead of storing a record
    // of it.
    if (region == Region{}) {
        state_->document.Write(piece, std::nullopt);
        return;
    }
    Bytes record(RegionRecordSize);
    region.ToRecord(record.data());
    state_->document.Write(piece, std::move(record));
}

Region Finale::Selection() const { return SelectionOf(state_->document, state_->currentPart); }

const std::vector<Region>& Finale::Redraws() const { return state_->redraws; }

const std::vector<MenuCommand>& Finale::MenuCommands() const { return state_->menuCommands; }

void Finale::Build(std::string_view notation) { BuildScore(*this, notation); }

std::string Finale::Notation() const { return PrintScore(*this); }

void Finale::SetFolder(std::int32_t pathKind, std::u16string folder) {
    // An empty folder still counts as set: FX_GetFinalePath can return 1 for it, but returns 0 for
    // a kind that was never set.
    state_->folders[pathKind] = std::move(folder);
}

}  // namespace host
