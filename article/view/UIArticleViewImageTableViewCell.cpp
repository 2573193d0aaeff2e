#include "article/view/UIArticleViewImageTableViewCell.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/view/UIArticleRowLayout.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "server/cache/PelkRequestManager.h"

#include <cmath>

namespace {

float wholeNumber(const ns::Json& dictionary, const char* key)
{
    return std::trunc(float(NSArticleRecord::doubleForKey(dictionary, key)));
}

}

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

void UIArticleViewImageTableViewCell::build()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (auto path = ns::Bundle::mainBundle().pathForResource("UIArticleViewImageTableViewCell", "bundle"))
        m_myBundle = ns::Bundle::bundleWithPath(*path);

    auto size = frame().size;
    m_baseView = ui::View::make(cg::Rect(m_space, m_space, size.width - 2 * m_space, size.height - 2 * m_space));
    contentView()->addSubview(m_baseView);

    m_myImageView = ui::ImageView::make(cg::Rect(0, 0, size.width - 2 * m_space, size.height - m_space));
    m_myImageView->setImage(PelkArticleResources::imageNamed(m_myBundle, "default"));
    m_myImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_myImageView->layer()->setCornerRadius(6);
    m_myImageView->layer()->setMasksToBounds(true);
    m_myImageView->layer()->setBorderWidth(0);
    m_myImageView->setAutoresizingMask(ui::AutoresizingMask::None);
    m_baseView->addSubview(m_myImageView);

    m_myTextView = UIArticleRowLayout::captionView(size.width - 2 * m_space);
    m_baseView->addSubview(m_myTextView);

    addConstraint(ui::LayoutConstraint::constraintWithItem(sharedView(), ui::LayoutConstraint::Attribute::Height,
        ui::LayoutConstraint::Relation::GreaterThanOrEqual, m_baseView, ui::LayoutConstraint::Attribute::Height, 1,
        m_space + 12));
}

void UIArticleViewImageTableViewCell::setImageDictionary(const ns::Json& imageDictionary)
{
    m_imageDictionary = imageDictionary;
    ++m_generation;
    refreshFrame();
    // After the caller has returned, as the row's loads always begin.
    ns::dispatchMain([weak = weakSelf(), generation = m_generation] {
        auto self = weak.lock();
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
    float w = wholeNumber(m_imageDictionary, "image_width");
    float h = wholeNumber(m_imageDictionary, "image_height");
    auto picture = m_myImageView->frame();
    if (w > 0 && h > 0) {
        float width = float(UIArticleRowLayout::firstWindowWidth()) - 2 * m_space;
        float height = h * width / w;
        picture.size = cg::Size(width, height);
        m_myImageView->setFrame(picture);
    }

    // The caption is measured at the width it is drawn at, the row's less the margins.
    double rowWidth = frame().size.width - 2 * m_space;
    double captionHeight = 0;
    auto caption = NSArticleRecord::stringForKey(m_imageDictionary, "text");
    if (!caption.empty()) {
        m_myTextView->setText(caption);
        captionHeight = UIArticleRowLayout::captionHeight(*m_myTextView, rowWidth);
    }
    m_myTextView->setFrame(cg::Rect(0, picture.maxY(), rowWidth, captionHeight));
    m_baseView->setFrame(cg::Rect(m_space, m_space, rowWidth, picture.size.height + captionHeight));
}

void UIArticleViewImageTableViewCell::loadThumbnail()
{
    auto weak = weakSelf();
    unsigned generation = m_generation;
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(NSArticleRecord::optionalStringForKey(m_imageDictionary, "thumbnail"),
        [weak, generation](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self || self->m_generation != generation)
                return;
            if (updated && !self->m_fullImageHasCompleted && data)
                self->showPicture(*data);
        });
    if (cached)
        showPicture(*cached);
    loadFullImage();
}

void UIArticleViewImageTableViewCell::loadFullImage()
{
    m_fullImageHasCompleted = false;
    auto weak = weakSelf();
    unsigned generation = m_generation;
    auto cached = PelkRequestManager::defaultPelkRequestManager().request(NSArticleRecord::optionalStringForKey(m_imageDictionary, "image"),
        [weak, generation](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self || self->m_generation != generation)
                return;
            if (updated && data)
                self->showPicture(*data);
            self->m_fullImageHasCompleted = true;
        });
    if (cached)
        showPicture(*cached);
}

void UIArticleViewImageTableViewCell::showPicture(const ns::Bytes& bytes)
{
    auto weak = weakSelf();
    const unsigned generation = m_generation;
    m_picture.decode(bytes, m_myImageView->frame().size, [weak, generation](std::shared_ptr<cg::Image> image) {
        auto self = weak.lock();
        if (self && image && self->m_generation == generation)
            self->m_myImageView->setImage(std::move(image));
    });
}

std::weak_ptr<UIArticleViewImageTableViewCell> UIArticleViewImageTableViewCell::weakSelf()
{
    return std::static_pointer_cast<UIArticleViewImageTableViewCell>(sharedView());
}
