/*
 * Fills one image row of the article screen. refreshFrame sizes the picture from the dictionary's
 * width and height and puts the caption under it. setImageDictionary then queues loadThumbnail on
 * the main queue, and loadThumbnail starts loadFullImage. Bytes from either load, whether cached
 * or downloaded, go to showPicture, which decodes them through m_picture at the image view's
 * current size, and setPicture records what is shown. Every asynchronous answer compares its
 * captured m_generation with the row's before it touches anything. m_shownSource, m_shownKey and
 * m_gaveUp let the row give its picture up when it leaves the window and get it back later.
 */
#include "article/view/UIArticleViewImageTableViewCell.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/view/UIArticleRowLayout.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCache.h"
#include "platform/ui/LayoutConstraint.h"
#include "server/cache/PelkRequestManager.h"

#include <algorithm>
#include <cmath>

namespace {

// A decode that takes longer than this shows the spinner.
constexpr double spinnerDelay = 0.2;

// Reads the value as a double, narrows it to float and drops the fraction: 320.7 gives 320.
float wholeNumber(const ns::Json& dictionary, const char* key)
{
    return std::trunc(float(NSArticleRecord::doubleForKey(dictionary, key)));
}

}

// build runs only after make_shared has returned, because build passes sharedView() into the row's
// constraint.
std::shared_ptr<UIArticleViewImageTableViewCell> UIArticleViewImageTableViewCell::make(
    ui::TableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<UIArticleViewImageTableViewCell>(style, reuseIdentifier);
    cell->build();
    return cell;
}

UIArticleViewImageTableViewCell::UIArticleViewImageTableViewCell(ui::TableViewCellStyle style,
    const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
}

// Stops a pending spinner timer, then removes from the image cache every key the row ever showed,
// not just the current one.
UIArticleViewImageTableViewCell::~UIArticleViewImageTableViewCell()
{
    if (m_spinnerDelay)
        m_spinnerDelay->invalidate();
    for (auto& key : m_shownKeys)
        cg::ImageCache::shared().remove(key);
}

void UIArticleViewImageTableViewCell::build()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Without the resource bundle, m_myBundle stays empty and the placeholder is looked up with
    // that empty bundle.
    if (auto path = ns::Bundle::mainBundle().pathForResource("UIArticleViewImageTableViewCell", "bundle"))
        m_myBundle = ns::Bundle::bundleWithPath(*path);

    auto size = frame().size;
    // The base view is inset by m_space on every side. A 320×44 row gives a base at (5, 5) of
    // 310×34, and an image view of 310×39, which is less only one m_space in height.
    m_baseView = ui::View::make(cg::Rect(m_space, m_space, size.width - 2 * m_space, size.height - 2 * m_space));
    contentView()->addSubview(m_baseView);

    m_myImageView = ui::ImageView::make(cg::Rect(0, 0, size.width - 2 * m_space, size.height - m_space));
    m_placeholder = PelkArticleResources::imageNamed(m_myBundle, "default");
    m_myImageView->setImage(m_placeholder);
    m_myImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_myImageView->layer()->setCornerRadius(6);
    m_myImageView->layer()->setMasksToBounds(true);
    m_myImageView->layer()->setBorderWidth(0);
    m_myImageView->setAutoresizingMask(ui::AutoresizingMask::None);
    m_baseView->addSubview(m_myImageView);

    m_myTextView = UIArticleRowLayout::captionView(size.width - 2 * m_space);
    m_baseView->addSubview(m_myTextView);

    m_spinner = ui::ActivityIndicatorView::make(ui::ActivityIndicatorViewStyle::Medium);
    m_spinner->setHidesWhenStopped(true);
    m_baseView->addSubview(m_spinner);

    // The row stays at least the base view's height plus m_space + 12, which is 17 points with the
    // default space.
    addConstraint(ui::LayoutConstraint::constraintWithItem(sharedView(), ui::LayoutConstraint::Attribute::Height,
        ui::LayoutConstraint::Relation::GreaterThanOrEqual, m_baseView, ui::LayoutConstraint::Attribute::Height, 1,
        m_space + 12));
}

