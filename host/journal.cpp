#include "host/journal.h"

#include <utility>

namespace host {

void Journal::Keep(const Piece& piece, PieceState before) {
    before_.try_emplace(piece, std::move(before));
}

bool Journal::Removed(const Piece& piece, const Document& document) const {
    auto found = before_.find(piece);
    return found != before_.end() && found->second.has_value() && document.Find(piece) == nullptr;
}

void Journal::RollBack(Document& document) && {
    for (auto& [piece, state] : before_) document.Write(piece, std::move(state));
    before_.clear();
}

CommittedEdit Journal::Commit(const Document& document) && {
    CommittedEdit edit{std::move(name_), {}};
    // Most touched pieces of a large edit end as they began (a layer saved unchanged); only the
    // others are recorded, sharing the document's bytes.
    for (auto& [piece, state] : before_) {
        PieceState after = document.Read(piece);
        if (after == state) continue;
        edit.changes.push_back({piece, std::move(state), std::move(after)});
    }
    before_.clear();
    return edit;
}

void History::Record(CommittedEdit edit) {
    done_.push_back(std::move(edit));
    undone_.clear();
}

bool History::Undo(Document& document) {
    if (done_.empty()) return false;
    for (const Change& change : done_.back().changes) document.Write(change.piece, change.before);
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    return true;
}

bool History::Redo(Document& document) {
    if (undone_.empty()) return false;
    for (const Change& change : undone_.back().changes) document.Write(change.piece, change.after);
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return true;
}

std::vector<std::u16string> History::UndoNames() const {
    std::vector<std::u16string> names;
    for (const CommittedEdit& edit : done_) names.push_back(edit.name);
    return names;
}

}  // namespace host
