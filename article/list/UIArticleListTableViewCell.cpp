/*
 * Builds and runs one row of the article list: the author's round face, name and modified time, a
 * text column with the title above the flattened body, and like, comment and share buttons along
 * the bottom. make constructs the row and then calls setUp, which creates the subviews, ties the
 * row's height to the text view's height through a constraint, and subscribes to the update
 * notification. setFrame then moves the column and buttons to the real width and measures the text
 * again when that width changed. setArticleDictionary fills every view from a list entry and keeps
 * the entry for the button actions, which call the server or present screens from the first
 * window's root controller, and for the notification handler, which refills the row when an
 * article with the same id arrives.
 */
#include "article/list/UIArticleListTableViewCell.h"

#include "article/NSArticleRecord.h"
#include "article/NSStringForDate.h"
#include "article/PelkArticleResources.h"
#include "article/list/UIArticleListScreens.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/NSDjangoUTCConvert.h"
#include "server/client/PelkServer.h"
#include "server/client/PelkServerHtmlResultObject.h"

#include <algorithm>
#include <limits>

namespace {

// Its notifications carry an article JSON object, which updateArticleNotification matches against
// this row's article by id.
constexpr const char* updateNotificationName = "NOTIFICATION_KEY_UPDATE";

// The face's right edge (where the text column starts once the row has a frame), the name's
// left edge, and what the buttons' row leaves below them.
constexpr double textLeft = 76;
constexpr double nameLeft = 84;
constexpr double textTop = 32;
// Buttons are 30 points tall and placed footHeight above the bottom, so 5 points stay below them;
// the same 35 is added into the row's height constraint.
constexpr double footHeight = 35;

// textHeight measures with this same font, so the measured height matches what the text view
// draws.
cg::Font textFont() { return cg::Font::fontWithName("PingFangSC-Thin", 12); }
cg::Font nameFont() { return cg::Font::fontWithName("PingFangSC-Medium", 16); }

// Alerts, sheets and the login screen of a row go up from the application's first window.
std::shared_ptr<ui::ViewController> rootPresenter()
{
    // Without any window this is null, and every caller then returns without presenting anything.
    auto windows = ui::Window::windows();
    return windows.empty() ? nullptr : windows.front()->rootViewController();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // Each search resumes after the inserted text, so a replacement is never scanned again; for
    // example "a\r\nb" with "\r\n" to " " gives "a b".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}

std::shared_ptr<UIArticleListTableViewCell> UIArticleListTableViewCell::make(ui::TableViewCellStyle style,
                                                                            const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleListTableViewCell>(style, reuseIdentifier);
    // setUp runs only once the row is fully constructed and owned by a shared pointer: it calls
    // sharedView() and the virtual textRightMargin(), and inside a constructor that virtual call
    // would not reach a subclass override such as the owner row's.
    cell->setUp();
    return cell;
}

UIArticleListTableViewCell::UIArticleListTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
}

UIArticleListTableViewCell::~UIArticleListTableViewCell()
{
    // Pairs with the addObserver call at the end of setUp.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void UIArticleListTableViewCell::setUp()
{
    m_myBundle = PelkArticleResources::articleBundle();
    m_pelkArticleBundle = PelkArticleResources::pelkArticleBundle();
    // These are the bounds before the table has given the row its frame; setFrame lays the column
    // and buttons out again at the real width.
    const double width = bounds().width();
    const double height = bounds().height();

    m_authFaceImageView = ui::ImageView::make(cg::Rect(20, 12, 56, 56));
    m_authFaceImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_authFaceImageView->layer()->setCornerRadius(28);
    m_authFaceImageView->setClipsToBounds(true);
    auto placeholder = PelkArticleResources::imageNamed(m_pelkArticleBundle, "anonymousAvatar");
    m_authFaceImageView->setImage(placeholder);
    m_face.emplace(m_authFaceImageView, placeholder, true);
    addSubview(m_authFaceImageView);

    m_authNameLabel = ui::Label::make(cg::Rect(nameLeft, 12, width - nameLeft - 10, 18));
    m_authNameLabel->setFont(nameFont());
    m_authNameLabel->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    addSubview(m_authNameLabel);

    // textRightMargin is virtual, so a subclass such as the owner row, which returns 65, narrows
    // the column; 24 is also the least height textHeight returns.
    m_detailTextLabel = ui::TextView::make(cg::Rect(nameLeft, textTop, width - nameLeft - textRightMargin(), 24));
    m_detailTextLabel->setFont(textFont());
    m_detailTextLabel->setLineBreakMode(cg::LineBreakMode::byWordWrapping);
    m_detailTextLabel->setEditable(false);
    m_detailTextLabel->setSelectable(false);
    // Taps go through to the row, so a tap on the text opens the article.
    m_detailTextLabel->setUserInteractionEnabled(false);
    m_detailTextLabel->setScrollEnabled(true);
    m_detailTextLabel->setShowsVerticalScrollIndicator(false);
    // This negative top inset lifts the text; fitTextView subtracts it when it measures the space
    // above the first line.
    m_detailTextLabel->setContentInset(cg::EdgeInsets(-6, 0, 0, 0));
    m_detailTextLabel->setBackgroundColor(cg::Color::clearColor());
    addSubview(m_detailTextLabel);

    m_timeLabel = ui::Label::make(cg::Rect(10, 70, 150, 18));
    m_timeLabel->setFont(cg::Font::fontWithName("PingFangSC-Regular", 14));
    m_timeLabel->setTextAlignment(cg::TextAlignment::left);
    m_timeLabel->setTextColor(cg::Color(0.34, 0.38, 0.45, 1));
    addSubview(m_timeLabel);

    m_likeButton = footButton("like", &UIArticleListTableViewCell::likeButtonAction);
    // The placeholder stays until setArticleDictionary sets the article's "liked" value or a like
    // request returns a count.
    m_likeButton->setTitle("--", ui::ControlState::Normal);
    m_commentButton = footButton("comment", &UIArticleListTableViewCell::commentButtonAction);
    m_shareButton = footButton("share", &UIArticleListTableViewCell::shareButtonAction);
    m_likeButton->setFrame(cg::Rect(textLeft, height - footHeight, 50, 30));
    // The comment and share buttons sit 28% and 56% of the way across the space right of textLeft;
    // for a width of 320 that is 76 + 244 × 0.28 ≈ 144.3 and 76 + 244 × 0.56 ≈ 212.6.
    m_commentButton->setFrame(cg::Rect(textLeft + (width - textLeft) * 0.28, height - footHeight, 50, 30));
    m_shareButton->setFrame(cg::Rect(textLeft + (width - textLeft) * 0.56, height - footHeight, 50, 30));

    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);

    // The list's automatic row heights follow this: the text view's height plus its top and
    // the buttons' row.
    m_heightConstraint = ui::LayoutConstraint::constraintWithItem(sharedView(), ui::LayoutConstraint::Attribute::Height,
        ui::LayoutConstraint::Relation::Equal, m_detailTextLabel, ui::LayoutConstraint::Attribute::Height, 1,
        textTop + footHeight);
    // Example: a text view 60 points tall makes the row 60 + 32 + 35 = 127 points tall.
    addConstraint(m_heightConstraint);

    auto self = std::static_pointer_cast<UIArticleListTableViewCell>(sharedView());
    std::weak_ptr<UIArticleListTableViewCell> weak = self;
    ns::NotificationCenter::defaultCenter().addObserver(std::shared_ptr<void>(self), updateNotificationName,
        [weak](const ns::Notification& notification) {
            if (auto self = weak.lock())
                self->updateArticleNotification(notification);
        });
}

std::shared_ptr<ui::Button> UIArticleListTableViewCell::footButton(const std::string& image,
                                                                   void (UIArticleListTableViewCell::*action)())
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Light", 12));
    button->titleLabel()->setTextAlignment(cg::TextAlignment::left);
    button->titleLabel()->setBackgroundColor(cg::Color::clearColor());
    button->setTitleColor(cg::Color::blackColor(), ui::ControlState::Normal);
    // Reads m_myBundle, which setUp sets before it builds any button; the caller sets the frame.
    button->setImage(PelkArticleResources::imageNamed(m_myBundle, image), ui::ControlState::Normal);
    button->setBackgroundColor(cg::Color::clearColor());
    button->addTarget(std::static_pointer_cast<UIArticleListTableViewCell>(sharedView()), action,
                      ui::ControlEvents::TouchUpInside);
    addSubview(button);
    return button;
}

