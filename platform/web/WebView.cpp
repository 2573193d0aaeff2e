/*
 * Fetches a document through the shared URL session, turns the answer into PDF or HTML content,
 * and shows it scrolled by the wheel. `loadRequest` creates a numbered Navigation and a data task.
 * The task's completion reads the response on the session's thread and posts plain values to the
 * main thread, where `finished` accepts them only if that navigation is still current. A
 * successful answer replaces `m_content` and is laid out afresh. A failure goes to the delegate
 * through `fail` and leaves the shown content, address and offset as they were. `relayout` lays
 * content out again only when the size changes or a change was forced by setting `m_laidOutWidth`
 * to -1.
 */
#include "platform/web/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLSession.h"
#include "platform/ui/Touch.h"
#include "platform/web/HtmlContent.h"
#include "platform/web/PdfContent.h"
#include "platform/web/URLResolution.h"

#include <algorithm>
#include <cairo.h>

namespace wk {

namespace {

// Fetches a picture of a page; the answer comes on the main thread.
void loadResource(const std::string& url, std::function<void(std::optional<ns::Bytes>)> done)
{
    // An unparsable address is answered at once on the calling thread; a fetched one is answered
    // on the main thread.
    auto address = ns::URL::parse(url);
    if (!address) {
        done(std::nullopt);
        return;
    }
    auto task = ns::URLSession::shared().dataTask(ns::URLRequest(*address),
        [done](std::optional<ns::Bytes> body, std::optional<ns::HTTPURLResponse> response, std::optional<ns::URLError>) {
            // A missing body, a missing response, or a status of 400 or more all count as no
            // picture.
            bool ok = body && response && response->statusCode() < 400;
            // The body is moved into the posted call only when it counts; otherwise `done` gets
            // nullopt.
            ns::dispatchMain([done, body = ok ? std::move(body) : std::nullopt] { done(body); });
        });
    task->resume();
}

// A PDF is recognised by either its declared type or its leading signature, so a PDF served under
// another type still shows as a PDF.
bool isPdf(const std::optional<std::string>& contentType, const ns::Bytes& body)
{
    if (contentType && contentType->find("application/pdf") != std::string::npos)
        return true;
    return detail::PdfContent::looksLikePdf(body);
}

} // namespace

// The constructor is protected, so views are created here, owned by a shared_ptr; the weak
// references taken from `sharedView` in the load callbacks depend on that.
std::shared_ptr<WebView> WebView::make(const cg::Rect& frame)
{
    return std::shared_ptr<WebView>(new WebView(frame));
}

WebView::WebView(const cg::Rect& frame)
    : View(frame)
{
    setBackgroundColor(cg::Color::whiteColor());
}

WebView::~WebView()
{
    // Cancelling stops the transfer. Any answer already posted finds the weak reference expired
    // and is dropped.
    if (m_task)
        m_task->cancel();
}

std::optional<std::string> WebView::title() const
{
    return m_content ? m_content->title() : std::nullopt;
}

double WebView::contentHeight() const { return m_content ? m_content->contentHeight() : 0; }

// A new load first stops the one under way, so at most one task and one navigation are live at any
// time.
std::shared_ptr<Navigation> WebView::loadRequest(const ns::URLRequest& request)
{
    stopLoading();
    // Identifiers count up from 1, one per call.
    auto navigation = std::make_shared<Navigation>(++m_lastIdentifier, request.url().absoluteString());
    m_navigation = navigation;
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(sharedView());
    // The completion runs on the session's thread and must not touch the view there; it captures
    // only a weak reference and the navigation.
    m_task = ns::URLSession::shared().dataTask(request,
        [weak, navigation](std::optional<ns::Bytes> body, std::optional<ns::HTTPURLResponse> response, std::optional<ns::URLError> error) {
            std::optional<std::string> contentType;
            // Without a response, the requested address stands in as the final one; with one, the
            // address after redirects is used.
            std::string finalURL = navigation->URL();
            int status = 0;
            if (response) {
                contentType = response->valueForHTTPHeaderField("Content-Type");
                finalURL = response->url().absoluteString();
                status = response->statusCode();
            }
            ns::dispatchMain([weak, navigation, body = std::move(body), contentType, finalURL, status, error]() mutable {
                // The view may have been destroyed before the main thread runs this, in which case
                // the answer is dropped.
                if (auto view = weak.lock())
                    view->finished(navigation, std::move(body), contentType, finalURL, status, error);
            });
        });
    m_task->resume();
    return navigation;
}

void WebView::stopLoading()
{
    if (m_task)
        m_task->cancel();
    // Clearing `m_navigation` makes an answer that is already queued fail the identity check in
    // `finished` and end silently.
    m_task.reset();
    m_navigation.reset();
}

void WebView::fail(const std::shared_ptr<Navigation>& navigation, WebError error)
{
    // The failing address is the requested one, not any redirect target.
    error.failingURL = navigation->URL();
    if (auto delegate = m_delegate.lock())
        delegate->didFailNavigation(*this, navigation, error);
}

void WebView::finished(std::shared_ptr<Navigation> navigation, std::optional<ns::Bytes> body,
    std::optional<std::string> contentType, std::string finalURL, int status, std::optional<ns::URLError> error)
{
    // A load that was stopped or replaced ends silently.
    if (navigation != m_navigation)
        return;
    // Cleared before the delegate is called, so `isLoading` is false inside the callback and the
    // delegate can start another load.
    m_task.reset();
    m_navigation.reset();
    // A transport error is checked before the status. A missing body without an error is reported
    // as "No answer.".
    if (error || !body) {
        WebError failure {WebError::Code::transport, error ? error->localizedDescription() : "No answer.", 0, error, {}};
        fail(navigation, failure);
        return;
    }
    if (status >= 400) {
        fail(navigation, {WebError::Code::httpStatus, "The server answered " + std::to_string(status) + ".", status, std::nullopt, {}});
        return;
    }
    // The content type picks the kind: PDF by `isPdf`; HTML when there is no type, any text/ type,
    // or a type mentioning html or xml (for example "application/xhtml+xml"); anything else, such
    // as "image/png", fails as unsupported.
    std::unique_ptr<detail::WebContent> content;
    if (isPdf(contentType, *body)) {
        std::string problem;
        content = detail::PdfContent::make(*body, problem);
        if (!content) {
            fail(navigation, {WebError::Code::cannotDecode, "The PDF document cannot be read: " + problem, status, std::nullopt, {}});
            return;
        }
    } else if (!contentType || contentType->starts_with("text/") || contentType->find("html") != std::string::npos
        || contentType->find("xml") != std::string::npos) {
        content = std::make_unique<detail::HtmlContent>(std::string(body->begin(), body->end()), finalURL, loadResource);
    } else {
        // Reached only with a content type present, since a missing one takes the HTML branch.
        fail(navigation, {WebError::Code::unsupportedContent, "Cannot show content of type " + *contentType + ".", status, std::nullopt, {}});
        return;
    }
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(sharedView());
    // Content that changes later, such as when a picture arrives, forces a fresh layout at the
    // current size by clearing the laid-out width.
    content->onChange = [weak] {
        if (auto view = weak.lock()) {
            view->m_laidOutWidth = -1;
            view->relayout();
        }
    };
    // The old content is replaced only here, after every failure path has returned, so a failed
    // load keeps the previous document.
    m_content = std::move(content);
    m_url = finalURL;
    m_offset = 0;
    // Forces `relayout` to lay out the new content even though the size is unchanged.
    m_laidOutWidth = -1;
    relayout();
    if (auto delegate = m_delegate.lock())
        delegate->didFinishNavigation(*this, navigation);
}

void WebView::relayout()
{
    cg::Size size = bounds().size;
    // Layout is skipped when the size matches the last layout; a redraw is still requested either
    // way.
    if (m_content && (size.width != m_laidOutWidth || size.height != m_laidOutHeight)) {
        m_content->layout(size.width, size.height);
        m_laidOutWidth = size.width;
        m_laidOutHeight = size.height;
        // The offset is kept within [0, contentHeight - height]. For example, content 1000 high in
        // a 400-high view allows 0 to 600, and content shorter than the view pins the offset to 0.
        m_offset = std::clamp(m_offset, 0.0, std::max(0.0, m_content->contentHeight() - size.height));
    }
    setNeedsDisplay();
}

void WebView::layoutSubviews() { relayout(); }

// Only vertical scrolling is handled; dx is ignored.
bool WebView::scrollByWheel(double, double dy)
{
    if (!m_content)
        return false;
    double limit = std::max(0.0, m_content->contentHeight() - bounds().height());
    double offset = std::clamp(m_offset + dy, 0.0, limit);
    // Returns false when the offset cannot move, for example at the bottom, so the wheel event is
    // reported as unused.
    if (offset == m_offset)
        return false;
    m_offset = offset;
    setNeedsDisplay();
    return true;
}

void WebView::draw(cg::Context& context, const cg::Rect& rect)
{
    if (!m_content)
        return;
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    cairo_rectangle(cairo, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cairo);
    // Content draws in document coordinates. Shifting up by the offset and moving the visible
    // rectangle down by it keeps the two in step: at offset 100, view rows 0 to 400 show document
    // rows 100 to 500.
    cairo_translate(cairo, 0, -m_offset);
    m_content->draw(cairo, rect.offsetBy(0, m_offset));
    cairo_restore(cairo);
}

void WebView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    // Touches the view cannot use are passed on to View's handling.
    if (!m_content || touches.empty() || !m_url) {
        View::touchesEnded(touches, event);
        return;
    }
    cg::Point point = touches.front()->locationInView(this);
    // The touch point becomes a document coordinate by adding the scroll offset.
    auto link = m_content->linkAt({point.x, point.y + m_offset});
    if (!link)
        return;
    // The link is read against the shown address, after redirects, so relative links follow the
    // final page.
    std::string target = m_url ? detail::resolveURL(*m_url, *link) : *link;
    if (auto address = ns::URL::parse(target))
        loadRequest(ns::URLRequest(*address));
}

} // namespace wk
