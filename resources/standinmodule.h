// The plug-in module's resources in the native build, where no resource compiler runs: the
// description of taskdialog.h serialised as an extended dialog template and registered with
// the stand-in under the module's file name, where FindResourceW finds it as it would in
// zklamello.fxt.
#pragma once

#include "platform/standin/dialogtemplate.h"
#include "platform/win32.h"
#include "resources/taskdialog.h"

namespace resources {

constexpr const char* ModuleFileName = "zklamello.fxt";

win32standin::DialogTemplate TemplateOf(const Dialog& dialog);
// Registers (again, harmlessly) the module and gives its handle.
HMODULE RegisterStandInModule();

}  // namespace resources
