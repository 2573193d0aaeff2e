#include "article/UIArticleRowPicture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace {

// A view not laid out yet says nothing of its size: decode for a large one.
constexpr double unknownSide = 2048;

}

UIArticleRowPicture::UIArticleRowPicture()
    : m_latest(std::make_shared<unsigned>(0))
{
}

void UIArticleRowPicture::cancel() { ++*m_latest; }

void UIArticleRowPicture::decode(ns::Bytes bytes, cg::Size points, Handler shown)
{
    const unsigned ticket = ++*m_latest;
    const double scale = std::max(1.0, ui::Screen::mainScreen().scale());
    const cg::Size pixels = points.width > 0 && points.height > 0
        ? cg::Size(points.width * scale, points.height * scale)
        : cg::Size(unknownSide, unknownSide);
    const auto [w, h] = cg::ImageCodec::storedSize(bytes);
    if (double(w) * double(h) <= mainThreadPixels) {
        shown(cg::Image::imageWithDataFitting(bytes, pixels));
        return;
    }
    std::weak_ptr<unsigned> latest = m_latest;
    ns::detachThread([bytes = std::move(bytes), pixels, shown = std::move(shown), latest, ticket]() mutable {
        auto image = cg::Image::imageWithDataFitting(bytes, pixels);
        ns::dispatchMain([shown = std::move(shown), latest, ticket, image = std::move(image)] {
            auto number = latest.lock();
            if (number && *number == ticket)
                shown(image);
        });
    });
}
