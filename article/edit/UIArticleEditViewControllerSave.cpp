// The editor's save sequence: the requests of a save, the count of those still outstanding,
// the waiting thread and the final reload.
#include "article/edit/UIArticleEditViewController.h"

#include "article/NSArticleRecord.h"
#include "article/edit/UIArticleProgressView.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"

namespace {

constexpr const char* articlePath = "/article/update_article_json.html";
constexpr const char* newArticleNotification = "NOTIFICATION_KEY_NEW_ARTICLE";
constexpr const char* updateNotification = "NOTIFICATION_KEY_UPDATE";
constexpr double jpegQuality = 0.7;

bool nonEmpty(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

// The body of a failed request replaces the last one in "Documents/error.html".
void writeErrorPage(const std::optional<std::string>& body)
{
    if (body)
        ns::FileManager::writeString(ns::documentsDirectory() + "/error.html", *body, true);
}

// The id of a server item's dictionary as text ("" without one).
std::string mediaID(const std::optional<ns::Json>& dictionary)
{
    return dictionary ? NSArticleRecord::idString(*dictionary).value_or("") : std::string();
}

void addText(PelkServerParts& parts, const std::string& key, const std::optional<std::string>& value)
{
    if (nonEmpty(value))
        parts[key] = *value;
}

void addJPEG(PelkServerParts& parts, const std::string& key, const std::shared_ptr<cg::Image>& image)
{
    if (auto jpeg = cg::ImageJPEGRepresentation(image, jpegQuality))
        parts[key] = ns::Bytes(std::move(*jpeg));
}

void addData(PelkServerParts& parts, const std::string& key, const std::optional<ns::Bytes>& data)
{
    if (data)
        parts[key] = *data;
}

} // namespace

void UIArticleEditViewController::save()
{
    if (!m_postingView) {
        std::shared_ptr<ui::View> root;
        const auto windows = ui::Window::windows();
        if (!windows.empty())
            if (auto controller = windows.front()->rootViewController())
                root = controller->view();
        const cg::Rect frame = root ? cg::Rect({0, 0}, root->frame().size) : cg::Rect();
        m_postingView = UIArticleProgressView::make(frame);
        if (root)
            root->addSubview(m_postingView);
    }
    if (m_postButton)
        m_postButton->setEnabled(false);
    m_postingView->startAnimated();

    if (!m_articleDictionary) {
        uploadNewArticle();
        return;
    }
    const std::string articleID = NSArticleRecord::idString(*m_articleDictionary).value_or("");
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
    for (size_t i = 0; i < items.images.size(); ++i) {
        const auto& item = items.images[i];
        if (item->imageDictionary()) {
            const auto id = mediaID(item->imageDictionary());
            updateServerImageSort(ns::format("%d", int(i)), id);
            if (item->textChanged())
                updateServerImageText(item->text(), id);
        } else {
            uploadImage(item, long(i), articleID);
        }
    }
    for (size_t i = 0; i < items.videos.size(); ++i) {
        const auto& item = items.videos[i];
        if (item->videoDictionary()) {
            const auto id = mediaID(item->videoDictionary());
            updateServerVideoSort(ns::format("%d", int(i)), id);
            if (item->textChanged())
                updateServerVideoText(item->text(), id);
        } else {
            uploadVideo(item, long(i), articleID);
        }
    }
    for (size_t i = 0; i < items.files.size(); ++i) {
        const auto& item = items.files[i];
        if (item->fileDictionary()) {
            const auto id = mediaID(item->fileDictionary());
            updateServerFileSort(ns::format("%d", int(i)), id);
            if (item->textChanged())
                updateServerFileText(item->text(), id);
        } else {
            uploadFile(item, long(i), articleID);
        }
    }
    for (size_t i = 0; i < items.mp3s.size(); ++i) {
        const auto& item = items.mp3s[i];
        if (item->mp3Dictionary()) {
            const auto id = mediaID(item->mp3Dictionary());
            updateServerMP3Sort(ns::format("%d", int(i)), id);
            if (item->textChanged())
                updateServerMP3Text(item->text(), id);
        } else {
            uploadMP3(item, long(i), articleID);
        }
    }

    ++m_uploadTasksNum;
    auto self = sharedEditor();
    PelkServer::shareServer()->postURL(std::string(articlePath) + "?id=" + articleID,
        {{"title", currentTitle()}, {"text", currentText()}},
        [self](std::optional<std::string> result, std::optional<std::string> error) {
            --self->m_uploadTasksNum;
            if (!error)
                return;
            ns::log("save article failed error: %s", error->c_str());
            writeErrorPage(result);
            self->showFailureAlert();
        });
    waitingForUploadArticleID(articleID, false);
}

void UIArticleEditViewController::uploadNewArticle()
{
    auto self = sharedEditor();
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
            if (!created) {
                ns::log("Error:%s", parseError.c_str());
                self->m_postingView->stopAnimated();
                return;
            }
            const std::string articleID = NSArticleRecord::idString(*created).value_or("");
            const auto items = self->media();
            for (size_t i = 0; i < items.images.size(); ++i)
                self->uploadImage(items.images[i], long(i), articleID);
            for (size_t i = 0; i < items.videos.size(); ++i)
                self->uploadVideo(items.videos[i], long(i), articleID);
            for (size_t i = 0; i < items.files.size(); ++i)
                self->uploadFile(items.files[i], long(i), articleID);
            for (size_t i = 0; i < items.mp3s.size(); ++i)
                self->uploadMP3(items.mp3s[i], long(i), articleID);
            self->waitingForUploadArticleID(articleID, true);
        });
}

