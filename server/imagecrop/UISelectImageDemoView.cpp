#include "server/imagecrop/UISelectImageDemoView.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/BitmapTransform.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "server/account/PelkLocalizedString.h"
#include "server/imagecrop/UISelectImagePathMaskView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double buttonWidth = 80;
constexpr double buttonHeight = 50;
// The longest side of a cut, in pixels: eight times the account's 128-pixel face and more than
// any hole on a screen shows.
constexpr double maxCutSide = 1024;
// Above this many pixels the picture's shown copy, a cut and a turn go to a worker thread while
// a spinner turns: a camera's 24 megapixels take longer than a frame, a face-sized picture does
// not.
constexpr double workerPixels = 1 << 20;

// The crop's pixel work, one job at a time: a second camera picture never doubles the memory
// held while the first one's copy is made.
ns::WorkQueue& cropQueue()
{
    static ns::WorkQueue queue("face crop", 1);
    return queue;
}

// From the size alone: a picture that knows its file would decode itself to say.
double pixelsOf(const cg::Image& picture)
{
    const double s = picture.scale();
    return picture.size().width * s * picture.size().height * s;
}

// The picture as the crop draws it: no side longer than the screen's longer one (the picture
// fitted into the hole is about half that, so zoomed in twice it stays sharp), shrunk by a whole
// factor with its scale (pixels per point) lowered as much, so that it has the same size in
// points. Each zoom step draws it afresh, from a camera's full picture on the main thread.
std::shared_ptr<cg::Image> shownCopy(const std::shared_ptr<cg::Image>& upright, cg::Size screen)
{
    if (!upright)
        return nullptr;
    const cg::Size points = upright->size();
    const double longest = std::max(points.width, points.height) * upright->scale();
    const double wanted = std::max({screen.width, screen.height, 1.0});
    const int factor = int(std::ceil(longest / wanted));
    if (factor <= 1)
        return upright;
    // A picture that knows its file is decoded shrunk from it rather than whole.
    if (!upright->sourcePath().empty()) {
        const double k = wanted / longest;
        auto fitted = cg::Image::imageFitting(upright, cg::Size(std::ceil(points.width * upright->scale() * k),
                                                           std::ceil(points.height * upright->scale() * k)));
        auto pixels = fitted ? fitted->CGImage() : nullptr;
        if (!pixels)
            return nullptr;
        // The decoder shrinks by halves only: what is still past the screen goes as for pixels held.
        const int rest = int(std::ceil(std::max(pixels->width(), pixels->height()) / wanted));
        if (rest > 1)
            if (auto reduced = cg::BitmapTransform::reduced(pixels, rest))
                pixels = reduced;
        return cg::Image::imageWithCGImage(pixels, pixels->width() / points.width, cg::ImageOrientation::up);
    }
    auto reduced = cg::BitmapTransform::reduced(upright->CGImage(), factor);
    if (!reduced)
        return upright;
    return cg::Image::imageWithCGImage(reduced, upright->scale() / factor, cg::ImageOrientation::up);
}


