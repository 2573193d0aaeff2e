/*
 * The table half of the article editor: it lays out five sections (title and text rows, then the
 * image, video, file and MP3 strips), builds each row's cell, sizes the rows and turns every edit
 * into the change flag that enables POST. The title field, the text area and each strip are made
 * the first time their row is asked for and kept in members, so later requests return the same
 * objects. Until a strip exists, the initial* methods rebuild its starting list from the
 * handed-over pictures or the article dictionary. The row heights and media() fall back on those
 * lists, so layout and saving see the same items whether or not a row was shown. Every callback
 * captures only a weak pointer to the editor.
 */
#include "article/edit/UIArticleEditViewController.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/edit/UIArticleProgressView.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>

namespace {

// Each identifier is both the reuse identifier of its row and the key that cellForRowAtIndexPath
// and heightForRowAtIndexPath compare against. cellIdentifierFor maps the sections to these keys.
constexpr const char* titleIdentifier = "CELL_IDENTIFIER_TITLE";
constexpr const char* textIdentifier = "CELL_IDENTIFIER_TEXT";
constexpr const char* imagesIdentifier = "CELL_IDENTIFIER_IMAGES";
constexpr const char* videosIdentifier = "CELL_IDENTIFIER_VIDEOS";
constexpr const char* filesIdentifier = "CELL_IDENTIFIER_FILES";
constexpr const char* mp3sIdentifier = "CELL_IDENTIFIER_MP3S";

// These are the text area's height bounds in points. textViewDidChangeSelection clamps the content
// height into them: a content height of 40 gives 66, and one of 250 gives 200.
constexpr double textAreaMinimum = 66;
constexpr double textAreaMaximum = 200;
// The text row is this much taller than its text area.
constexpr double textRowMargin = 10;

// A row whose own labels take no touches and which never highlights.
std::shared_ptr<ui::TableViewCell> plainCell(const std::string& identifier)
{
    // The Default style may have no detail label, which is why that label is checked before it is
    // used.
    auto cell = ui::TableViewCell::make(ui::TableViewCellStyle::Default, identifier);
    cell->textLabel()->setUserInteractionEnabled(false);
    if (auto detail = cell->detailTextLabel())
        detail->setUserInteractionEnabled(false);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

// An absent value and "" both count as empty, so an empty handed-over title or text leaves the
// field as it is.
bool nonEmpty(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

} // namespace

std::shared_ptr<UIArticleEditViewController> UIArticleEditViewController::make()
{
    return ui::detail::makeShared<UIArticleEditViewController>();
}

std::shared_ptr<UIArticleEditViewController> UIArticleEditViewController::make(
    const std::vector<std::shared_ptr<cg::Image>>& images, std::optional<std::string> articleTitle,
    std::optional<std::string> articleText, bool autoSend)
{
    // A fresh editor is made first; the handed-over values are then stored on it.
    auto editor = make();
    editor->m_preImagesArray = images;
    editor->m_preArticleTitle = std::move(articleTitle);
    editor->m_preArticleText = std::move(articleText);
    editor->m_autoSendPre = autoSend;
    // This is set after the constructor's setArticleEditStyle(0), which clears the flag. The
    // handed-over content therefore counts as a change, and viewDidAppear enables POST.
    editor->m_articleHaveChanged = true;
    return editor;
}

UIArticleEditViewController::UIArticleEditViewController()
    : ui::TableViewController(ui::TableViewStyle::InsetGrouped)
{
    // The view is not loaded yet, so this only stores style 0 and clears the change flag.
    setArticleEditStyle(0);
}

UIArticleEditViewController::~UIArticleEditViewController()
{
    // This removes the text-change observer registered in viewDidLoad.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<UIArticleEditViewController> UIArticleEditViewController::sharedEditor()
{
    return std::static_pointer_cast<UIArticleEditViewController>(sharedController());
}

// The table settings of the platform's initialiser, applied once the table exists.
void UIArticleEditViewController::loadView()
{
    ui::TableViewController::loadView();
    auto table = tableView();
    // The estimate matches textAreaMinimum. Heights come from heightForRowAtIndexPath, or from the
    // text row's own constraint.
    table->setEstimatedRowHeight(66);
    table->setRowHeight(ui::TableView::automaticDimension);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

void UIArticleEditViewController::setArticleEditStyle(long style)
{
    m_articleEditStyle = style;
    // Any call clears the change flag. Called after the host's make, it undoes the "changed" state
    // that make set.
    m_articleHaveChanged = false;
    if (isViewLoaded())
        tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
}

void UIArticleEditViewController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    // Only a weak pointer is captured, so neither the notification center nor the bar buttons keep
    // the editor alive.
    std::weak_ptr<UIArticleEditViewController> weak = sharedEditor();
    // Every text-view change notification delivered to this observer marks the article changed.
    ns::NotificationCenter::defaultCenter().addObserver(this, ui::TextViewTextDidChangeNotification,
        [weak](const ns::Notification& notification) {
            if (auto editor = weak.lock())
                editor->textChanged(notification);
        });
    view()->setBackgroundColor(cg::Color::whiteColor());

    m_postButton = ui::BarButtonItem::make(PelkArticleResources::localizedString("POST"), ui::BarButtonItemStyle::Done,
        [weak](ui::BarButtonItem&) {
            if (auto editor = weak.lock())
                editor->save();
        });
    // POST starts disabled; each viewDidAppear sets it from the change flag.
    m_postButton->setEnabled(false);
    navigationItem().setRightBarButtonItem(m_postButton);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Cancel,
        [weak](ui::BarButtonItem&) {
            if (auto editor = weak.lock())
                editor->cancel();
        }));
}

void UIArticleEditViewController::viewDidAppear(bool animated)
{
    ui::TableViewController::viewDidAppear(animated);
    if (m_postButton)
        m_postButton->setEnabled(m_articleHaveChanged);
    // With autoSend, save runs at every appearance, not only the first.
    if (m_autoSendPre)
        save();
}

void UIArticleEditViewController::cancel()
{
    // The editor ends here: copies of videos that were never uploaded are of no more use.
    if (m_videosCell)
        m_videosCell->removeCopies();
    // A presented editor is dismissed; otherwise it is popped from its navigation stack. With
    // neither, nothing happens.
    if (presentingViewController()) {
        dismissViewControllerAnimated(true);
        return;
    }
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void UIArticleEditViewController::markChanged()
{
    // The flag stays true from here on; only setArticleEditStyle clears it.
    m_articleHaveChanged = true;
    if (m_postButton)
        m_postButton->setEnabled(true);
}

void UIArticleEditViewController::textChanged(const ns::Notification&)
{
    markChanged();
}

// Every attempted edit of the title marks the article changed before it is applied. The edit is
// always allowed.
bool UIArticleEditViewController::shouldChangeCharactersInRange(ui::TextField&, cg::TextRange, const std::string&)
{
    markChanged();
    return true;
}

bool UIArticleEditViewController::textFieldShouldReturn(ui::TextField& textField)
{
    // Return in the title field moves the focus to the text area, once that exists.
    if (&textField == m_titleField.get() && m_textTextField)
        m_textTextField->becomeFirstResponder();
    return true;
}

void UIArticleEditViewController::textViewDidChangeSelection(ui::TextView& textView)
{
    // Nothing happens before the text row has been made.
    if (!m_textTextField)
        return;
    const double height = std::max(textAreaMinimum, textView.contentSize().height);
    const auto frame = m_textTextField->frame();
    auto table = tableView();
    table->beginUpdates();
    textView.setFrame({frame.origin.x, frame.origin.y, frame.size.width, std::min(height, textAreaMaximum)});
    table->endUpdates();
}

void UIArticleEditViewController::scrollViewWillBeginDragging(ui::ScrollView&)
{
    // Dragging the table takes the keyboard away from whichever entry holds it.
    if (m_titleField && m_titleField->isFirstResponder())
        m_titleField->resignFirstResponder();
    if (m_textTextField && m_textTextField->isFirstResponder())
        m_textTextField->resignFirstResponder();
    // Each strip that exists leaves its drag mode; strips never made are skipped.
    if (m_imagesCell)
        m_imagesCell->end_drag();
    if (m_videosCell)
        m_videosCell->end_drag();
    if (m_filesCell)
        m_filesCell->end_drag();
    if (m_mp3sCell)
        m_mp3sCell->end_drag();
}

long UIArticleEditViewController::numberOfSectionsInTableView(ui::TableView&)
{
    // The count is fixed at five. Hidden file and MP3 rows are expressed as sections with zero
    // rows, not as missing sections.
    return 5;
}

long UIArticleEditViewController::numberOfRowsInSection(ui::TableView&, long section)
{
    switch (section) {
    case 0: return 2;
    case 1:
    case 2: return 1;
    // With a zero row count the file and MP3 rows are never asked for, so their strips are made
    // only by ensureStrips.
    case 3: return m_allowFile ? 1 : 0;
    case 4: return m_allowMP3 ? 1 : 0;
    default: return 0;
    }
}

std::optional<std::string> UIArticleEditViewController::cellIdentifierFor(const ui::IndexPath& indexPath) const
{
    switch (indexPath.section) {
    // Section 0 holds two rows: row 0 is the title, and any other row is the text.
    case 0: return indexPath.row == 0 ? titleIdentifier : textIdentifier;
    case 1: return imagesIdentifier;
    case 2: return videosIdentifier;
    case 3: return filesIdentifier;
    case 4: return mp3sIdentifier;
    default: return std::nullopt;
    }
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::cellForRowAtIndexPath(ui::TableView&,
    const ui::IndexPath& indexPath)
{
    // The optional string is compared with each C string. An unknown section gives no value,
    // matches none of them and falls through to an empty plain cell.
    const auto identifier = cellIdentifierFor(indexPath);
    if (identifier == titleIdentifier)
        return titleCell(indexPath);
    if (identifier == textIdentifier)
        return textCell(indexPath);
    if (identifier == imagesIdentifier)
        return imagesCell(indexPath);
    if (identifier == videosIdentifier)
        return videosCell(indexPath);
    if (identifier == filesIdentifier)
        return filesCell(indexPath);
    if (identifier == mp3sIdentifier)
        return mp3Cell(indexPath);
    return plainCell("");
}

double UIArticleEditViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    const auto identifier = cellIdentifierFor(indexPath);
    // The title row has a fixed 40 points; the text row sizes itself through its height
    // constraint.
    if (identifier == titleIdentifier)
        return 40;
    if (identifier == textIdentifier)
        return ui::TableView::automaticDimension;
    // Before a strip exists its row follows the list the strip will start with, so that the
    // first layout already gives an article's media their room.
    if (identifier == imagesIdentifier)
        return UIArticleEditImagesTableViewCell::heightFor(
            m_imagesCell ? m_imagesCell->imagesArray() : initialImages(), m_articleEditStyle);
    if (identifier == videosIdentifier)
        return UIArticleEditVideosTableViewCell::heightFor(
            m_videosCell ? m_videosCell->videosArray() : initialVideos(), m_articleEditStyle);
    if (identifier == filesIdentifier)
        return UIArticleEditFileTableViewCell::heightFor(
            m_filesCell ? m_filesCell->filesArray() : initialFiles(), m_articleEditStyle);
    if (identifier == mp3sIdentifier)
        return UIArticleEditMP3TableViewCell::heightFor(
            m_mp3sCell ? m_mp3sCell->mp3sArray() : initialMP3s(), m_articleEditStyle);
    // Rows outside the five known kinds take no height.
    return 0;
}

double UIArticleEditViewController::heightForHeaderInSection(ui::TableView&, long section)
{
    // Only section 0 gets a 30-point header; every other section has none.
    return section == 0 ? 30 : 0;
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::titleCell(const ui::IndexPath&)
{
    // A reused title cell comes back as it is. The field is created and added only together with
    // the first cell built here.
    if (auto reused = tableView()->dequeueReusableCellWithIdentifier(titleIdentifier))
        return reused;
    auto cell = plainCell(titleIdentifier);
    if (!m_titleField) {
        // The field is inset 5 points on each side, so its width is the cell width minus 10, and
        // it then stretches with the cell.
        m_titleField = ui::TextField::make({5, 5, cell->frame().size.width - 10, 20});
        m_titleField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(sharedEditor()));
        m_titleField->setPlaceholder(PelkArticleResources::localizedString("Article title"));
        m_titleField->setTextAlignment(cg::TextAlignment::center);
        m_titleField->setFont(cg::Font::fontWithName("PingFangSC-Regular", 18));
        m_titleField->setReturnKeyType(ui::ReturnKeyType::Continue);
        m_titleField->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
        cell->addSubview(m_titleField);
        // Filled once: a cell made again later (or an article adopted after a failed save)
        // must not replace what the user typed.
        if (nonEmpty(m_preArticleTitle))
            m_titleField->setText(*m_preArticleTitle);
        // The article's title is applied after the handed-over title, so it wins when both exist.
        if (m_articleDictionary)
            m_titleField->setText(NSArticleRecord::stringForKey(*m_articleDictionary, "title"));
    }
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::textCell(const ui::IndexPath& indexPath)
{
    if (auto reused = tableView()->dequeueReusableCellWithIdentifier(textIdentifier))
        return reused;
    auto cell = plainCell(textIdentifier);
    cell->setBackgroundColor(cg::Color::clearColor());
    // The text row's index path is recorded each time a new text cell is built, before the reuse
    // of the text area is checked.
    m_textIndexPath = indexPath;
    if (!m_textTextField) {
        m_textTextField = ui::TextView::make({0, 5, cell->frame().size.width, textAreaMinimum});
        m_textTextField->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(sharedEditor()));
        m_textTextField->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
        m_textTextField->setBackgroundColor(cg::Color::clearColor());
        m_textTextField->setReturnKeyType(ui::ReturnKeyType::Done);
        m_textTextField->setFont(cg::Font::fontWithName("PingFangSC-Regular", 14));
        m_textTextField->setKeyboardType(ui::KeyboardType::Twitter);
        auto& layer = *m_textTextField->layer();
        layer.setBorderColor(cg::Color::lightGrayColor());
        layer.setBorderWidth(0.7);
        layer.setCornerRadius(6);
        m_textTextField->setClipsToBounds(true);
        cell->addSubview(m_textTextField);
        // The cell's height equals the text area's height times 1 plus 10. A 66-point area
        // therefore gives a 76-point row, and the row follows every resize.
        cell->addConstraint(ui::LayoutConstraint::constraintWithItem(cell, ui::LayoutConstraint::Attribute::Height,
            ui::LayoutConstraint::Relation::Equal, m_textTextField, ui::LayoutConstraint::Attribute::Height, 1,
            textRowMargin));
        if (nonEmpty(m_preArticleText))
            m_textTextField->setText(*m_preArticleText);
        // As with the title, the article's text overrides the handed-over text.
        if (m_articleDictionary)
            m_textTextField->setText(NSArticleRecord::stringForKey(*m_articleDictionary, "text"));
    }
    return cell;
}

namespace {
// One server item per entry of the article's list under `key`, in its order.
template <class Item>
std::vector<std::shared_ptr<Item>> serverItems(const std::optional<ns::Json>& article, const char* key,
    void (Item::*setDictionary)(std::optional<ns::Json>))
{
    // Without an article dictionary the list is empty. Otherwise each entry becomes one item, and
    // the member pointer stores the entry as that item's dictionary.
    std::vector<std::shared_ptr<Item>> items;
    if (!article)
        return items;
    for (const auto& entry : NSArticleRecord::arrayForKey(*article, key)) {
        auto item = std::make_shared<Item>();
        ((*item).*setDictionary)(entry);
        items.push_back(std::move(item));
    }
    return items;
}
}

std::vector<std::shared_ptr<NSArticleImageObject>> UIArticleEditViewController::initialImages() const
{
    // Handed-over pictures replace the article's images completely: when they are present, the
    // server list is never read.
    if (!m_preImagesArray)
        return serverItems(m_articleDictionary, "images", &NSArticleImageObject::setImageDictionary);
    std::vector<std::shared_ptr<NSArticleImageObject>> items;
    for (const auto& picture : *m_preImagesArray) {
        // Each picture becomes a local item that holds only its image and has no dictionary.
        auto item = std::make_shared<NSArticleImageObject>();
        item->setImage(picture);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::shared_ptr<NSArticleVideoObject>> UIArticleEditViewController::initialVideos() const
{
    return serverItems(m_articleDictionary, "videos", &NSArticleVideoObject::setVideoDictionary);
}

std::vector<std::shared_ptr<NSArticleFileObject>> UIArticleEditViewController::initialFiles() const
{
    return serverItems(m_articleDictionary, "files", &NSArticleFileObject::setFileDictionary);
}

std::vector<std::shared_ptr<NSArticleMP3Object>> UIArticleEditViewController::initialMP3s() const
{
    return serverItems(m_articleDictionary, "mp3s", &NSArticleMP3Object::setMp3Dictionary);
}

namespace {
template <class Items>
Items listOr(const std::optional<Items>& list)
{
    // A strip whose list is absent is treated as having an empty list.
    return list ? *list : Items();
}
}

UIArticleEditViewController::Media UIArticleEditViewController::media() const
{
    Media media;
    // A strip that exists gives its current list in the user's order; otherwise the list it would
    // start with is rebuilt.
    media.images = m_imagesCell ? listOr(m_imagesCell->imagesArray()) : initialImages();
    media.videos = m_videosCell ? listOr(m_videosCell->videosArray()) : initialVideos();
    media.files = m_filesCell ? listOr(m_filesCell->filesArray()) : initialFiles();
    media.mp3s = m_mp3sCell ? listOr(m_mp3sCell->mp3sArray()) : initialMP3s();
    // Removed dictionaries come only from strips that exist, because a strip never made has had
    // nothing removed.
    if (m_imagesCell)
        media.removedImages = listOr(m_imagesCell->removedImagesDictionaryArray());
    if (m_videosCell)
        media.removedVideos = listOr(m_videosCell->removedVideosDictionaryArray());
    if (m_filesCell)
        media.removedFiles = listOr(m_filesCell->removedFilesDictionaryArray());
    if (m_mp3sCell)
        media.removedMP3s = listOr(m_mp3sCell->removedMP3sDictionaryArray());
    return media;
}

void UIArticleEditViewController::ensureStrips()
{
    // These index paths mirror cellIdentifierFor (sections 1 to 4, row 0). The file and MP3 strips
    // are made here even when allowFile or allowMP3 hides their rows.
    imagesCell({1, 0});
    videosCell({2, 0});
    filesCell({3, 0});
    mp3Cell({4, 0});
}

template <class Strip>
std::shared_ptr<Strip> UIArticleEditViewController::makeStrip(const ui::IndexPath& indexPath)
{
    // The strip is reusable under its row's identifier, or under "" when the section is unknown.
    auto strip = Strip::make(ui::TableViewCellStyle::Default, cellIdentifierFor(indexPath).value_or(""));
    strip->setArticleEditStyle(m_articleEditStyle);
    // The editor becomes the delegate and receives the strip's caption, reorder and count reports.
    strip->setDelegate(sharedEditor());
    strip->setBackgroundColor(cg::Color::clearColor());
    return strip;
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::imagesCell(const ui::IndexPath& indexPath)
{
    if (!m_imagesCell) {
        // The path is stored so that a later count change reloads this row.
        m_imagesCellIndexPath = indexPath;
        m_imagesCell = makeStrip<UIArticleEditImagesTableViewCell>(indexPath);
        // The starting list is set only once. Later calls return the same strip whatever index
        // path they pass.
        m_imagesCell->setImagesArray(initialImages());
    }
    return m_imagesCell;
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::videosCell(const ui::IndexPath& indexPath)
{
    if (!m_videosCell) {
        m_videosCellIndexPath = indexPath;
        m_videosCell = makeStrip<UIArticleEditVideosTableViewCell>(indexPath);
        m_videosCell->setVideosArray(initialVideos());
    }
    return m_videosCell;
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::filesCell(const ui::IndexPath& indexPath)
{
    if (!m_filesCell) {
        m_filesIndexPath = indexPath;
        m_filesCell = makeStrip<UIArticleEditFileTableViewCell>(indexPath);
        m_filesCell->setFilesArray(initialFiles());
    }
    return m_filesCell;
}

std::shared_ptr<ui::TableViewCell> UIArticleEditViewController::mp3Cell(const ui::IndexPath& indexPath)
{
    if (!m_mp3sCell) {
        m_mp3sIndexPath = indexPath;
        m_mp3sCell = makeStrip<UIArticleEditMP3TableViewCell>(indexPath);
        m_mp3sCell->setMp3sArray(initialMP3s());
    }
    return m_mp3sCell;
}

void UIArticleEditViewController::reloadStripRow(const std::optional<ui::IndexPath>& indexPath)
{
    // A row is reloaded only when its path is known and the table exists. The article is marked
    // changed either way.
    if (indexPath && isViewLoaded())
        tableView()->reloadRowsAtIndexPaths({*indexPath}, ui::TableViewRowAnimation::None);
    markChanged();
}

void UIArticleEditViewController::textAndValueChangedFromArticleEditImagesTableViewCell(UIArticleEditImagesTableViewCell&)
{
    markChanged();
}

void UIArticleEditViewController::textAndValueChangedFromArticleEditVideosTableViewCell(UIArticleEditVideosTableViewCell&)
{
    markChanged();
}

void UIArticleEditViewController::textAndValueChangedFromArticleEditFilesTableViewCell(UIArticleEditFileTableViewCell&)
{
    markChanged();
}

void UIArticleEditViewController::textAndValueChangedFromArticleEditMP3sTableViewCell(UIArticleEditMP3TableViewCell&)
{
    markChanged();
}

void UIArticleEditViewController::imageNumberChanged(UIArticleEditImagesTableViewCell&)
{
    reloadStripRow(m_imagesCellIndexPath);
}

void UIArticleEditViewController::videoNumberChanged(UIArticleEditVideosTableViewCell&)
{
    reloadStripRow(m_videosCellIndexPath);
}

void UIArticleEditViewController::fileNumberChanged(UIArticleEditFileTableViewCell&)
{
    reloadStripRow(m_filesIndexPath);
}

void UIArticleEditViewController::mp3NumberChanged(UIArticleEditMP3TableViewCell&)
{
    reloadStripRow(m_mp3sIndexPath);
}

std::string UIArticleEditViewController::currentTitle() const
{
    // The order of precedence is the live field, then the article's title, then the handed-over
    // title, then "". This matches what titleCell would show.
    if (m_titleField)
        return m_titleField->text();
    if (m_articleDictionary)
        return NSArticleRecord::stringForKey(*m_articleDictionary, "title");
    return m_preArticleTitle.value_or("");
}

std::string UIArticleEditViewController::currentText() const
{
    // The text follows the same order: the live text area, then the article's text, then the
    // handed-over text, then "".
    if (m_textTextField)
        return m_textTextField->text();
    if (m_articleDictionary)
        return NSArticleRecord::stringForKey(*m_articleDictionary, "text");
    return m_preArticleText.value_or("");
}
