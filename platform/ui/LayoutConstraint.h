#pragma once
// The one layout rule the screens use: a view's height equals, or is at least, another view's
// height times a multiplier plus a constant ("row height = text view height + 67"). It is read
// where a height is wanted (automatic row heights), not solved. Both items are weak: the view
// that holds the constraint holds its own items alive. Main thread only.

#include <memory>
#include <optional>

namespace ui {

class View;

class LayoutConstraint {
public:
    enum class Attribute { NotAnAttribute = 0, Width = 7, Height = 8 };
    enum class Relation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

    // Only height to height is supported; anything else asserts.
    static std::shared_ptr<LayoutConstraint> constraintWithItem(const std::shared_ptr<View>& firstItem,
        Attribute firstAttribute, Relation relation, const std::shared_ptr<View>& secondItem,
        Attribute secondAttribute, double multiplier, double constant);

    std::shared_ptr<View> firstItem() const { return m_first.lock(); }
    std::shared_ptr<View> secondItem() const { return m_second.lock(); }
    Relation relation() const { return m_relation; }
    double multiplier() const { return m_multiplier; }
    double constant() const { return m_constant; }
    void setConstant(double constant) { m_constant = constant; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // The second item's height times the multiplier plus the constant; none once it is gone.
    std::optional<double> secondItemValue() const;

private:
    LayoutConstraint() = default;
    std::weak_ptr<View> m_first;
    std::weak_ptr<View> m_second;
    Relation m_relation = Relation::Equal;
    double m_multiplier = 1;
    double m_constant = 0;
    bool m_active = true;
};

}