// The hole's rectangle `crop` (the picture's points) as a picture of the hole's shape: what
// covers the hole is copied pixel for pixel, the rest of the hole stays transparent. The face
// is scaled to a square later, so a cut that kept only the covered part came out stretched.
std::shared_ptr<cg::Image> cutOut(const std::shared_ptr<cg::Image>& picture, const cg::Rect& crop)
{
    const auto bitmap = picture->CGImage();
    const double bw = bitmap->width(), bh = bitmap->height();
    // A picture of scale 2 or 3 (named "@2x" or "@3x") has that many pixels to a point. Whole
    // pixels for the origin keep the copy exact.
    const double s = picture->scale();
    const double x0 = std::round(crop.minX() * s), y0 = std::round(crop.minY() * s);
    const double w = std::round(crop.width() * s), h = std::round(crop.height() * s);
    if (w < 1 || h < 1 || !cg::Rect(x0, y0, w, h).intersects(cg::Rect(0, 0, bw, bh)))
        return nullptr;
    // Zoomed far out, the hole spans many times the picture: the result is no larger than the
    // picture's longer side, so memory stays bounded by the picture's own. And no side is
    // longer than `maxCutSide`: a camera's picture cut whole made a 6000-pixel face that cost
    // seconds to encode and decode again, to end as 128 x 128.
    const double k = std::min({1.0, std::max(bw, bh) / std::max(w, h), maxCutSide / std::max(w, h)});
    const int outW = std::max(1, int(std::lround(w * k))), outH = std::max(1, int(std::lround(h * k)));
    const bool covered = cg::Rect(0, 0, bw, bh).contains(cg::Rect(x0, y0, w, h));
    auto context = cg::Context::makeBitmap(outW, outH, covered && !bitmap->hasAlpha());
    // Shrunk by half or more, the picture is first averaged down by a whole factor, so the
    // filtered draw reads a few pixels for each one it writes.
    const int factor = cg::BitmapTransform::reductionFactor(1, k);
    auto source = cg::BitmapTransform::reduced(bitmap, factor);
    if (!source)
        return nullptr;
    const double sw = source->width() * factor * k, sh = source->height() * factor * k;
    // y up: the picture's top row lies at the rectangle's top, outH + y0 k.
    context->drawImage(cg::Rect(-x0 * k, outH + y0 * k - sh, sw, sh), source);
    auto part = context->makeImage();
    return part ? cg::Image::imageWithCGImage(part) : nullptr;
}

// The source pixels that a cut of `crop` reads: the work of Done grows with them.
double coveredPixels(const cg::Image& picture, const cg::Rect& crop)
{
    const double s = picture.scale();
    const cg::Rect pixels(crop.minX() * s, crop.minY() * s, crop.width() * s, crop.height() * s);
    const cg::Rect inside = pixels.intersection(cg::Rect(0, 0, picture.size().width * s, picture.size().height * s));
    return inside.isNull() ? 0 : inside.width() * inside.height();
}

std::shared_ptr<ui::Button> textButton(const char* title)
{
    auto button = ui::Button::make(cg::Rect(0, 0, buttonWidth, buttonHeight));
    button->setTitle(PelkLocalizedString(title), ui::ControlState::Normal);
    button->setTitleColor(cg::Color::whiteColor(), ui::ControlState::Normal);
    button->setBackgroundColor(cg::Color::clearColor());
    return button;
}

}

struct UISelectImageDemoView::Prepared {
    std::shared_ptr<cg::Image> upright; // every pixel, for the cut and the next turn
    std::shared_ptr<cg::Image> shown;
};

std::shared_ptr<UISelectImageDemoView> UISelectImageDemoView::make(const cg::Rect& frame)
{
    auto view = std::shared_ptr<UISelectImageDemoView>(new UISelectImageDemoView(frame));
    view->build();
    return view;
}

UISelectImageDemoView::UISelectImageDemoView(const cg::Rect& frame)
    : ui::View(frame)
    , m_work(cropQueue())
{
}

UISelectImageDemoView::~UISelectImageDemoView() = default;

