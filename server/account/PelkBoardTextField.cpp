/*
 * Builds the shared look of the account screens' text fields and keeps the border colour in step
 * with the focus. It uses one colour while the field is being edited and the other otherwise.
 */
#include "server/account/PelkBoardTextField.h"

#include "platform/graphics/Font.h"
#include "server/account/PelkLocalizedString.h"

void PelkBoardTextField::setUp(ui::ReturnKeyType returnKey, const std::string& placeholderKey)
{
    // The same clear view sits on both sides, so the text keeps the same 15-point inset from each
    // edge.
    setLeftView(insetView());
    setLeftViewMode(ui::TextFieldViewMode::Always);
    setRightView(insetView());
    setRightViewMode(ui::TextFieldViewMode::Always);
    setReturnKeyType(returnKey);
    setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    setSpellCheckingType(ui::TextSpellCheckingType::No);
    setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleBottomMargin);
    setPlaceholder(PelkLocalizedString(placeholderKey));
    setFont(cg::Font::fontWithName("PingFangSC-Regular", 14));
    // Clipping makes the 4-point corner radius cut the background and the border.
    layer()->setMasksToBounds(true);
    layer()->setCornerRadius(4);
}

std::shared_ptr<ui::View> PelkBoardTextField::insetView()
{
    auto view = ui::View::make(cg::Rect(0, 0, 15, 44));
    view->setBackgroundColor(cg::Color::clearColor());
    return view;
}

void PelkBoardTextField::showBorder(const std::optional<cg::Color>& color)
{
    layer()->setBorderColor(color.value_or(cg::Color::clearColor()));
}

void PelkBoardTextField::setBoardColor(std::optional<cg::Color> color)
{
    m_boardColor = std::move(color);
    showBorder(m_boardColor);
}

bool PelkBoardTextField::becomeFirstResponder()
{
    // The border takes the focus colour whatever the platform call answered.
    ui::TextField::becomeFirstResponder();
    showBorder(m_boardCurrentColor);
    return true;
}

bool PelkBoardTextField::resignFirstResponder()
{
    ui::TextField::resignFirstResponder();
    showBorder(m_boardColor);
    return true;
}
