// The single requests of a save: multipart uploads of local items, and the order, caption and
// removal of server items. Each is counted from when the save asks for it until it answers.
// An upload's body (the picture's JPEG, the movie or file read) is built on the body worker,
// and every request waits for the uploads asked for before it, so they go out in order.
#include "article/edit/UIArticleEditViewController.h"

#include "article/NSArticleRecord.h"
#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleImageObject.h"
#include "article/media/NSArticleMP3Object.h"
#include "article/media/NSArticleVideoObject.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"

namespace {

constexpr double jpegQuality = 0.7;

bool nonEmpty(const std::optional<std::string>& value)
{
    return value && !value->empty();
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

} // namespace

void UIArticleEditViewController::writeErrorPage(const std::optional<std::string>& body)
{
    if (body)
        ns::FileManager::writeString(ns::documentsDirectory() + "/error.html", *body, true);
}

std::string UIArticleEditViewController::mediaID(const std::optional<ns::Json>& dictionary)
{
    return dictionary ? NSArticleRecord::idString(*dictionary).value_or("") : std::string();
}

ns::WorkQueue& UIArticleEditViewController::bodyQueue()
{
    static ns::WorkQueue queue("upload bodies", 1);
    return queue;
}

void UIArticleEditViewController::sendInTurn(std::function<void()> send)
{
    if (m_unsent.empty())
        send();
    else
        m_unsent.push_back(std::make_shared<std::function<void()>>(std::move(send)));
}

void UIArticleEditViewController::sendReady()
{
    while (!m_unsent.empty() && *m_unsent.front()) {
        auto send = std::move(*m_unsent.front());
        m_unsent.pop_front();
        send();
    }
}

void UIArticleEditViewController::sendUpload(const char* logName, const std::string& path,
    std::function<PelkServerParts()> parts, std::function<void(const std::optional<ns::Json>& record)> succeeded)
{
    // Counted from here: the waiting thread must not reload while a body is still being built.
    ++m_uploadTasksNum;
    auto turn = std::make_shared<std::function<void()>>();
    m_unsent.push_back(turn);
    auto self = sharedEditor();
    m_bodyWork.run([parts = std::move(parts)] { return PelkServerBody::multipart(parts()); },
        [self, turn, name = std::string(logName), path, succeeded = std::move(succeeded)](
            std::optional<ns::Bytes> body) mutable {
            *turn = [self, name, path, succeeded = std::move(succeeded),
                        body = std::make_shared<std::optional<ns::Bytes>>(std::move(body))] {
                if (*body)
                    self->postUpload(name, path, std::move(**body), succeeded);
            };
            self->sendReady();
        });
}

void UIArticleEditViewController::postUpload(const std::string& name, const std::string& path, ns::Bytes body,
    std::function<void(const std::optional<ns::Json>& record)> succeeded)
{
    auto self = sharedEditor();
    PelkServer::shareServer()->postMultipartBody(path, std::move(body),
        [self, name, succeeded = std::move(succeeded)](std::optional<std::string> result, std::optional<std::string> error) {
            --self->m_uploadTasksNum;
            if (error) {
                writeErrorPage(result);
                ns::log("post %s error:%s", name.c_str(), error->c_str());
                self->requestFailed();
                return;
            }
            const auto reply = ns::JSONSerialization::JSONObjectWithData(result.value_or(""));
            ns::log("upload %s result:%s", name.c_str(), reply ? ns::description(*reply).c_str() : "(null)");
            std::optional<ns::Json> record;
            if (reply && reply->is_object() && reply->contains("result") && (*reply)["result"].is_object())
                record = (*reply)["result"];
            if (succeeded)
                succeeded(record);
        },
        [name](double fraction) {
            ns::log("upload %s progress:%s", name.c_str(), ns::format("%.3f%%", fraction * 100).c_str());
        });
}

// Ids go into queries encoded, as every other value: an id is the server's text, not ours.
namespace {
std::string uploadPath(const char* medium, const std::string& articleID, long sort)
{
    return ns::format("article/%s_update?article_id=%s&value=%ld", medium, NSDjangoStringEncoder::encoder(articleID).c_str(), sort);
}
// An uploaded item is a server item from then on: a later save of this editor (after a failed
// request) gives it its place instead of uploading it again.
template <class Item>
std::function<void(const std::optional<ns::Json>&)> adopt(const std::shared_ptr<Item>& item)
{
    return [item](const std::optional<ns::Json>& record) {
        if (record)
            setServerDictionary(*item, *record);
    };
}
// The texts taken now and the item's content added on the worker: the main thread does not
// touch the content during a save, and reading it there would hold the window for a large file.
// A picked file is read there (its content is read at each call), then moved, not copied.
template <class Item, class Content>
std::function<PelkServerParts()> withContent(PelkServerParts texts, const char* key, std::shared_ptr<Item> item,
    Content (Item::*content)() const)
{
    return [parts = std::move(texts), key = std::string(key), item = std::move(item), content]() mutable {
        if (auto data = std::optional<ns::Bytes>(((*item).*content)()))
            parts[key] = std::move(*data);
        return std::move(parts);
    };
}
}

void UIArticleEditViewController::uploadImage(const std::shared_ptr<NSArticleImageObject>& item, long sort,
    const std::string& articleID)
{
    sendUpload("image", uploadPath("image", articleID, sort),
        [image = item->image(), text = item->text()] {
            PelkServerParts parts;
            addJPEG(parts, "image.jpg", image);
            addText(parts, "text", text);
            return parts;
        },
        adopt(item));
}

void UIArticleEditViewController::uploadVideo(const std::shared_ptr<NSArticleVideoObject>& item, long sort,
    const std::string& articleID)
{
    // The texts are taken now; the thumbnail is encoded and the movie read on the worker.
    PelkServerParts texts;
    addText(texts, "text", item->text());
    addText(texts, "altitude", item->altitude());
    addText(texts, "longitude", item->longitude());
    addText(texts, "latitude", item->latitude());
    texts["duration"] = ns::format("%.0f", double(item->duration()));
    // The item's own copy in the Documents folder goes once the server has the video.
    const auto videoFile = item->videoFile();
    auto self = sharedEditor();
    sendUpload("video", uploadPath("video", articleID, sort),
        [parts = std::move(texts), thumbnail = item->thumbnail(), videoFile]() mutable {
            addJPEG(parts, "thumbnail.jpg", thumbnail);
            if (videoFile)
                parts["video.mp4"] = PelkServerFile {*videoFile};
            return std::move(parts);
        },
        [self, videoFile, adopted = adopt(item)](const std::optional<ns::Json>& record) {
            if (videoFile) {
                ns::FileManager::removeItem(*videoFile);
                if (self->m_videosCell)
                    self->m_videosCell->forgetCopy(*videoFile);
            }
            adopted(record);
        });
}

void UIArticleEditViewController::uploadFile(const std::shared_ptr<NSArticleFileObject>& item, long sort,
    const std::string& articleID)
{
    PelkServerParts texts;
    addText(texts, "text", item->text());
    if (item->fileName())
        texts["filename"] = *item->fileName();
    sendUpload("file", uploadPath("file", articleID, sort),
        withContent(std::move(texts), "file.dat", item, &NSArticleFileObject::fileContent), adopt(item));
}

void UIArticleEditViewController::uploadMP3(const std::shared_ptr<NSArticleMP3Object>& item, long sort,
    const std::string& articleID)
{
    PelkServerParts texts;
    addText(texts, "text", item->text());
    texts["duration"] = ns::format("%.0f", double(item->duration()));
    if (item->fileName())
        texts["filename"] = *item->fileName();
    // MP3s report with the file texts.
    sendUpload("file", uploadPath("mp3", articleID, sort),
        withContent(std::move(texts), "abc.mp3", item, &NSArticleMP3Object::mp3Content), adopt(item));
}

void UIArticleEditViewController::countedRequest(const std::string& path,
    std::function<void(const std::optional<std::string>& error)> answered, bool raise)
{
    if (raise)
        ++m_uploadTasksNum;
    auto self = sharedEditor();
    sendInTurn([self, path, answered = std::move(answered)]() mutable {
        PelkServer::shareServer()->request(path,
            [self, answered = std::move(answered)](std::optional<std::string>, std::optional<std::string> error) {
                --self->m_uploadTasksNum;
                if (error)
                    self->requestFailed();
                if (answered)
                    answered(error);
            });
    });
}

namespace {
std::string sortQuery(const char* medium, const std::string& id, const std::string& sort)
{
    return ns::format("article/%s_update?id=%s&value=%s", medium, NSDjangoStringEncoder::encoder(id).c_str(), sort.c_str());
}
std::string textQuery(const char* medium, const std::string& id, const std::optional<std::string>& caption)
{
    return ns::format("article/%s_update?id=%s&text=%s", medium, NSDjangoStringEncoder::encoder(id).c_str(),
        NSDjangoStringEncoder::encoder(caption).c_str());
}
// Logs the removal's answer; a done removal leaves the strip's removed list, so that a later
// save after a failure does not send it again.
template <class Strip>
std::function<void(const std::optional<std::string>&)> removal(const char* medium, std::shared_ptr<Strip> strip,
    ns::Json dictionary)
{
    const std::string name = medium;
    return [name, strip = std::move(strip), dictionary = std::move(dictionary)](const std::optional<std::string>& error) {
        ns::log(error ? "remove %s failed." : "remove %s success.", name.c_str());
        if (!error && strip)
            strip->forgetRemoved(dictionary);
    };
}
std::string removalPath(const char* medium, const std::string& id)
{
    return ns::format("article/%s_remove?id=%s", medium, NSDjangoStringEncoder::encoder(id).c_str());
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

void UIArticleEditViewController::updateServerSortThenText(const char* medium, const std::string& sort,
    const std::string& mediaID, const std::optional<std::string>& text)
{
    ++m_uploadTasksNum; // the caption's
    auto self = sharedEditor();
    const std::string caption = textQuery(medium, mediaID, text);
    countedRequest(sortQuery(medium, mediaID, sort),
        [self, caption](const std::optional<std::string>&) { self->countedRequest(caption, {}, false); });
}

void UIArticleEditViewController::removeServerImage(const ns::Json& dictionary)
{
    countedRequest(removalPath("image", mediaID(dictionary)), removal("image", m_imagesCell, dictionary));
}

void UIArticleEditViewController::removeServerVideo(const ns::Json& dictionary)
{
    countedRequest(removalPath("video", mediaID(dictionary)), removal("video", m_videosCell, dictionary));
}

void UIArticleEditViewController::removeServerFile(const ns::Json& dictionary)
{
    countedRequest(removalPath("file", mediaID(dictionary)), removal("file", m_filesCell, dictionary));
}

void UIArticleEditViewController::removeServerMP3(const ns::Json& dictionary)
{
    countedRequest(removalPath("mp3", mediaID(dictionary)), removal("mp3", m_mp3sCell, dictionary));
}

