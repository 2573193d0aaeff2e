#pragma once
// UICommentViewController: the screen on which a signed-in user writes a comment on an article.
// "Reply" sends the comment as a form POST through the shared PelkServer; the screen closes
// when the site has taken it. A comment that fails (no answer, an HTTP error, a refusal in the
// envelope) keeps the screen open with its text, says so in a "Failed" alert and can be sent
// again with "Reply". "Cancel" closes the screen; what is on its way is no longer waited for.
// Every answer is logged; a failed request leaves its error text in "Documents/error.html".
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

    // What became of a sent comment.
    struct ReplyOutcome {
        bool taken = false;
        std::optional<std::string> refusal;  // the site's reason, when it gave one
    };
    // Writes the error page or the log line for the server's answer to a comment (public for
    // its tests).
    static ReplyOutcome handleReply(const std::optional<std::string>& result, const std::optional<std::string>& error);

private:
    std::shared_ptr<UICommentViewController> self();
    void answered(const ReplyOutcome& outcome);
    void setSending(bool sending);

    std::shared_ptr<ui::TextView> m_replyTextView;
    std::string m_articleID;
    bool m_sending = false;
    bool m_closed = false;
};
