// How far a long import or export has come, for a display of it: called with the measures done
// of all parts' measures, often and cheaply, so the display decides when to draw.
#pragma once

#include <cstddef>
#include <functional>

namespace musicxml {

using Progress = std::function<void(std::size_t done, std::size_t total)>;

}  // namespace musicxml
