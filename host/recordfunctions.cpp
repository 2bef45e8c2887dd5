// The record functions. Every call names a record type the host knows at its version, with
// that version's stamp and data size; anything else is a protocol violation. A record that
// simply is not there is an ordinary failure.
#include <algorithm>
#include <cstring>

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
    RecordLayout layout;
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

std::optional<RecordCall> CheckRecordCall(HostState& state, const char* function,
                                          std::uint32_t tag, const void* keys, fx::Stamp stamp) {
    if (keys == nullptr) {
        Refuse(state, function, "no key block for " + DescribeTag(tag));
        return std::nullopt;
    }
    const RecordType* type = FindRecordType(tag);
    if (type == nullptr) {
        Refuse(state, function, "unknown record type " + DescribeTag(tag));
        return std::nullopt;
    }
    std::optional<RecordLayout> layout = type->LayoutAt(state.hostVersion);
    if (!layout) {
        Refuse(state, function, Describe(*type, tag) + " is no record" + AtHost(state));
        return std::nullopt;
    }
    if (stamp != layout->stamp) {
        Refuse(state, function,
               "stamp " + Hex(stamp) + " for " + Describe(*type, tag) + AtHost(state) +
                   ", expected " + Hex(layout->stamp));
        return std::nullopt;
    }
    RecordCall call{tag, type, *layout, {}};
    std::memcpy(call.keys.data(), keys, call.keys.size());
    return call;
}

bool CheckSize(HostState& state, const char* function, const RecordCall& call,
               std::int32_t size) {
    if (size == call.layout.size) return true;
    Refuse(state, function,
           "size " + std::to_string(size) + " for " + Describe(*call.type, call.tag) +
               AtHost(state) + ", expected " + std::to_string(call.layout.size));
    return false;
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
    auto call = CheckRecordCall(state, function, tag, keys, stamp);
    if (!call) return 0;
    if (buffer == nullptr || size == nullptr) {
        return Refuse(state, function, "no buffer or no size for " + DescribeTag(tag));
    }
    if (!CheckSize(state, function, *call, *size)) return 0;
    const Bytes* record = FindForLoad(state.document, *call);
    if (record == nullptr) return 0;
    CopyOut(*record, buffer, size);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_SaveEData(std::uint32_t tag, void* keys, const void* buffer,
                                           std::int32_t size, fx::Stamp stamp) {
    constexpr const char* function = "FX_SaveEData";
    HostState& state = Enter(function);
    auto call = CheckRecordCall(state, function, tag, keys, stamp);
    if (!call) return 0;
    if (buffer == nullptr) return Refuse(state, function, "no buffer for " + DescribeTag(tag));
    if (!CheckSize(state, function, *call, size)) return 0;
    if (!TakeWrite(state)) return 0;
    Change(state, RecordPiece(tag, call->Order()), CopyIn(buffer, size));
    return 1;
}

extern "C" fx::Result16 FXAPI FX_CreateEData(std::uint32_t tag, void* keys, const void* buffer,
                                             std::int32_t size, fx::Stamp stamp) {
    constexpr const char* function = "FX_CreateEData";
    HostState& state = Enter(function);
    auto call = CheckRecordCall(state, function, tag, keys, stamp);
    if (!call) return 0;
    if (buffer == nullptr) return Refuse(state, function, "no buffer for " + DescribeTag(tag));
    if (!CheckSize(state, function, *call, size)) return 0;
    if (tag == CenterShapeTag) {
        if (auto refusal = CenterShapeRefusal(state.document, call->Order())) {
            return Refuse(state, function, *refusal);
        }
    }
    auto order = AssignKeys(state.document, tag, call->type->keys, call->Order());
    if (!order) return 0;  // a full document, not a fault of the caller
    if (state.document.FindRecord(tag, *order) != nullptr) {
        return Refuse(state, function,
                      Describe(*call->type, tag) + " already exists at " +
                          DescribeKeys(call->type->keys, *order));
    }
    if (!TakeWrite(state)) return 0;
    Change(state, RecordPiece(tag, *order), CopyIn(buffer, size));
    WriteBack(*call, *order, keys);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_DeleteEData(std::uint32_t tag, void* keys, fx::Stamp stamp) {
    constexpr const char* function = "FX_DeleteEData";
    HostState& state = Enter(function);
    auto call = CheckRecordCall(state, function, tag, keys, stamp);
    if (!call) return 0;
    Piece piece = RecordPiece(tag, call->Order());
    if (state.document.Find(piece) == nullptr) return 0;
    if (!TakeWrite(state)) return 0;
    Change(state, piece, std::nullopt);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_NextEData(std::uint32_t tag, void* keys, void* buffer,
                                           std::int32_t* size, fx::Stamp stamp) {
    constexpr const char* function = "FX_NextEData";
    HostState& state = Enter(function);
    auto call = CheckRecordCall(state, function, tag, keys, stamp);
    if (!call) return 0;
    if ((buffer == nullptr) != (size == nullptr)) {
        return Refuse(state, function, "a buffer without a size or a size without a buffer");
    }
    if (size != nullptr && !CheckSize(state, function, *call, *size)) return 0;
    auto next = state.document.NextKey(tag, call->Order());
    if (!next) return 0;
    WriteBack(*call, *next, keys);
    if (buffer != nullptr) CopyOut(*state.document.FindRecord(tag, *next), buffer, size);
    return 1;
}
