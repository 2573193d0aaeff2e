#pragma once
// What the four media tiles of the edit strips share: a picture view (the item's picture, a
// video's thumbnail, or the card of a file or MP3), a caption editor with its placeholder, a
// close button, a spinner, the two layout styles, the caption edits written into the item and
// reported, and the shake of the strips' reorder mode. Each tile adds its item, labels and
// delegate. Main thread. Missing bundles or pictures leave views without pictures; a thumbnail
// that never answers leaves the spinner turning.

#include "platform/foundation/Bundle.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MediaCollectionViewCell : public ui::CollectionViewCell, public ui::TextViewDelegate {
public:
    std::int64_t articleEditStyle() const { return m_articleEditStyle; }
    // 0 list: the picture at the left, the caption beside it; 1 grid: the picture alone.
    void setArticleEditStyle(std::int64_t style);

    // The close button's action: asks the strip to remove the tile.
    void remove();
    void beginShake();
    void stopShake();

    void textViewDidEndEditing(ui::TextView& textView) override;
    void textViewDidChange(ui::TextView& textView) override;

    const std::shared_ptr<ns::Bundle>& myBundle() const { return m_myBundle; }
    const std::shared_ptr<ns::Bundle>& pelkArticleBundle() const { return m_pelkArticleBundle; }
    const std::shared_ptr<ui::ImageView>& img() const { return m_img; }
    const std::shared_ptr<ui::TextView>& myTextView() const { return m_myTextView; }
    const std::shared_ptr<ui::TextField>& myTextPlaceholder() const { return m_myTextPlaceholder; }
    const std::shared_ptr<ui::Button>& removeButton() const { return m_removeButton; }
    const std::shared_ptr<ui::ActivityIndicatorView>& actView() const { return m_actView; }

protected:
    explicit MediaCollectionViewCell(const cg::Rect& frame) : ui::CollectionViewCell(frame) {}

    // The construction steps, once the tile is shared; `addLabels` runs where the labels go.
    void build(const std::string& placeholderPicture);
    virtual void addLabels() {}
    // The labels that the list style widens to the card.
    virtual std::vector<std::shared_ptr<ui::Label>> labels() const { return {}; }

    // The caption typed: written into the item (text and textChanged), then reported.
    virtual void writeCaption(const std::string& text) = 0;
    virtual void reportTextChanged() = 0;
    virtual void reportRemove() = 0;

    // The item's caption into the caption view, the placeholder shown only for an empty one.
    void showCaption(const std::optional<std::string>& text);
    // The picture at the dictionary's "thumbnail" through the request manager. A cached copy
    // shows at once (and stops the spinner when `stopAtCachedCopy`); the answer shows a new
    // version and stops the spinner, unless the tile has been given another item meanwhile.
    void loadThumbnail(const ns::Json& dictionary, bool stopAtCachedCopy);
    // A local picture, shown from a copy at the tile's drawn size: decoded on a worker (the
    // placeholder and the spinner show meanwhile) and kept in the program's picture cache, so
    // a picture that knows its file is never held whole. nullptr shows none.
    void showLocalPicture(const std::shared_ptr<cg::Image>& picture);
    // Counts the items the tile is given, so a late thumbnail knows whether it still applies.
    void nextFilling()
    {
        ++m_filling;
        m_pictureWork.cancel();
    }

    static std::shared_ptr<ui::Label> makeLabel(const cg::Rect& frame, const char* fontName, double size,
                                                cg::Color color, bool shrinks);

private:
    std::shared_ptr<ns::Bundle> m_myBundle;
    std::shared_ptr<ns::Bundle> m_pelkArticleBundle;
    std::shared_ptr<ui::ImageView> m_img;
    std::shared_ptr<ui::TextView> m_myTextView;
    std::shared_ptr<ui::TextField> m_myTextPlaceholder;
    std::shared_ptr<ui::Button> m_removeButton;
    std::shared_ptr<ui::ActivityIndicatorView> m_actView;
    std::shared_ptr<cg::Image> m_placeholder;
    std::int64_t m_articleEditStyle = 0;
    std::uint64_t m_filling = 0;
    ns::WorkOwner m_pictureWork;
};
