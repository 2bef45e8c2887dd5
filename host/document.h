// One score document as the host keeps it: pieces of state by space, kind and key order. The
// records are one space; entry frames, the parts with their staves and selections, and the staff
// names are others. The document knows nothing of edits; the journal asks it for pieces and puts
// them back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/cells.h"
#include "host/keys.h"
#include "host/store.h"

namespace host {

// Where a piece of the document lives. Every kind of document state has a space of its own so
// that edits journal them alike and none can fall into another.
enum class Space : std::uint8_t {
    Records,     // kind: type code; key: the record's key order
    Frames,      // key: FrameOrder(staff, measure, layer index); bytes: the entry records
    Parts,       // key: part ID; bytes: the part's staff IDs in score order (16-bit each)
    Selection,   // key: part ID; bytes: the part's selected region (20-byte region record)
    StaffNames,  // key: staff ID; bytes: the name as UTF-8
    MusicXML,    // kind and key: what host/musicxml/ keeps of a score that the records do not hold
};

// One piece that an edit can change, and its state: absent, or its bytes.
struct Piece {
    Space space;
    std::uint32_t kind;
    KeyOrder key;
    auto operator<=>(const Piece&) const = default;
};
// A piece's bytes as the document holds them, or none when the piece is absent. Stored bytes are
// shared and never changed, so that an edit's journal keeps the states before and after it, and
// a read hands them out, without copying them.
class PieceState {
public:
    PieceState() = default;
    PieceState(std::nullopt_t) {}
    PieceState(Bytes bytes) : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
    bool has_value() const { return bytes_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const Bytes& operator*() const { return *bytes_; }
    const Bytes* operator->() const { return bytes_.get(); }
    const Bytes* get() const { return bytes_.get(); }
    bool operator==(const PieceState& other) const {
        return bytes_ == other.bytes_ ||
               (has_value() && other.has_value() && *bytes_ == *other.bytes_);
    }

private:
    std::shared_ptr<const Bytes> bytes_;
};
using PieceMap = std::map<KeyOrder, PieceState>;

// The frames by cell. A large score holds far more frames than anything else, and every frame
// call finds one: the cells of a staff lie side by side in key order (measure, then layer), so a
// lookup is an index and a new frame no tree node. Keys that name no layer of a staff (as
// fixtures write) are kept in order beside.
class FrameShelf {
public:
    const PieceState* Find(KeyOrder cell) const;
    // Stores the state (none removes the frame) and hands back the one it replaces.
    PieceState Exchange(KeyOrder cell, PieceState state);
    // Every frame in key order, as visit(cell, entries).
    template <typename Visit>
    void Walk(Visit&& visit) const;

private:
    std::vector<std::vector<PieceState>> staves_;
    PieceMap others_;
};

template <typename Visit>
void FrameShelf::Walk(Visit&& visit) const {
    auto other = others_.begin();
    for (std::size_t staff = 0; staff < staves_.size(); ++staff) {
        const std::vector<PieceState>& cells = staves_[staff];
        for (std::size_t at = 0; at < cells.size(); ++at) {
            if (!cells[at]) continue;
            KeyOrder cell = CellAtPlace(staff, at);
            for (; other != others_.end() && other->first < cell; ++other) {
                visit(other->first, *other->second);
            }
            visit(cell, *cells[at]);
        }
    }
    for (; other != others_.end(); ++other) visit(other->first, *other->second);
}

class Document {
public:
    explicit Document(std::int16_t number) : number_(number) {}
    // Moved, never copied: a score's document is large.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    std::int16_t Number() const { return number_; }

    const Bytes* Find(const Piece& piece) const;
    const Bytes* FindRecord(std::uint32_t tag, KeyOrder key) const;
    // The smallest key of the type greater than `after`.
    std::optional<KeyOrder> NextKey(std::uint32_t tag, KeyOrder after) const;
    // The greatest key of the type within [lowest, highest].
    std::optional<KeyOrder> HighestKey(std::uint32_t tag, KeyOrder lowest, KeyOrder highest) const;
    std::vector<std::pair<KeyOrder, Bytes>> Records(std::uint32_t tag) const;
    // The type codes of which the document holds records.
    std::vector<std::uint32_t> RecordTags() const;
    // Every piece of one space and kind in key order; the frames (kind 0) are walked instead, and
    // asking for them here throws std::logic_error.
    const PieceMap& Pieces(Space space, std::uint32_t kind = 0) const;
    template <typename Visit>
    void WalkFrames(Visit&& visit) const {
        frames_.Walk(std::forward<Visit>(visit));
    }

