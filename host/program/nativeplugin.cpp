#include "host/program/plugin.h"
#include "shell/exports.h"

namespace host {

bool LoadPlugin(const std::string&, PluginExports& exports, std::string&) {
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
