// The module registry behind GetModuleHandleA and GetProcAddress off Windows: in-process
// modules, each a name and a table of named functions. The host stand-in registers itself as
// "FINALE.EXE"; a test may register a host that lacks functions.
#pragma once

#include <map>
#include <string>

#include "platform/win32.h"

namespace win32standin {

using ProcedureTable = std::map<std::string, FARPROC>;

// Names match without regard to ASCII case, as Windows module names do. Registering a name
// that is already present replaces its table and keeps its handle.
HMODULE RegisterModule(const std::string& name, ProcedureTable procedures);
void UnregisterModule(const std::string& name);

template <typename Function>
FARPROC AsProcedure(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace win32standin