void UIArticleEditViewController::sendUpload(const char* logName, const std::string& path, const PelkServerParts& parts,
    std::function<void()> succeeded)
{
    ++m_uploadTasksNum;
    auto self = sharedEditor();
    const std::string name = logName;
    PelkServer::shareServer()->postManyDataURL(path, parts,
        [self, name, succeeded = std::move(succeeded)](std::optional<std::string> result, std::optional<std::string> error) {
            --self->m_uploadTasksNum;
            if (error) {
                writeErrorPage(result);
                ns::log("post %s error:%s", name.c_str(), error->c_str());
                return;
            }
            const auto record = ns::JSONSerialization::JSONObjectWithData(result.value_or(""));
            ns::log("upload %s result:%s", name.c_str(), record ? ns::description(*record).c_str() : "(null)");
            if (succeeded)
                succeeded();
        },
        [name](double fraction) {
            ns::log("upload %s progress:%s", name.c_str(), ns::format("%.3f%%", fraction * 100).c_str());
        });
}

namespace {
std::string uploadPath(const char* medium, const std::string& articleID, long sort)
{
    return ns::format("article/%s_update?article_id=%s&value=%ld", medium, articleID.c_str(), sort);
}
}

void UIArticleEditViewController::uploadImage(const std::shared_ptr<NSArticleImageObject>& item, long sort,
    const std::string& articleID)
{
    PelkServerParts parts;
    addJPEG(parts, "image.jpg", item->image());
    addText(parts, "text", item->text());
    sendUpload("image", uploadPath("image", articleID, sort), parts, {});
}

void UIArticleEditViewController::uploadVideo(const std::shared_ptr<NSArticleVideoObject>& item, long sort,
    const std::string& articleID)
{
    PelkServerParts parts;
    addJPEG(parts, "thumbnail.jpg", item->thumbnail());
    if (item->videoFile())
        addData(parts, "video.mp4", ns::FileManager::contentsOfFile(*item->videoFile()));
    addText(parts, "text", item->text());
    addText(parts, "altitude", item->altitude());
    addText(parts, "longitude", item->longitude());
    addText(parts, "latitude", item->latitude());
    parts["duration"] = ns::format("%.0f", double(item->duration()));
    // The item's own copy in the Documents folder goes once the server has the video.
    const auto videoFile = item->videoFile();
    sendUpload("video", uploadPath("video", articleID, sort), parts, [videoFile] {
        if (videoFile)
            ns::FileManager::removeItem(*videoFile);
    });
}

void UIArticleEditViewController::uploadFile(const std::shared_ptr<NSArticleFileObject>& item, long sort,
    const std::string& articleID)
{
    PelkServerParts parts;
    addData(parts, "file.dat", item->fileContent());
    addText(parts, "text", item->text());
    if (item->fileName())
        parts["filename"] = *item->fileName();
    sendUpload("file", uploadPath("file", articleID, sort), parts, {});
}

void UIArticleEditViewController::uploadMP3(const std::shared_ptr<NSArticleMP3Object>& item, long sort,
    const std::string& articleID)
{
    PelkServerParts parts;
    addData(parts, "abc.mp3", item->mp3Content());
    addText(parts, "text", item->text());
    parts["duration"] = ns::format("%.0f", double(item->duration()));
    if (item->fileName())
        parts["filename"] = *item->fileName();
    // MP3s report with the file texts.
    sendUpload("file", uploadPath("mp3", articleID, sort), parts, {});
}

void UIArticleEditViewController::countedRequest(const std::string& path,
    std::function<void(const std::optional<std::string>& error)> answered)
{
    ++m_uploadTasksNum;
    auto self = sharedEditor();
    PelkServer::shareServer()->request(path,
        [self, answered = std::move(answered)](std::optional<std::string>, std::optional<std::string> error) {
            --self->m_uploadTasksNum;
            if (answered)
                answered(error);
        });
}

