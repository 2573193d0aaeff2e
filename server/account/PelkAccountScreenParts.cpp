/*
 * Stateless helpers that the account screens call while building their views and running requests;
 * no call keeps state for the next. The privacy notice fills its sentence through fill, a failed
 * sign-in answer reaches the user through showError, and openDocument asks the shared server to
 * build the address on the Mac idiom.
 */
#include "server/account/PelkAccountScreenParts.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/net/URL.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "server/account/PelkBoardTextField.h"
#include "server/account/PelkInformationViewController.h"
#include "server/account/PelkLabelTextView.h"
#include "server/account/PelkLocalizedString.h"
#include "server/client/PelkServer.h"

std::string PelkAccountScreenParts::fill(const std::string& format, const std::vector<std::string>& values)
{
    // Copies the text between markers and puts one value at each marker, left to right. Example:
    // "a %@ b %@" with {"X"} gives "a X b %@", because the loop stops once the values run out.
    // Extra values are ignored, and a "%@" inside a value is never replaced, since the scan moves
    // through the format only.
    std::string out;
    size_t next = 0, at = 0;
    while (true) {
        const size_t mark = format.find("%@", at);
        if (mark == std::string::npos || next == values.size()) {
            out += format.substr(at);
            return out;
        }
        out += format.substr(at, mark - at);
        out += values[next++];
        at = mark + 2;
    }
}

std::shared_ptr<PelkLabelTextView> PelkAccountScreenParts::privacyNotice(const cg::Rect& frame,
    const std::optional<std::string>& companyName, const std::optional<cg::Color>& signatureColor)
{
    auto notice = PelkLabelTextView::make(frame);
    notice->setTextColor(noticeTextColor);
    notice->setSignatureColor(signatureColor);
    notice->setCompanyName(companyName);
    notice->setLinksDictionary({
        {"view://Policy", PelkLocalizedString("Privacy Policy")},
        {"view://Service", PelkLocalizedString("Terms of Service")},
    });
    const std::string company = companyName.value_or("");
    notice->setFormattedText(fill(
        PelkLocalizedString("By continuing, you agree to %@'s Terms of Service and acknowledge %@'s Privacy Policy."),
        {company, company}));
    // Comes after every setting above, so the notice is rebuilt once with all of them.
    notice->refresh();
    return notice;
}

void PelkAccountScreenParts::addField(const std::shared_ptr<PelkBoardTextField>& field, ui::View& parent,
    const std::optional<cg::Color>& boardColor, const std::optional<cg::Color>& boardCurrentColor,
    std::weak_ptr<ui::TextFieldDelegate> delegate)
{
    field->setBoardColor(boardColor);
    field->setBoardCurrentColor(boardCurrentColor);
    field->setDelegate(std::move(delegate));
    // The width is set here and not by the field, so the two colours set above can show at all.
    field->layer()->setBorderWidth(1);
    parent.addSubview(field);
}

std::shared_ptr<ui::Button> PelkAccountScreenParts::actionButton(const cg::Rect& frame, const std::string& title)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleBottomMargin);
    button->setFrame(frame);
    // The screen enables the button once its input is complete. Only the disabled title colour is
    // set here; the normal one is left to the screen.
    button->setEnabled(false);
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(disabledTitleColor, ui::ControlState::Disabled);
    button->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 16));
    button->layer()->setMasksToBounds(true);
    button->layer()->setCornerRadius(4);
    return button;
}

void PelkAccountScreenParts::placeSpinner(const std::shared_ptr<ui::ActivityIndicatorView>& spinner, ui::Button& button)
{
    button.addSubview(spinner);
    const cg::Rect bounds = button.bounds();
    const double titleWidth = cg::sizeWithAttributes(button.titleForState(ui::ControlState::Normal).value_or(""),
        {.font = button.titleLabel()->font()}).width;
    const double spinnerWidth = spinner->frame().width();
    // Example: with a bounds width of 300, a title 100 wide and a spinner 20 wide, the centre x is
    // (300 - 100) / 2 - 20 - 5 = 75. The spinner then covers 65 to 85, left of a centred title
    // that starts at 100. A missing title measures 0 wide.
    spinner->setCenter({(bounds.width() - titleWidth) / 2 - spinnerWidth - 5, bounds.height() / 2});
}

double PelkAccountScreenParts::bottomLine(const ui::ViewController& screen, double height, double fromBottom,
    double aboveTabBar)
{
    // Example: with a height of 600 and fromBottom 60 this gives 540, but with a tab bar whose top
    // is at 551 and aboveTabBar 20 it gives 531.
    if (auto tabs = screen.tabBarController())
        return tabs->tabBar()->frame().minY() - aboveTabBar;
    return height - fromBottom;
}

void PelkAccountScreenParts::showError(ui::ViewController& screen, const std::optional<std::string>& message)
{
    auto alert = ui::AlertController::alertControllerWithTitle("Error", message, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default));
    screen.presentViewController(alert, true);
}

void PelkAccountScreenParts::openDocument(ui::ViewController& screen, const std::optional<std::string>& path,
    const std::optional<std::string>& infoName)
{
    if (ns::Device::currentDevice().userInterfaceIdiom() == ns::UserInterfaceIdiom::Mac) {
        const auto address = PelkServer::shareServer()->buildURL(path);
        // A failed build or parse opens nothing and reports nothing.
        const auto url = address ? ns::URL::parse(*address) : std::nullopt;
        if (!url)
            return;
        ui::Application::sharedApplication()->openURL(url->absoluteString(), ns::Json::object(), nullptr);
        return;
    }
    auto page = std::make_shared<PelkInformationViewController>();
    page->setInfoURLString(path);
    page->setInfoName(infoName);
    // Outside a navigation stack the page is made but never shown.
    if (auto navigation = screen.navigationController())
        navigation->pushViewController(page, true);
}

void PelkAccountScreenParts::runSignInRequest(const std::shared_ptr<ui::ViewController>& screen,
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner, const std::function<bool(PelkLoginHandler)>& start,
    std::function<PelkLoginHandler()> screenHandler)
{
    const bool started = start([screen, spinner, screenHandler = std::move(screenHandler)](bool success,
                                   std::shared_ptr<PelkServerUserObject> user, std::optional<std::string> error) {
        spinner->stopAnimating();
        screen->view()->setUserInteractionEnabled(true);
        // A success without an account goes to the error alert like any failure.
        if (success && user) {
            if (auto handler = screenHandler())
                handler(true, user, std::nullopt);
            return;
        }
        showError(*screen, error);
    });
    // The spinner and the touch lock start only for a sent request, because an unsent one never
    // answers and would leave the screen locked.
    if (!started)
        return;
    spinner->startAnimating();
    screen->view()->setUserInteractionEnabled(false);
}
