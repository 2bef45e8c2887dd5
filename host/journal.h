// Edits and their undo history. An open edit journals, per piece it touches, the state the
// piece had before the edit; committing pairs that with the state after, so that undo and
// redo put back pieces instead of whole documents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cells.h"
#include "host/document.h"

namespace host {

struct Change {
    Piece piece;
    PieceState before;
    PieceState after;
};

struct CommittedEdit {
    std::u16string name;
    std::vector<Change> changes;
};

class Journal {
public:
    explicit Journal(std::u16string name) : name_(std::move(name)) {}
    const std::u16string& Name() const { return name_; }

    // Call with the state a piece had before each change of it; only the first per piece is
    // kept. The document hands that state over as it replaces it, so nothing is copied.
    void Keep(const Piece& piece, PieceState before);
    // Whether the edit found the piece and it is gone now.
    bool Removed(const Piece& piece, const Document& document) const;
    // Puts every touched piece back as it was before the edit. Both end the journal: they move
    // the states it kept rather than copy them.
    void RollBack(Document& document) &&;
    CommittedEdit Commit(const Document& document) &&;

private:
    const Change* FindKept(const Piece& piece) const;
    void Index(const Piece& piece);
    std::size_t SlotOf(const Piece& piece) const;
    void GrowIndex();

    std::u16string name_;
    // Each touched piece in the order the edit first changed it, with its state before; Commit
    // fills in the states after and hands the same vector on, so a large edit allocates no node
    // per piece and frees nothing but the pieces that ended as they began.
    std::vector<Change> kept_;
    // Where each piece lies in kept_ (its place plus one, 0 for none): every change of a piece
    // asks whether it is kept already. Frames by cell, as a layer is saved measure after measure
    // and their places lie side by side; other pieces open-addressed by their hash.
    CellTable<std::uint32_t> frames_;
    std::vector<std::uint32_t> index_;
    std::size_t otherPieces_ = 0;
};

class History {
public:
    // A new edit makes what was undone unreachable.
    void Record(CommittedEdit edit);
    bool Undo(Document& document);
    bool Redo(Document& document);
    std::vector<std::u16string> UndoNames() const;

private:
    std::vector<CommittedEdit> undone_;
    std::vector<CommittedEdit> done_;
};

}  // namespace host
