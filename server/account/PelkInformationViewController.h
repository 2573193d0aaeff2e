#pragma once
// A screen that shows one web document (a server path or a full address) in a web view, with
// a spinner and "Loading..." until the document has loaded and a share button that offers the
// document's address. Made with the plain constructor and set up through its properties
// before it is pushed. A navigation that fails leaves the spinner turning and the title
// "Loading"; an address that forms no URL loads nothing and shares nothing. Main thread only.

#include "platform/ui/ViewController.h"
#include "platform/web/NavigationDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ActivityIndicatorView;
class Label;
}
namespace wk {
class WebView;
}

class PelkInformationViewController : public ui::ViewController, public wk::NavigationDelegate {
public:
    PelkInformationViewController() = default;

    // Full address; when not empty it is what loads.
    const std::optional<std::string>& webUrlString() const { return m_webUrlString; }
    void setWebUrlString(std::optional<std::string> address) { m_webUrlString = std::move(address); }
    // Server path or full address: what loads when `webUrlString` is empty, and always what
    // the share button offers.
    const std::optional<std::string>& infoURLString() const { return m_infoURLString; }
    void setInfoURLString(std::optional<std::string> address) { m_infoURLString = std::move(address); }
    // The title once the document has loaded; unset: no title.
    const std::optional<std::string>& infoName() const { return m_infoName; }
    void setInfoName(std::optional<std::string> name) { m_infoName = std::move(name); }

    void share();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didFinishNavigation(wk::WebView& webView, std::shared_ptr<wk::Navigation> navigation) override;
    void didFailNavigation(wk::WebView& webView, std::shared_ptr<wk::Navigation> navigation,
        const wk::WebError& error) override;

    // The views, for tests and for the screens that look at the page.
    const std::shared_ptr<wk::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }
    const std::shared_ptr<ui::Label>& actLabel() const { return m_actLabel; }

private:
    std::optional<std::string> m_webUrlString;
    std::optional<std::string> m_infoURLString;
    std::optional<std::string> m_infoName;
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
    std::shared_ptr<ui::Label> m_actLabel;
    std::shared_ptr<wk::WebView> m_webView;
};
