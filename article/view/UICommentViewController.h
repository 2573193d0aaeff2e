#pragma once
// UICommentViewController: the screen on which a signed-in user writes a comment on an article.
// "Reply" sends the comment as a form POST through the shared PelkServer and closes the screen
// at once; "Cancel" closes it and sends nothing. The answer arrives after the screen is gone
// and is only logged; a failed request leaves its error text in "Documents/error.html".
// Main thread only.

#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class UICommentViewController : public ui::ViewController, public ui::TextViewDelegate {
public:
    UICommentViewController() = default;

    // The commented article's id as decimal text; set before the screen is shown.
    const std::string& article_id() const { return m_articleID; }
    void setArticle_id(std::string articleID) { m_articleID = std::move(articleID); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void textViewDidChange(ui::TextView& textView) override;

    void comment();
    void cancel();

    const std::shared_ptr<ui::TextView>& replyTextView() const { return m_replyTextView; }

    // What the screen does with the server's answer to a comment (public for its tests).
    static void handleReply(const std::optional<std::string>& result, const std::optional<std::string>& error);

private:
    std::shared_ptr<UICommentViewController> self();

    std::shared_ptr<ui::TextView> m_replyTextView;
    std::string m_articleID;
};
