#pragma once
// The article screen's comment row: the writer's face (a circle), name and relative time, and
// the comment below them; the row is as tall as the comment's text plus 37 points (at least 67).
// Main thread only. The face comes through PelkServer's face loader; its answers hold the row
// weakly, and answers meant for a comment the row no longer shows are dropped.
// Failures: no face for the writer shows the placeholder face; nothing is logged.

#include "article/UIArticleAuthorFace.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class UIArticleCommentViewTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<UIArticleCommentViewTableViewCell> make(ui::TableViewCellStyle style,
                                                                   const std::string& reuseIdentifier);
    UIArticleCommentViewTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier); // use make

    const ns::Json& commentDictionary() const { return m_commentDictionary; }
    void setCommentDictionary(const ns::Json& comment);

    const std::shared_ptr<ns::Bundle>& myBundle() const { return m_myBundle; }
    const std::shared_ptr<ns::Bundle>& pelkArticleBundle() const { return m_pelkArticleBundle; }
    const std::shared_ptr<ui::ImageView>& authFaceImageView() const { return m_authFaceImageView; }
    const std::shared_ptr<ui::Label>& authNameLabel() const { return m_authNameLabel; }
    // The row's own comment label; the base cell's text and detail labels stay unused.
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }

private:
    void build();

    std::shared_ptr<ns::Bundle> m_myBundle;
    std::shared_ptr<ns::Bundle> m_pelkArticleBundle;
    std::shared_ptr<ui::ImageView> m_authFaceImageView;
    std::shared_ptr<ui::Label> m_authNameLabel;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_timeLabel;
    ns::Json m_commentDictionary;
    std::optional<UIArticleAuthorFace> m_face;
};
