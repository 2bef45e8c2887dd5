/*
 * Loads the plug-in from a module file and looks up its seven exports by name, all or nothing.
 * Names that are not found are gathered into one message, and the module is handed to Finale only
 * once each pointer is set.
 */
#include "host/finale.h"
#include "host/program/plugin.h"

namespace host {
namespace {

// GetProcAddress gives every export one type; the caller knows the real one.
template <typename Function>
void Bind(HMODULE module, const char* name, Function& function, std::string& missing) {
    FARPROC procedure = GetProcAddress(module, name);
    if (procedure == nullptr) {
        // The comma goes in only from the second name on, so the result reads as a list.
        missing += missing.empty() ? name : std::string(", ") + name;
        return;
    }
    // The step through a plain function pointer type avoids compiler warnings about casting
    // between unlike function types.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(procedure));
}

}  // namespace

// The module stays loaded for the life of the program, as Finale keeps its plug-ins.
bool LoadPlugin(const std::string& modulePath, PluginExports& exports, std::string& error) {
    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        error = "cannot load " + modulePath;
        return false;
    }
    std::string missing;
    Bind(module, "FinaleExtensionVersion", exports.Version, missing);
    Bind(module, "FinaleExtensionInit", exports.Init, missing);
    Bind(module, "FinaleExtensionEnumerate", exports.Enumerate, missing);
    Bind(module, "FinaleExtensionEnumerate_UTF16", exports.EnumerateUTF16, missing);
    Bind(module, "FinaleExtensionGetMenuStatus", exports.GetMenuStatus, missing);
    Bind(module, "FinaleExtensionInvoke", exports.Invoke, missing);
    Bind(module, "FinaleExtensionTerminate", exports.Terminate, missing);
    if (!missing.empty()) {
        error = modulePath + " lacks the export(s) " + missing;
        // Pointers that were bound lead into the module, so they are cleared before it is
        // unloaded.
        exports = PluginExports{};
        FreeLibrary(module);
        return false;
    }
    Finale::Instance().SetPluginModule(module);
    return true;
}

}  // namespace host