void UISelectImageDemoView::build()
{
    if (auto path = ns::Bundle::mainBundle().pathForResource("UISelectImageView", "bundle"))
        m_myBundle = ns::Bundle::bundleWithPath(*path);
    const cg::Size size = frame().size;
    auto self = std::static_pointer_cast<UISelectImageDemoView>(sharedView());

    m_scrollView = ui::ScrollView::make(cg::Rect(0, 0, size.width, size.height));
    m_scrollView->setDelegate(self);
    m_scrollView->setScrollEnabled(true);
    m_scrollView->setMaximumZoomScale(10);
    m_scrollView->setMinimumZoomScale(0.1);
    m_scrollView->setZoomScale(1.0);
    addSubview(m_scrollView);

    m_maskView = UISelectImagePathMaskView::make(cg::Rect(0, 0, size.width, size.height));
    addSubview(m_maskView);

    m_tipsLabel = ui::Label::make(cg::Rect(0, 40, size.width, 30));
    m_tipsLabel->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
    m_tipsLabel->setBackgroundColor(cg::Color::clearColor());
    m_tipsLabel->setTextAlignment(cg::TextAlignment::center);
    m_tipsLabel->setTextColor(cg::Color::whiteColor());
    m_tipsLabel->setText(PelkLocalizedString("Move and Scale"));
    addSubview(m_tipsLabel);

    m_doneButton = textButton("Done");
    m_doneButton->addTarget(self, &UISelectImageDemoView::done_button_action, ui::ControlEvents::TouchUpInside);
    addSubview(m_doneButton);

    m_cancelButton = textButton("Cancel");
    m_cancelButton->addTarget(self, &UISelectImageDemoView::cancel_button_action, ui::ControlEvents::TouchUpInside);
    addSubview(m_cancelButton);

    m_rotateButton = ui::Button::make(cg::Rect(0, 0, 32, 32));
    if (m_myBundle)
        if (auto path = m_myBundle->pathForResource("rotate", "png"))
            m_rotateButton->setBackgroundImage(cg::Image::imageWithContentsOfFile(*path), ui::ControlState::Normal);
    m_rotateButton->setBackgroundColor(cg::Color::clearColor());
    m_rotateButton->addTarget(self, &UISelectImageDemoView::rotate_button_action, ui::ControlEvents::TouchUpInside);
    addSubview(m_rotateButton);

    m_spinner = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::WhiteLarge);
    m_spinner->setHidesWhenStopped(true);
    addSubview(m_spinner);
}

void UISelectImageDemoView::setFrame(const cg::Rect& frame)
{
    const bool resized = frame.size != this->frame().size;
    ui::View::setFrame(frame);
    const cg::Rect inside(0, 0, frame.width(), frame.height());
    if (m_scrollView)
        m_scrollView->setFrame(inside);
    if (m_maskView)
        m_maskView->setFrame(inside);
    // The hole and the buttons go by the screen, which is the window: when the window is
    // resized under a shown crop, the crop is laid out afresh for it.
    if (resized && m_imageView && superview()) {
        m_maskView->setTarget_aspect_ratio(m_targetAspectRatio);
        // The pictures stay, and so does work under way for them.
        layOut(m_pictureSize, m_sourceImage, m_imageView->image());
    }
}

void UISelectImageDemoView::setTarget_aspect_ratio(double ratio)
{
    m_targetAspectRatio = ratio;
    m_maskView->setTarget_aspect_ratio(ratio);
}

void UISelectImageDemoView::setRounded_mask(bool rounded)
{
    m_roundedMask = rounded;
    m_maskView->setRounded_mask(rounded);
}

void UISelectImageDemoView::setSource_image(const std::shared_ptr<cg::Image>& image)
{
    // Work under way for the picture before no longer lands here.
    m_work.cancel();
    setBusy(false);
    if (!image || pixelsOf(*image) <= workerPixels) {
        auto upright = fixOrientation(image);
        layOut(upright ? upright->size() : cg::Size(), upright, upright);
        return;
    }
    // The layout goes by the picture's size alone; its pixels follow from the worker. The
    // upright copy is the picture itself when it is already upright.
    const bool upright = image->imageOrientation() == cg::ImageOrientation::up;
    layOut(image->size(), upright ? image : nullptr, nullptr);
    const cg::Size screen = ui::Screen::mainScreen().bounds().size;
    runOnWorker([image, screen] {
        auto up = fixOrientation(image);
        return Prepared{up, shownCopy(up, screen)};
    });
}

