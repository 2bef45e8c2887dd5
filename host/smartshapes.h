// Smart shapes as the host numbers them: a shape's center shapes (one per middle measure) are
// numbered under the shape, and only a shape that exists can have them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/document.h"
#include "host/keys.h"

namespace host {

constexpr std::uint32_t SmartShapeTag = 0x4F085378;
constexpr std::uint32_t CenterShapeTag = 0x44034378;

// Keys (shape, unassigned, inci) get the next free center-shape number of the shape, from 1,
// since 0 in a measure mark stands for no center shape. None when the numbers are used up.
std::optional<KeyOrder> AssignCenterShapeNumber(const Document& document, KeyOrder requested);

// Why the host will not create this center shape, or nothing when it will.
std::optional<std::string> CenterShapeRefusal(const Document& document, KeyOrder order);

}  // namespace host