void UIArticleViewImageTableViewCell::setImageDictionary(const ns::Json& imageDictionary)
{
    m_imageDictionary = imageDictionary;
    ++m_generation;
    m_picture.cancel(); // answers for the earlier image would be dropped anyway
    stopSpinner();
    // Lays the row out before any load is queued, because showPicture decodes at the image view's
    // frame size and builds its cache key from that size.
    refreshFrame();
    // After the caller has returned, as the row's loads always begin.
    ns::dispatchMain([weak = weakSelf(), generation = m_generation] {
        auto self = weak.lock();
        // When the dictionary is set twice before this turn runs, only the block carrying the
        // latest generation loads.
        if (self && self->m_generation == generation)
            self->loadThumbnail();
    });
}

void UIArticleViewImageTableViewCell::setFrame(const cg::Rect& frame)
{
    ui::TableViewCell::setFrame(frame);
    refreshFrame();
}

void UIArticleViewImageTableViewCell::refreshFrame()
{
    if (!m_baseView)
        return; // the base cell sets a frame before the row has its views
    // Both sides must be positive. Otherwise the image view keeps whatever frame it had from build
    // or from the previous image.
    float w = wholeNumber(m_imageDictionary, "image_width");
    float h = wholeNumber(m_imageDictionary, "image_height");
    auto picture = m_myImageView->frame();
    if (w > 0 && h > 0) {
        // The width is 375 − 10 = 365 for a 375-point window. A 1000×500 image then gets a height
        // of 500 × 365 / 1000 = 182.5.
        float width = float(UIArticleRowLayout::firstWindowWidth()) - 2 * m_space;
        float height = h * width / w;
        picture.size = cg::Size(width, height);
        m_myImageView->setFrame(picture);
    }

    // The caption is measured at the width it is drawn at, the row's less the margins.
    double rowWidth = frame().size.width - 2 * m_space;
    double captionHeight = 0;
    auto caption = NSArticleRecord::stringForKey(m_imageDictionary, "text");
    // An empty caption leaves the text view's previous text in place but gives it a height of 0.
    if (!caption.empty()) {
        m_myTextView->setText(caption);
        captionHeight = UIArticleRowLayout::captionHeight(*m_myTextView, rowWidth);
    }
    // The caption starts at the picture's bottom edge, and the base view is exactly tall enough
    // for the picture plus the caption.
    m_myTextView->setFrame(cg::Rect(0, picture.maxY(), rowWidth, captionHeight));
    m_baseView->setFrame(cg::Rect(m_space, m_space, rowWidth, picture.size.height + captionHeight));
    m_spinner->setCenter(cg::Point(picture.midX(), picture.midY()));
}

void UIArticleViewImageTableViewCell::didMoveToWindow()
{
    ui::TableViewCell::didMoveToWindow();
    // Window moves can arrive before build has made the views.
    if (!m_myImageView)
        return;
    if (window())
        takeBackPicture();
    else
        giveUpPicture();
}

void UIArticleViewImageTableViewCell::giveUpPicture()
{
    // The decode is cancelled even when nothing is shown yet. Only a real picture is swapped for
    // the placeholder and marked as given up.
    m_picture.cancel();
    stopSpinner();
    if (m_shownKey.empty())
        return;
    m_gaveUp = true;
    m_myImageView->setImage(m_placeholder);
}

void UIArticleViewImageTableViewCell::takeBackPicture()
{
    if (!m_gaveUp)
        return;
    m_gaveUp = false;
    // A cache hit restores the picture as it was, and m_shownSource and m_shownKey stay valid.
    if (auto image = cg::ImageCache::shared().find(m_shownKey)) {
        m_myImageView->setImage(std::move(image));
        return;
    }
    // Let go of by the cache meanwhile: decoded again from the cached bytes, while the row
    // still shows the image they belong to (another one's loads bring their own picture).
    const bool current = m_shownSource == NSArticleRecord::stringForKey(m_imageDictionary, "image")
        || m_shownSource == NSArticleRecord::stringForKey(m_imageDictionary, "thumbnail");
    auto bytes = current ? PelkRequestManager::defaultPelkRequestManager().cached(m_shownSource) : std::nullopt;
    const std::string source = m_shownSource;
    // Both are cleared because m_gaveUp is already false. If they were left set, showPicture would
    // take the bytes for the picture it already shows and skip the decode.
    m_shownSource.clear();
    m_shownKey.clear();
    // When no bytes are available, the placeholder stays and the row records nothing as shown.
    if (bytes)
        showPicture(source, *bytes);
}

