// The editor's save sequence: what a save sends in which order, the waiting thread, the final
// reload, the notification and the failure alert.
#include "article/edit/UIArticleEditViewController.h"

#include "article/NSArticleRecord.h"
#include "article/edit/UIArticleProgressView.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"

namespace {

// The same path serves both creating and updating. uploadNewArticle and createArticleForPre post
// to it without an id, so the server makes a new article. save appends "?id=" and the encoded id
// to update an existing one.
constexpr const char* articlePath = "/article/update_article_json.html";
// reloadArticle posts this after a first save, and createArticleForPre posts it after creating an
// article; either way the article's JSON goes with it.
constexpr const char* newArticleNotification = "NOTIFICATION_KEY_NEW_ARTICLE";
constexpr const char* updateNotification = "NOTIFICATION_KEY_UPDATE";

using Editor = UIArticleEditViewController;

// One strip of an existing article: each server item gets its place (and then its caption
// when edited), each local item is uploaded at its place.
template <class Item>
void saveStrip(Editor& editor, const char* medium, const std::vector<std::shared_ptr<Item>>& items,
    const std::optional<ns::Json>& (Item::*dictionary)() const,
    void (Editor::*sort)(const std::string&, const std::string&),
    void (Editor::*upload)(const std::shared_ptr<Item>&, long, const std::string&), const std::string& articleID)
{
    // An item's place is its index in the strip. It goes out as decimal text for a sort request
    // and as a long for an upload, so the third item, at i = 2, is sent as "2".
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const auto place = ns::format("%d", int(i));
        // An item that holds a server dictionary is already on the site and only gets its place.
        // An item without one is local and is uploaded. adopt gives an upload its dictionary, so a
        // later save takes the first branch.
        if (const auto& server = ((*item).*dictionary)()) {
            // A dictionary without an id yields an empty id, which is still encoded into the
            // query.
            const auto id = NSArticleRecord::idString(*server).value_or("");
            // For an edited caption, updateServerSortThenText counts both requests at once but
            // sends the caption only after the sort request has answered.
            if (item->textChanged())
                editor.updateServerSortThenText(medium, place, id, item->text());
            else
                (editor.*sort)(place, id);
        } else {
            (editor.*upload)(item, long(i), articleID);
        }
    }
}

} // namespace

