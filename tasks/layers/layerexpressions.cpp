/*
 * Deletes, swaps, moves or copies the expressions assigned to one layer of a staff, measure by
 * measure. A first pass over the region notes which measures hold expressions; each operation then
 * loads just those and hands every loaded list to a callback that alters and stores it. A refused
 * write ends the operation as failed, and writes made before it are not undone here. The notes
 * stay usable from one operation to the next, since none of them puts an expression into a measure
 * that had none.
 */
#include "tasks/layers/layerexpressions.h"

#include <cstdint>

#include "model/region.h"
#include "model/smartshapes.h"

namespace {

// The match is exact, so an expression for all layers, with assignment 0, is not picked for a
// layer from 1 to 4. The second layer plays no part.
bool IsAssignedTo(FCExpression* expression, int staffID, int layer) {
    return expression->GetStaff() == staffID && expression->GetLayerAssignment() == layer;
}

// The second layer number travels with the layer assignment.
void Reassign(FCExpression* expression, int sourceLayer, int destinationLayer,
              int destinationStaffID) {
    expression->SetStaff(static_cast<std::uint16_t>(destinationStaffID));
    expression->SetLayerAssignment(destinationLayer);
    if (expression->GetSecondLayer() == sourceLayer) expression->SetSecondLayer(destinationLayer);
}

// Anything other than layerA yields layerA, so callers first check that the value is one of the
// two.
int Other(int layer, int layerA, int layerB) { return layer == layerA ? layerB : layerA; }

template <typename Visit>
Outcome ForEachMeasure(const ExpressionMeasures& measures, Visit visit) {
    bool changed = false;
    for (int measure = measures.GetFirst(); measure <= measures.GetLast(); ++measure) {
        if (!measures.HoldsAny(measure)) continue;
        FCExpressions expressions;
        expressions.LoadAllForItem(static_cast<std::uint16_t>(measure));
        if (!Absorb(visit(expressions, static_cast<std::uint16_t>(measure)), changed)) {
            return Outcome::Failed;
        }
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

// Saves each expression that the change picks out and changes; stops at a refused save.
template <typename Change>
Outcome SaveEachChanged(FCExpressions& expressions, Change change) {
    bool changed = false;
    for (int index = 0; index < expressions.GetCount(); ++index) {
        FCExpression* expression = expressions.GetItemAt(index);
        // The change must return true whenever it altered the expression: after false nothing is
        // saved, and the alteration is lost with the loaded list.
        if (!change(expression)) continue;
        if (!expression->Save()) return Outcome::Failed;
        changed = true;
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

}  // namespace

ExpressionMeasures::ExpressionMeasures(const FCMusicRegion& region)
    : first_(region.GetStartMeasure()) {
    for (int measure = first_; measure <= region.GetEndMeasure(); ++measure) {
        FCExpressions expressions;
        expressions.LoadAllForItem(static_cast<std::uint16_t>(measure));
        // Entry n stands for measure first_ + n: in a region from measure 5 to 8, measure 7 is
        // entry 2. Measures without expressions get an entry too, or the later ones would shift.
        holdsAny_.push_back(expressions.GetCount() > 0);
    }
}

// Readers of a measure's expressions stop at the first missing increment, and the host does not
// close the gap a deletion leaves; so the measure's remaining expressions are written anew, in
// their order, from increment 0 on.
Outcome DeleteLayerExpressions(const ExpressionMeasures& measures, int staffID, int layer) {
    return ForEachMeasure(measures, [&](FCExpressions& expressions, std::uint16_t measure) {
        bool deleted = false;
        // Runs backwards because clearing an item moves the later ones down; going forwards would
        // skip the item after each cleared one.
        for (int index = expressions.GetCount() - 1; index >= 0; --index) {
            if (IsAssignedTo(expressions.GetItemAt(index), staffID, layer)) {
                expressions.ClearItemAt(index);
                deleted = true;
            }
        }
        // Without a deletion there is no gap to close, so the measure is not rewritten.
        if (!deleted) return Outcome::Unchanged;
        return ChangedIf(expressions.SaveAllAsNew(measure));
    });
}

Outcome SwapLayerExpressions(const ExpressionMeasures& measures, int staffID, int layerA,
                             int layerB) {
    return ForEachMeasure(measures, [&](FCExpressions& expressions, std::uint16_t) {
        return SaveEachChanged(expressions, [&](FCExpression* expression) {
            if (expression->GetStaff() != staffID) return false;
            int layer = expression->GetLayerAssignment();
            if (layer != layerA && layer != layerB) return false;
            // Both directions fit in one pass because each expression is visited once: with layers
            // 1 and 2, a 1 becomes 2 and is not turned back. Two moves in a row would run the
            // layers together.
            expression->SetLayerAssignment(Other(layer, layerA, layerB));
            int second = expression->GetSecondLayer();
            if (second == layerA || second == layerB) {
                expression->SetSecondLayer(Other(second, layerA, layerB));
            }
            return true;
        });
    });
}

Outcome MoveLayerExpressions(const ExpressionMeasures& measures, int sourceStaffID, int sourceLayer,
                             int destinationLayer, int destinationStaffID) {
    return ForEachMeasure(measures, [&](FCExpressions& expressions, std::uint16_t) {
        return SaveEachChanged(expressions, [&](FCExpression* expression) {
            if (!IsAssignedTo(expression, sourceStaffID, sourceLayer)) return false;
            // Expressions already on the destination layer stay there, so the moved ones join
            // them.
            Reassign(expression, sourceLayer, destinationLayer, destinationStaffID);
            return true;
        });
    });
}

Outcome CopyLayerExpressions(const ExpressionMeasures& measures, int sourceStaffID, int sourceLayer,
                             int destinationLayer, int destinationStaffID) {
    return ForEachMeasure(measures, [&](FCExpressions& expressions, std::uint16_t measure) {
        bool copied = false;
        for (int index = 0; index < expressions.GetCount(); ++index) {
            FCExpression* expression = expressions.GetItemAt(index);
            if (!IsAssignedTo(expression, sourceStaffID, sourceLayer)) continue;
            // Alters just the loaded object, which is then stored as an additional expression; the
            // stored source keeps its staff and layer.
            Reassign(expression, sourceLayer, destinationLayer, destinationStaffID);
            if (!expression->SaveNew(measure)) return Outcome::Failed;
            copied = true;
        }
        return copied ? Outcome::Changed : Outcome::Unchanged;
    });
}