namespace {
std::string sortQuery(const char* medium, const std::string& id, const std::string& sort)
{
    return ns::format("article/%s_update?id=%s&value=%s", medium, id.c_str(), sort.c_str());
}
std::string textQuery(const char* medium, const std::string& id, const std::optional<std::string>& caption)
{
    return ns::format("article/%s_update?id=%s&text=%s", medium, id.c_str(), NSDjangoStringEncoder::encoder(caption).c_str());
}
std::function<void(const std::optional<std::string>&)> removalLog(const char* medium)
{
    const std::string name = medium;
    return [name](const std::optional<std::string>& error) {
        ns::log(error ? "remove %s failed." : "remove %s success.", name.c_str());
    };
}
}

void UIArticleEditViewController::updateServerImageSort(const std::string& sort, const std::string& imageID)
{
    countedRequest(sortQuery("image", imageID, sort), {});
}

void UIArticleEditViewController::updateServerVideoSort(const std::string& sort, const std::string& videoID)
{
    countedRequest(sortQuery("video", videoID, sort), {});
}

void UIArticleEditViewController::updateServerFileSort(const std::string& sort, const std::string& fileID)
{
    countedRequest(sortQuery("file", fileID, sort), {});
}

void UIArticleEditViewController::updateServerMP3Sort(const std::string& sort, const std::string& mp3ID)
{
    countedRequest(sortQuery("mp3", mp3ID, sort), {});
}

void UIArticleEditViewController::updateServerImageText(const std::optional<std::string>& caption, const std::string& imageID)
{
    countedRequest(textQuery("image", imageID, caption), {});
}

void UIArticleEditViewController::updateServerVideoText(const std::optional<std::string>& caption, const std::string& videoID)
{
    countedRequest(textQuery("video", videoID, caption), {});
}

void UIArticleEditViewController::updateServerFileText(const std::optional<std::string>& caption, const std::string& fileID)
{
    countedRequest(textQuery("file", fileID, caption), {});
}

void UIArticleEditViewController::updateServerMP3Text(const std::optional<std::string>& caption, const std::string& mp3ID)
{
    countedRequest(textQuery("mp3", mp3ID, caption), {});
}

void UIArticleEditViewController::removeServerImage(const ns::Json& dictionary)
{
    countedRequest("article/image_remove?id=" + mediaID(dictionary), removalLog("image"));
}

void UIArticleEditViewController::removeServerVideo(const ns::Json& dictionary)
{
    countedRequest("article/video_remove?id=" + mediaID(dictionary), removalLog("video"));
}

void UIArticleEditViewController::removeServerFile(const ns::Json& dictionary)
{
    countedRequest("article/file_remove?id=" + mediaID(dictionary), removalLog("file"));
}

void UIArticleEditViewController::removeServerMP3(const ns::Json& dictionary)
{
    countedRequest("article/mp3_remove?id=" + mediaID(dictionary), removalLog("mp3"));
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
        ns::dispatchMain([self = std::move(self), articleID, isNewArticle] { self->reloadArticle(articleID, isNewArticle); });
    });
}

void UIArticleEditViewController::reloadArticle(const std::string& articleID, bool isNewArticle)
{
    auto self = sharedEditor();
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
            ns::NotificationCenter::defaultCenter().postNotificationName(
                isNewArticle ? newArticleNotification : updateNotification, *article);
            self->m_postingView->stopAnimated();
            ns::dispatchMainAfter(0.2, [self] { self->cancel(); });
        });
}

void UIArticleEditViewController::showFailureAlert()
{
    auto alert = ui::AlertController::alertControllerWithTitle("Failed", std::nullopt, ui::AlertControllerStyle::Alert);
    auto self = sharedEditor();
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default, [self](ui::AlertAction&) {
        if (self->m_postingView)
            self->m_postingView->stopAnimated();
        if (auto navigation = self->navigationController())
            navigation->popViewControllerAnimated(true);
    }));
    presentViewController(alert, true);
}

void UIArticleEditViewController::createArticleForPre()
{
    auto self = sharedEditor();
    PelkServer::shareServer()->postURL(articlePath,
        {{"title", m_preArticleTitle.value_or("")}, {"text", m_preArticleText.value_or("")}},
        [self](std::optional<std::string> result, std::optional<std::string> error) {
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
            self->m_articleDictionary = *created;
            ns::NotificationCenter::defaultCenter().postNotificationName(newArticleNotification, *created);
            ns::dispatchMain([self] { self->viewDidAppear(false); });
        });
}
