#pragma once
// Pieces the login, sign-up and password-reset screens build alike: the privacy notice with
// its two links, the wide action button, the spinner beside a button's title, the place of a
// line near the bottom, the "Error" alert, the run of a sign-in or sign-up request, and the
// policy or terms document (the browser on the Mac idiom, an information page elsewhere). Main
// thread only.

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "server/client/PelkServerHandlers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ActivityIndicatorView;
class Button;
class TextFieldDelegate;
class View;
class ViewController;
}
class PelkBoardTextField;
class PelkLabelTextView;

struct PelkAccountScreenParts {
    // The grey of the notices and footers.
    static constexpr cg::Color noticeTextColor{0.66, 0.68, 0.67, 1};
    // The title colour of a disabled action button.
    static constexpr cg::Color disabledTitleColor{0.45, 0.45, 0.5, 1};
    static constexpr cg::Color lightBackground{0.96, 0.96, 0.96, 1};

    // Each "%@" of `format` in turn gets the next of `values`; the rest stay as they are.
    static std::string fill(const std::string& format, const std::vector<std::string>& values);

    // "By continuing, you agree to ...": the company name in both places, the two link phrases
    // localised, refreshed; the caller sets the delegate and scrolling.
    static std::shared_ptr<PelkLabelTextView> privacyNotice(const cg::Rect& frame,
        const std::optional<std::string>& companyName, const std::optional<cg::Color>& signatureColor);

    // An e-mail or password field as every account screen shows it: the screen's two border
    // colours, a 1-point border, the screen as its delegate; added to `parent`.
    static void addField(const std::shared_ptr<PelkBoardTextField>& field, ui::View& parent, const std::optional<cg::Color>& boardColor,
        const std::optional<cg::Color>& boardCurrentColor, std::weak_ptr<ui::TextFieldDelegate> delegate);

    // A custom button, flexible width and bottom margin, disabled, rounded and clipped, with
    // the title in "PingFangSC-Medium" 16 and the grey title for the disabled state.
    static std::shared_ptr<ui::Button> actionButton(const cg::Rect& frame, const std::string& title);

    // Adds the spinner to the button, 5 points left of the title's measured width.
    static void placeSpinner(const std::shared_ptr<ui::ActivityIndicatorView>& spinner, ui::Button& button);

    // `height - fromBottom`, or `aboveTabBar` above the tab bar's top when the screen sits in
    // a tab bar controller.
    static double bottomLine(const ui::ViewController& screen, double height, double fromBottom, double aboveTabBar);

    // The alert "Error" with `message` and one "OK" that only closes it.
    static void showError(ui::ViewController& screen, const std::optional<std::string>& message);

    // A request that signs in (`start` sends it with its answer's handler, false when it was not
    // sent): the spinner turns and the screen takes no touches until the answer; an account goes
    // to the screen's handler as `screenHandler` gives it then, a failure to the "Error" alert.
    // The answer keeps the screen alive, so its handler hears of an account made after the user
    // went back.
    static void runSignInRequest(const std::shared_ptr<ui::ViewController>& screen,
        const std::shared_ptr<ui::ActivityIndicatorView>& spinner, const std::function<bool(PelkLoginHandler)>& start,
        std::function<PelkLoginHandler()> screenHandler);

    // The policy or terms document at the server path: in the browser on the Mac idiom, else
    // on an information page (titled `infoName` once loaded) pushed onto the screen's stack.
    static void openDocument(ui::ViewController& screen, const std::optional<std::string>& path,
        const std::optional<std::string>& infoName);
};
