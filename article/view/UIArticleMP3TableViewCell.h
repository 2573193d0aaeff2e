#pragma once
// The article screen's row for one MP3 recording: its file name, its size and the Download /
// Share button of the attachment rows (address key "mp3"). Main thread only.

#include "article/view/UIArticleAttachmentTableViewCell.h"

class UIArticleMP3TableViewCell : public UIArticleAttachmentTableViewCell {
public:
    static std::shared_ptr<UIArticleMP3TableViewCell> make(ui::TableViewCellStyle style,
        const std::string& reuseIdentifier);
    UIArticleMP3TableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    const ns::Json& mp3Dictionary() const { return attachment(); }
    void setMp3Dictionary(const ns::Json& mp3Dictionary) { showAttachment(mp3Dictionary); }
};
