/*
 * Builds and drives the part that every media tile shares. `build` creates the picture view with
 * its placeholder and spinner, and the caption text view with a placeholder field laid over it
 * that takes no touches. It also adds the close button, and makes the tile the text view's
 * delegate and the button's target. `setArticleEditStyle` then resizes these views for the list or
 * grid style. Pictures come from the request manager (`loadThumbnail`) or from a local image
 * shrunk on a worker (`showLocalPicture`); a weak pointer lets a late answer skip a tile that is
 * gone. Caption edits go to the subclass's `writeCaption` and report hooks.
 */
#include "article/edit/MediaCollectionViewCell.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCache.h"
#include "platform/ui/Screen.h"
#include "platform/ui/KeyframeAnimation.h"
#include "server/cache/PelkRequestManager.h"

#include <algorithm>
#include <cfloat>

namespace {
constexpr cg::Color cardColor {0.96, 0.96, 0.97, 1};
// The largest side a tile draws its picture at (the grid style's square).
constexpr double pictureSide = 167;
}

void MediaCollectionViewCell::build(const std::string& placeholderPicture)
{
    using ui::AutoresizingMask;
    contentView()->setBackgroundColor(cg::Color::clearColor());
    setClipsToBounds(true);

    m_myBundle = PelkArticleResources::articleBundle();
    m_pelkArticleBundle = PelkArticleResources::pelkArticleBundle();

    m_img = ui::ImageView::make({0, 0, 167, 167});
    m_img->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_img->setClipsToBounds(true);
    m_img->layer()->setCornerRadius(5);
    m_img->setBackgroundColor(cardColor);
    m_placeholder = PelkArticleResources::imageNamed(m_pelkArticleBundle, placeholderPicture);
    // The placeholder is also kept in m_placeholder, so `showLocalPicture` can show it again while
    // a copy decodes.
    m_img->setImage(m_placeholder);
    contentView()->addSubview(m_img);

    // Subclass labels are added after the picture view, so they draw above it but below the
    // spinner, caption and close button added later.
    addLabels();

    m_actView = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    // The spinner is centred in the picture's own bounds; `setArticleEditStyle` centres it again
    // whenever the picture is resized.
    m_actView->setCenter(m_img->bounds().center());
    m_img->addSubview(m_actView);
    m_actView->startAnimating();

    // `sharedView` must already own the tile, which is why `build` runs after construction; the
    // pointer becomes the text view's delegate and the button's target.
    auto self = std::static_pointer_cast<MediaCollectionViewCell>(sharedView());
    m_myTextView = ui::TextView::make();
    m_myTextView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    cg::Font captionFont = cg::Font::fontWithName("PingFangSC-Regular", 14);
    m_myTextView->setFont(captionFont);
    // The width is clamped at 0 so a text view that has no width yet cannot give a negative frame;
    // FlexibleWidth then follows the text view.
    m_myTextPlaceholder = ui::TextField::make({0, 9, std::max(0.0, m_myTextView->bounds().width() - 1), 16});
    m_myTextPlaceholder->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    m_myTextPlaceholder->setFont(captionFont);
    m_myTextPlaceholder->setPlaceholder(PelkArticleResources::localizedString("Say something ... "));
    // Touches pass through to the text view; the field is only shown or hidden by alpha from
    // `showCaption` and `textViewDidChange`.
    m_myTextPlaceholder->setUserInteractionEnabled(false);
    m_myTextView->addSubview(m_myTextPlaceholder);
    contentView()->addSubview(m_myTextView);

    // A 30×30 button at the top right; its margins keep it pinned there when the tile's width
    // changes.
    m_removeButton = ui::Button::make({bounds().width() - 30, 0, 30, 30});
    m_removeButton->setAutoresizingMask(AutoresizingMask::FlexibleLeftMargin | AutoresizingMask::FlexibleBottomMargin);
    m_removeButton->setBackgroundColor(cg::Color::clearColor());
    m_removeButton->setBackgroundImage(PelkArticleResources::imageNamed(m_myBundle, "close"), ui::ControlState::Normal);
    m_removeButton->addTarget(self, &MediaCollectionViewCell::remove, ui::ControlEvents::TouchUpInside);
    contentView()->addSubview(m_removeButton);
}

std::shared_ptr<ui::Label> MediaCollectionViewCell::makeLabel(const cg::Rect& frame, const char* fontName, double size,
                                                              cg::Color color, bool shrinks)
{
    auto label = ui::Label::make(frame);
    label->setFont(cg::Font::fontWithName(fontName, size));
    label->setTextColor(color);
    label->setTextAlignment(cg::TextAlignment::center);
    label->setAdjustsFontSizeToFitWidth(shrinks);
    return label;
}

void MediaCollectionViewCell::setArticleEditStyle(std::int64_t style)
{
    m_articleEditStyle = style;
    // List style, e.g. a 375×92 tile: picture 117×86 at the left, caption view at (119, 3) sized
    // 254×86, placeholder at x 8 and 245 wide.
    if (style == 0) {
        double width = bounds().width(), height = bounds().height();
        m_img->setFrame({0, 0, 117, 86});
        m_actView->setCenter(m_img->bounds().center());
        m_myTextView->setFrame({119, 3, width - 121, height - 6});
        cg::Rect placeholder = m_myTextPlaceholder->frame();
        m_myTextPlaceholder->setFrame({8, placeholder.minY(), m_myTextView->bounds().width() - 9, 16});
        // Each label keeps its x and height but is widened to end at the picture's right edge,
        // e.g. x 10 gives width 107.
        for (auto& label : labels()) {
            cg::Rect frame = label->frame();
            label->setFrame({frame.minX(), frame.minY(), m_img->bounds().width() - frame.minX(), frame.height()});
        }
    } else if (style == 1) {
        cg::Rect frame = m_img->frame();
        m_img->setFrame({0, 0, frame.width(), frame.height()});
        m_actView->setCenter(m_img->bounds().center());
        m_myTextView->setFrame({});
        m_myTextPlaceholder->setFrame({});
    }
}

