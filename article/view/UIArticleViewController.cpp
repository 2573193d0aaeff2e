/*
 * Shows one article as a table. A request for the article's id goes to the shared server, and the
 * reply is parsed into a record whose title, text, images, videos, mp3s, files and comments fill
 * the table's sections. Loading starts from openArticleID, or on appearing when an article
 * dictionary with an id is set and no reply has been parsed yet. A refresh control spins during
 * the first load (not on the Mac idiom) and is removed once a reply arrives. Selecting a video row
 * stops the other video rows before it plays or pauses, and leaving the screen stops them all; a
 * share button and a long press on the title offer the article's link and a note to its author.
 */
#include "article/view/UIArticleViewController.h"

#include "article/NSArticleRecord.h"
#include "article/PelkArticleResources.h"
#include "article/view/UIArticleCommentViewTableViewCell.h"
#include "article/view/UIArticleFileTableViewCell.h"
#include "article/view/UIArticleMP3TableViewCell.h"
#include "article/view/UIArticleVideoTableViewCell.h"
#include "article/view/UIArticleViewImageTableViewCell.h"
#include "article/view/UIArticleViewTextTableViewCell.h"
#include "article/view/UIArticleViewTitleTableViewCell.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TextField.h"
#include "server/client/PelkServer.h"

namespace {

using ui::TableViewCellStyle;

ns::UserInterfaceIdiom idiom()
{
    return ns::Device::currentDevice().userInterfaceIdiom();
}

// Takes a row of `Cell` from the table's pool, or makes one.
template <class Cell>
std::shared_ptr<Cell> dequeue(ui::TableView& table, const std::string& identifier, TableViewCellStyle style)
{
    // The cast returns null for a pooled row of another class under that identifier, and a new row
    // is then made.
    if (auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier)))
        return cell;
    return Cell::make(style, identifier);
}

} // namespace

UIArticleViewController::UIArticleViewController() = default;

std::shared_ptr<UIArticleViewController> UIArticleViewController::self()
{
    // Handlers hold the controller through weak copies of this pointer.
    return std::static_pointer_cast<UIArticleViewController>(sharedController());
}

void UIArticleViewController::openArticleID(const ns::Json& articleID, const std::optional<std::string>&,
                                            const std::optional<std::string>&)
{
    // The two optional arguments are not used.
    loadArticleID(articleID);
}

void UIArticleViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto me = self();
    // The button's handler holds the controller weakly, so the button does not keep the controller
    // alive.
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::makeSystem(ui::BarButtonSystemItem::Action,
        [weak = std::weak_ptr(me)](ui::BarButtonItem& sender) {
            if (auto strong = weak.lock())
                strong->share(sender);
        }));
    auto root = view();
    root->setBackgroundColor(cg::Color::whiteColor());

    // Ten points below the navigation bar, down to the navigation controller's bottom.
    double top = 10;
    double height = root->bounds().size.height;
    if (auto navigation = navigationController()) {
        // A navigation bar ending at y = 64 gives a top of 74, and with a navigation view 812 high
        // the table is 738 high. Without a navigation controller the table starts 10 points down
        // and ends at the root view's bottom.
        top = navigation->navigationBar()->frame().maxY() + 10;
        height = navigation->view()->bounds().size.height;
    }
    m_myTableView = ui::TableView::make(cg::Rect(0, top, root->bounds().size.width, height - top),
                                        ui::TableViewStyle::Plain);
    m_myTableView->setDelegate(me);
    m_myTableView->setDataSource(me);
    m_myTableView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
    m_myTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_myTableView->setAllowsSelection(true);
    // Rows size themselves; 44 is only the estimate used before a row is measured.
    m_myTableView->setRowHeight(ui::TableView::automaticDimension);
    m_myTableView->setEstimatedRowHeight(44);

    m_refreshControl = ui::RefreshControl::make();
    m_refreshControl->setTintColor(cg::Color::redColor());
    m_refreshControl->setAttributedTitle(cg::AttributedString("Loading ..."));
    m_refreshControl->addTarget(me, &UIArticleViewController::handleRefresh, ui::ControlEvents::ValueChanged);
    // A load that ended before the view existed has no indicator left to show.
    if (idiom() != ns::UserInterfaceIdiom::Mac && !m_resultDict)
        m_myTableView->setRefreshControl(m_refreshControl);

    root->addSubview(m_myTableView);
}

void UIArticleViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (m_resultDict || !m_articleDictionary)
        return;
    // A missing or null id loads nothing. While no reply has been parsed, every appearance asks
    // again.
    if (const ns::Json* articleID = ns::jsonMember(*m_articleDictionary, "id"); articleID && !articleID->is_null())
        loadArticleID(*articleID);
}

void UIArticleViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // -1 matches no row, so every video row stops.
    stopPlayedVideoExcept(-1);
}

void UIArticleViewController::viewWillTransitionToSize(cg::Size size)
{
    // The picture rows re-lay themselves when their frames change.
    ViewController::viewWillTransitionToSize(size);
}

