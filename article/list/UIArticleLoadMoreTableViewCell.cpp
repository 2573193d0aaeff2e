/*
 * Builds the load-more row: make constructs the cell and then adds a spinner at its centre and a
 * hidden "Loading..." label to its right; start and stop swap which text shows and run or halt the
 * spinner.
 */
#include "article/list/UIArticleLoadMoreTableViewCell.h"

#include "article/PelkArticleResources.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

std::shared_ptr<UIArticleLoadMoreTableViewCell> UIArticleLoadMoreTableViewCell::make(ui::TableViewCellStyle style,
                                                                                    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleLoadMoreTableViewCell>(style, reuseIdentifier);
    // Without this step the spinner and label stay null, and start or stop would reach through
    // them.
    cell->setUp();
    return cell;
}

void UIArticleLoadMoreTableViewCell::setUp()
{
    textLabel()->setText(PelkArticleResources::localizedString("Load more articles"));
    textLabel()->setTextAlignment(cg::TextAlignment::center);

    // Placed once from the frame the cell is made with; the row never moves them.
    const cg::Rect frame = this->frame();
    const cg::Point middle(frame.width() / 2, frame.height() / 2);
    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    m_actView->setCenter(middle);
    addSubview(m_actView);

    // The label sits 18 points right of the centre and 7 above it: in a 320 by 44 cell its top
    // left is (178, 15).
    m_label = ui::Label::make(cg::Rect(middle.x + 18, middle.y - 7, 100, 14));
    m_label->setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
    m_label->setText(PelkArticleResources::localizedString("Loading..."));
    m_label->setAlpha(0);
    addSubview(m_label);
}

void UIArticleLoadMoreTableViewCell::start()
{
    m_label->setAlpha(1);
    textLabel()->setAlpha(0);
    m_actView->startAnimating();
}

void UIArticleLoadMoreTableViewCell::stop()
{
    m_label->setAlpha(0);
    textLabel()->setAlpha(1);
    m_actView->stopAnimating();
}