void UISelectImageDemoView::show(const std::shared_ptr<cg::Image>& upright, const std::shared_ptr<cg::Image>& shown)
{
    m_sourceImage = upright;
    m_imageView->setImage(shown);
}

void UISelectImageDemoView::layOut(cg::Size size, const std::shared_ptr<cg::Image>& upright, const std::shared_ptr<cg::Image>& shown)
{
    m_sourceImage = upright;
    m_pictureSize = size;
    const double w = size.width, h = size.height;
    if (m_imageView)
        m_imageView->removeFromSuperview();
    m_scrollView->setContentSize(size);
    m_scrollView->setContentInset(cg::EdgeInsets(h / 2, w / 2, h / 2, w / 2));
    m_imageView = ui::ImageView::make(shown);
    m_imageView->setFrame(cg::Rect(0, 0, w, h));
    m_scrollView->addSubview(m_imageView);
    scroll_view_to_center();

    const cg::Rect hole = m_maskView->mask_rect();
    if (w > 0 && h > 0) {
        const double side = std::min(hole.width(), hole.height());
        m_scrollView->setZoomScale(std::clamp(std::min(side / w, side / h), 0.1, 10.0));
    }
    m_scrollView->setContentOffset(cg::Point(-hole.minX(), -hole.minY()), true);
    placeButtons();
}

void UISelectImageDemoView::placeButtons()
{
    const cg::Size screen = ui::Screen::mainScreen().bounds().size;
    const double holeBottom = m_maskView->mask_rect().maxY();
    double y = holeBottom + (screen.height - holeBottom) / 2;
    if (y + buttonHeight / 2 > frame().height())
        y = frame().height() - buttonHeight;
    m_rotateButton->setCenter({screen.width / 2, y});
    m_doneButton->setCenter({screen.width * 3 / 4, screen.height - 50});
    m_cancelButton->setCenter({screen.width / 4, screen.height - 50});
}

void UISelectImageDemoView::scroll_view_to_center()
{
    const cg::Size picture = m_imageView->frame().size;
    const cg::Size shown = m_scrollView->frame().size;
    m_scrollView->setContentOffset(
        cg::Point((picture.width - shown.width) / 2, (picture.height - shown.height) / 2), false);
}

std::shared_ptr<cg::Image> UISelectImageDemoView::fixOrientation(const std::shared_ptr<cg::Image>& image)
{
    if (!image || image->imageOrientation() == cg::ImageOrientation::up)
        return image;
    using O = cg::ImageOrientation;
    const O o = image->imageOrientation();
    const double w = image->size().width, h = image->size().height;
    cg::AffineTransform transform = cg::AffineTransform::identity();
    if (o == O::down || o == O::downMirrored)
        transform = transform.translated(w, h).rotated(pi);
    else if (o == O::left || o == O::leftMirrored)
        transform = transform.translated(w, 0).rotated(pi / 2);
    else if (o == O::right || o == O::rightMirrored)
        transform = transform.translated(0, h).rotated(-pi / 2);
    if (o == O::upMirrored || o == O::downMirrored)
        transform = transform.translated(w, 0).scaled(-1, 1);
    else if (o == O::leftMirrored || o == O::rightMirrored)
        transform = transform.translated(h, 0).scaled(-1, 1);

    const auto bitmap = image->CGImage();
    // At one pixel a point the upright copy is the same pixels moved, without drawing them
    // through the turned transform.
    if (image->scale() == 1)
        if (auto moved = cg::BitmapTransform::oriented(bitmap, o))
            return cg::Image::imageWithCGImage(moved, 1, cg::ImageOrientation::up);
    auto context = cg::Context::makeBitmap(int(w), int(h), !bitmap->hasAlpha());
    context->concatCTM(transform);
    if (cg::orientationSwapsSides(o))
        context->drawImage(cg::Rect(0, 0, h, w), bitmap);
    else
        context->drawImage(cg::Rect(0, 0, w, h), bitmap);
    auto upright = context->makeImage();
    if (!upright)
        return nullptr;
    return cg::Image::imageWithCGImage(upright, 1, cg::ImageOrientation::up);
}

