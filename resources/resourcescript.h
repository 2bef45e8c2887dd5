// The resource script (.rc) of the plug-in module, written from the one description in
// taskdialog.h. The committed resources/zklamello.rc is this text; a native test keeps the two
// equal, and `cmake --build <native build> --target resource-script` rewrites the file.
#pragma once

#include <string>

namespace resources {

std::string ResourceScript();

}  // namespace resources
