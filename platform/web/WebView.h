#pragma once
// A view that shows a web document (WKWebView): an HTML page or a PDF, fetched through the
// shared URL session, laid out to the view's width and scrolled with the wheel. A click on a
// link loads the linked address as a new navigation. Main thread; loads run on the session's
// thread and come back to the main thread. A failed load keeps what was shown before.

#include "platform/net/URLRequest.h"
#include "platform/ui/View.h"
#include "platform/web/NavigationDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace ns { class URLSessionDataTask; }

namespace wk {

namespace detail { class WebContent; }

class WebView : public ui::View {
public:
    static std::shared_ptr<WebView> make(const cg::Rect& frame = {});
    ~WebView() override;

    void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<NavigationDelegate> navigationDelegate() const { return m_delegate.lock(); }

    // Starts loading, replacing a load under way; the navigation's end reaches the delegate.
    std::shared_ptr<Navigation> loadRequest(const ns::URLRequest& request);
    // Ends the load under way without telling the delegate; what is shown stays.
    void stopLoading();
    bool isLoading() const { return m_task != nullptr; }

    // The address shown (after redirects), and the document's title.
    std::optional<std::string> URL() const { return m_url; }
    std::optional<std::string> title() const;
    // How far the document is scrolled, and its laid-out height.
    double contentOffset() const { return m_offset; }
    double contentHeight() const;

    void draw(cg::Context& context, const cg::Rect& rect) override;
    void layoutSubviews() override;
    bool scrollByWheel(double dx, double dy) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    explicit WebView(const cg::Rect& frame);

private:
    void finished(std::shared_ptr<Navigation> navigation, std::optional<ns::Bytes> body, std::optional<std::string> contentType,
        std::string finalURL, int status, std::optional<ns::URLError> error);
    void fail(const std::shared_ptr<Navigation>& navigation, WebError error);
    void relayout();

    std::weak_ptr<NavigationDelegate> m_delegate;
    std::shared_ptr<ns::URLSessionDataTask> m_task;
    std::shared_ptr<Navigation> m_navigation; // the load under way
    uint64_t m_lastIdentifier = 0;
    std::unique_ptr<detail::WebContent> m_content;
    std::optional<std::string> m_url;
    double m_offset = 0;
    double m_laidOutWidth = -1, m_laidOutHeight = -1;
};

} // namespace wk
