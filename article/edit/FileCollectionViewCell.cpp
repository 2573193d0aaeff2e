/*
 * Fills the file tile from its item, taking the name and size from the server dictionary when
 * there is one and otherwise from the picked file, then shows the caption; caption edits are
 * written back into the item.
 */
#include "article/edit/FileCollectionViewCell.h"

#include "article/NSArticleRecord.h"

#include <algorithm>

std::shared_ptr<FileCollectionViewCell> FileCollectionViewCell::make(const cg::Rect& frame)
{
    auto cell = std::make_shared<FileCollectionViewCell>(frame);
    cell->build("filebg");
    return cell;
}

void FileCollectionViewCell::addLabels()
{
    // The labels start at x 3 and are 3 narrower than the card, so both end at its right edge: a
    // card 100 wide gives labels 97 wide, running from 3 to 100.
    double width = img()->bounds().width() - 3;
    m_nameLabel = makeLabel({3, 3, width, 15}, "PingFangSC-Medium", 14, cg::Color::blackColor(), true);
    m_sizeLabel = makeLabel({3, 23, width, 14}, "PingFangSC-Regular", 12, cg::Color::lightGrayColor(), false);
    // Over the card, above the content view.
    addSubview(m_nameLabel);
    addSubview(m_sizeLabel);
}

void FileCollectionViewCell::setFileObject(std::shared_ptr<NSArticleFileObject> item)
{
    m_fileObject = std::move(item);
    // This runs before the null check, so a tile cleared with no item still passes through it.
    nextFilling();
    if (!m_fileObject)
        return;
    if (const auto& dictionary = m_fileObject->fileDictionary()) {
        m_nameLabel->setText(NSArticleRecord::stringForKey(*dictionary, "filename"));
        // A negative size is clamped to 0 before the unsigned cast; without the clamp, -1 would
        // become the largest 64-bit number.
        long long size = std::max(0LL, NSArticleRecord::integerForKey(*dictionary, "size"));
        m_sizeLabel->setText(NSArticleFileObject::stringForSize(std::uint64_t(size)));
        // The server's text replaces the item's only until the user has edited it, so refilling a
        // reused tile keeps the edit.
        if (!m_fileObject->textChanged())
            m_fileObject->setText(NSArticleRecord::optionalStringForKey(*dictionary, "text"));
    } else {
        m_nameLabel->setText(m_fileObject->fileName().value_or(""));
        m_sizeLabel->setText(NSArticleFileObject::stringForSize(m_fileObject->fileSize().value_or(0)));
    }
    // A file tile has nothing to fetch, so the spinner stops here.
    actView()->stopAnimating();
    showCaption(m_fileObject->text());
}

void FileCollectionViewCell::writeCaption(const std::string& text)
{
    if (!m_fileObject)
        return;
    m_fileObject->setText(text);
    // This flag is what keeps setFileObject from later overwriting the typed caption with the
    // dictionary's text.
    m_fileObject->setTextChanged(true);
}

void FileCollectionViewCell::reportTextChanged()
{
    if (auto d = delegate())
        d->textChangedCollectionViewCell(*this);
}

void FileCollectionViewCell::reportRemove()
{
    if (auto d = delegate())
        d->removeFileCollectionViewCell(*this);
}
