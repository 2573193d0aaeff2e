/*
 * Stores, reads and removes generic passwords through libsecret's synchronous password calls,
 * keying each item by three string attributes under one schema. Each public call first aborts on
 * the main thread, then checks that a Secret Service answers, so a missing service reports
 * unavailable rather than a generic failure. Any GError is then mapped into a KeychainError
 * through report and failed. perform feeds a single lazily started worker thread through a
 * mutex-guarded deque, and its first call also registers an exit hook that waits briefly for the
 * queue to drain.
 */
#include "platform/keychain/Keychain.h"

#include "platform/foundation/RunLoop.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace keychain {

namespace {

// The keychain's own thread and its queue. Never freed: the thread may still sit in a call
// when the process exits, and must find its queue alive if it wakes then.
struct WorkQueue {
    std::mutex mutex;
    std::condition_variable wake;
    // Signalled when unfinished falls to zero; only the exit hook waits on it.
    std::condition_variable idle;
    std::deque<std::function<void()>> work;
    int unfinished = 0; // queued or running
    // Set under the mutex by the first perform, so the thread and the exit hook are created once.
    bool started = false;

    void run()
    {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex);
                // The predicate guards against spurious wakeups. The lock is released before the
                // work runs, so perform can keep queueing while a slow call waits.
                wake.wait(lock, [this] { return !work.empty(); });
                next = std::move(work.front());
                work.pop_front();
            }
            next();
            // unfinished drops only after the work returns, so the exit hook waits for running
            // work as well as queued work.
            std::lock_guard lock(mutex);
            if (--unfinished == 0)
                idle.notify_all();
        }
    }
};

// At exit the last hand-over usually needs a few milliseconds more; a call that waits on a
// prompt nobody answers is left behind, so quitting stays quick.
constexpr auto kExitGrace = std::chrono::milliseconds(500);

WorkQueue& workQueue()
{
    // Heap-allocated and never deleted, so no static destructor tears the queue down at exit while
    // the detached thread may still touch it.
    static WorkQueue* queue = new WorkQueue;
    return *queue;
}

// A call on the main thread would freeze the window behind a keyring prompt.
void requireWorker(const char* call)
{
    if (!ns::isMainThread())
        return;
    std::fprintf(stderr, "keychain: %s called on the main thread; use Keychain::perform\n", call);
    std::abort();
}

const SecretSchema* schema()
{
    // Three string attributes name an item; the entry with a null name ends the attribute list.
    static const SecretSchema generic = {
        "com.velmora.keychain.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"access-group", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &generic;
}

bool report(KeychainError* error, KeychainError::Kind kind, std::string text)
{
    // A null error pointer only skips the report. The result is always false, so callers can
    // return it directly.
    if (error)
        *error = {kind, std::move(text)};
    return false;
}

// Answers whether a Secret Service can be reached, opening a session with it; libsecret keeps
// the connection for the calls that follow.
bool serviceAnswers(KeychainError* error)
{
    GError* failure = nullptr;
    // SECRET_SERVICE_OPEN_SESSION asks libsecret to connect and open a session before returning
    // the service.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
    if (!service) {
        std::string reason = failure ? failure->message : "unknown reason";
        g_clear_error(&failure);
        return report(error, KeychainError::Kind::unavailable,
                      "Keychain unavailable: no Secret Service answers on the session bus (" + reason + ")");
    }
    // Only whether the service answered matters here, so the reference from the get call is
    // released.
    g_object_unref(service);
    // Resets the caller's error, so a call that later succeeds or finds no item reports kind none.
    if (error)
        *error = {};
    return true;
}

bool failed(GError* failure, const char* what, KeychainError* error)
{
    // The message is copied before the GError that owns it is freed.
    std::string reason = failure->message;
    g_error_free(failure);
    return report(error, KeychainError::Kind::failed, std::string("Keychain ") + what + " failed: " + reason);
}

} // namespace

void Keychain::perform(std::function<void()> work)
{
    WorkQueue& queue = workQueue();
    std::lock_guard lock(queue.mutex);
    queue.work.push_back(std::move(work));
    ++queue.unfinished;
    if (!queue.started) {
        queue.started = true;
        // The thread is detached, so nothing joins it. The reference capture stays valid because
        // the queue is never freed.
        std::thread([&queue] { queue.run(); }).detach();
        std::atexit([] {
            WorkQueue& queue = workQueue();
            std::unique_lock lock(queue.mutex);
            // Waits at most kExitGrace for the queue to empty, then lets exit continue either way.
            queue.idle.wait_for(lock, kExitGrace, [&queue] { return queue.unfinished == 0; });
        });
    }
    queue.wake.notify_one();
}

bool Keychain::setPassword(const GenericPassword& item, const std::string& password, KeychainError* error)
{
    requireWorker("setPassword");
    if (!serviceAnswers(error))
        return false;
    // Human-readable label: service "mail" and account "me" become "mail (me)".
    std::string label = item.service + " (" + item.account + ")";
    GError* failure = nullptr;
    bool ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                         nullptr, &failure, "service", item.service.c_str(), "account",
                                         item.account.c_str(), "access-group", item.accessGroup.c_str(), nullptr);
    if (!ok)
        return failure ? failed(failure, "write", error)
                       : report(error, KeychainError::Kind::failed, "Keychain write failed");
    return true;
}

std::optional<std::string> Keychain::password(const GenericPassword& item, KeychainError* error)
{
    requireWorker("password");
    if (!serviceAnswers(error))
        return std::nullopt;
    GError* failure = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &failure, "service", item.service.c_str(),
                                                "account", item.account.c_str(), "access-group",
                                                item.accessGroup.c_str(), nullptr);
    // An error takes precedence. A null secret without an error is a missing item, and the error
    // keeps the kind none set by serviceAnswers.
    if (failure) {
        failed(failure, "read", error);
        return std::nullopt;
    }
    if (!secret)
        return std::nullopt;
    std::string value = secret;
    secret_password_free(secret);
    return value;
}

bool Keychain::removePassword(const GenericPassword& item, KeychainError* error)
{
    requireWorker("removePassword");
    if (!serviceAnswers(error))
        return false;
    GError* failure = nullptr;
    bool removed = secret_password_clear_sync(schema(), nullptr, &failure, "service", item.service.c_str(),
                                              "account", item.account.c_str(), "access-group",
                                              item.accessGroup.c_str(), nullptr);
    if (failure)
        return failed(failure, "removal", error);
    // A clear that removed nothing and raised no error is reported as notFound.
    return removed || report(error, KeychainError::Kind::notFound, "Keychain item not found");
}

} // namespace keychain