// save shows the progress view and disables the post button. It then either creates the article
// first or sends removals, places, uploads and the title and text. It then starts the thread that
// waits for all of them.
void UIArticleEditViewController::save()
{
    // The progress view is made once and reused by later saves. It takes the size of the first
    // window's root view, or an empty frame when no window exists.
    if (!m_postingView) {
        std::shared_ptr<ui::View> root;
        const auto windows = ui::Window::windows();
        if (!windows.empty())
            if (auto controller = windows.front()->rootViewController())
                root = controller->view();
        const cg::Rect frame = root ? cg::Rect({0, 0}, root->frame().size) : cg::Rect();
        m_postingView = UIArticleProgressView::make(frame);
        // It covers the whole window, tab bar included, also after the window is resized.
        m_postingView->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
        if (root)
            root->addSubview(m_postingView);
    }
    if (m_postButton)
        m_postButton->setEnabled(false);
    m_postingView->startAnimated();
    ensureStrips();
    // This is cleared at each save, so the reload's check of it reflects only this save's
    // requests.
    m_saveFailed = false;

    // Without a server dictionary the article does not exist yet. Uploads need its id, so
    // uploadNewArticle creates it and then uploads.
    if (!m_articleDictionary) {
        uploadNewArticle();
        return;
    }
    const std::string articleID = NSArticleRecord::idString(*m_articleDictionary).value_or("");
    // Removals come before the strips, and each goes through sendInTurn, so it waits behind any
    // upload asked for earlier.
    const auto items = media();
    for (const auto& removed : items.removedImages)
        removeServerImage(removed);
    for (const auto& removed : items.removedVideos)
        removeServerVideo(removed);
    for (const auto& removed : items.removedFiles)
        removeServerFile(removed);
    for (const auto& removed : items.removedMP3s)
        removeServerMP3(removed);

    // Every server item is told its place, moved or not; only edited captions are sent.
    saveStrip(*this, "image", items.images, &NSArticleImageObject::imageDictionary, &Editor::updateServerImageSort,
        &Editor::uploadImage, articleID);
    saveStrip(*this, "video", items.videos, &NSArticleVideoObject::videoDictionary, &Editor::updateServerVideoSort,
        &Editor::uploadVideo, articleID);
    saveStrip(*this, "file", items.files, &NSArticleFileObject::fileDictionary, &Editor::updateServerFileSort,
        &Editor::uploadFile, articleID);
    saveStrip(*this, "mp3", items.mp3s, &NSArticleMP3Object::mp3Dictionary, &Editor::updateServerMP3Sort,
        &Editor::uploadMP3, articleID);

    // This is counted before it is queued, so the waiting thread sees it even while it sits behind
    // uploads whose bodies are still being built.
    ++m_uploadTasksNum;
    auto self = sharedEditor();
    // Title and text are taken now, at the tap. Later typing does not change what this request
    // sends.
    sendInTurn([self, path = std::string(articlePath) + "?id=" + NSDjangoStringEncoder::encoder(articleID),
                   fields = PelkServerFields {{"title", currentTitle()}, {"text", currentText()}}] {
        PelkServer::shareServer()->postURL(path, fields,
            [self](std::optional<std::string> result, std::optional<std::string> error) {
                --self->m_uploadTasksNum;
                // On success there is nothing to do here, because the final reload brings the
                // server's copy.
                if (!error)
                    return;
                ns::log("save article failed error: %s", error->c_str());
                writeErrorPage(result);
                // The alert waits for the end of the save: the other requests still answer.
                self->requestFailed();
            });
    });
    // false makes the reload announce an update rather than a new article.
    waitingForUploadArticleID(articleID, false);
}

void UIArticleEditViewController::uploadNewArticle()
{
    auto self = sharedEditor();
    // No counted requests are running here, so a failure shows the alert at once instead of
    // waiting for a reload.
    PelkServer::shareServer()->postURL(articlePath, {{"title", currentTitle()}, {"text", currentText()}},
        [self](std::optional<std::string> result, std::optional<std::string> error) {
            if (error) {
                ns::log("save article failed error: %s", error->c_str());
                writeErrorPage(result);
                self->showFailureAlert();
                return;
            }
            ns::logLine("upload new article success.");
            std::string parseError;
            const auto created = ns::JSONSerialization::JSONObjectWithData(result.value_or(""), &parseError);
            // An unreadable reply stops the animation and returns without uploading any media or
            // reloading.
            if (!created) {
                ns::log("Error:%s", parseError.c_str());
                self->m_postingView->stopAnimated();
                return;
            }
            const std::string articleID = NSArticleRecord::idString(*created).value_or("");
            // From here on the editor edits this article: a save after a failure must not
            // create another one.
            self->m_articleDictionary = *created;
            // Every item of each strip is uploaded at its index. Each upload goes through
            // sendUpload, so they are sent in this order.
            const auto items = self->media();
            for (size_t i = 0; i < items.images.size(); ++i)
                self->uploadImage(items.images[i], long(i), articleID);
            for (size_t i = 0; i < items.videos.size(); ++i)
                self->uploadVideo(items.videos[i], long(i), articleID);
            for (size_t i = 0; i < items.files.size(); ++i)
                self->uploadFile(items.files[i], long(i), articleID);
            for (size_t i = 0; i < items.mp3s.size(); ++i)
                self->uploadMP3(items.mp3s[i], long(i), articleID);
            // true makes the reload post the new-article notification.
            self->waitingForUploadArticleID(articleID, true);
        });
}

void UIArticleEditViewController::waitingForUploadArticleID(const std::string& articleID, bool isNewArticle)
{
    // The thread holds the editor until the reload is on the main queue, which then holds it.
    ns::detachThread([self = sharedEditor(), articleID, isNewArticle]() mutable {
        ns::sleepFor(0.5);
        for (long count = self->m_uploadTasksNum.load(); count != 0; count = self->m_uploadTasksNum.load()) {
            ns::log("uploading tasks num:%ld", count);
            ns::sleepFor(0.5);
        }
        ns::logLine("All upload task completed, reload the article info.");
        // The reload runs on the main queue.
        ns::dispatchMain([self = std::move(self), articleID, isNewArticle] { self->reloadArticle(articleID, isNewArticle); });
    });
}

