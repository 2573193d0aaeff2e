#pragma once
// The article screen's row for one image: a placeholder at once, then the thumbnail, then the
// full picture, both through the shared caching request manager, so a cached copy shows
// without waiting; the caption below. The picture is as wide as the first window less the
// margins and as high as the image's shape makes it; the row re-lays itself on every frame.
// Main thread only: the loads are queued on the main queue, and their handlers hold the row
// weakly and drop answers meant for an image the row no longer shows.
// Failures: a failed or refused download leaves the picture as it was; nothing is logged.

#include "article/UIArticleRowPicture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

class UIArticleViewImageTableViewCell : public ui::TableViewCell {
public:
    // The row with its views, its placeholder and its height rule.
    static std::shared_ptr<UIArticleViewImageTableViewCell> make(ui::TableViewCellStyle style,
        const std::string& reuseIdentifier);
    UIArticleViewImageTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    const ns::Json& imageDictionary() const { return m_imageDictionary; }
    // Lays the row out for the image, then queues its loads.
    void setImageDictionary(const ns::Json& imageDictionary);

    void setFrame(const cg::Rect& frame) override;
    void refreshFrame();
    void loadThumbnail();
    void loadFullImage();

    const std::shared_ptr<ns::Bundle>& myBundle() const { return m_myBundle; }
    const std::shared_ptr<ui::View>& baseView() const { return m_baseView; }
    const std::shared_ptr<ui::ImageView>& myImageView() const { return m_myImageView; }
    const std::shared_ptr<ui::TextView>& myTextView() const { return m_myTextView; }
    bool fullImageHasCompleted() const { return m_fullImageHasCompleted; }
    float space() const { return m_space; }

private:
    void build();
    // Shows the bytes when they make a picture; anything else leaves the picture as it is.
    void showPicture(const ns::Bytes& bytes);
    std::weak_ptr<UIArticleViewImageTableViewCell> weakSelf();

    std::shared_ptr<ns::Bundle> m_myBundle;
    std::shared_ptr<ui::View> m_baseView;
    std::shared_ptr<ui::ImageView> m_myImageView;
    std::shared_ptr<ui::TextView> m_myTextView;
    bool m_fullImageHasCompleted = false;
    float m_space = 5;
    ns::Json m_imageDictionary;
    // Raised by each new dictionary: answers of earlier loads carry an older number.
    unsigned m_generation = 0;
    // Pictures decoded at the picture's size, large ones off the main thread.
    UIArticleRowPicture m_picture;
};