void UIArticleViewController::loadArticleID(const ns::Json& articleID)
{
    if (m_myTableView && m_myTableView->refreshControl()) {
        cg::Point offset = m_myTableView->contentOffset();
        // Scrolls up by the control's height, for example from 0 to -60 for a 60-point control, so
        // its spinner is in view while it refreshes.
        m_myTableView->setContentOffset(cg::Point(0, offset.y - m_myTableView->refreshControl()->frame().size.height), false);
        m_myTableView->refreshControl()->beginRefreshing();
    }
    // An id that is not a string becomes an empty string, and the path is built from that.
    std::string path = NSArticleRecord::articlePath(ns::jsonStringValue(articleID).value_or(""));
    PelkServer::shareServer()->request(path,
        [weak = std::weak_ptr(self())](std::optional<std::string> result, std::optional<std::string> error) {
            if (auto strong = weak.lock())
                strong->showReply(result, error);
        });
}

void UIArticleViewController::showReply(const std::optional<std::string>& result, const std::optional<std::string>& error)
{
    // An error shows an alert and leaves the arrays, the table and the refresh control as they
    // were.
    if (error) {
        ns::log("load article detail error:%s", error->c_str());
        auto alert = ui::AlertController::alertControllerWithTitle("Error", *error, ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default));
        presentViewController(alert, true);
        return;
    }
    m_resultDict = NSArticleRecord::fullArticleFromText(result);
    // Without a parsed article, the keys are read from an empty Json, so every array below comes
    // out empty.
    const ns::Json& article = m_resultDict ? *m_resultDict : ns::Json();
    auto address = NSArticleRecord::optionalStringForKey(article, "url");
    m_url = address;
    m_imagesArray = NSArticleRecord::arrayForKey(article, "images");
    m_videosArray = NSArticleRecord::arrayForKey(article, "videos");
    m_filesArray = NSArticleRecord::arrayForKey(article, "files");
    m_mp3sArray = NSArticleRecord::arrayForKey(article, "mp3s");
    m_commentsArray = NSArticleRecord::arrayForKey(article, "comments");
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
    if (m_myTableView) {
        // The control is removed after the first reply, so pulling the table no longer reloads.
        m_myTableView->setRefreshControl(nullptr);
        m_myTableView->reloadData();
    }
}

void UIArticleViewController::share(ui::BarButtonItem& sender)
{
    // A missing or unparsable address only logs, and nothing is shown.
    auto address = m_url ? ns::URL::parse(*m_url) : std::nullopt;
    if (!address) {
        ns::log("share url is nil");
        return;
    }
    auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{address->absoluteString()});
    // The Mac idiom anchors the popover to a 30 by 30 rect near the top right of the view, and the
    // Pad idiom anchors it to the share button. Other idioms present the sheet without a popover.
    if (idiom() == ns::UserInterfaceIdiom::Mac) {
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        auto popover = sheet->popoverPresentationController();
        popover->setSourceView(view());
        popover->setSourceRect(cg::Rect(view()->bounds().size.width - 10, 20, 30, 30));
    } else if (idiom() == ns::UserInterfaceIdiom::Pad) {
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        sheet->popoverPresentationController()->setBarButtonItem(navigationItem().rightBarButtonItem());
    }
    presentViewController(sheet, true);
}

void UIArticleViewController::touchAuthor()
{
    auto alert = ui::AlertController::alertControllerWithTitle("Touch Author", std::nullopt, ui::AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) { field.setPlaceholder("Hello"); });
    // Held weakly, so the action does not keep its own alert alive.
    std::weak_ptr<ui::AlertController> weakAlert = alert;
    alert->addAction(ui::AlertAction::actionWithTitle("Touch", ui::AlertActionStyle::Destructive,
        [weak = std::weak_ptr(self()), weakAlert](ui::AlertAction&) {
            auto strong = weak.lock();
            auto shown = weakAlert.lock();
            if (!strong || !shown)
                return;
            // No author before the article has loaded: the server client then sends nothing.
            std::optional<std::string> author;
            // The author's id is sent only when the article has loaded and carries "auth_id".
            if (strong->m_resultDict && NSArticleRecord::optionalStringForKey(*strong->m_resultDict, "auth_id"))
                author = NSArticleRecord::authorID(*strong->m_resultDict);
            // The message is the text of the alert's only text field, added above.
            PelkServer::shareServer()->notificationUserID(author, std::string("Touch You"),
                                                          shown->textFields().front()->text());
        }));
    alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel));
    // The title row calls this at every stage of one press; a second showing is refused.
    presentViewController(alert, true);
}