void UIArticleEditViewController::reloadArticle(const std::string& articleID, bool isNewArticle)
{
    auto self = sharedEditor();
    // This fetches the article by id. A failed request shows the alert, and an unreadable reply
    // only stops the animation.
    PelkServer::shareServer()->request(NSArticleRecord::articlePath(articleID),
        [self, isNewArticle](std::optional<std::string> result, std::optional<std::string> error) {
            if (error) {
                ns::log("reload article failed error: %s", error->c_str());
                writeErrorPage(result);
                self->showFailureAlert();
                return;
            }
            std::string parseError;
            const auto article = ns::JSONSerialization::JSONObjectWithData(result.value_or(""), &parseError);
            if (!article) {
                ns::log("Error:%s", parseError.c_str());
                self->m_postingView->stopAnimated();
                return;
            }
            ns::logLine(isNewArticle ? "upload new article completed." : "update article's title & text success.");
            // Announced whatever failed, so the list shows what the site holds.
            ns::NotificationCenter::defaultCenter().postNotificationName(
                isNewArticle ? newArticleNotification : updateNotification, *article);
            // After a failure the editor stays open. It takes the server's current article as its
            // dictionary and redraws the strips, so a second save sends only what is still
            // missing.
            if (self->m_saveFailed) {
                self->m_articleDictionary = *article;
                self->reloadStrips();
                self->showFailureAlert();
                return;
            }
            self->m_postingView->stopAnimated();
            // On full success the spinner stops, and the editor closes through cancel 0.2 seconds
            // later.
            ns::dispatchMainAfter(0.2, [self] { self->cancel(); });
        });
}

void UIArticleEditViewController::showFailureAlert()
{
    // The alert has only a title and one OK action.
    auto alert = ui::AlertController::alertControllerWithTitle("Failed", std::nullopt, ui::AlertControllerStyle::Alert);
    auto self = sharedEditor();
    // The editor stays with what the user entered, to be saved again or cancelled on purpose.
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default, [self](ui::AlertAction&) {
        // OK stops the spinner and enables the post button again, so the user can save again.
        if (self->m_postingView)
            self->m_postingView->stopAnimated();
        if (self->m_postButton)
            self->m_postButton->setEnabled(true);
    }));
    presentViewController(alert, true);
}

void UIArticleEditViewController::createArticleForPre()
{
    auto self = sharedEditor();
    // A missing preset title or text is sent as an empty string.
    PelkServer::shareServer()->postURL(articlePath,
        {{"title", m_preArticleTitle.value_or("")}, {"text", m_preArticleText.value_or("")}},
        [self](std::optional<std::string> result, std::optional<std::string> error) {
            // Failures here are only logged. No alert is shown and no notification is posted.
            if (error) {
                ns::log("create new article in server Error: %s", error->c_str());
                writeErrorPage(result);
                return;
            }
            auto created = ns::JSONSerialization::JSONObjectWithData(result.value_or(""));
            if (!created) {
                ns::logLine("create new article failed.");
                return;
            }
            // On success the editor keeps the new article, announces it, and then calls
            // viewDidAppear again on the main queue.
            self->m_articleDictionary = *created;
            ns::NotificationCenter::defaultCenter().postNotificationName(newArticleNotification, *created);
            ns::dispatchMain([self] { self->viewDidAppear(false); });
        });
}

// Strips that were never made are null and are skipped.
void UIArticleEditViewController::reloadStrips()
{
    // Uploaded items now show as the site's media.
    for (auto* strip : std::initializer_list<UIArticleEditMediaTableViewCell*> {m_imagesCell.get(), m_videosCell.get(),
             m_filesCell.get(), m_mp3sCell.get()})
        if (strip)
            strip->collectionView()->reloadData();
}
