/*
 * Runs the reply composer: a text view, a Cancel button and a Reply button. Reply is enabled only
 * while nothing is being sent and the text is not empty. comment locks the text and posts it with
 * the article id. handleReply turns the server's answer into a ReplyOutcome, and answered then
 * either dismisses the screen or shows the refusal and unlocks the text. m_closed makes answers
 * that arrive after cancel or after success do nothing.
 */
#include "article/view/UICommentViewController.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerHtmlResultObject.h"

std::shared_ptr<UICommentViewController> UICommentViewController::self()
{
    return std::static_pointer_cast<UICommentViewController>(sharedController());
}

void UICommentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto me = self();
    auto root = view();
    root->setBackgroundColor(cg::Color::whiteColor());

    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::make("Cancel", ui::BarButtonItemStyle::Plain,
        ui::BarButtonItem::target(me, &UICommentViewController::cancel)));
    auto reply = ui::BarButtonItem::make("Reply", ui::BarButtonItemStyle::Done,
        ui::BarButtonItem::target(me, &UICommentViewController::comment));
    // Disabled at the start because the text view is empty. textViewDidChange enables it later.
    reply->setEnabled(false);
    navigationItem().setRightBarButtonItem(reply);

    cg::Size size = root->bounds().size;
    // Inset 5 points on each side and 10 from the top, and stretches with the view.
    m_replyTextView = ui::TextView::make(cg::Rect(5, 10, size.width - 10, size.height));
    m_replyTextView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    m_replyTextView->setFont(cg::Font::fontWithName("PingFangSC-Light", 16));
    m_replyTextView->setDelegate(me);
    root->addSubview(m_replyTextView);
}

void UICommentViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    m_replyTextView->becomeFirstResponder();
}

void UICommentViewController::textViewDidChange(ui::TextView& textView)
{
    // Does nothing if no right button is set.
    if (const auto& reply = navigationItem().rightBarButtonItem())
        reply->setEnabled(!m_sending && !textView.text().empty());
}

void UICommentViewController::comment()
{
    // A second tap while a post is under way is ignored.
    if (m_sending)
        return;
    m_replyTextView->resignFirstResponder();
    setSending(true);
    // The article id is encoded into the query, and the text goes as the "text" form field.
    // handleReply runs even when the screen is gone, so its log and error file are still written.
    PelkServer::shareServer()->postURL("/article/json_add_comment.html?id=" + NSDjangoStringEncoder::encoder(m_articleID),
        {{"text", m_replyTextView->text()}},
        [weak = std::weak_ptr(self())](const std::optional<std::string>& result, const std::optional<std::string>& error) {
            auto outcome = handleReply(result, error);
            if (auto me = weak.lock())
                me->answered(outcome);
        });
}

void UICommentViewController::answered(const ReplyOutcome& outcome)
{
    // Set by cancel or by an earlier success, so a late answer neither dismisses nor alerts.
    if (m_closed)
        return;
    if (outcome.taken) {
        m_closed = true;
        dismissViewControllerAnimated(true);
        return;
    }
    // What the user wrote stays, to be sent again or cancelled on purpose.
    auto alert = ui::AlertController::alertControllerWithTitle("Failed", outcome.refusal, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default,
        [weak = std::weak_ptr(self())](ui::AlertAction&) {
            if (auto me = weak.lock()) {
                // OK unlocks the text and re-enables Reply, so the user can send again.
                me->setSending(false);
                me->m_replyTextView->becomeFirstResponder();
            }
        }));
    presentViewController(alert, true);
}

void UICommentViewController::setSending(bool sending)
{
    m_sending = sending;
    // The text shown is the text being sent.
    m_replyTextView->setEditable(!sending);
    // Reruns the button rule with the new sending state.
    textViewDidChange(*m_replyTextView);
}

void UICommentViewController::cancel()
{
    // Set before the dismissal, so an answer still on its way does nothing.
    m_closed = true;
    m_replyTextView->resignFirstResponder();
    dismissViewControllerAnimated(true);
}

UICommentViewController::ReplyOutcome UICommentViewController::handleReply(const std::optional<std::string>& result,
    const std::optional<std::string>& error)
{
    if (error) {
        // The home folder's Documents folder, made when missing.
        ns::FileManager::writeString(ns::documentsDirectory() + "/error.html", *error, true);
        // A transport error gives the default outcome, after the error text has been written to
        // error.html.
        return {};
    }
    auto reply = PelkServerHtmlResultObject::initWithHtml(result);
    if (reply && reply->errString()) {
        ns::log("comment error:%s", reply->errString()->c_str());
        // The server's error text becomes the refusal shown in the alert.
        return {false, reply->errString()};
    }
    ns::log("Comment count is %s now.", reply ? reply->resultString().value_or("(null)").c_str() : "(null)");
    return {true, std::nullopt};
}
