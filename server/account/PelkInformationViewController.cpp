/*
 * Shows one web document. viewDidLoad builds the spinner, its label, the share item and the web
 * view, but does not add the web view. viewDidAppear lays out the spinner and starts the load. The
 * navigation delegate's finish call sizes the web view, adds it and fades it in. viewWillDisappear
 * stops any load still running. The controller must be owned by a shared_ptr before its view
 * loads, because viewDidLoad takes shared_from_this.
 */
#include "server/account/PelkInformationViewController.h"

#include "platform/foundation/Device.h"
#include "platform/net/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/web/WebError.h"
#include "platform/web/WebView.h"
#include "server/client/PelkServer.h"

namespace {

// An unset address gives no URL. A set one gives whatever ns::URL::parse makes of it, which is no
// URL when the text forms none.
std::optional<ns::URL> urlFrom(const std::optional<std::string>& address)
{
    if (!address)
        return std::nullopt;
    return ns::URL::parse(*address);
}

} // namespace

void PelkInformationViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(cg::Color::whiteColor());

    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    view()->addSubview(m_actView);
    m_actLabel = ui::Label::make(cg::Rect(0, 0, 100, 20));
    m_actLabel->setText("Loading...");
    view()->addSubview(m_actLabel);

    m_webView = wk::WebView::make();
    m_webView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    // The web view gets only a weak reference as its navigation delegate, so it does not keep this
    // screen alive.
    auto self = std::dynamic_pointer_cast<PelkInformationViewController>(shared_from_this());
    m_webView->setNavigationDelegate(std::weak_ptr<wk::NavigationDelegate>(self));

    navigationItem().setRightBarButtonItem(ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Action,
        ui::BarButtonItem::target(self, &PelkInformationViewController::share)));
}

void PelkInformationViewController::viewDidAppear(bool animated)
{
    // The spinner is placed here, where the bounds are final. For a 320×480 view the spinner sits
    // at (110, 240) and the label at (140, 240), 10 points right of the 20-wide spinner.
    const cg::Rect bounds = view()->bounds();
    const double w = bounds.width(), h = bounds.height();
    m_actView->setFrame(cg::Rect(w / 2 - 50, h / 2, 20, 20));
    m_actLabel->setFrame(cg::Rect(w / 2 - 20, h / 2, 100, 20));
    ui::ViewController::viewDidAppear(animated);

    m_actView->startAnimating();
    setTitle("Loading");

    // An empty webUrlString counts as unset, so the server-built address from infoURLString loads
    // instead. This runs on every appearance, so coming back to the screen restarts the load, the
    // spinner and the "Loading" title.
    const bool direct = m_webUrlString && !m_webUrlString->empty();
    auto server = PelkServer::shareServer();
    const auto url = direct ? urlFrom(m_webUrlString) : urlFrom(server->buildURL(m_infoURLString));
    if (url)
        m_webView->loadRequest(ns::URLRequest(*url));
}

void PelkInformationViewController::viewWillDisappear(bool animated)
{
    // The web view is null only when the view never loaded.
    ui::ViewController::viewWillDisappear(animated);
    if (m_webView)
        m_webView->stopLoading();
}

void PelkInformationViewController::didFinishNavigation(wk::WebView&, std::shared_ptr<wk::Navigation>)
{
    // The web view fills the space between a translucent navigation bar and a tab bar. With a
    // 568-high view, a translucent bar ending at 64 and a 49-high tab bar, it gets y 64 and height
    // 455. An opaque bar gives top 0.
    const cg::Rect bounds = view()->bounds();
    double top = 0;
    if (auto navigation = navigationController(); navigation && navigation->navigationBar()->isTranslucent())
        top = navigation->navigationBar()->frame().maxY();
    double height = bounds.height() - top;
    if (auto tabs = tabBarController())
        height -= tabs->tabBar()->frame().height();

    m_webView->setFrame(cg::Rect(0, top, bounds.width(), height));
    // The web view is added at alpha 0. It then fades in over 0.3 s while the title changes to
    // infoName and the spinner stops.
    m_webView->setAlpha(0);
    view()->addSubview(m_webView);
    ui::View::animate(0.3, [this] {
        setTitle(m_infoName);
        m_actView->stopAnimating();
        m_webView->setAlpha(1);
    });
}

// A failed load never adds the web view, so the spinner and its label stay on screen.
void PelkInformationViewController::didFailNavigation(wk::WebView&, std::shared_ptr<wk::Navigation>,
    const wk::WebError&)
{
}

void PelkInformationViewController::share()
{
    // Sharing always uses infoURLString through the server, even when the page was loaded from
    // webUrlString.
    const auto url = urlFrom(PelkServer::shareServer()->buildURL(m_infoURLString));
    if (!url)
        return;
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{url->absoluteString()});
    const auto idiom = ns::Device::currentDevice().userInterfaceIdiom();
    // On Mac the popover points at a 30×30 rect near the top right. For a 1024-wide view that rect
    // is (1014, 20, 30, 30).
    if (idiom == ns::UserInterfaceIdiom::Mac) {
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        auto popover = sheet->popoverPresentationController();
        popover->setSourceView(view());
        popover->setSourceRect(cg::Rect(view()->bounds().width() - 10, 20, 30, 30));
    } else if (idiom == ns::UserInterfaceIdiom::Pad) {
        // The pad shows the sheet only as a popover; it points at the share button.
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        sheet->popoverPresentationController()->setBarButtonItem(navigationItem().rightBarButtonItem());
    }
    // Idioms other than Mac and pad present the sheet in its default style.
    presentViewController(sheet, true);
}
