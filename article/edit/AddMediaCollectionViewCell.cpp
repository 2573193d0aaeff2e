/*
 * Builds the body shared by every add tile: build styles the tile, adds a full-size button showing
 * the strip's picture and routes its touch-up to the subclass's buttonAction, and setFrame keeps
 * that button matched to the tile.
 */
#include "article/edit/AddMediaCollectionViewCell.h"

#include "article/PelkArticleResources.h"

void AddMediaCollectionViewCell::build(const std::string& pictureName, bool stretches)
{
    contentView()->setBackgroundColor(cg::Color(0.96, 0.96, 0.97, 1));
    setClipsToBounds(true);
    // Rounding the corners together with clipsToBounds also cuts the button's picture at the
    // corners.
    layer()->setCornerRadius(5);

    m_myBundle = PelkArticleResources::articleBundle();
    auto picture = PelkArticleResources::imageNamed(m_myBundle, pictureName);

    cg::Rect bounds = this->bounds();
    m_button = ui::Button::make({0, 0, bounds.width(), bounds.height()});
    m_button->setCenter({bounds.midX(), bounds.midY()});
    using ui::AutoresizingMask;
    m_button->setAutoresizingMask(stretches ? AutoresizingMask::FlexibleWidth
                                            : AutoresizingMask::FlexibleLeftMargin | AutoresizingMask::FlexibleRightMargin
                                                  | AutoresizingMask::FlexibleTopMargin | AutoresizingMask::FlexibleBottomMargin);
    m_button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    m_button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    // The action holds the tile weakly because the tile keeps the button, so a strong capture
    // would let the button keep its own tile alive; sharedView needs the tile to be held by a
    // shared_ptr already.
    std::weak_ptr<AddMediaCollectionViewCell> weak = std::static_pointer_cast<AddMediaCollectionViewCell>(sharedView());
    m_button->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->buttonAction();
        },
        ui::ControlEvents::TouchUpInside);
    m_button->setImage(picture, ui::ControlState::Normal);
    contentView()->addSubview(m_button);
}

void AddMediaCollectionViewCell::setFrame(const cg::Rect& frame)
{
    ui::CollectionViewCell::setFrame(frame);
    // setFrame can run before build has made the button, so a null button is skipped; the new
    // frame starts at 0,0 because it is in the tile's own coordinates.
    if (m_button)
        m_button->setFrame({0, 0, frame.width(), frame.height()});
}
