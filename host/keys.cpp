#include "host/keys.h"

namespace host {
namespace {

std::uint16_t Read16(const KeyBlock& keys, int offset) {
    return static_cast<std::uint16_t>(keys[offset] | keys[offset + 1] << 8);
}

std::uint32_t Read32(const KeyBlock& keys, int offset) {
    return static_cast<std::uint32_t>(Read16(keys, offset)) |
           static_cast<std::uint32_t>(Read16(keys, offset + 2)) << 16;
}

void Write16(KeyBlock& keys, int offset, std::uint64_t value) {
    keys[offset] = static_cast<std::uint8_t>(value);
    keys[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Write32(KeyBlock& keys, int offset, std::uint64_t value) {
    Write16(keys, offset, value & 0xFFFF);
    Write16(keys, offset + 2, (value >> 16) & 0xFFFF);
}

}  // namespace

KeyOrder OrderOf(KeyKind kind, const KeyBlock& keys) {
    switch (kind) {
    case KeyKind::Other:
        return KeyOrder{Read16(keys, 0)} << 16 | Read16(keys, 2);
    case KeyKind::Detail:
    case KeyKind::CellDetail:
        return KeyOrder{Read16(keys, 0)} << 32 | KeyOrder{Read16(keys, 2)} << 16 | Read16(keys, 4);
    case KeyKind::EntryDetail:
        return KeyOrder{Read32(keys, 0)} << 16 | Read16(keys, 4);
    case KeyKind::StaffPosition:
        return KeyOrder{Read16(keys, 0)} << 48 | KeyOrder{Read16(keys, 2)} << 32 | Read32(keys, 4);
    }
    return 0;
}

void WriteKeys(KeyKind kind, KeyOrder order, KeyBlock& keys) {
    switch (kind) {
    case KeyKind::Other:
        Write16(keys, 0, (order >> 16) & 0xFFFF);
        Write16(keys, 2, order & 0xFFFF);
        return;
    case KeyKind::Detail:
    case KeyKind::CellDetail:
        Write16(keys, 0, (order >> 32) & 0xFFFF);
        Write16(keys, 2, (order >> 16) & 0xFFFF);
        Write16(keys, 4, order & 0xFFFF);
        return;
    case KeyKind::EntryDetail:
        Write32(keys, 0, (order >> 16) & 0xFFFFFFFF);
        Write16(keys, 4, order & 0xFFFF);
        return;
    case KeyKind::StaffPosition:
        Write16(keys, 0, (order >> 48) & 0xFFFF);
        Write16(keys, 2, (order >> 32) & 0xFFFF);
        Write32(keys, 4, order & 0xFFFFFFFF);
        return;
    }
}

KeyBlock BlockOf(KeyKind kind, KeyOrder order) {
    KeyBlock keys{};
    WriteKeys(kind, order, keys);
    return keys;
}

bool HasInci(KeyKind kind) { return kind != KeyKind::StaffPosition; }

bool HasCmper(KeyKind kind) { return kind == KeyKind::Other; }

KeyBlock OtherKey(std::uint16_t cmper, std::uint16_t inci) {
    return BlockOf(KeyKind::Other, Join(cmper, inci));
}

KeyBlock DetailKey(std::uint16_t first, std::uint16_t second, std::uint16_t inci) {
    return BlockOf(KeyKind::Detail, Join(KeyOrder{first} << 16 | second, inci));
}

KeyBlock CellDetailKey(std::uint16_t staffID, std::uint16_t measure, std::uint16_t inci) {
    return BlockOf(KeyKind::CellDetail, Join(KeyOrder{staffID} << 16 | measure, inci));
}

KeyBlock EntryDetailKey(std::uint32_t entryNumber, std::uint16_t inci) {
    return BlockOf(KeyKind::EntryDetail, Join(entryNumber, inci));
}

}  // namespace host
