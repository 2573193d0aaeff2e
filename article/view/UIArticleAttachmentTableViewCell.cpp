/*
 * Implements the attachment row that the MP3 and file rows share. showAttachment escapes the
 * record's address into m_fileURL and sets the button's title by whether the request manager holds
 * a cached copy. A press then either shares straight away or requests the file first and shares
 * once it has arrived. Sharing copies the cached file into the Documents folder on a worker and
 * presents the share sheet when the copy reports success. The download and copy completions hold
 * the row only weakly, and a download completion is dropped once the row has moved to another
 * address.
 */
#include "article/view/UIArticleAttachmentTableViewCell.h"

#include "article/NSArticleRecord.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Window.h"
#include "server/cache/PelkCacheFile.h"
#include "server/cache/PelkRequestManager.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kDownload = "Download";
const char* const kShare = "Share";

}

// Only stores the address key and the size formatter; the subclasses' make calls build afterwards,
// once the cell is owned by a shared_ptr, which sharedView in build depends on.
UIArticleAttachmentTableViewCell::UIArticleAttachmentTableViewCell(ui::TableViewCellStyle style,
    const std::string& reuseIdentifier, std::string addressKey, SizeText sizeText)
    : ui::TableViewCell(style, reuseIdentifier), m_addressKey(std::move(addressKey)), m_sizeText(sizeText)
{
}

void UIArticleAttachmentTableViewCell::build()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Presses on the name and size fall through to the row rather than the labels.
    textLabel()->setUserInteractionEnabled(false);
    if (auto& detail = detailTextLabel())
        detail->setUserInteractionEnabled(false);

    auto size = frame().size;
    m_downloadButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // 80×30, ending 20 points before the right edge and centred vertically; in a 320×44 cell it
    // sits at x 220, y 7.
    m_downloadButton->setFrame(cg::Rect(size.width - 100, (size.height - 30) / 2, 80, 30));
    // The flexible left, top and bottom margins keep the button against the right edge and centred
    // when the cell is resized.
    m_downloadButton->setAutoresizingMask(ui::AutoresizingMask::FlexibleLeftMargin
        | ui::AutoresizingMask::FlexibleTopMargin | ui::AutoresizingMask::FlexibleBottomMargin);
    m_downloadButton->setTitle(kDownload, ui::ControlState::Normal);
    m_downloadButton->setBackgroundColor(cg::Color(0.2, 0.51, 0.21, 1));
    m_downloadButton->titleLabel()->setFont(cg::Font::fontWithName("PingFangSC-Medium", 12));
    m_downloadButton->layer()->setCornerRadius(4);
    m_downloadButton->setClipsToBounds(true);
    auto self = std::static_pointer_cast<UIArticleAttachmentTableViewCell>(sharedView());
    m_downloadButton->addTarget(self, &UIArticleAttachmentTableViewCell::downloadAction, ui::ControlEvents::TouchUpInside);
    addSubview(m_downloadButton);
}

