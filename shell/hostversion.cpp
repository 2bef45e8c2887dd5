/*
 * Keeps one plain process-wide value, which HostIsAtLeast reads through HostVersion.
 */
#include "shell/hostversion.h"

namespace fx {
namespace {
std::uint32_t hostVersion = 0;
}

std::uint32_t HostVersion() { return hostVersion; }

void SetHostVersion(std::uint32_t version) { hostVersion = version; }

}  // namespace fx
