/*
 * Converts between the bytes of a key block and one 64-bit number, using the same field layout for
 * reading and writing.
 */
#include "host/keys.h"

#include "host/bytes.h"

namespace host {

KeyOrder OrderOf(KeyKind kind, const KeyBlock& keys) {
    const std::uint8_t* at = keys.data();
    switch (kind) {
        case KeyKind::Other:
            // The first field is widened to KeyOrder before the shift, so the shift is done in 64
            // bits. Cmper 3 with inci 2 gives 3 << 16 | 2 = 196610.
            return KeyOrder{Read16(at)} << 16 | Read16(at + 2);
        case KeyKind::Detail:
        case KeyKind::CellDetail:
            return KeyOrder{Read16(at)} << 32 | KeyOrder{Read16(at + 2)} << 16 | Read16(at + 4);
        case KeyKind::EntryDetail:
            return KeyOrder{Read32(at)} << 16 | Read16(at + 4);
        case KeyKind::StaffPosition:
            return KeyOrder{Read16(at)} << 48 | KeyOrder{Read16(at + 2)} << 32 | Read32(at + 4);
    }
    return 0;
}

void WriteKeys(KeyKind kind, KeyOrder order, KeyBlock& keys) {
    std::uint8_t* at = keys.data();
    switch (kind) {
        case KeyKind::Other:
            Write16(at, (order >> 16) & 0xFFFF);
            Write16(at + 2, order & 0xFFFF);
            return;
        case KeyKind::Detail:
        case KeyKind::CellDetail:
            Write16(at, (order >> 32) & 0xFFFF);
            Write16(at + 2, (order >> 16) & 0xFFFF);
            Write16(at + 4, order & 0xFFFF);
            return;
        case KeyKind::EntryDetail:
            Write32(at, (order >> 16) & 0xFFFFFFFF);
            Write16(at + 4, order & 0xFFFF);
            return;
        case KeyKind::StaffPosition:
            Write16(at, (order >> 48) & 0xFFFF);
            Write16(at + 2, (order >> 32) & 0xFFFF);
            Write32(at + 4, order & 0xFFFFFFFF);
            return;
    }
}

KeyBlock BlockOf(KeyKind kind, KeyOrder order) {
    // Starting from zeros matters because WriteKeys leaves the bytes a kind does not use alone;
    // this way equal orders of a kind give equal blocks.
    KeyBlock keys{};
    WriteKeys(kind, order, keys);
    return keys;
}

bool HasInci(KeyKind kind) { return kind != KeyKind::StaffPosition; }

bool HasCmper(KeyKind kind) { return kind == KeyKind::Other; }

}  // namespace host