std::string UIArticleAttachmentTableViewCell::escapedAddress(const std::string& address)
{
    static const char* const reserved = "`#%^{}\"[]|\\<> ";
    static const char* const digits = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(address.size());
    for (char c : address) {
        // strchr also matches the string's terminating NUL, so without the '\0' test a NUL byte
        // would be encoded as "%00".
        if (c != '\0' && std::strchr(reserved, c)) {
            // The high four bits pick the first hex digit and the low four the second: a space,
            // 0x20, becomes "%20" and "#", 0x23, becomes "%23".
            auto byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> UIArticleAttachmentTableViewCell::copyName(const std::string& filename)
{
    auto name = ns::lastPathComponent(filename);
    // lastPathComponent can still yield these; any of them would write outside, or onto, a folder
    // rather than to a file in Documents.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

void UIArticleAttachmentTableViewCell::showAttachment(const ns::Json& dictionary)
{
    m_dictionary = dictionary;
    // The escaped form is the key used for both the cache lookup and the request, so the two
    // always agree.
    m_fileURL = escapedAddress(NSArticleRecord::stringForKey(m_dictionary, m_addressKey));
    // One open tells whether there is a copy; the copy itself is not read.
    bool cached = PelkRequestManager::defaultPelkRequestManager().cachedFile(m_fileURL) != nullptr;
    m_downloadButton->setTitle(cached ? kShare : kDownload, ui::ControlState::Normal);

    textLabel()->setText(NSArticleRecord::stringForKey(m_dictionary, "filename"));
    // A missing, zero or negative size is shown as the text for 0 bytes.
    long long bytes = NSArticleRecord::integerForKey(m_dictionary, "size");
    if (auto& detail = detailTextLabel())
        detail->setText(m_sizeText(bytes > 0 ? std::uint64_t(bytes) : 0));
    setNeedsLayout();
}

// A cached attachment is shared directly; otherwise the file is requested and shared when it
// arrives.
void UIArticleAttachmentTableViewCell::downloadAction()
{
    auto& manager = PelkRequestManager::defaultPelkRequestManager();
    if (manager.cachedFile(m_fileURL)) {
        shareFile();
        return;
    }
    // The address being requested is captured by value so the completion can compare it with the
    // address the row shows by then.
    std::string address = m_fileURL;
    manager.requestFile(m_fileURL,
        [weak = weakSelf(), address](const std::shared_ptr<const PelkCacheFile>&, bool, const std::optional<std::string>& error) {
            // On an error the button keeps "Download", so the next press requests the file again.
            if (error) {
                ns::log("%s", error->c_str());
                return;
            }
            auto self = weak.lock();
            if (!self || self->m_fileURL != address)
                return; // the row shows another attachment now
            self->m_downloadButton->setTitle(kShare, ui::ControlState::Normal);
            self->shareFile();
        });
}

void UIArticleAttachmentTableViewCell::shareFile()
{
    // Read again at share time: a file missing from the cache shares nothing and logs nothing.
    auto file = PelkRequestManager::defaultPelkRequestManager().cachedFile(m_fileURL);
    if (!file)
        return;
    auto name = copyName(NSArticleRecord::stringForKey(m_dictionary, "filename"));
    if (!name) {
        ns::log("share file has no usable name");
        return;
    }
    auto path = ns::documentsDirectory() + "/" + *name;
    bool isFolder = false;
    // A file already at the path is removed by the copy step below, but a folder there stops the
    // share before anything is removed.
    if (ns::FileManager::fileExists(path, &isFolder) && isFolder) {
        ns::log("share file would replace the folder %s", path.c_str());
        return;
    }
    // The copy takes the time of the attachment's size: made on a worker, the sheet opens on it
    // once it is written. A second press while it is made starts it again.
    m_copyOwner.cancel();
    m_copyOwner.run(
        [file, path] {
            // Clears any earlier copy at the path first, then copies from the cache's file; a
            // failed copy is logged and reported as false.
            ns::FileManager::removeItem(path);
            std::string error;
            if (!file->copyTo(path, &error)) {
                ns::log("share file not written: %s", error.c_str());
                return false;
            }
            return true;
        },
        [weak = weakSelf(), path](bool written) {
            if (auto self = weak.lock(); self && written)
                self->presentShareSheet(path);
        });
}

void UIArticleAttachmentTableViewCell::presentShareSheet(const std::string& path)
{
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{ns::fileURLWithPath(path)});
    auto idiom = ns::Device::currentDevice().userInterfaceIdiom();
    // On Mac and iPad the sheet is a popover anchored on the button's frame in the cell's
    // coordinates; on other devices it is presented without an anchor.
    if (idiom == ns::UserInterfaceIdiom::Mac || idiom == ns::UserInterfaceIdiom::Pad) {
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        auto popover = sheet->popoverPresentationController();
        popover->setSourceView(sharedView());
        popover->setSourceRect(m_downloadButton->frame());
    }
    // With no key window, or no root screen on it, the sheet is built but never shown.
    auto window = ui::Window::keyWindow();
    if (auto root = window ? window->rootViewController() : nullptr)
        root->presentViewController(sheet, true);
}

void UIArticleAttachmentTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // The name and the size end before the button; a longer name is cut with an ellipsis.
    if (!m_downloadButton)
        return;
    // Labels end 8 points before the button: with the button at x 220, a name label from x 15 to x
    // 280 is narrowed to 197 points.
    const double end = m_downloadButton->frame().minX() - 8;
    for (ui::Label* label : {textLabel().get(), detailTextLabel().get()}) {
        if (!label)
            continue;
        auto frame = label->frame();
        if (frame.maxX() > end) {
            // A label starting past that end is given zero width rather than a negative one.
            frame.size.width = std::max(0.0, end - frame.minX());
            label->setFrame(frame);
        }
        label->setLineBreakMode(cg::LineBreakMode::byTruncatingTail);
    }
}

// Valid only while the cell is owned by a shared_ptr, as sharedView requires.
std::weak_ptr<UIArticleAttachmentTableViewCell> UIArticleAttachmentTableViewCell::weakSelf()
{
    return std::static_pointer_cast<UIArticleAttachmentTableViewCell>(sharedView());
}
