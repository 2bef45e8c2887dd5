// One score document as the host keeps it: the records by type code and key order. The
// document knows nothing of edits; the journal asks it for pieces and puts them back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "host/finale.h"
#include "host/keys.h"

namespace host {

// Where a piece of the document lives; further kinds of document state get a space of their
// own so that edits can journal them alike.
enum class Space : std::uint8_t { Records };

// One piece that an edit can change, and its state: absent, or its bytes.
struct Piece {
    Space space;
    std::uint32_t tag;
    KeyOrder key;
    auto operator<=>(const Piece&) const = default;
};
using PieceState = std::optional<Bytes>;

class Document {
public:
    explicit Document(std::int16_t number) : number_(number) {}
    std::int16_t Number() const { return number_; }

    const Bytes* FindRecord(std::uint32_t tag, KeyOrder key) const;
    // The smallest key of the type greater than `after`.
    std::optional<KeyOrder> NextKey(std::uint32_t tag, KeyOrder after) const;
    // The greatest key of the type within [lowest, highest].
    std::optional<KeyOrder> HighestKey(std::uint32_t tag, KeyOrder lowest,
                                       KeyOrder highest) const;
    std::vector<std::pair<KeyOrder, Bytes>> Records(std::uint32_t tag) const;

    PieceState Read(const Piece& piece) const;
    void Write(const Piece& piece, PieceState state);

    // Every record by type code and key order, each as code, key, size and bytes.
    Bytes Snapshot() const;

private:
    void WriteRecord(std::uint32_t tag, KeyOrder key, PieceState state);

    std::int16_t number_;
    std::map<std::uint32_t, std::map<KeyOrder, Bytes>> records_;
};

inline Piece RecordPiece(std::uint32_t tag, KeyOrder key) { return {Space::Records, tag, key}; }

}  // namespace host
