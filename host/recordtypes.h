// The record types the host knows: for each type code its key kind and, per host version, the
// data size and version stamp a caller must pass. A type is one line of the table in
// recordtypes.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/keys.h"
#include "host/versions.h"

namespace host {

// The stamp of layouts that never changed.
constexpr std::uint32_t NewestStamp = NewestHost;

// The form of a record type from one host version on; size 0 means the type is no record of
// the host from that version on.
struct RecordLayout {
    std::uint32_t fromVersion;
    std::int32_t size;
    std::uint32_t stamp;
};

struct RecordType {
    std::uint32_t tag;
    // The bits of a type code that name this type: all of them, or the high half for a family
    // of codes that differ only in their low 16 bits.
    std::uint32_t tagMask;
    std::string name;
    KeyKind keys;
    std::vector<RecordLayout> layouts;  // by rising fromVersion, the first from version 0
    // FX_SaveEData only replaces a record, but for a type marked here it also makes a missing one.
    bool createdBySave = false;

    // The layout at a host version, none when the type is not a record there: the last one
    // from a version at or before it. Inline, since every record call asks.
    const RecordLayout* LayoutAt(std::uint32_t hostVersion) const {
        for (auto layout = layouts.rbegin(); layout != layouts.rend(); ++layout) {
            if (layout->fromVersion <= hostVersion) return layout->size == 0 ? nullptr : &*layout;
        }
        return nullptr;
    }
};

// The type of a code, none for a code the host does not know at any version.
const RecordType* FindRecordType(std::uint32_t tag);

// "0x534F4953 'SOIS'" for log lines.
std::string DescribeTag(std::uint32_t tag);

}  // namespace host
