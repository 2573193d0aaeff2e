#pragma once
// A drag: it begins once the pointer has moved `minimumDistance` points from the press (so a
// plain tap still reaches the view under it), then reports Changed at every move and Ended at
// the release. The scroll view drags its content with one.

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> make();

    // How far the pointer has moved since the press, in `view`'s coordinates.
    cg::Point translationInView(const View* view) const;
    double minimumDistance() const { return m_minimumDistance; }
    void setMinimumDistance(double points) { m_minimumDistance = points; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    PanGestureRecognizer() = default;

private:
    cg::Point m_start; // in the window
    double m_minimumDistance = 10;
};

}
