#pragma once
// UIArticleListTableViewCell: one article of the article list. It shows the author's face and
// name, the relative time of the last change and the start of the title and text, and offers
// like, comment and share buttons at its foot. It follows the editor's update notification for
// its own article and redraws itself in place.
//
// Thread: main thread only; the server client answers there.
// Failures: a failed like leaves the count as it was; a missing face (the placeholder shows)
// or share address is only logged; nothing is shown to the user.

#include "article/UIArticleAuthorFace.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Notification.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace ns {
class Bundle;
}
namespace ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
class TextView;
class ViewController;
}

class UIArticleListTableViewCell : public ui::TableViewCell {
public:
    // initWithStyle:reuseIdentifier: builds the row and starts observing the update notification.
    static std::shared_ptr<UIArticleListTableViewCell> make(ui::TableViewCellStyle style,
                                                            const std::string& reuseIdentifier);
    UIArticleListTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier); // use make
    ~UIArticleListTableViewCell() override;

    void setFrame(const cg::Rect& frame) override;

    const ns::Json& articleDictionary() const { return m_articleDictionary; }
    void setArticleDictionary(const ns::Json& article);

    void likeButtonAction();
    void commentButtonAction();
    void shareButtonAction();
    void loginNow();
    void updateArticleNotification(const ns::Notification& notification);

    const std::shared_ptr<ui::ImageView>& authFaceImageView() const { return m_authFaceImageView; }
    const std::shared_ptr<ui::Label>& authNameLabel() const { return m_authNameLabel; }
    // The row's own text view; it hides the base cell's detail label, which stays empty.
    const std::shared_ptr<ui::TextView>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<ui::Button>& likeButton() const { return m_likeButton; }
    const std::shared_ptr<ui::Button>& commentButton() const { return m_commentButton; }
    const std::shared_ptr<ui::Button>& shareButton() const { return m_shareButton; }
    const std::shared_ptr<ui::ViewController>& loginController() const { return m_loginController; }

    // The height of the text view for a composed text wrapped at a width with `above` points
    // over its first line: measured, times 1.04, kept within 24 and 120 points.
    static double textHeight(const std::string& text, double width, double above = 0);
    // Title and text as the row shows them.
    static std::string composedText(const ns::Json& article);

protected:
    // Builds the subviews and the observer; the own-articles row adds its accessory after it.
    virtual void setUp();
    // What the text column leaves free at the row's right edge.
    virtual double textRightMargin() const { return 30; }

private:
    // The text view's height by the height rule at its current width, its text at its top.
    void fitTextView();
    std::shared_ptr<ui::Button> footButton(const std::string& image, void (UIArticleListTableViewCell::*action)());

    std::shared_ptr<ns::Bundle> m_myBundle;
    std::shared_ptr<ns::Bundle> m_pelkArticleBundle;
    std::shared_ptr<ui::ImageView> m_authFaceImageView;
    std::shared_ptr<ui::Label> m_authNameLabel;
    std::shared_ptr<ui::TextView> m_detailTextLabel;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::Button> m_likeButton;
    std::shared_ptr<ui::Button> m_commentButton;
    std::shared_ptr<ui::Button> m_shareButton;
    std::shared_ptr<ui::ViewController> m_loginController;
    ns::Json m_articleDictionary;
    std::optional<UIArticleAuthorFace> m_face;
    std::shared_ptr<ui::LayoutConstraint> m_heightConstraint;
};
