#pragma once
// What a web view tells about its navigations (WKNavigationDelegate), on the main thread.
// Every navigation ends with exactly one of the two calls, unless it is stopped or replaced by
// a newer one first, in which case it ends with neither.

#include "platform/web/WebError.h"

#include <cstdint>
#include <memory>
#include <string>

namespace wk {

class WebView;

// One load of the view (WKNavigation): the request that started it.
class Navigation {
public:
    Navigation(uint64_t identifier, std::string url) : m_identifier(identifier), m_url(std::move(url)) {}
    uint64_t identifier() const { return m_identifier; }
    const std::string& URL() const { return m_url; }

private:
    uint64_t m_identifier;
    std::string m_url;
};

class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void didFinishNavigation(WebView& webView, std::shared_ptr<Navigation> navigation) {}
    virtual void didFailNavigation(WebView& webView, std::shared_ptr<Navigation> navigation, const WebError& error) {}
};

} // namespace wk
