/*
 * Builds the height-to-height constraint and computes its value from the second view's current
 * frame; e.g. a 40-high text view with multiplier 1 and constant 67 gives 107.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

#include <cassert>

namespace ui {

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(const std::shared_ptr<View>& firstItem,
    Attribute firstAttribute, Relation relation, const std::shared_ptr<View>& secondItem,
    Attribute secondAttribute, double multiplier, double constant)
{
    // Checked only by assert, so a build with NDEBUG accepts any attributes.
    assert(firstAttribute == Attribute::Height && secondAttribute == Attribute::Height && secondItem
        && "only 'height = other view's height * m + c' is supported");
    // Plain new, since the constructor is private.
    std::shared_ptr<LayoutConstraint> constraint(new LayoutConstraint);
    constraint->m_first = firstItem;
    constraint->m_second = secondItem;
    constraint->m_relation = relation;
    constraint->m_multiplier = multiplier;
    constraint->m_constant = constant;
    return constraint;
}

std::optional<double> LayoutConstraint::secondItemValue() const
{
    auto second = m_second.lock();
    if (!second)
        return {};
    return second->frame().size.height * m_multiplier + m_constant;
}

}