void UIArticleViewController::stopPlayedVideoExcept(long row)
{
    if (!m_myTableView)
        return;
    // Walks every video row index. A row the table returns no video row object for fails the cast
    // below and is skipped.
    for (long index = 0; index < rows(m_videosArray); ++index) {
        if (index == row)
            continue;
        auto cell = m_myTableView->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(index, Videos));
        if (auto video = std::dynamic_pointer_cast<UIArticleVideoTableViewCell>(cell))
            video->stop();
    }
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::titleCell()
{
    auto cell = std::dynamic_pointer_cast<UIArticleViewTitleTableViewCell>(
        m_myTableView->dequeueReusableCellWithIdentifier("titleCellIdentifier"));
    // Made here instead of through dequeue so that the long-press handler is set once, on a new
    // row; a reused row keeps the handler it was given.
    if (!cell) {
        cell = UIArticleViewTitleTableViewCell::make(TableViewCellStyle::Default, "titleCellIdentifier");
        cell->setLongPressHandler([weak = std::weak_ptr(self())] {
            if (auto strong = weak.lock())
                strong->touchAuthor();
        });
    }
    // Before a reply arrives, the title here and the text below are empty strings.
    cell->setTitle(m_resultDict ? NSArticleRecord::stringForKey(*m_resultDict, "title") : std::string());
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::textCell()
{
    auto cell = dequeue<UIArticleViewTextTableViewCell>(*m_myTableView, "textCellIdentifier", TableViewCellStyle::Default);
    cell->setText(m_resultDict ? NSArticleRecord::stringForKey(*m_resultDict, "text") : std::string());
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::imageCell(const ui::IndexPath& indexPath)
{
    auto cell = dequeue<UIArticleViewImageTableViewCell>(*m_myTableView, "imageCellIdentifier", TableViewCellStyle::Default);
    cell->setImageDictionary(m_imagesArray.at(indexPath.row));
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::videoCell(const ui::IndexPath& indexPath)
{
    auto cell = dequeue<UIArticleVideoTableViewCell>(*m_myTableView, "videoCellIdentifier", TableViewCellStyle::Default);
    // setVideoDictionary keeps a running player only when the same record comes back.
    cell->setVideoDictionary(m_videosArray.at(indexPath.row));
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::commentCell(const ui::IndexPath& indexPath)
{
    auto cell = dequeue<UIArticleCommentViewTableViewCell>(*m_myTableView, "commentCellIdentifier", TableViewCellStyle::Subtitle);
    cell->setCommentDictionary(m_commentsArray.at(indexPath.row));
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::mp3Cell(const ui::IndexPath& indexPath)
{
    auto cell = dequeue<UIArticleMP3TableViewCell>(*m_myTableView, "ArticleViewMp3Cell", TableViewCellStyle::Subtitle);
    cell->setMp3Dictionary(m_mp3sArray.at(indexPath.row));
    return cell;
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::fileCell(const ui::IndexPath& indexPath)
{
    auto cell = dequeue<UIArticleFileTableViewCell>(*m_myTableView, "ArticleViewFileCell", TableViewCellStyle::Subtitle);
    cell->setFileDictionary(m_filesArray.at(indexPath.row));
    return cell;
}

long UIArticleViewController::numberOfRowsInSection(ui::TableView&, long section)
{
    switch (section) {
    // The title and text sections always have one row, which is empty before a reply.
    case Title:
    case Text:
        return 1;
    case Images:
        // The other sections have as many rows as their arrays, and none before a reply.
        return rows(m_imagesArray);
    case Videos:
        return rows(m_videosArray);
    case MP3s:
        return rows(m_mp3sArray);
    case Files:
        return rows(m_filesArray);
    case Comments:
        return rows(m_commentsArray);
    default:
        return 0;
    }
}

std::shared_ptr<ui::TableViewCell> UIArticleViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                                const ui::IndexPath& indexPath)
{
    switch (indexPath.section) {
    case Title:
        return titleCell();
    case Text:
        return textCell();
    case Images:
        return imageCell(indexPath);
    case Videos:
        return videoCell(indexPath);
    case MP3s:
        return mp3Cell(indexPath);
    case Files:
        return fileCell(indexPath);
    // Comments, and any section not named above, get a comment row.
    default:
        return commentCell(indexPath);
    }
}

double UIArticleViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Title rows are 30 high and mp3 and file rows 54; text, image, video and comment rows measure
    // themselves.
    switch (indexPath.section) {
    case Title:
        return 30;
    case Text:
    case Images:
    case Videos:
    case Comments:
        return ui::TableView::automaticDimension;
    case MP3s:
    case Files:
        return 54;
    default:
        return 0;
    }
}

void UIArticleViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    if (indexPath.section == Videos) {
        // The other rows stop first, so after a tap at most one video in this table plays; the
        // tapped row then toggles or starts.
        stopPlayedVideoExcept(indexPath.row);
        if (auto video = std::dynamic_pointer_cast<UIArticleVideoTableViewCell>(tableView.cellForRowAtIndexPath(indexPath)))
            video->playOrPause();
    } else if (indexPath.section == Images) {
        ns::log("TODO open image.");
    }
}

std::string UIArticleViewController::titleForHeaderInSection(ui::TableView&, long section)
{
    // Only the comments section has a header; every other section gets an empty title.
    return section == Comments ? PelkArticleResources::localizedString("Comments:") : std::string();
}