void UIArticleListTableViewCell::setFrame(const cg::Rect& frame)
{
    ui::TableViewCell::setFrame(frame);
    if (!m_detailTextLabel)
        return; // still being made
    const double width = frame.width();
    // The y of the buttons' row: frame height minus 35.
    const double top = frame.height() - footHeight;
    auto text = m_detailTextLabel->frame();
    // Example: an owner row 320 wide gets 320 − 76 − 65 = 179 for its text.
    const double textWidth = width - textLeft - textRightMargin();
    // Only the x and width change here; the height stays what fitTextView last measured.
    m_detailTextLabel->setFrame(cg::Rect(textLeft, textTop, textWidth, text.height()));
    // The text wraps again at the new width, so its height is measured again; the table reads
    // it after giving the row its frame.
    if (textWidth != text.width())
        fitTextView();
    m_likeButton->setFrame(cg::Rect(textLeft, top, 50, 30));
    m_commentButton->setFrame(cg::Rect(textLeft + (width - textLeft) * 0.28, top, 50, 30));
    m_shareButton->setFrame(cg::Rect(textLeft + (width - textLeft) * 0.56, top, 50, 30));
}

// Without a title the body is returned with its line breaks; with a title the body's CRLF and LF
// pairs become single spaces under the title, so title "T" and text "a\r\nb\nc" give "T\na b c",
// and an empty body gives just the title.
std::string UIArticleListTableViewCell::composedText(const ns::Json& article)
{
    const std::string text = NSArticleRecord::stringForKey(article, "text");
    const std::string title = NSArticleRecord::stringForKey(article, "title");
    if (title.empty())
        return text;
    // CRLF is replaced before LF, so a CRLF becomes one space, not two.
    const std::string flattened = replaceAll(replaceAll(text, "\r\n", " "), "\n", " ");
    if (flattened.empty())
        return title;
    return title + "\n" + flattened;
}