std::shared_ptr<cg::Image> UISelectImageDemoView::rotate_left(const std::shared_ptr<cg::Image>& image)
{
    if (!image)
        return nullptr;
    // A picture shown turned left is its pixels turned a quarter counter-clockwise.
    auto turned = cg::BitmapTransform::oriented(image->CGImage(), cg::ImageOrientation::left);
    if (!turned)
        return nullptr;
    return cg::Image::imageWithCGImage(turned, image->scale(), cg::ImageOrientation::up);
}

void UISelectImageDemoView::rotate_button_action()
{
    if (m_busy)
        return;
    const auto source = m_sourceImage;
    if (!source || pixelsOf(*source) <= workerPixels) {
        setSource_image(rotate_left(source));
        return;
    }
    // The turned picture and its shown copy in one job; the view is laid out afresh when both
    // are there, as setSource_image does.
    const cg::Size screen = ui::Screen::mainScreen().bounds().size;
    runOnWorker([source, screen] {
        auto turned = rotate_left(source);
        return Prepared{turned, shownCopy(turned, screen)};
    }, true);
}

void UISelectImageDemoView::done_button_action()
{
    auto keep = sharedView();
    if (m_busy)
        return;
    const double z = m_scrollView->zoomScale();
    const cg::Point offset = m_scrollView->contentOffset();
    const cg::Rect hole = m_maskView->mask_rect();
    const cg::Rect crop(offset.x / z + hole.minX() / z, offset.y / z + hole.minY() / z, hole.width() / z,
        hole.height() / z);
    const auto source = m_sourceImage;
    if (source && coveredPixels(*source, crop) > workerPixels) {
        setBusy(true);
        m_work.run([source, crop] { return cutOut(source, crop); },
            [this](std::shared_ptr<cg::Image> cropped) {
                setBusy(false);
                deliver(cropped);
            });
        return;
    }
    deliver(source ? cutOut(source, crop) : nullptr);
}

void UISelectImageDemoView::deliver(const std::shared_ptr<cg::Image>& cropped)
{
    auto keep = sharedView();
    if (auto d = delegate())
        d->selectedImage(cropped);
}

void UISelectImageDemoView::runOnWorker(std::function<Prepared()> work, bool layOutAfresh)
{
    setBusy(true);
    // The owner is a member: gone with the view, its answer is dropped.
    m_work.run(std::move(work), [this, layOutAfresh](Prepared prepared) {
        setBusy(false);
        if (layOutAfresh) {
            auto upright = prepared.upright;
            layOut(upright ? upright->size() : cg::Size(), upright, prepared.shown);
        } else {
            show(prepared.upright, prepared.shown);
        }
    });
}

void UISelectImageDemoView::setBusy(bool busy)
{
    m_busy = busy;
    if (!m_spinner)
        return;
    // The buttons wait with the picture: a second Done or turn would start the work again.
    for (const auto& button : {m_doneButton, m_cancelButton, m_rotateButton})
        button->setEnabled(!busy);
    m_scrollView->setUserInteractionEnabled(!busy);
    if (busy) {
        const cg::Rect hole = m_maskView->mask_rect();
        m_spinner->setCenter(cg::Point(hole.midX(), hole.midY()));
        bringSubviewToFront(m_spinner.get());
        m_spinner->startAnimating();
    } else {
        m_spinner->stopAnimating();
    }
}

void UISelectImageDemoView::cancel_button_action()
{
    auto keep = sharedView();
    if (m_busy)
        return;
    if (auto d = delegate())
        d->selectedImage(nullptr);
}

std::shared_ptr<ui::View> UISelectImageDemoView::viewForZoomingInScrollView(ui::ScrollView&)
{
    return m_imageView;
}
