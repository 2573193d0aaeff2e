#pragma once
// The article screen's row for one image: a placeholder at once, then the thumbnail, then the
// full picture, both through the shared caching request manager, so a cached copy shows
// without waiting; the caption below. The picture is as wide as the first window less the
// margins and as high as the image's shape makes it; the row re-lays itself on every frame.
// Pictures are decoded on workers at the size drawn (UIArticleRowPicture); a row out of the
// window gives its picture up and takes it back from the cache of decoded pictures when it
// shows again; a spinner tells that a picture is coming when its decode takes a while.
// Main thread only: the loads are queued on the main queue, and their handlers hold the row
// weakly and drop answers meant for an image the row no longer shows.
// Failures: a failed or refused download leaves the picture as it was; nothing is logged.

#include "article/UIArticleRowPicture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>
#include <vector>

class UIArticleViewImageTableViewCell : public ui::TableViewCell {
public:
    // The row with its views, its placeholder and its height rule.
    static std::shared_ptr<UIArticleViewImageTableViewCell> make(ui::TableViewCellStyle style,
        const std::string& reuseIdentifier);
    UIArticleViewImageTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    // Takes the pictures it showed out of the cache of decoded pictures: a screen that goes
    // leaves none of its pictures behind.
    ~UIArticleViewImageTableViewCell() override;

    const ns::Json& imageDictionary() const { return m_imageDictionary; }
    // Lays the row out for the image, then queues its loads.
    void setImageDictionary(const ns::Json& imageDictionary);

    void setFrame(const cg::Rect& frame) override;
    void didMoveToWindow() override;
    void refreshFrame();
    void loadThumbnail();
    void loadFullImage();

    const std::shared_ptr<ns::Bundle>& myBundle() const { return m_myBundle; }
    const std::shared_ptr<ui::View>& baseView() const { return m_baseView; }
    const std::shared_ptr<ui::ImageView>& myImageView() const { return m_myImageView; }
    const std::shared_ptr<ui::TextView>& myTextView() const { return m_myTextView; }
    bool fullImageHasCompleted() const { return m_fullImageHasCompleted; }
    float space() const { return m_space; }
    // Shown while a decode takes longer than a moment.
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return m_spinner; }
    // A decode of this row is on its way.
    bool decoding() const { return m_picture.busy(); }

private:
    void build();
    // Shows the bytes of `source` when they make a picture; anything else leaves the picture as
    // it is.
    void showPicture(const std::string& source, const ns::Bytes& bytes);
    void setPicture(std::shared_ptr<cg::Image> image, const std::string& source, const std::string& key);
    // Out of the window: the placeholder instead of the picture, and no decode under way.
    void giveUpPicture();
    void takeBackPicture();
    void stopSpinner();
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
    // Pictures decoded at the picture's size, on workers.
    UIArticleRowPicture m_picture;
    std::shared_ptr<cg::Image> m_placeholder;
    // What the picture shows (its address and cache key); empty for the placeholder.
    std::string m_shownSource;
    std::string m_shownKey;
    // Every picture the row showed, as the cache knows them.
    std::vector<std::string> m_shownKeys;
    // The picture was given up when the row left the window.
    bool m_gaveUp = false;
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    std::shared_ptr<ns::Timer> m_spinnerDelay;
};