double UIArticleListTableViewCell::textHeight(const std::string& text, double width, double above)
{
    cg::TextAttributes attributes;
    attributes.font = textFont();
    // Lines past the tallest row change nothing, so only those up to it (and two more) are
    // laid out: a title of megabytes costs what a few lines do.
    const double tallest = 120.0 / 1.04 - above + 2 * textFont().lineHeight();
    auto rect = cg::boundingRectWithSize(text, cg::Size(width, tallest),
        cg::usesLineFragmentOrigin | cg::usesFontLeading | cg::truncatesLastVisibleLine, attributes);
    // The 1.04 factor adds a small margin, and the result is kept between 24 and 120; for example
    // a measured 50 with 2 above gives 52 × 1.04 = 54.08.
    return std::clamp((rect.height() + above) * 1.04, 24.0, 120.0);
}

void UIArticleListTableViewCell::fitTextView()
{
    // Measured as the text view lays the text out: inside its insets and line padding, and below
    // what its top inset leaves once the content inset has lifted it; so the last line that fits
    // the height rule is never cut, whatever width the row had when its article was set.
    auto& view = *m_detailTextLabel;
    auto frame = view.frame();
    const auto inset = view.textContainerInset();
    // Padding counts once on each side, and the width never goes below zero.
    const double lineWidth = std::max(0.0, frame.width() - inset.left - inset.right - 2 * view.lineFragmentPadding());
    // Example: a top inset of 8 and the content inset of −6 leave 2 points above the first line.
    const double above = std::max(0.0, inset.top + view.contentInset().top);
    frame.size.height = textHeight(view.text(), lineWidth, above);
    view.setFrame(frame);
    // After the resize the view is scrolled back to its start, so the first line shows.
    view.setContentOffset(view.minimumContentOffset());
}

void UIArticleListTableViewCell::setArticleDictionary(const ns::Json& article)
{
    // The copy kept here supplies the id and address that the like, comment, share and
    // notification code reads later.
    m_articleDictionary = article;
    const std::string name = NSArticleRecord::stringForKey(article, "auth_name");
    m_authNameLabel->setText(name);

    const std::string text = composedText(article);
    m_detailTextLabel->setText(text);
    fitTextView();

    m_likeButton->setTitle(NSArticleRecord::optionalStringForKey(article, "liked"), ui::ControlState::Normal);
    const long long comments = NSArticleRecord::integerForKey(article, "comment");
    // A count below 1 shows no title, so 0 shows nothing and 12 shows "12".
    m_commentButton->setTitle(comments < 1 ? std::string() : ns::format("%lld", comments), ui::ControlState::Normal);
    // Commenting is possible only when the article has "open_comment" set.
    m_commentButton->setEnabled(NSArticleRecord::boolForKey(article, "open_comment"));

    auto date = NSDjangoUTCConvert::djangoDateString(NSArticleRecord::optionalStringForKey(article, "modifie_date"));
    // A date that NSStringForDate cannot format leaves the label empty.
    m_timeLabel->setText(NSStringForDate::date(date).value_or(""));
    cg::TextAttributes nameAttributes;
    nameAttributes.font = m_authNameLabel->font();
    auto nameFrame = m_authNameLabel->frame();
    // The time starts 5 points past the name's drawn width on the same line; a name at x 84 that
    // draws 60 wide puts it at 149, and it spans the rest of the row.
    const double timeLeft = nameFrame.minX() + cg::sizeWithAttributes(name, nameAttributes).width + 5;
    m_timeLabel->setFrame(cg::Rect(timeLeft, nameFrame.minY(), bounds().width() - timeLeft, 18));

    // m_face is emplaced in setUp, so calling this before setUp would dereference an empty
    // optional.
    m_face->show(NSArticleRecord::authorID(article));
}

