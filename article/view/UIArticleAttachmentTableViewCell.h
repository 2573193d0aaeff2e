#pragma once
// What the article screen's MP3 and file rows share: the attachment's file name and size, and
// one button that reads "Download" until the attachment is in the request manager's cache and
// "Share" from then on. "Download" fetches it and then shares it; "Share" writes a copy under
// its file name straight into the Documents folder (on a worker, from the cache's file) and
// opens the share sheet on that copy once it is written.
// Neither row plays or opens the attachment. The twins differ only in the key of the address
// and the size text, which they pass in.
// Main thread only; the download's handler holds the row weakly.
// Failures: a failed download is logged ("%@" of its error) and leaves "Download"; a file
// name that gives no usable name, or names a folder, writes nothing and removes nothing.

#include "platform/foundation/Json.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIArticleAttachmentTableViewCell : public ui::TableViewCell {
public:
    using SizeText = std::string (*)(std::uint64_t size);

    void downloadAction();
    void shareFile();
    void layoutSubviews() override;

    const std::shared_ptr<ui::Button>& downloadButton() const { return m_downloadButton; }
    const std::string& fileURL() const { return m_fileURL; }

    // The address with the 14 characters an address does not allow here percent-encoded
    // (grave accent, "#", "%", "^", "{", "}", '"', "[", "]", "|", "\", "<", ">", space);
    // everything else, letters outside ASCII included, stays as it is.
    static std::string escapedAddress(const std::string& address);
    // The name a shared copy takes: the last path component of the file name; none when that
    // is empty, "." or "..", or would not name a file directly inside a folder.
    static std::optional<std::string> copyName(const std::string& filename);

protected:
    UIArticleAttachmentTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier,
        std::string addressKey, SizeText sizeText);
    void build();
    // Shows the attachment of `dictionary` and decides the button's title.
    void showAttachment(const ns::Json& dictionary);
    const ns::Json& attachment() const { return m_dictionary; }

private:
    std::weak_ptr<UIArticleAttachmentTableViewCell> weakSelf();
    void presentShareSheet(const std::string& path);

    std::shared_ptr<ui::Button> m_downloadButton;
    std::string m_fileURL;
    ns::Json m_dictionary;
    std::string m_addressKey;
    SizeText m_sizeText;
    ns::WorkOwner m_copyOwner;
};
