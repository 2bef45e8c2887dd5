// Makes the stand-in's FX_ functions reachable the way Finale's are: by name in the module
// "FINALE.EXE".
#pragma once

namespace host {

void RegisterFinaleFunctions();

}  // namespace host
