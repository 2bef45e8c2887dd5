/*
 * Gives the table's data size for a tag at a host version, and throws for an unknown tag and for a
 * type absent there alike.
 */
#include "host/recordfields.h"

#include <stdexcept>

#include "host/recordtypes.h"

namespace host {

std::size_t RecordSize(std::uint32_t tag, std::uint32_t hostVersion) {
    const RecordType* type = FindRecordType(tag);
    std::optional<RecordLayout> layout =
        type ? type->LayoutAt(hostVersion) : std::optional<RecordLayout>{};
    if (!layout) throw std::logic_error("no record " + DescribeTag(tag) + " at this host version");
    return static_cast<std::size_t>(layout->size);
}

}  // namespace host
