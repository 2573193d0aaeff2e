/*
 * Builds and toggles a dimmed overlay that holds a grey spinner. The constructor makes the
 * spinner, turns on touch handling, sets a half-transparent dark background, hides the view at
 * alpha 0 and centres the spinner in the frame; make then adds the spinner as a subview.
 * startAnimated and stopAnimated switch alpha between 1 and 0 together with the spinner.
 */
#include "article/edit/UIArticleProgressView.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/MainThread.h"

std::shared_ptr<UIArticleProgressView> UIArticleProgressView::make(const cg::Rect& frame)
{
    auto view = ui::detail::makeShared<UIArticleProgressView>(frame);
    view->addSubview(view->m_actView);
    return view;
}

UIArticleProgressView::UIArticleProgressView(const cg::Rect& frame)
    : ui::View(frame)
    , m_actView(ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Gray))
{
    setUserInteractionEnabled(true);
    setBackgroundColor(cg::Color::colorWithRed(0.1, 0.1, 0.1, 0.5));
    setAlpha(0);
    // The centre comes from the frame passed in, so a 320 by 480 frame puts the spinner at (160,
    // 240).
    m_actView->setCenter({frame.size.width / 2, frame.size.height / 2});
}

void UIArticleProgressView::startAnimated()
{
    setAlpha(1);
    m_actView->startAnimating();
}

void UIArticleProgressView::stopAnimated()
{
    setAlpha(0);
    m_actView->stopAnimating();
}
