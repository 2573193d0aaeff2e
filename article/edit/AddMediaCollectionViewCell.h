#pragma once
// What the four add tiles of the edit strips share: a light grey tile with round corners that
// is one big button showing the strip's add picture, read from "Article.bundle". A click runs
// the tile's action, which reports to the strip (the subclasses name the report). A missing
// bundle or picture leaves the button without a picture. Main thread.

#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>

class AddMediaCollectionViewCell : public ui::CollectionViewCell {
public:
    // The button keeps covering the whole tile.
    void setFrame(const cg::Rect& frame) override;

    const std::shared_ptr<ns::Bundle>& myBundle() const { return m_myBundle; }

protected:
    explicit AddMediaCollectionViewCell(const cg::Rect& frame) : ui::CollectionViewCell(frame) {}
    // The construction steps, once the tile is shared. `stretches`: the button follows the
    // tile's width; otherwise it keeps its size, centred.
    void build(const std::string& pictureName, bool stretches);
    const std::shared_ptr<ui::Button>& button() const { return m_button; }
    // The button's touch-up-inside action.
    virtual void buttonAction() = 0;

private:
    std::shared_ptr<ns::Bundle> m_myBundle;
    std::shared_ptr<ui::Button> m_button;
};
