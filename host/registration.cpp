#include "host/registration.h"

#include <map>
#include <string>
#include <type_traits>

#include "host/functions.h"

#if !defined(_WIN32)
#include "platform/standin/modules.h"
#endif

namespace host {
namespace {

#define ZK_HOST_SIGNATURE_CHECK(name) \
    static_assert(std::is_same_v<decltype(&name), fx::name##_Function>, \
                  #name " differs from the plug-in's function list");
ZK_HOST_FUNCTIONS(ZK_HOST_SIGNATURE_CHECK)
#undef ZK_HOST_SIGNATURE_CHECK

// The detour through void(*)() tells the compiler that the function types differ on purpose;
// callers cast back to the exact type.
template <typename Function>
FARPROC AsProcedure(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

std::map<std::string, FARPROC> HostProcedures() {
    std::map<std::string, FARPROC> procedures;
#define ZK_HOST_PROCEDURE(name) procedures.emplace(#name, AsProcedure(&name));
    ZK_HOST_FUNCTIONS(ZK_HOST_PROCEDURE)
#undef ZK_HOST_PROCEDURE
    return procedures;
}

}  // namespace

#if defined(_WIN32)
// FINALE.EXE exports the functions itself; naming them here keeps the linker from leaving
// their objects out of the program.
void RegisterFinaleFunctions() {
    static const std::map<std::string, FARPROC> exported = HostProcedures();
    static_cast<void>(exported);
}
#else
void RegisterFinaleFunctions() { win32standin::RegisterModule("FINALE.EXE", HostProcedures()); }
#endif

}  // namespace host
