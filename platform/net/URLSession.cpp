#include "platform/net/URLSession.h"

#include "platform/foundation/FileManager.h"
#include "platform/net/URLSessionCore.h"

#include <curl/curl.h>

#include <cassert>
#include <climits>
#include <cstdlib>
#include <pthread.h>

namespace ns {

namespace {
// The platform's limit: more requests to one server wait for a free connection.
constexpr long kMaxConnectionsPerHost = 6;
// A transfer in flight has its inactivity time-out checked at least this often.
constexpr int kTimeoutCheckMs = 500;

void initCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}
} // namespace

URLSessionCore::URLSessionCore(std::string cookieFile)
    : cookies(std::move(cookieFile))
    , multi(curl_multi_init())
{
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
}

URLSessionCore::~URLSessionCore()
{
    stop();
    curl_multi_cleanup(multi);
}

bool URLSessionCore::post(std::function<void()> command)
{
    bool wake;
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return false;
        // The worker takes the whole queue at once: one wake-up serves every command in it.
        wake = commands.empty();
        commands.push_back(std::move(command));
    }
    if (wake)
        curl_multi_wakeup(multi);
    return true;
}

void URLSessionCore::stop()
{
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        stopping = true;
    }
    curl_multi_wakeup(multi);
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach(); // the session was destroyed by one of its own completions
    else
        worker.join();
}

void URLSessionCore::run()
{
    pthread_setname_np(pthread_self(), "URLSession"); // found by name in figures and profiles
    for (;;) {
        runCommands();
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        collectFinished();
        // With nothing in flight only a command (curl_multi_wakeup) or libcurl's own timers have
        // work for the worker, so it sleeps until one comes; a transfer's time-out needs checks.
        curl_multi_poll(multi, nullptr, 0, inFlight.empty() ? INT_MAX : kTimeoutCheckMs, nullptr);
    }
    runCommands(); // what was queued before the stop
    while (!inFlight.empty())
        cancel(inFlight.begin()->second);
    cookies.save();
}

void URLSessionCore::runCommands()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex);
        batch.swap(commands);
    }
    for (auto& command : batch)
        command();
}

void URLSessionCore::start(const std::shared_ptr<URLSessionDataTask>& task)
{
    if (task->state() != URLSessionTaskState::Running) {
        task->complete(URLError(URLError::Code::Cancelled)); // cancelled before it started
        return;
    }
    const std::string scheme = task->originalRequest().url().scheme();
    if (scheme != "http" && scheme != "https") {
        task->complete(URLError(URLError::Code::UnsupportedURL, {}, task->originalRequest().url().absoluteString()));
        return;
    }
    CURL* easy = task->openTransfer(cookies);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        finish(task, URLError(URLError::Code::Unknown, "could not start the transfer"));
        return;
    }
    inFlight.emplace(task.get(), task);
}

void URLSessionCore::cancel(const std::shared_ptr<URLSessionDataTask>& task)
{
    finish(task, URLError(URLError::Code::Cancelled));
}

void URLSessionCore::finish(const std::shared_ptr<URLSessionDataTask>& taskRef, std::optional<URLError> error)
{
    const std::shared_ptr<URLSessionDataTask> task = taskRef; // `taskRef` may live in `inFlight`
    if (auto it = inFlight.find(task.get()); it != inFlight.end()) {
        curl_multi_remove_handle(multi, task->easyHandle());
        inFlight.erase(it);
    }
    if (task->transferSetCookies())
        cookies.save(); // before the completion, so a login it reports is already on disk
    task->complete(std::move(error));
    task->closeTransfer();
}

void URLSessionCore::collectFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode result = message->data.result;
        URLSessionDataTask* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        auto it = inFlight.find(raw);
        if (it == inFlight.end())
            continue;
        std::shared_ptr<URLSessionDataTask> task = it->second;
        finish(task, task->transferError(result));
    }
}

URLSession& URLSession::shared()
{
    static URLSession* session = [] {
        auto* made = new URLSession(homeDirectory() + "/Cookies.txt");
        // The libraries' clean-up at exit would pull OpenSSL from under a transfer still running
        // on the worker: end the worker first (its transfers cancelled, the cookies saved).
        std::atexit([] { session->m_core->stop(); });
        return made;
    }();
    return *session;
}

URLSession::URLSession(std::string cookieFile)
{
    initCurlOnce();
    m_core = std::make_shared<URLSessionCore>(std::move(cookieFile));
    // The worker keeps the core alive until it ends, also when a completion destroyed the session.
    m_core->worker = std::thread([core = m_core] { core->run(); });
}

URLSession::~URLSession()
{
    m_core->stop();
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, DataTaskCompletion completion)
{
    assert(completion && "dataTask needs a completion; pass one that does nothing if no one wants the answer");
    return std::make_shared<URLSessionDataTask>(URLSessionDataTask::Private {}, m_core, std::move(request),
        std::move(completion), m_core->nextIdentifier.fetch_add(1));
}

void URLSession::reset(std::function<void(std::optional<std::string> error)> completion)
{
    URLSessionCore* core = m_core.get();
    m_core->post([core, completion = std::move(completion)] {
        auto error = core->cookies.clear();
        if (completion)
            completion(std::move(error));
    });
}

void URLSession::flush(std::function<void()> completion)
{
    URLSessionCore* core = m_core.get();
    m_core->post([core, completion = std::move(completion)] {
        core->cookies.save(true);
        if (completion)
            completion();
    });
}

const std::string& URLSession::cookieFile() const { return m_core->cookies.file(); }

} // namespace ns
