#pragma once
// A row of a table: a content view holding a title label, a detail label and an image view
// placed by the cell's style (default, value 1 with the detail on the right, subtitle with
// the detail below), an accessory drawn at the right, and a separator along the bottom.
// The table reuses cells by their identifier (`prepareForReuse` runs before a reuse).
// Main thread only.

#include "platform/ui/View.h"

#include <string>

namespace ui {

class ImageView;
class Label;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

class TableViewCell : public View {
public:
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<TableViewCell> make(TableViewCellStyle style, std::string reuseIdentifier);

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<View>& contentView();
    const std::shared_ptr<Label>& textLabel();
    // None for the default style.
    const std::shared_ptr<Label>& detailTextLabel();
    const std::shared_ptr<ImageView>& imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessory; }
    void setAccessoryType(TableViewCellAccessoryType type);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);

    virtual void prepareForReuse() {}
    // Where a tap opens the detail button (empty without one), in the cell's coordinates.
    cg::Rect accessoryButtonFrame() const;
    // Used by the table.
    void setShowsSeparator(bool shows, double inset);

    void layoutSubviews() override;
    void draw(cg::Context& context, const cg::Rect& rect) override;
    void setFrame(const cg::Rect& frame) override;

private:
    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessory = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Default;
    double m_separatorInset = 16;
    bool m_selected = false;
    bool m_showsSeparator = false;
};

}
