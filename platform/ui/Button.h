#pragma once
// A push button: a title label and an image side by side, over a background image stretched
// across the whole button, each chosen by control state (a state without its own value shows
// the normal one). A system button draws its title in the tint colour and fades it while
// pressed; a custom button shows exactly what it is given and darkens its pictures while
// pressed unless it has pictures for the highlighted state. Touch up inside fires its actions.
// Main thread only.

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <map>
#include <optional>
#include <string>

namespace ui {

enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5, Close = 7 };

class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    static std::shared_ptr<Button> make(const cg::Rect& frame = {}, ButtonType type = ButtonType::Custom);

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, ControlState state);
    void setTitleColor(std::optional<cg::Color> color, ControlState state);
    void setImage(std::shared_ptr<cg::Image> image, ControlState state);
    void setBackgroundImage(std::shared_ptr<cg::Image> image, ControlState state);
    std::optional<std::string> titleForState(ControlState state) const;
    std::optional<cg::Color> titleColorForState(ControlState state) const;
    std::shared_ptr<cg::Image> imageForState(ControlState state) const;
    std::shared_ptr<cg::Image> backgroundImageForState(ControlState state) const;
    // What the current state shows.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    cg::Color currentTitleColor() const;
    std::shared_ptr<cg::Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<cg::Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The title label: its font and alignment are the button's; text and colour follow the state.
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }

    const cg::EdgeInsets& contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const cg::EdgeInsets& insets);
    const cg::EdgeInsets& titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const cg::EdgeInsets& insets);
    const cg::EdgeInsets& imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const cg::EdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);

    // Where the title and the image go inside `bounds`, in bounds coordinates.
    cg::Rect titleRectForContentRect(const cg::Rect& contentRect) const;
    cg::Rect imageRectForContentRect(const cg::Rect& contentRect) const;
    cg::Rect contentRectForBounds(const cg::Rect& bounds) const;

    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void tintColorDidChange() override;
    void layoutSubviews() override;
    cg::Size sizeThatFits(cg::Size size) const override;
    void draw(cg::Context& context, const cg::Rect& rect) override;

protected:
    Button(const cg::Rect& frame, ButtonType type);

private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& values, ControlState state);
    cg::Size titleSize() const;
    cg::Size imageSize() const;
    void refresh();

    ButtonType m_type;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, cg::Color> m_titleColors;
    std::map<unsigned, std::shared_ptr<cg::Image>> m_images;
    std::map<unsigned, std::shared_ptr<cg::Image>> m_backgroundImages;
    cg::EdgeInsets m_contentInsets;
    cg::EdgeInsets m_titleInsets;
    cg::EdgeInsets m_imageInsets;
    bool m_adjustsImageWhenHighlighted = true;
};

}
