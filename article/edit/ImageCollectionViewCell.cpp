/*
 * Shows one image item: a server dictionary goes to loadThumbnail while the spinner turns, and a
 * local item shows its own picture; captions then flow both ways between the tile and the item.
 */
#include "article/edit/ImageCollectionViewCell.h"

#include "article/NSArticleRecord.h"

std::shared_ptr<ImageCollectionViewCell> ImageCollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<ImageCollectionViewCell>(frame);
    cell->build("loading");
    return cell;
}

void ImageCollectionViewCell::setImage(std::shared_ptr<cg::Image> image)
{
    // Sets the picture straight on the image view and leaves the item untouched.
    img()->setImage(std::move(image));
}

void ImageCollectionViewCell::setImageObject(std::shared_ptr<NSArticleImageObject> item)
{
    m_imageObject = std::move(item);
    nextFilling();
    if (!m_imageObject)
        return;
    actView()->startAnimating();
    if (const auto& dictionary = m_imageObject->imageDictionary()) {
        // The spinner turns on until the request manager answers, even over a cached copy.
        loadThumbnail(*dictionary, false);
        // The server's text is copied in only while the user has not edited the caption.
        if (!m_imageObject->textChanged())
            m_imageObject->setText(NSArticleRecord::optionalStringForKey(*dictionary, "text"));
    } else {
        showLocalPicture(m_imageObject->image());
    }
    showCaption(m_imageObject->text());
}

void ImageCollectionViewCell::writeCaption(const std::string& text)
{
    if (!m_imageObject)
        return;
    m_imageObject->setText(text);
    // This flag keeps later refills from the dictionary from replacing what the user typed.
    m_imageObject->setTextChanged(true);
}

void ImageCollectionViewCell::reportTextChanged()
{
    if (auto d = delegate())
        d->textChangedCollectionViewCell(*this);
}

void ImageCollectionViewCell::reportRemove()
{
    if (auto d = delegate())
        d->removeImageCollectionViewCell(*this);
}
