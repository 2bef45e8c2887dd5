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
};

// Modules live until the process ends so that handles handed out stay valid after
// unregistering; an unregistered module only stops being found.
std::vector<std::unique_ptr<Module>>& Modules() {
    static std::vector<std::unique_ptr<Module>> modules;
    return modules;
}

std::vector<Module*>& Registered() {
    static std::vector<Module*> registered;
    return registered;
}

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

Module* FromHandle(HMODULE handle) {
    for (Module* module : Registered()) {
        if (reinterpret_cast<HMODULE>(module) == handle) return module;
    }
    return nullptr;
}

}  // namespace

HMODULE RegisterModule(const std::string& name, ProcedureTable procedures) {
    if (Module* existing = FindRegistered(name)) {
        existing->procedures = std::move(procedures);
        return reinterpret_cast<HMODULE>(existing);
    }
    Modules().push_back(std::make_unique<Module>(Module{name, std::move(procedures)}));
    Registered().push_back(Modules().back().get());
    return reinterpret_cast<HMODULE>(Modules().back().get());
}

void UnregisterModule(const std::string& name) {
    auto& registered = Registered();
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
    auto procedure = found->procedures.find(procName);
    return procedure == found->procedures.end() ? nullptr : procedure->second;
}