void MediaCollectionViewCell::showCaption(const std::optional<std::string>& text)
{
    std::string caption = text.value_or("");
    m_myTextView->setText(caption);
    // A missing caption counts as empty, so the placeholder shows (alpha 1).
    m_myTextPlaceholder->setAlpha(caption.empty() ? 1 : 0);
}

void MediaCollectionViewCell::showLocalPicture(const std::shared_ptr<cg::Image>& picture)
{
    // Cancels the work started for an earlier picture before anything else is shown.
    m_pictureWork.cancel();
    if (!picture) {
        m_img->setImage(nullptr);
        m_actView->stopAnimating();
        return;
    }
    // Drawn size in pixels, e.g. 167 × screen scale 2 = 334 per side; the scale never counts below
    // 1.
    const double side = pictureSide * std::max(1.0, ui::Screen::mainScreen().scale());
    const cg::Size pixels(side, side);
    // Pixel size of the source, e.g. 500×400 points at scale 2 is 1000×800; its short side 800 is
    // not below 668, so a copy is made.
    const cg::Size stored(picture->size().width * picture->scale(), picture->size().height * picture->scale());
    // Already about the drawn size: nothing to gain from a copy.
    if (picture->heldBytes() > 0 && std::min(stored.width, stored.height) < 2 * side) {
        m_img->setImage(picture);
        m_actView->stopAnimating();
        return;
    }
    // Only a file names a picture for good; one held in memory is shrunk again when shown again.
    std::string key;
    if (!picture->sourcePath().empty()) {
        // The key holds the path and stored pixel size, e.g. "…@1000x800" fitted to 334×334, so a
        // file of another size never matches.
        key = cg::ImageCache::keyFor(picture->sourcePath() + "@" + std::to_string(int(stored.width)) + "x"
                                         + std::to_string(int(stored.height)),
                                     int(side), int(side));
        if (auto copy = cg::ImageCache::shared().find(key)) {
            m_img->setImage(copy);
            m_actView->stopAnimating();
            return;
        }
    }
    m_img->setImage(m_placeholder);
    m_actView->startAnimating();
    // Weak, so a pending decode does not keep the tile alive.
    std::weak_ptr<MediaCollectionViewCell> weak = std::static_pointer_cast<MediaCollectionViewCell>(sharedView());
    m_pictureWork.run([picture, pixels] { return cg::Image::imageFitting(picture, pixels); },
                      [weak, key](std::shared_ptr<cg::Image> copy) {
                          // The copy is cached even if the tile has gone meanwhile; an in-memory
                          // picture has an empty key and is never cached.
                          if (copy && !key.empty())
                              cg::ImageCache::shared().insert(key, copy);
                          auto self = weak.lock();
                          if (!self)
                              return;
                          self->m_img->setImage(std::move(copy));
                          self->m_actView->stopAnimating();
                      });
}

void MediaCollectionViewCell::loadThumbnail(const ns::Json& dictionary, bool stopAtCachedCopy)
{
    std::weak_ptr<MediaCollectionViewCell> weak = std::static_pointer_cast<MediaCollectionViewCell>(sharedView());
    // Snapshot of the filling count; `nextFilling` raises it when the tile gets another item.
    std::uint64_t filling = m_filling;
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(
        NSArticleRecord::optionalStringForKey(dictionary, "thumbnail"),
        [weak, filling](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            // An answer for a tile that is gone, or that was meanwhile given another item, is
            // dropped.
            if (!self || self->m_filling != filling)
                return;
            // Only an updated answer replaces the picture, and missing data then clears it; either
            // way the spinner stops.
            if (updated)
                self->m_img->setImage(data ? cg::Image::imageWithData(*data) : nullptr);
            self->m_actView->stopAnimating();
        });
    // A copy that is already cached comes back at once and is shown before any answer arrives.
    if (cached) {
        m_img->setImage(cg::Image::imageWithData(*cached));
        if (stopAtCachedCopy)
            m_actView->stopAnimating();
    }
}

void MediaCollectionViewCell::textViewDidChange(ui::TextView& textView)
{
    // The item is written before the report, so the delegate sees the new caption.
    writeCaption(m_myTextView->text());
    m_myTextPlaceholder->setAlpha(m_myTextView->text().empty() ? 1 : 0);
    reportTextChanged();
}

void MediaCollectionViewCell::textViewDidEndEditing(ui::TextView& textView)
{
    // Writes and reports again when editing ends; the placeholder was already updated on each
    // change.
    writeCaption(m_myTextView->text());
    reportTextChanged();
}

void MediaCollectionViewCell::remove()
{
    reportRemove();
}

void MediaCollectionViewCell::beginShake()
{
    auto shake = ui::KeyframeAnimation::make("transform.rotation");
    shake->setValues({-0.03, 0.03, -0.03});
    shake->setDuration(0.2);
    // FLT_MAX repeats, with no removal on completion, keep the shake going until `stopShake`.
    shake->setRepeatCount(FLT_MAX);
    shake->setRemovedOnCompletion(false);
    shake->setFillMode(ui::Animation::FillMode::Forwards);
    layer()->addAnimation(shake, "shake");
    // The close button is hidden while the tile shakes.
    m_removeButton->setAlpha(0);
}

void MediaCollectionViewCell::stopShake()
{
    m_removeButton->setAlpha(1);
    // Removes every animation on the layer, not only the one keyed "shake".
    layer()->removeAllAnimations();
}
