#include "platform/media/AssetExportSession.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/media/MediaFile.h"
#include "platform/media/MovieTranscoder.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace av {

namespace {

// The exports' own queue: an export keeps a thread for minutes, and on the program's pool it
// would hold up the pictures that rows and tiles decode there. Any number run at once, as
// before, each on a thread of the queue. Its end, with the program's, cancels what still runs
// (each stops at its next packet, leaving no partial file) and then waits for it, so no
// export outlives the program.
class ExportQueue {
public:
    static ExportQueue& shared()
    {
        ns::RunLoop::main(); // its answers post to the main loop, which must outlive the queue
        static ExportQueue queue;
        return queue;
    }
    ~ExportQueue()
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        for (auto* session : m_running)
            session->cancelExport();
    }
    void async(ns::Task task) { m_queue.async(std::move(task)); }
    void started(AssetExportSession* session)
    {
        std::lock_guard lock(m_mutex);
        m_running.push_back(session);
        if (m_ending)
            session->cancelExport();
    }
    void ended(AssetExportSession* session)
    {
        std::lock_guard lock(m_mutex);
        m_running.erase(std::remove(m_running.begin(), m_running.end(), session), m_running.end());
    }

private:
    std::mutex m_mutex;
    std::vector<AssetExportSession*> m_running;
    bool m_ending = false;
    ns::WorkQueue m_queue {"export", std::numeric_limits<unsigned>::max()}; // last: its end comes first
};

} // namespace

std::vector<std::string> AssetExportSession::exportPresetsCompatibleWithAsset(const std::shared_ptr<Asset>& asset)
{
    return asset ? ExportPreset::compatibleWith(*asset) : std::vector<std::string>{};
}

int AssetExportSession::removeLeftovers(const std::string& folder)
{
    int removed = 0;
    // Only the folder's own entries: an export writes beside its output, never below.
    for (const auto& name : ns::FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string>())) {
        if (!detail::MovieTranscoder::isPartialName(name))
            continue;
        const std::string path = ns::appendingPathComponent(folder, name);
        struct stat info {};
        // A file of that name with other permissions was not made by an export (a saved
        // attachment, a user's own file): it stays.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0600
            && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

AssetExportSession::AssetExportSession(std::shared_ptr<Asset> asset, std::string presetName)
    : m_asset(std::move(asset))
    , m_presetName(std::move(presetName))
{
}

std::optional<Error> AssetExportSession::error() const
{
    Status status = m_status.load(std::memory_order_acquire);
    if (status != Status::failed && status != Status::cancelled)
        return std::nullopt;
    return m_error;
}

void AssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> handler)
{
    Status expected = Status::unknown;
    if (!m_status.compare_exchange_strong(expected, Status::waiting)) {
        // Cancelled before it started: it still ends, once, on a worker.
        if (expected == Status::cancelled && handler)
            ExportQueue::shared().async(std::move(handler));
        return;
    }
    auto& exports = ExportQueue::shared();
    exports.async([&exports, self = shared_from_this(), handler = std::move(handler)]() mutable {
        exports.started(self.get());
        self->run(std::move(handler));
        exports.ended(self.get());
    });
}

void AssetExportSession::cancelExport()
{
    m_cancelRequested = true;
    // Not started yet: it will never start.
    Status expected = Status::unknown;
    if (m_status.load() == Status::unknown) {
        m_error = Error{Error::Code::cancelled, "the export was cancelled"};
        m_status.compare_exchange_strong(expected, Status::cancelled);
    }
}

void AssetExportSession::run(std::function<void()> handler)
{
    std::optional<Error> failure;
    const ExportPreset* preset = ExportPreset::named(m_presetName);
    if (!m_asset)
        failure = Error{Error::Code::invalidArgument, "no asset"};
    else if (!preset)
        failure = Error{Error::Code::invalidArgument, "unknown export preset " + m_presetName};
    else if (m_outputURL.empty())
        failure = Error{Error::Code::invalidArgument, "no output address"};
    else if (m_outputFileType != FileTypeMPEG4)
        failure = Error{Error::Code::invalidArgument, "unsupported output file type " + m_outputFileType};
    if (!failure && m_cancelRequested)
        failure = Error{Error::Code::cancelled, "the export was cancelled"};
    if (!failure) {
        m_status = Status::exporting;
        detail::MovieTranscoder transcoder(*preset, m_optimizeForNetwork, m_progress, m_cancelRequested);
        failure = transcoder.run(m_asset->URL(), detail::openableLocation(m_outputURL));
    }
    m_error = failure;
    if (!failure)
        m_progress = 1.0f;
    Status final = !failure ? Status::completed
        : failure->code == Error::Code::cancelled ? Status::cancelled : Status::failed;
    m_status.store(final, std::memory_order_release);
    if (handler)
        handler();
}

} // namespace av
