#pragma once
// UIArticleViewController: one article in a table of seven sections (title, text, images,
// videos, MP3s, files, comments). It loads the full article from the server by id and shows
// nothing of it before the answer; the share button offers the article's address; a long
// press on the title offers a push notification to the author; tapping a video row plays or
// pauses it and stops the others.
//
// Thread: main thread only; the server client answers there. Answers hold the screen weakly.
// Failures: a failed load is logged and shown in an "Error" alert, and the screen stays empty
// with its loading indicator running; a reply that is not JSON shows an empty article.

#include "platform/foundation/Json.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class UIArticleViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    enum Section : long { Title = 0, Text, Images, Videos, MP3s, Files, Comments, SectionCount };

    UIArticleViewController();

    // Starts loading the article `articleID` (a number or its decimal text) at once, also
    // before the view exists. The title and the text are not used.
    void openArticleID(const ns::Json& articleID, const std::optional<std::string>& title,
                       const std::optional<std::string>& text);
    // The list entry to show; its "id" is loaded when the screen first appears.
    const std::optional<ns::Json>& articleDictionary() const { return m_articleDictionary; }
    void setArticleDictionary(const ns::Json& article) { m_articleDictionary = article; }

    void loadArticleID(const ns::Json& articleID);
    void share(ui::BarButtonItem& sender);
    void touchAuthor();
    // Stops every video row the table holds but the one at `row` (-1: all of them).
    void stopPlayedVideoExcept(long row);
    // The refresh control only shows that a load runs.
    void handleRefresh() {}

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(cg::Size size) override;

    // Row factories: dequeue or make, then fill.
    std::shared_ptr<ui::TableViewCell> titleCell();
    std::shared_ptr<ui::TableViewCell> textCell();
    std::shared_ptr<ui::TableViewCell> imageCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> videoCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> commentCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> mp3Cell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> fileCell(const ui::IndexPath& indexPath);

    long numberOfSectionsInTableView(ui::TableView& tableView) override { return SectionCount; }
    long numberOfRowsInSection(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::string titleForHeaderInSection(ui::TableView& tableView, long section) override;

    const std::optional<ns::Json>& resultDict() const { return m_resultDict; }
    const std::optional<std::string>& url() const { return m_url; }
    const std::shared_ptr<ui::TableView>& myTableView() const { return m_myTableView; }
    const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return m_refreshControl; }

private:
    std::shared_ptr<UIArticleViewController> self();
    void showReply(const std::optional<std::string>& result, const std::optional<std::string>& error);
    static long rows(const ns::Json& list) { return static_cast<long>(list.size()); }

    std::optional<ns::Json> m_articleDictionary;
    std::optional<ns::Json> m_resultDict;
    std::optional<std::string> m_url;
    ns::Json m_imagesArray = ns::Json::array();
    ns::Json m_videosArray = ns::Json::array();
    ns::Json m_mp3sArray = ns::Json::array();
    ns::Json m_filesArray = ns::Json::array();
    ns::Json m_commentsArray = ns::Json::array();
    std::shared_ptr<ui::TableView> m_myTableView;
    std::shared_ptr<ui::RefreshControl> m_refreshControl;
};
