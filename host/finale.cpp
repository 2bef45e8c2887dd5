#include "host/finale.h"

#include <stdexcept>

#include "host/recordtypes.h"
#include "host/registration.h"
#include "host/session.h"

namespace host {
namespace {

KeyKind KindOf(std::uint32_t tag) {
    const RecordType* type = FindRecordType(tag);
    if (type == nullptr) throw std::invalid_argument("no record type " + DescribeTag(tag));
    return type->keys;
}

}  // namespace

KeyBlock StaffPositionKey(std::uint16_t staffID, std::uint16_t measure, std::int32_t position) {
    return BlockOf(KeyKind::StaffPosition, KeyOrder{staffID} << 48 | KeyOrder{measure} << 32 |
                                               static_cast<std::uint32_t>(position));
}

Finale& Finale::Instance() {
    static Finale finale;
    return finale;
}

// The state lives as long as the process: the plug-in may call the host until its very end.
Finale::Finale() : state_(new State) {
    RegisterFinaleFunctions();
    NewDocument();
}

void Finale::NewDocument() {
    State& state = *state_;
    state.document = Document(++state.lastDocumentNumber);
    state.edit.reset();
    state.history = History();
    state.violations.clear();
    state.calls.clear();
    state.folders.clear();
    state.percussionMaps.clear();
}

std::int16_t Finale::CurrentDocument() const { return state_->document.Number(); }

void Finale::SetHostVersion(std::uint32_t version) { state_->hostVersion = version; }

std::uint32_t Finale::HostVersion() const { return state_->hostVersion; }

void Finale::PutRecord(std::uint32_t tag, const KeyBlock& keys, Bytes data) {
    state_->document.Write(RecordPiece(tag, OrderOf(KindOf(tag), keys)), std::move(data));
}

std::optional<Bytes> Finale::Record(std::uint32_t tag, const KeyBlock& keys) const {
    return state_->document.Read(RecordPiece(tag, OrderOf(KindOf(tag), keys)));
}

std::vector<std::pair<KeyBlock, Bytes>> Finale::Records(std::uint32_t tag) const {
    KeyKind kind = KindOf(tag);
    std::vector<std::pair<KeyBlock, Bytes>> records;
    for (auto& [key, data] : state_->document.Records(tag)) {
        records.emplace_back(BlockOf(kind, key), std::move(data));
    }
    return records;
}

Bytes Finale::Snapshot() const { return state_->document.Snapshot(); }

int Finale::ProtocolViolations() const { return static_cast<int>(state_->violations.size()); }

const std::vector<std::string>& Finale::ViolationLog() const { return state_->violations; }

std::vector<std::string> Finale::TakeViolations() {
    std::vector<std::string> log;
    log.swap(state_->violations);
    return log;
}

int Finale::CallCount(const std::string& functionName) const {
    auto found = state_->calls.find(functionName);
    return found == state_->calls.end() ? 0 : found->second;
}

std::optional<std::u16string> Finale::OpenEdit() const {
    if (!state_->edit) return std::nullopt;
    return state_->edit->Name();
}

std::vector<std::u16string> Finale::UndoNames() const { return state_->history.UndoNames(); }

bool Finale::Undo() { return !state_->edit && state_->history.Undo(state_->document); }

bool Finale::Redo() { return !state_->edit && state_->history.Redo(state_->document); }

void Finale::SetFolder(std::int32_t pathKind, std::u16string folder) {
    state_->folders[pathKind] = std::move(folder);
}

}  // namespace host
