/*
 * Blocking wrappers around the shared PelkServer and PelkRequestManager for the end-to-end tests.
 * Each wrapper starts one asynchronous call, runs the main run loop until its handler has fired or
 * kE2ETimeout has passed, and returns what the handler recorded. The handler writes into state
 * held by a shared_ptr, so an answer that comes after a timeout still writes to live memory.
 * Sign-up and who-am-I read the reply as JSON and treat an "error" key as no user. e2ePicture
 * builds test images in memory.
 */
#include "E2EClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodec.h"
#include "server/cache/PelkRequestManager.h"
#include "server/client/NSDjangoStringEncoder.h"
#include "server/client/PelkServer.h"

#include <atomic>
#include <memory>
#include <unistd.h>

// After a timeout the copy returned has answered false and no result or error; the outcome of
// runUntil is not checked here, so callers test answered themselves.
E2EReply e2eWait(const std::function<void(PelkServerReplyHandler)>& start)
{
    auto reply = std::make_shared<E2EReply>();
    start([reply](std::optional<std::string> result, std::optional<std::string> error) {
        reply->answered = true;
        reply->result = std::move(result);
        reply->error = std::move(error);
    });
    ns::RunLoop::main().runUntil([reply] { return reply->answered; }, kE2ETimeout);
    return *reply;
}

namespace {

// An unanswered reply, or one that is not JSON, not an object or holds "error", adds a non-fatal
// failure naming the call and gives an empty object, so a caller's later contains check fails
// instead of crashing.
ns::Json userFrom(const E2EReply& reply, const std::string& what)
{
    auto json = reply.json();
    if (!reply.answered || !json || !json->is_object() || json->contains("error")) {
        ADD_FAILURE() << what << " answered " << reply.answered << " with "
                      << reply.result.value_or("(no text)") << " / " << reply.error.value_or("(no error)");
        return ns::Json::object();
    }
    return *json;
}

} // namespace

std::optional<ns::Json> E2EReply::json() const
{
    if (!result)
        return std::nullopt;
    return ns::JSONSerialization::JSONObjectWithData(*result);
}

std::string e2eUniqueEmail(const std::string& tag)
{
    static std::atomic<int> counter {0};
    return "e2e-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "@example.com";
}

E2EReply e2eGet(const std::string& path)
{
    return e2eWait([&](PelkServerReplyHandler handler) { PelkServer::shareServer()->request(path, handler); });
}

E2EReply e2ePost(const std::string& path, const PelkServerFields& fields)
{
    return e2eWait([&](PelkServerReplyHandler handler) { PelkServer::shareServer()->postURL(path, fields, handler); });
}

E2EReply e2eUpload(const std::string& path, const PelkServerParts& parts)
{
    return e2eWait([&](PelkServerReplyHandler handler) {
        // A false return means nothing was started, so the handler is called here with an error;
        // the wait then ends at once instead of running into the timeout.
        if (!PelkServer::shareServer()->postManyDataURL(path, parts, handler, nullptr))
            handler(std::nullopt, "nothing sent");
    });
}

ns::Json e2eSignUp(const std::string& email, const std::string& password)
{
    const auto e = NSDjangoStringEncoder::formEncoder(email);
    // create=true with the same encoded address given both as user name and as e-mail.
    return userFrom(e2eGet("pelk/load?user=" + e + "&password=" + NSDjangoStringEncoder::formEncoder(password)
                           + "&email=" + e + "&create=true"),
        "sign-up of " + email);
}

std::optional<ns::Json> e2eWhoAmI()
{
    auto reply = e2eGet("pelk/iam");
    auto json = reply.json();
    if (!json || !json->is_object() || json->contains("error"))
        return std::nullopt;
    return json;
}

ns::Bytes e2ePicture(int width, int height, bool png)
{
    // Four bytes per pixel, with red rising along x and green along y: at 320 wide, x=160 gives
    // 255*160/320 = 127.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(255 * x / width);
            p[1] = static_cast<std::uint8_t>(255 * y / height);
            p[2] = 128;
            p[3] = 255;
        }
    auto bitmap = cg::Bitmap::fromRGBA(width, height, rgba.data(), false);
    auto bytes = png ? cg::ImageCodec::encodePNG(*bitmap) : cg::ImageCodec::encodeJPEG(*bitmap, 0.8);
    // An encoding failure gives empty bytes rather than none.
    return bytes.value_or(ns::Bytes {});
}

void E2ETest::SetUp()
{
    // A skip takes priority; setUp sets startFailure only after Django was found.
    if (!E2ESite::skipReason().empty())
        GTEST_SKIP() << E2ESite::skipReason();
    if (!E2ESite::startFailure().empty())
        FAIL() << E2ESite::startFailure();
}

E2ECacheAnswer e2eCachedGet(const std::string& address)
{
    auto answer = std::make_shared<E2ECacheAnswer>();
    // returned is taken from request's immediate result before the loop runs, so it keeps the
    // cached bytes handed back at once even when the handler fires later.
    answer->returned = PelkRequestManager::defaultPelkRequestManager().request(address,
        [answer](const std::optional<ns::Bytes>& data, bool updated, const std::optional<std::string>& error) {
            answer->answered = true;
            answer->data = data;
            answer->updated = updated;
            answer->error = error;
        });
    ns::RunLoop::main().runUntil([answer] { return answer->answered; }, kE2ETimeout);
    return *answer;
}
