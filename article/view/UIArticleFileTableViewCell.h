#pragma once
// The article screen's row for one attached file: its file name, its size and the Download /
// Share button of the attachment rows (address key "file"). It declares itself a document
// picker's delegate and does nothing with what a picker reports. Main thread only.

#include "article/view/UIArticleAttachmentTableViewCell.h"

#include "platform/ui/DocumentPickerViewController.h"

class UIArticleFileTableViewCell : public UIArticleAttachmentTableViewCell, public ui::DocumentPickerDelegate {
public:
    static std::shared_ptr<UIArticleFileTableViewCell> make(ui::TableViewCellStyle style,
        const std::string& reuseIdentifier);
    UIArticleFileTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    const ns::Json& fileDictionary() const { return attachment(); }
    void setFileDictionary(const ns::Json& fileDictionary) { showAttachment(fileDictionary); }

    void didPickDocumentsAtURLs(ui::DocumentPickerViewController&, const std::vector<std::string>&) override {}
    void documentPickerWasCancelled(ui::DocumentPickerViewController&) override {}
};
