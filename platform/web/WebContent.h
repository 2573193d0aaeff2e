#pragma once
// Internal: a loaded document as the web view shows it, laid out to a width and drawn with
// Cairo in the view's coordinates (points, y down, the document's top at 0). Main thread.

#include "platform/graphics/Rect.h"

#include <functional>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace wk::detail {

class WebContent {
public:
    virtual ~WebContent() = default;
    virtual void layout(double width, double height) = 0;
    virtual double contentHeight() const = 0;
    virtual void draw(cairo_t* cairo, const cg::Rect& visible) = 0;
    // The link under a click at `point`, as written in the document (not yet resolved).
    virtual std::optional<std::string> linkAt(cg::Point point) { return std::nullopt; }
    virtual std::optional<std::string> title() const { return std::nullopt; }
    // Called when the content wants to be laid out and drawn again (a picture arrived).
    std::function<void()> onChange;
};

} // namespace wk::detail