    PieceState Read(const Piece& piece) const;
    void Write(const Piece& piece, PieceState state);
    // Write that hands back the state the piece had, moved out rather than copied.
    PieceState Exchange(const Piece& piece, PieceState state);

    // Whether some frame holds an entry of this number.
    bool HoldsEntry(std::uint32_t entryNumber) const;
    // Measures 1, 2 ... as far as there is a measure record (inci 0) for each.
    int MeasureCount() const { return measureCount_; }
    // The slot from 1 of a staff in a part's order (its first place there), 0 when the part does
    // not show it.
    int SlotOf(KeyOrder part, std::uint16_t staffID) const;
    // The staff record of a staff (inci 0), and whether any staff specification change lies on
    // the staff: most staves have none, and every staff specification load asks.
    const Bytes* StaffRecord(std::uint16_t staffID) const {
        return staffID < staves_.size() ? staves_[staffID].record : nullptr;
    }
    bool HasStaffChanges(std::uint16_t staffID) const {
        return staffID < staves_.size() && staves_[staffID].changes != 0;
    }

    // Every piece by space, kind and key order, each as space, kind, key, size and bytes.
    // Derived indexes are not document state and stay out of it.
    Bytes Snapshot() const;

private:
    // A space and kind as one number, ordered as the pair is.
    using Shelf = std::uint64_t;
    static Shelf ShelfOf(Space space, std::uint32_t kind) {
        return std::uint64_t{static_cast<std::uint8_t>(space)} << 32 | kind;
    }
    static Space SpaceOf(Shelf shelf) { return static_cast<Space>(shelf >> 32); }
    static std::uint32_t KindOf(Shelf shelf) { return static_cast<std::uint32_t>(shelf); }
    using Shelves = std::unordered_map<Shelf, PieceMap>;
    PieceMap& ShelfFor(const Piece& piece);
    void RemoveShelf(Shelves::iterator shelf);
    const PieceState* StateOf(const Piece& piece) const;

    PieceState Store(const Piece& piece, PieceState state);
    PieceState Erase(const Piece& piece);
    void RecountEntries(const Bytes* old, const Bytes* entries);
    void CountEntries(const Bytes& entries, int step);
    void CountMeasures(KeyOrder changed, bool present);
    void IndexSlots(KeyOrder part, const Bytes* staves);
    void IndexStaff(const Piece& piece, bool wasPresent, bool present);

    std::int16_t number_;
    // Hashed: every record call finds its shelf. The snapshot and the list of type codes walk
    // them in order, which the few shelves keep beside. The frames are a shelf of their own.
    Shelves shelves_;
    std::vector<Shelf> orderedShelves_;
    FrameShelf frames_;
    // How many frames hold each entry number, kept in step by Write (every change of a piece,
    // including rollback, undo and redo, goes through it) so that checking whether an entry
    // left the document costs in the entries, not in the frames.
    // By number up to a bound, as the host numbers entries from 1 up: no allocation per entry;
    // numbers beyond, which only fixtures give, are hashed.
    std::vector<int> holdersByNumber_;
    std::unordered_map<std::uint32_t, int> holdersOfHighNumbers_;
    static constexpr std::uint32_t HighEntryNumber = 1u << 22;
    int& HoldersOf(std::uint32_t entryNumber);
    // Every frame call asks for the measure count and for slots, so Write keeps them too.
    int measureCount_ = 0;
    std::unordered_map<KeyOrder, std::unordered_map<std::uint16_t, int>> slots_;
    // By staff ID, kept by Write like the counts above; the record points into its shelf.
    struct StaffIndex {
        const Bytes* record = nullptr;
        int changes = 0;
    };
    std::vector<StaffIndex> staves_;
};

inline Piece RecordPiece(std::uint32_t tag, KeyOrder key) { return {Space::Records, tag, key}; }
inline Piece SpacePiece(Space space, KeyOrder key) { return {space, 0, key}; }
// Frames are the pieces of kind 0 in their space; the document and the journal index them by cell.
inline bool IsFrame(const Piece& piece) { return piece.space == Space::Frames && piece.kind == 0; }

}  // namespace host
