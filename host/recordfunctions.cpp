// The record functions. Every call names a record type the host knows at its version, with
// that version's stamp and data size; anything else is a protocol violation. A record that
// simply is not there is an ordinary failure.
//
// Keys are read strictly: the bytes a key kind does not use must be zero, and the value 0xFFFF,
// which asks FX_CreateEData to assign a number, names no record for load, save and delete.
// FX_SaveEData replaces a record; making one is FX_CreateEData's, but for the types the type
// table marks as created by save. Every change needs an open edit.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "host/bytes.h"
#include "host/functions.h"
#include "host/recordtypes.h"
#include "host/score.h"
#include "host/session.h"
#include "host/smartshapes.h"

namespace host {
namespace {

struct RecordCall {
    std::uint32_t tag;
    const RecordType* type;
    const RecordLayout* layout;
    KeyBlock keys;

    KeyOrder Order() const { return OrderOf(type->keys, keys); }
};

std::string Describe(const RecordType& type, std::uint32_t tag) {
    return type.name + " " + DescribeTag(tag);
}

std::string AtHost(const HostState& state) { return " at host " + Hex(state.hostVersion); }

std::string DescribeKeys(KeyKind kind, KeyOrder order) {
    std::string fields;
    for (std::uint8_t byte : BlockOf(kind, order)) {
        static const char digits[] = "0123456789ABCDEF";
        fields.push_back(digits[byte >> 4]);
        fields.push_back(digits[byte & 0xF]);
    }
    return "keys " + fields;
}

// A percussion staff record exists under the type code that a staff names.
bool IsNamedPercussionCode(const Document& document, std::uint32_t tag) {
    constexpr int TypeCodeOffset = 90;
    for (const auto& [key, staff] : document.Pieces(Space::Records, StaffTag)) {
        if (staff->size() >= TypeCodeOffset + 2 &&
            Read16(staff->data() + TypeCodeOffset) == (tag & 0xFFFF)) {
            return true;
        }
    }
    return false;
}

// The refusals of the checks below, each in a function of its own and kept out of line: every
// record call passes the checks, and a check that holds no text costs a call only its test.
[[gnu::noinline, gnu::cold]] bool RefuseType(HostState& state, const char* function,
                                             std::uint32_t tag, const void* keys,
                                             const RecordType* type) {
    if (keys == nullptr) {
        Refuse(state, function, "no key block for " + DescribeTag(tag));
    } else if (type == nullptr) {
        Refuse(state, function, "unknown record type " + DescribeTag(tag));
    } else {
        Refuse(state, function, Describe(*type, tag) + " is no record" + AtHost(state));
    }
    return false;
}

[[gnu::noinline, gnu::cold]] bool RefuseStamp(HostState& state, const char* function,
                                              const RecordCall& call, fx::Stamp stamp) {
    Refuse(state, function,
           "stamp " + Hex(stamp) + " for " + Describe(*call.type, call.tag) + AtHost(state) +
               ", expected " + Hex(call.layout->stamp));
    return false;
}

[[gnu::noinline, gnu::cold]] bool RefusePercussionCode(HostState& state, const char* function,
                                                       std::uint32_t tag) {
    Refuse(state, function, DescribeTag(tag) + " is the type code of no staff's percussion");
    return false;
}

[[gnu::noinline, gnu::cold]] bool RefuseUnusedKeyByte(HostState& state, const char* function,
                                                      const RecordCall& call, int byte) {
    Refuse(state, function,
           "unused key byte " + std::to_string(byte) + " is not zero for " +
               Describe(*call.type, call.tag));
    return false;
}

[[gnu::noinline, gnu::cold]] bool RefuseUnassignedKey(HostState& state, const char* function,
                                                      const RecordCall& call, int offset) {
    Refuse(state, function,
           "key 0xFFFF at byte " + std::to_string(offset) + " names no record of " +
               Describe(*call.type, call.tag));
    return false;
}

[[gnu::noinline, gnu::cold]] bool RefuseSize(HostState& state, const char* function,
                                             const RecordCall& call, std::int32_t size) {
    Refuse(state, function,
           "size " + std::to_string(size) + " for " + Describe(*call.type, call.tag) +
               AtHost(state) + ", expected " + std::to_string(call.layout->size));
    return false;
}

[[gnu::noinline, gnu::cold]] fx::Result16 RefuseNoBuffer(HostState& state, const char* function,
                                                         std::uint32_t tag) {
    return Refuse(state, function, "no buffer or no size for " + DescribeTag(tag));
}

[[gnu::noinline, gnu::cold]] fx::Result16 RefuseStoredSize(HostState& state, const char* function,
                                                           const RecordCall& call,
                                                           const Bytes& record, std::int32_t size) {
    return Refuse(state, function,
                  "the stored " + Describe(*call.type, call.tag) + " has " +
                      std::to_string(record.size()) + " bytes, not " + std::to_string(size));
}

// Fills `call` for a call of a type the host knows at its version, with its stamp.
bool CheckRecordCall(HostState& state, const char* function, std::uint32_t tag, const void* keys,
                     fx::Stamp stamp, RecordCall& call) {
    const RecordType* type = keys == nullptr ? nullptr : FindRecordType(tag);
    const RecordLayout* layout = type == nullptr ? nullptr : type->LayoutAt(state.hostVersion);
    if (layout == nullptr) return RefuseType(state, function, tag, keys, type);
    call.tag = tag;
    call.type = type;
    call.layout = layout;
    if (stamp != layout->stamp) return RefuseStamp(state, function, call, stamp);
    if (type->tag != tag && !IsNamedPercussionCode(state.document, tag)) {
        return RefusePercussionCode(state, function, tag);
    }
    std::memcpy(call.keys.data(), keys, call.keys.size());
    return true;
}

// The bytes of the key block after the kind's fields.
int KeyBytesUsed(KeyKind kind) {
    switch (kind) {
        case KeyKind::Other:
            return 4;
        case KeyKind::Detail:
        case KeyKind::CellDetail:
        case KeyKind::EntryDetail:
            return 6;
        case KeyKind::StaffPosition:
            return 8;
    }
    return 8;
}

// The 16-bit fields of a kind's keys, by offset.
std::span<const int> NumberFields(KeyKind kind) {
    static constexpr int cmperAndInci[] = {0, 2};
    static constexpr int threeFields[] = {0, 2, 4};
    static constexpr int inci[] = {4};
    switch (kind) {
        case KeyKind::Other:
        case KeyKind::StaffPosition:
            return cmperAndInci;
        case KeyKind::Detail:
        case KeyKind::CellDetail:
            return threeFields;
        case KeyKind::EntryDetail:
            return inci;
    }
    return {};
}

bool CheckKeys(HostState& state, const char* function, const RecordCall& call, bool mayAssign) {
    KeyKind kind = call.type->keys;
    for (int i = KeyBytesUsed(kind); i < static_cast<int>(call.keys.size()); ++i) {
        if (call.keys[static_cast<std::size_t>(i)] != 0) {
            return RefuseUnusedKeyByte(state, function, call, i);
        }
    }
    if (mayAssign) return true;
    for (int offset : NumberFields(kind)) {
        if (Read16(call.keys.data() + offset) == Unassigned) {
            return RefuseUnassignedKey(state, function, call, offset);
        }
    }
    return true;
}

bool CheckSize(HostState& state, const char* function, const RecordCall& call, std::int32_t size) {
    return size == call.layout->size || RefuseSize(state, function, call, size);
}

// Copies a record into the caller's buffer, never more than the caller's size.
void CopyOut(const Bytes& record, void* buffer, std::int32_t* size) {
    std::size_t count = std::min(record.size(), static_cast<std::size_t>(*size));
    std::memcpy(buffer, record.data(), count);
    *size = static_cast<std::int32_t>(count);
}

Bytes CopyIn(const void* buffer, std::int32_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    return Bytes(bytes, bytes + size);
}

// The keys a creation asks for, with the unassigned cmper and inci given the next free
// numbers: a cmper above the highest in use (from 1), an inci above the highest under the same
// other keys (from 0); center shapes are numbered under their shape. None when the numbers are
// used up.
std::optional<KeyOrder> AssignKeys(const Document& document, std::uint32_t tag, KeyKind kind,
                                   KeyOrder requested) {
    KeyOrder order = requested;
    if (tag == CenterShapeTag) {
        auto numbered = AssignCenterShapeNumber(document, order);
        if (!numbered) return std::nullopt;
        order = *numbered;
    }
    if (HasCmper(kind) && GroupOf(order) == Unassigned) {
        auto highest = document.HighestKey(tag, 0, Join(Unassigned - 1, Unassigned));
        KeyOrder cmper = highest ? GroupOf(*highest) + 1 : 1;
        if (cmper >= Unassigned) return std::nullopt;
        order = Join(cmper, InciOf(order));
    }
    if (HasInci(kind) && InciOf(order) == Unassigned) {
        KeyOrder group = GroupOf(order);
        auto highest = document.HighestKey(tag, Join(group, 0), Join(group, Unassigned - 1));
        KeyOrder inci = highest ? KeyOrder{InciOf(*highest)} + 1 : 0;
        if (inci >= Unassigned) return std::nullopt;
        order = Join(group, static_cast<std::uint16_t>(inci));
    }
    return order;
}

// A staff specification is the one in effect at the place asked: the last change of the staff
// at or before it, else the staff itself.
const Bytes* FindForLoad(const Document& document, const RecordCall& call) {
    KeyOrder order = call.Order();
    if (call.type->keys != KeyKind::StaffPosition) return document.FindRecord(call.tag, order);
    return StaffSpecAt(document, static_cast<std::uint16_t>(order >> 48),
                       static_cast<std::uint16_t>(order >> 32), static_cast<std::int32_t>(order));
}

void WriteBack(const RecordCall& call, KeyOrder order, void* keys) {
    KeyBlock block = call.keys;
    WriteKeys(call.type->keys, order, block);
    std::memcpy(keys, block.data(), block.size());
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" fx::Result16 FXAPI FX_LoadEData(std::uint32_t tag, void* keys, void* buffer,
                                           std::int32_t* size, fx::Stamp stamp) {
    constexpr const char* function = "FX_LoadEData";
    HostState& state = Enter(function);
    RecordCall call{};
    if (!CheckRecordCall(state, function, tag, keys, stamp, call)) return 0;
    if (buffer == nullptr || size == nullptr) return RefuseNoBuffer(state, function, tag);
    if (!CheckSize(state, function, call, *size) || !CheckKeys(state, function, call, false)) {
        return 0;
    }
    const Bytes* record = FindForLoad(state.document, call);
    if (record == nullptr) return 0;
    // Only a fixture can have stored it.
    if (static_cast<std::int32_t>(record->size()) != *size) {
        return RefuseStoredSize(state, function, call, *record, *size);
    }
    CopyOut(*record, buffer, size);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_SaveEData(std::uint32_t tag, void* keys, const void* buffer,
                                           std::int32_t size, fx::Stamp stamp) {
    constexpr const char* function = "FX_SaveEData";
    HostState& state = Enter(function);
    RecordCall call{};
    if (!CheckRecordCall(state, function, tag, keys, stamp, call)) return 0;
    if (buffer == nullptr) return Refuse(state, function, "no buffer for " + DescribeTag(tag));
    if (!CheckSize(state, function, call, size) || !CheckKeys(state, function, call, false)) {
        return 0;
    }
    Piece piece = RecordPiece(tag, call.Order());
    if (state.document.Find(piece) == nullptr && !call.type->createdBySave) {
        return Refuse(state, function,
                      "no " + Describe(*call.type, tag) + " at " +
                          DescribeKeys(call.type->keys, call.Order()) +
                          " to replace; records are made with FX_CreateEData");
    }
    if (!CheckEditOpen(state, function) || !TakeWrite(state)) return 0;
    return Change(state, function, piece, CopyIn(buffer, size)) ? 1 : 0;
}

extern "C" fx::Result16 FXAPI FX_CreateEData(std::uint32_t tag, void* keys, const void* buffer,
                                             std::int32_t size, fx::Stamp stamp) {
    constexpr const char* function = "FX_CreateEData";
    HostState& state = Enter(function);
    RecordCall call{};
    if (!CheckRecordCall(state, function, tag, keys, stamp, call)) return 0;
    if (buffer == nullptr) return Refuse(state, function, "no buffer for " + DescribeTag(tag));
    if (!CheckSize(state, function, call, size) || !CheckKeys(state, function, call, true)) {
        return 0;
    }
    if (!CheckEditOpen(state, function)) return 0;
    if (tag == CenterShapeTag) {
        if (auto refusal = CenterShapeRefusal(state.document, call.Order())) {
            return Refuse(state, function, *refusal);
        }
    }
    auto order = AssignKeys(state.document, tag, call.type->keys, call.Order());
    if (!order) return 0;  // a full document, not a fault of the caller
    if (state.document.FindRecord(tag, *order) != nullptr) {
        return Refuse(state, function,
                      Describe(*call.type, tag) + " already exists at " +
                          DescribeKeys(call.type->keys, *order));
    }
    if (!TakeWrite(state)) return 0;
    if (!Change(state, function, RecordPiece(tag, *order), CopyIn(buffer, size))) return 0;
    WriteBack(call, *order, keys);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_DeleteEData(std::uint32_t tag, void* keys, fx::Stamp stamp) {
    constexpr const char* function = "FX_DeleteEData";
    HostState& state = Enter(function);
    RecordCall call{};
    if (!CheckRecordCall(state, function, tag, keys, stamp, call) ||
        !CheckKeys(state, function, call, false)) {
        return 0;
    }
    if (!CheckEditOpen(state, function)) return 0;
    Piece piece = RecordPiece(tag, call.Order());
    if (state.document.Find(piece) == nullptr) return 0;
    if (!TakeWrite(state)) return 0;
    return Change(state, function, piece, std::nullopt) ? 1 : 0;
}

extern "C" fx::Result16 FXAPI FX_NextEData(std::uint32_t tag, void* keys, void* buffer,
                                           std::int32_t* size, fx::Stamp stamp) {
    constexpr const char* function = "FX_NextEData";
    HostState& state = Enter(function);
    RecordCall call{};
    if (!CheckRecordCall(state, function, tag, keys, stamp, call)) return 0;
    if ((buffer == nullptr) != (size == nullptr)) {
        return Refuse(state, function, "a buffer without a size or a size without a buffer");
    }
    if (size != nullptr && !CheckSize(state, function, call, *size)) return 0;
    auto next = state.document.NextKey(tag, call.Order());
    if (!next) return 0;
    WriteBack(call, *next, keys);
    if (buffer != nullptr) CopyOut(*state.document.FindRecord(tag, *next), buffer, size);
    return 1;
}
