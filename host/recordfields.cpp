/*
 * Turns a record type's code and a host version into the data size in bytes, throwing when the
 * table has no layout for that pair.
 */
#include "host/recordfields.h"

#include <stdexcept>

#include "host/recordtypes.h"

namespace host {

std::size_t RecordSize(std::uint32_t tag, std::uint32_t hostVersion) {
    const RecordType* type = FindRecordType(tag);
    const RecordLayout* layout = type != nullptr ? type->LayoutAt(hostVersion) : nullptr;
    if (layout == nullptr)
        throw std::logic_error("no record " + DescribeTag(tag) + " at this host version");
    return static_cast<std::size_t>(layout->size);
}

}  // namespace host
