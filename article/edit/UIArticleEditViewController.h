#pragma once
// UIArticleEditViewController: the screen on which a signed-in user writes a new article or
// edits one of their own. A grouped table: title field and text area, then the image, video,
// file and MP3 strips (each owning its media items and the server items removed from it), a
// "POST" button that saves and a Cancel button.
//
// Saving (UIArticleEditViewControllerSave.cpp, its single requests in
// UIArticleEditViewControllerRequests.cpp) sends the creation or the removals, order,
// captions and uploads at once, counts the outstanding requests in an atomic integer, waits on
// a worker thread until none is left, reloads the article, posts "NOTIFICATION_KEY_NEW_ARTICLE"
// or "NOTIFICATION_KEY_UPDATE" with it and closes the editor. Nothing is retried or undone.
//
// Thread: main thread, except the waiting thread, which only sleeps, reads the count and logs
// (it hands the reload to the main thread), and the building of each upload's body (a picture's
// JPEG, a movie or a file read), done on a serial worker one upload at a time; the main thread
// sends the requests in the order the save makes them, each once what comes before it is sent.
// A running save keeps the editor alive.
// Failures: after any failed request of a save the "Failed" alert shows and the editor stays
// open with everything entered (OK takes the overlay down and enables POST again), so a later
// save sends only what is still to do: a created article is edited from then on, an uploaded
// item is a server item, a done removal is not repeated. A failing POST or reload leaves its
// reply body in "Documents/error.html".

#include "article/edit/UIArticleEditFileTableViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditMP3TableViewCell.h"
#include "article/edit/UIArticleEditVideosTableViewCell.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextViewDelegate.h"
#include "server/client/PelkServerBody.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cg {
class Image;
}
namespace ns {
class Notification;
}
namespace ui {
class BarButtonItem;
class TextField;
class TextView;
}

class UIArticleProgressView;

