// The module registry behind GetModuleHandleA, GetProcAddress and the resource functions off
// Windows: in-process modules, each a name, a table of named functions and its resources. The
// host stand-in registers itself as "FINALE.EXE"; a test may register a host that lacks
// functions; the plug-in's resources are registered under its module file name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace win32standin {

using ProcedureTable = std::map<std::string, FARPROC>;

// A resource by the ordinals of its type and name (RT_DIALOG and 20128, say), and its bytes
// exactly as the resource compiler lays them out.
struct ResourceKey {
    WORD type = 0;
    WORD name = 0;
    auto operator<=>(const ResourceKey&) const = default;
};
using ResourceTable = std::map<ResourceKey, std::vector<BYTE>>;

// Names match without regard to ASCII case, as Windows module names do. Registering a name
// that is already present replaces its table and keeps its handle.
HMODULE RegisterModule(const std::string& name, ProcedureTable procedures,
                       ResourceTable resources = {});
void UnregisterModule(const std::string& name);

template <typename Function>
FARPROC AsProcedure(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace win32standin
