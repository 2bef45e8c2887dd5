#include "host/finale.h"
#include "host/program/plugin.h"
#include "resources/standinmodule.h"
#include "shell/exports.h"

namespace host {

// The plug-in is linked in; only its resources need a module of their own.
bool LoadPlugin(const std::string&, PluginExports& exports, std::string&) {
    Finale::Instance().SetPluginModule(resources::RegisterStandInModule());
    exports.Version = &FinaleExtensionVersion;
    exports.Init = &FinaleExtensionInit;
    exports.Enumerate = &FinaleExtensionEnumerate;
    exports.EnumerateUTF16 = &FinaleExtensionEnumerate_UTF16;
    exports.GetMenuStatus = &FinaleExtensionGetMenuStatus;
    exports.Invoke = &FinaleExtensionInvoke;
    exports.Terminate = &FinaleExtensionTerminate;
    return true;
}

}  // namespace host