void UIArticleViewImageTableViewCell::loadThumbnail()
{
    auto weak = weakSelf();
    unsigned generation = m_generation;
    // The request gives back a cached copy at once, if there is one. The handler shows later bytes
    // only when they are flagged updated.
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(NSArticleRecord::optionalStringForKey(m_imageDictionary, "thumbnail"),
        [weak, generation](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self || self->m_generation != generation)
                return;
            // A thumbnail arriving after the full image has answered is ignored, so it can never
            // cover the full picture.
            if (updated && !self->m_fullImageHasCompleted && data)
                self->showPicture(NSArticleRecord::stringForKey(self->m_imageDictionary, "thumbnail"), *data);
        });
    // A cached thumbnail is handed to showPicture before the full image is even requested.
    if (cached)
        showPicture(NSArticleRecord::stringForKey(m_imageDictionary, "thumbnail"), *cached);
    loadFullImage();
}

void UIArticleViewImageTableViewCell::loadFullImage()
{
    // Reset on every full load, so thumbnail answers count again until this load's answer comes
    // in.
    m_fullImageHasCompleted = false;
    auto weak = weakSelf();
    unsigned generation = m_generation;
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(NSArticleRecord::optionalStringForKey(m_imageDictionary, "image"),
        [weak, generation](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self || self->m_generation != generation)
                return;
            if (updated && data)
                self->showPicture(NSArticleRecord::stringForKey(self->m_imageDictionary, "image"), *data);
            // Set even when the answer carries no data or is not updated, so any full-image answer
            // ends the thumbnail's turn.
            self->m_fullImageHasCompleted = true;
        });
    if (cached)
        showPicture(NSArticleRecord::stringForKey(m_imageDictionary, "image"), *cached);
}

void UIArticleViewImageTableViewCell::showPicture(const std::string& source, const ns::Bytes& bytes)
{
    auto weak = weakSelf();
    const unsigned generation = m_generation;
    const cg::Size points = m_myImageView->frame().size;
    // The key depends on the size as well, so the same image laid out at another size gets its own
    // cache entry.
    const std::string key = UIArticleRowPicture::keyFor(source, bytes, points);
    // The picture shown already (the row scrolled back, a reload): nothing to decode.
    if (!m_gaveUp && source == m_shownSource && key == m_shownKey) {
        // Any decode still running could only replace the picture already shown, so it is dropped.
        m_picture.cancel();
        stopSpinner();
        return;
    }
    m_picture.decode(source, bytes, points, [weak, generation, source, key](std::shared_ptr<cg::Image> image) {
        auto self = weak.lock();
        if (!self)
            return;
        // The spinner stops for any finished decode, but the picture is set only for a non-null
        // image of the current generation.
        self->stopSpinner();
        if (image && self->m_generation == generation)
            self->setPicture(std::move(image), source, key);
    });
    // The spinner is scheduled only when the decode is still busy after decode has returned, and
    // only one timer is pending at a time.
    if (!m_picture.busy() || m_spinnerDelay)
        return;
    m_spinnerDelay = ns::Timer::scheduled(spinnerDelay, false, [weak](ns::Timer&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The handle is released first so that a later decode can schedule its own delay.
        self->m_spinnerDelay.reset();
        if (self->m_picture.busy() && self->window())
            self->m_spinner->startAnimating();
    });
}

void UIArticleViewImageTableViewCell::setPicture(std::shared_ptr<cg::Image> image, const std::string& source,
                                                 const std::string& key)
{
    m_myImageView->setImage(std::move(image));
    m_shownSource = source;
    m_shownKey = key;
    // Keeps the key list free of duplicates for the destructor's removal pass.
    if (std::find(m_shownKeys.begin(), m_shownKeys.end(), key) == m_shownKeys.end())
        m_shownKeys.push_back(key);
    m_gaveUp = false;
}

void UIArticleViewImageTableViewCell::stopSpinner()
{
    if (m_spinnerDelay) {
        m_spinnerDelay->invalidate();
        m_spinnerDelay.reset();
    }
    // m_spinner exists only once build has run.
    if (m_spinner)
        m_spinner->stopAnimating();
}

std::weak_ptr<UIArticleViewImageTableViewCell> UIArticleViewImageTableViewCell::weakSelf()
{
    // Valid only while the row is owned by a shared_ptr, which is what make guarantees.
    return std::static_pointer_cast<UIArticleViewImageTableViewCell>(sharedView());
}
