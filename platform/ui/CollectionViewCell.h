#pragma once
// An item of a collection view: a content view to fill, a reuse identifier given by the
// collection's registration, `prepareForReuse` before it is handed out again. Main thread.

#include "platform/ui/View.h"

#include <string>

namespace ui {

class CollectionViewCell : public View {
public:
    explicit CollectionViewCell(const cg::Rect& frame) : View(frame) {}

    // Made on first use: a view cannot take subviews while it is being constructed.
    const std::shared_ptr<View>& contentView();
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string identifier) { m_reuseIdentifier = std::move(identifier); }
    virtual void prepareForReuse() {}

private:
    std::shared_ptr<View> m_contentView;
    std::string m_reuseIdentifier;
};

}