void UIArticleListTableViewCell::likeButtonAction()
{
    std::weak_ptr<UIArticleListTableViewCell> weak = std::static_pointer_cast<UIArticleListTableViewCell>(sharedView());
    // The path carries the id of the article set last; the answer arrives later through the block,
    // which holds the row only weakly.
    const std::string path = "/article/like_article_json.html?id=" + NSDjangoStringEncoder::encoder(NSArticleRecord::idString(m_articleDictionary));
    PelkServer::shareServer()->request(path, [weak](std::optional<std::string> result, std::optional<std::string> error) {
        auto self = weak.lock();
        // A row that is gone or a request error drops the answer without changing anything.
        if (!self || error)
            return;
        auto envelope = PelkServerHtmlResultObject::initWithHtml(result);
        // A reply that does not parse as the HTML envelope, or that reports failure, leaves the
        // shown count as it is.
        if (!envelope || !envelope->success())
            return;
        auto count = envelope->resultString();
        ns::log("Liked num: %s", count ? count->c_str() : "(null)");
        // A success without a count keeps the one shown rather than showing "(null)".
        if (count)
            self->m_likeButton->setTitle(*count, ui::ControlState::Normal);
    });
}

void UIArticleListTableViewCell::commentButtonAction()
{
    auto presenter = rootPresenter();
    if (!presenter)
        return;
    // Without a logged-in user an alert offers a login instead of opening the composer.
    if (!PelkServer::shareServer()->currentUser()) {
        auto alert = ui::AlertController::alertControllerWithTitle("Prohibit", "Can't comment before login.",
                                                                   ui::AlertControllerStyle::Alert);
        std::weak_ptr<UIArticleListTableViewCell> weak = std::static_pointer_cast<UIArticleListTableViewCell>(sharedView());
        // The action holds the row weakly and runs loginNow only if the row still exists.
        alert->addAction(ui::AlertAction::actionWithTitle("Login", ui::AlertActionStyle::Destructive, [weak](ui::AlertAction&) {
            if (auto self = weak.lock())
                self->loginNow();
        }));
        alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel));
        presenter->presentViewController(alert, true);
        return;
    }
    // An article without an id gives the composer an empty id.
    auto composer = UIArticleListScreens::commentScreen(NSArticleRecord::idString(m_articleDictionary).value_or(""));
    if (!composer)
        return;
    auto navigation = ui::NavigationController::make(composer);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presenter->presentViewController(navigation, true);
}

void UIArticleListTableViewCell::loginNow()
{
    std::weak_ptr<UIArticleListTableViewCell> weak = std::static_pointer_cast<UIArticleListTableViewCell>(sharedView());
    // The controller is kept in m_loginController so the handler can dismiss it; the handler does
    // so only on a success that comes with a user.
    m_loginController = UIArticleListScreens::loginScreen(
        [weak](bool success, std::shared_ptr<PelkServerUserObject> user, std::optional<std::string>) {
            auto self = weak.lock();
            if (self && success && user && self->m_loginController)
                self->m_loginController->dismissViewControllerAnimated(true);
        });
    auto presenter = rootPresenter();
    // Without a login controller or a window nothing is presented.
    if (!m_loginController || !presenter)
        return;
    auto navigation = ui::NavigationController::make(m_loginController);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    presenter->presentViewController(navigation, true);
}

void UIArticleListTableViewCell::shareButtonAction()
{
    auto url = NSArticleRecord::address(m_articleDictionary);
    if (!url) {
        ns::log("share url is nil");
        return;
    }
    auto presenter = rootPresenter();
    if (!presenter)
        return;
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string> {url->absoluteString()});
    const auto idiom = ns::Device::currentDevice().userInterfaceIdiom();
    // On Mac and iPad idioms the sheet becomes a popover anchored to the share button; because the
    // button is a subview of the row, its frame is already in the row's coordinates, which the
    // source view expects.
    if (idiom == ns::UserInterfaceIdiom::Mac || idiom == ns::UserInterfaceIdiom::Pad) {
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        auto popover = sheet->popoverPresentationController();
        popover->setSourceView(sharedView());
        popover->setSourceRect(m_shareButton->frame());
    }
    presenter->presentViewController(sheet, true);
}

void UIArticleListTableViewCell::updateArticleNotification(const ns::Notification& notification)
{
    auto article = notification.objectAs<ns::Json>();
    // Anything but a JSON object as the notification's object is ignored.
    if (!article || !article->is_object())
        return;
    auto own = NSArticleRecord::idString(m_articleDictionary);
    // A row without an article id never refreshes; otherwise ids must match exactly, so "42"
    // refreshes a row showing article 42 and "43" leaves it alone.
    if (own && NSArticleRecord::idString(*article) == own)
        setArticleDictionary(*article);
}
