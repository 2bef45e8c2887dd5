/*
 * Picks keys for new center shapes and says why one may not be created. A key packs the shape from
 * bit 32 up, the center number in bits 16 to 31 and the inci in the low 16, so the keys of one
 * shape form one range that a single query can search.
 */
#include "host/smartshapes.h"

namespace host {
namespace {

constexpr KeyOrder ShapeOf(KeyOrder order) { return order >> 32; }
constexpr KeyOrder CenterNumberOf(KeyOrder order) { return (order >> 16) & 0xFFFF; }
constexpr KeyOrder CenterShapeKey(KeyOrder shape, KeyOrder number, std::uint16_t inci) {
    return shape << 32 | number << 16 | inci;
}

}  // namespace

std::optional<KeyOrder> AssignCenterShapeNumber(const Document& document, KeyOrder requested) {
    if (CenterNumberOf(requested) != Unassigned) return requested;
    KeyOrder shape = ShapeOf(requested);
    auto highest = document.HighestKey(CenterShapeTag, CenterShapeKey(shape, 0, 0),
                                       CenterShapeKey(shape, Unassigned - 1, Unassigned));
    // One past the highest, not the first gap: with numbers 1 and 3 taken the result is 4.
    KeyOrder number = highest ? CenterNumberOf(*highest) + 1 : 1;
    if (number >= Unassigned) return std::nullopt;
    return CenterShapeKey(shape, number, InciOf(requested));
}

std::optional<std::string> CenterShapeRefusal(const Document& document, KeyOrder order) {
    KeyOrder shape = ShapeOf(order);
    if (document.FindRecord(SmartShapeTag, Join(shape, 0)) != nullptr) return std::nullopt;
    return "a center shape of smart shape " + std::to_string(shape) + ", which does not exist";
}

}  // namespace host