class UIArticleEditViewController : public ui::TableViewController,
                                    public ui::TextFieldDelegate,
                                    public ui::TextViewDelegate,
                                    public UIArticleEditImagesTableViewCellDelegate,
                                    public UIArticleEditVideosTableViewCellDelegate,
                                    public UIArticleEditFilesTableViewCellDelegate,
                                    public UIArticleEditMP3sTableViewCellDelegate {
public:
    // A new article (or, after setArticleDictionary, an existing one). Nothing has changed yet.
    static std::shared_ptr<UIArticleEditViewController> make();
    // Pictures, a title and a text handed over by a host; counts as changed, and with
    // `autoSend` posts at every appearance.
    static std::shared_ptr<UIArticleEditViewController> make(const std::vector<std::shared_ptr<cg::Image>>& images,
        std::optional<std::string> articleTitle, std::optional<std::string> articleText, bool autoSend);
    ~UIArticleEditViewController() override;

    // Stores the style (handed to the strips), clears the change flag and removes separators.
    void setArticleEditStyle(long style);
    long articleEditStyle() const { return m_articleEditStyle; }
    // The article being edited; set it before the screen loads. None: a new article.
    void setArticleDictionary(std::optional<ns::Json> dictionary) { m_articleDictionary = std::move(dictionary); }
    const std::optional<ns::Json>& articleDictionary() const { return m_articleDictionary; }
    // Stored only: the image and video rows are always there.
    bool allowPhoto() const { return m_allowPhoto; }
    void setAllowPhoto(bool allow) { m_allowPhoto = allow; }
    bool allowVideo() const { return m_allowVideo; }
    void setAllowVideo(bool allow) { m_allowVideo = allow; }
    // The file and MP3 rows exist only while these hold.
    bool allowFile() const { return m_allowFile; }
    void setAllowFile(bool allow) { m_allowFile = allow; }
    bool allowMP3() const { return m_allowMP3; }
    void setAllowMP3(bool allow) { m_allowMP3 = allow; }

    bool articleHaveChanged() const { return m_articleHaveChanged; }
    long uploadTasksNum() const { return m_uploadTasksNum.load(); }
    // The "POST" button (none before the view loads).
    const std::shared_ptr<ui::BarButtonItem>& postButton() const { return m_postButton; }
    const std::shared_ptr<ui::TextField>& titleField() const { return m_titleField; }
    const std::shared_ptr<ui::TextView>& textTextField() const { return m_textTextField; }
    const std::optional<ui::IndexPath>& textIndexPath() const { return m_textIndexPath; }
    const std::shared_ptr<UIArticleProgressView>& postingView() const { return m_postingView; }
    // The strips, once their rows were asked for (none before).
    const std::shared_ptr<UIArticleEditImagesTableViewCell>& imagesCell() const { return m_imagesCell; }
    const std::shared_ptr<UIArticleEditVideosTableViewCell>& videosCell() const { return m_videosCell; }
    const std::shared_ptr<UIArticleEditFileTableViewCell>& filesCell() const { return m_filesCell; }
    const std::shared_ptr<UIArticleEditMP3TableViewCell>& mp3sCell() const { return m_mp3sCell; }

    // Screen.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Dismisses the editor when it (or its container) was presented, else pops it.
    void cancel();
    void textChanged(const ns::Notification& notification);

    // Table.
    long numberOfSectionsInTableView(ui::TableView& tableView) override;
    long numberOfRowsInSection(ui::TableView& tableView, long section) override;
    // The row's identifier; none outside the five sections.
    std::optional<std::string> cellIdentifierFor(const ui::IndexPath& indexPath) const;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> titleCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> textCell(const ui::IndexPath& indexPath);
    // Each strip is made the first time its row is asked for and returned every later time.
    std::shared_ptr<ui::TableViewCell> imagesCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> videosCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> filesCell(const ui::IndexPath& indexPath);
    std::shared_ptr<ui::TableViewCell> mp3Cell(const ui::IndexPath& indexPath);

    // Text entry.
    bool shouldChangeCharactersInRange(ui::TextField& textField, cg::TextRange range, const std::string& string) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    // Grows or shrinks the text area with its text, between 66 and 200 points.
    void textViewDidChangeSelection(ui::TextView& textView) override;
    // The user starts scrolling the table: the entries lose the focus, the strips leave
    // their reorder mode.
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    // Strips: a caption edit or a reorder marks the article changed; an item added or removed
    // also reloads that strip's row.
    void textAndValueChangedFromArticleEditImagesTableViewCell(UIArticleEditImagesTableViewCell& cell) override;
    void textAndValueChangedFromArticleEditVideosTableViewCell(UIArticleEditVideosTableViewCell& cell) override;
    void textAndValueChangedFromArticleEditFilesTableViewCell(UIArticleEditFileTableViewCell& cell) override;
    void textAndValueChangedFromArticleEditMP3sTableViewCell(UIArticleEditMP3TableViewCell& cell) override;
    void imageNumberChanged(UIArticleEditImagesTableViewCell& cell) override;
    void videoNumberChanged(UIArticleEditVideosTableViewCell& cell) override;
    void fileNumberChanged(UIArticleEditFileTableViewCell& cell) override;
    void mp3NumberChanged(UIArticleEditMP3TableViewCell& cell) override;

    // --- Saving (UIArticleEditViewControllerSave.cpp) ---

    // Overlay up, POST off, then the requests of a new or an existing article.
    void save();
    // Creates the article, then uploads every item and waits from the creation's handler.
    void uploadNewArticle();
    // One counted multipart upload of a local item, with its place in its strip.
    void uploadImage(const std::shared_ptr<NSArticleImageObject>& item, long sort, const std::string& articleID);
    void uploadVideo(const std::shared_ptr<NSArticleVideoObject>& item, long sort, const std::string& articleID);
    void uploadFile(const std::shared_ptr<NSArticleFileObject>& item, long sort, const std::string& articleID);
    void uploadMP3(const std::shared_ptr<NSArticleMP3Object>& item, long sort, const std::string& articleID);
    // One counted GET: a server item's place, its caption, its removal.
    void updateServerImageSort(const std::string& sort, const std::string& imageID);
    void updateServerVideoSort(const std::string& sort, const std::string& videoID);
    void updateServerFileSort(const std::string& sort, const std::string& fileID);
    void updateServerMP3Sort(const std::string& sort, const std::string& mp3ID);
    void updateServerImageText(const std::optional<std::string>& text, const std::string& imageID);
    void updateServerVideoText(const std::optional<std::string>& text, const std::string& videoID);
    void updateServerFileText(const std::optional<std::string>& text, const std::string& fileID);
    void updateServerMP3Text(const std::optional<std::string>& text, const std::string& mp3ID);
    // A server item's place, then its edited caption once the place is answered: the site
    // writes the whole item on either request, so two at once could put the old caption
    // back. Both are counted from the start, so the count cannot reach 0 between them.
    void updateServerSortThenText(const char* medium, const std::string& sort, const std::string& mediaID,
        const std::optional<std::string>& text);
    void removeServerImage(const ns::Json& dictionary);
    void removeServerVideo(const ns::Json& dictionary);
    void removeServerFile(const ns::Json& dictionary);
    void removeServerMP3(const ns::Json& dictionary);
    // Starts the thread that waits for the count to reach 0, then reloads the article.
    void waitingForUploadArticleID(const std::string& articleID, bool isNewArticle);
    // Creates an article from the handed-over title and text, then runs the appearance step
    // again (uncounted, no overlay).
    void createArticleForPre();

protected:
    UIArticleEditViewController();

private:
    // What a save sends: the strips' items and the dictionaries removed from them.
    struct Media {
        std::vector<std::shared_ptr<NSArticleImageObject>> images;
        std::vector<std::shared_ptr<NSArticleVideoObject>> videos;
        std::vector<std::shared_ptr<NSArticleFileObject>> files;
        std::vector<std::shared_ptr<NSArticleMP3Object>> mp3s;
        std::vector<ns::Json> removedImages;
        std::vector<ns::Json> removedVideos;
        std::vector<ns::Json> removedFiles;
        std::vector<ns::Json> removedMP3s;
    };
    void markChanged();
    void reloadStripRow(const std::optional<ui::IndexPath>& indexPath);
    // A strip made with the default style and the row's identifier, the editor its delegate.
    template <class Strip>
    std::shared_ptr<Strip> makeStrip(const ui::IndexPath& indexPath);
    // The lists each strip starts with: the handed-over pictures, else the article's media.
    std::vector<std::shared_ptr<NSArticleImageObject>> initialImages() const;
    std::vector<std::shared_ptr<NSArticleVideoObject>> initialVideos() const;
    std::vector<std::shared_ptr<NSArticleFileObject>> initialFiles() const;
    std::vector<std::shared_ptr<NSArticleMP3Object>> initialMP3s() const;
    // The strips' lists in the user's order; a strip whose row was never shown still holds
    // what it would have started with.
    Media media() const;
    // What the title field and the text area hold, or would show once made.
    std::string currentTitle() const;
    std::string currentText() const;
    // Raises the count (unless `raise` is off: it was raised already), then sends a GET whose
    // handler lowers it first.
    void countedRequest(const std::string& path, std::function<void(const std::optional<std::string>& error)> answered,
        bool raise = true);
    // Raises the count, builds the body of `parts` on the body worker (`parts` runs there and
    // must touch nothing of the editor), then uploads it in its turn; the handler lowers the
    // count, logs under `logName` and on success runs `succeeded` with the site's record of the
    // new medium (its reply's "result").
    void sendUpload(const char* logName, const std::string& path, std::function<PelkServerParts()> parts,
        std::function<void(const std::optional<ns::Json>& record)> succeeded);
    void postUpload(const std::string& name, const std::string& path, ns::Bytes body,
        std::function<void(const std::optional<ns::Json>& record)> succeeded);
    // Sends now, or once every upload asked for before it has been built and sent: the site
    // sees a save's requests in the order the save makes them.
    void sendInTurn(std::function<void()> send);
    void sendReady();
    // The one worker that builds upload bodies, so one full-size picture is decoded at a time.
    static ns::WorkQueue& bodyQueue();
    // Makes the strips whose rows were not shown yet, so that what a failed save did is kept
    // in their items for the next save.
    void ensureStrips();
    // The save goes on after a failed request; its end shows the alert instead of closing.
    void requestFailed() { m_saveFailed = true; }
    // Replaces "Documents/error.html" with a failed request's body; nothing without one.
    static void writeErrorPage(const std::optional<std::string>& body);
    // A server item's "id" as text ("" without one).
    static std::string mediaID(const std::optional<ns::Json>& dictionary);
    void reloadArticle(const std::string& articleID, bool isNewArticle);
    void showFailureAlert();
    void reloadStrips();
    std::shared_ptr<UIArticleEditViewController> sharedEditor();

    std::atomic<long> m_uploadTasksNum{0};
    // Requests of the running save not sent yet, in order; an upload's is empty until its body
    // is built.
    std::deque<std::shared_ptr<std::function<void()>>> m_unsent;
    ns::WorkOwner m_bodyWork{bodyQueue()};
    bool m_saveFailed = false; // a request of the running save failed (main thread)
    std::shared_ptr<UIArticleEditImagesTableViewCell> m_imagesCell;
    std::optional<ui::IndexPath> m_imagesCellIndexPath;
    std::shared_ptr<UIArticleEditVideosTableViewCell> m_videosCell;
    std::optional<ui::IndexPath> m_videosCellIndexPath;
    std::shared_ptr<UIArticleEditFileTableViewCell> m_filesCell;
    std::optional<ui::IndexPath> m_filesIndexPath;
    std::shared_ptr<UIArticleEditMP3TableViewCell> m_mp3sCell;
    std::optional<ui::IndexPath> m_mp3sIndexPath;
    bool m_articleHaveChanged = false;
    std::shared_ptr<ui::TextField> m_titleField;
    std::shared_ptr<ui::TextView> m_textTextField;
    std::optional<ui::IndexPath> m_textIndexPath;
    std::optional<std::vector<std::shared_ptr<cg::Image>>> m_preImagesArray;
    std::optional<std::string> m_preArticleTitle;
    std::optional<std::string> m_preArticleText;
    bool m_autoSendPre = false;
    std::shared_ptr<UIArticleProgressView> m_postingView;
    std::shared_ptr<ui::BarButtonItem> m_postButton;
    bool m_allowPhoto = true;
    bool m_allowVideo = true;
    bool m_allowFile = true;
    bool m_allowMP3 = true;
    long m_articleEditStyle = 0;
    std::optional<ns::Json> m_articleDictionary;
};
