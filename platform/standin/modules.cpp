/*
 * Keeps a registry of in-process modules and answers the Windows module and resource calls from
 * it. A module handle is the address of its entry, and calls given one first search the registered
 * list for it, so a handle of an unregistered module finds nothing. One list owns the entries and
 * a second holds those that can be found. For a resource, FindResourceW gives the address of the
 * stored bytes' vector, which LoadResource and SizeofResource cast back, so they accept only
 * handles that came from it.
 */
#include "platform/standin/modules.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace win32standin {
namespace {

struct Module {
    std::string name;
    ProcedureTable procedures;
    ResourceTable resources;
};

// Modules live until the process ends so that handles handed out stay valid after
// unregistering; an unregistered module only stops being found.
std::vector<std::unique_ptr<Module>>& Modules() {
    // Built on first use, so modules can be registered during static initialization. Holding each
    // entry by unique_ptr keeps its address, and thus its handle, fixed while the vector grows.
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

// Non-owning pointers into Modules().
std::vector<Module*>& Registered() {
    static std::vector<Module*> registered;
    return registered;
}

// Names of different length are unequal, since both ends are given. The casts matter because
// tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

Module* FindRegistered(const std::string& name) {
    for (Module* module : Registered()) {
        if (SameName(module->name, name)) return module;
    }
    return nullptr;
}

// Compares addresses without dereferencing the handle, so an arbitrary value is simply not found.
Module* FromHandle(HMODULE handle) {
    for (Module* module : Registered()) {
        if (reinterpret_cast<HMODULE>(module) == handle) return module;
    }
    return nullptr;
}

}  // namespace

HMODULE RegisterModule(const std::string& name, ProcedureTable procedures,
                       ResourceTable resources) {
    if (Module* existing = FindRegistered(name)) {
        // Replacing the resources ends the life of the old table's bytes, so resource handles
        // found earlier must be looked up again.
        existing->procedures = std::move(procedures);
        existing->resources = std::move(resources);
        return reinterpret_cast<HMODULE>(existing);
    }
    Modules().push_back(
        std::make_unique<Module>(Module{name, std::move(procedures), std::move(resources)}));
    Registered().push_back(Modules().back().get());
    return reinterpret_cast<HMODULE>(Modules().back().get());
}

void UnregisterModule(const std::string& name) {
    auto& registered = Registered();
    // Drops only the pointer; the entry stays in Modules(). Registering the name again later makes
    // a new entry with a different handle.
    registered.erase(std::remove_if(registered.begin(), registered.end(),
                                    [&](Module* module) { return SameName(module->name, name); }),
                     registered.end());
}

}  // namespace win32standin

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr) return nullptr;
    return reinterpret_cast<HMODULE>(win32standin::FindRegistered(moduleName));
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    auto* found = win32standin::FromHandle(module);
    if (found == nullptr || procName == nullptr) return nullptr;
    // Function names match exactly, including case, unlike module names.
    auto procedure = found->procedures.find(procName);
    return procedure == found->procedures.end() ? nullptr : procedure->second;
}

namespace {

// MAKEINTRESOURCEW's ordinals live in the low word of a pointer whose high bits are zero.
bool IsOrdinal(LPCWSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

// Keeps the low 16 bits, so it is meaningful only once IsOrdinal has accepted the pointer.
WORD Ordinal(LPCWSTR name) { return static_cast<WORD>(reinterpret_cast<UINT_PTR>(name)); }

}  // namespace

// A found resource's handle is its table entry; loading and locking give its bytes, which
// live as long as the module's registration.
extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    auto* found = win32standin::FromHandle(module);
    if (found == nullptr || !IsOrdinal(name) || !IsOrdinal(type)) return nullptr;
    // The key is type first, then name, the reverse of the parameter order.
    auto resource = found->resources.find({Ordinal(type), Ordinal(name)});
    if (resource == found->resources.end()) return nullptr;
    return reinterpret_cast<HRSRC>(&resource->second);
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) return nullptr;
    return reinterpret_cast<std::vector<BYTE>*>(resource)->data();
}

// LoadResource already returned the address of the bytes, so there is nothing left to convert.
extern "C" void* WINAPI LockResource(HGLOBAL loaded) { return loaded; }

extern "C" DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) return 0;
    return static_cast<DWORD>(reinterpret_cast<std::vector<BYTE>*>(resource)->size());
}
