#pragma once
// The article screen's body row: the text in a read-only, selectable text view whose height is
// that of the laid-out text; the row's height follows by a constraint (text view + 5 points).
// Main thread only.

#include "platform/graphics/Font.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

class UIArticleViewTextTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<UIArticleViewTextTableViewCell> make(ui::TableViewCellStyle style,
                                                                const std::string& reuseIdentifier);
    UIArticleViewTextTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier); // use make

    const std::string& text() const { return m_text; }
    // Shows the body and sizes the text view to it at its width of the moment.
    void setText(const std::string& text);
    // One line of `text` in the body font, plus 8 points.
    static double heightForText(const std::string& text);
    // The body font every text row shares, made once.
    static const cg::Font& textFont();

    const std::shared_ptr<ui::TextView>& textTextView() const { return m_textTextView; }

private:
    void build();

    std::shared_ptr<ui::TextView> m_textTextView;
    std::string m_text;
};
