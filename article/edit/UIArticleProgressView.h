#pragma once
// The editor's save overlay: a dimmed sheet with a grey spinner in its middle that covers the
// window while a save runs. It takes every touch that lands on it while shown, so nothing
// under it can be used; stopped, it is fully transparent (touches pass) and stays in place for
// the next save. Main thread only.

#include "platform/ui/View.h"

namespace ui {
class ActivityIndicatorView;
}

class UIArticleProgressView : public ui::View {
public:
    // Invisible (alpha 0) until started; the spinner sits at the frame's centre.
    static std::shared_ptr<UIArticleProgressView> make(const cg::Rect& frame);

    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }

    // Shows the overlay and turns the spinner.
    void startAnimated();
    // Hides the overlay and stops the spinner; the view stays in its superview.
    void stopAnimated();

protected:
    explicit UIArticleProgressView(const cg::Rect& frame);

private:
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
};
