#include "platform/media/AssetExportSession.h"

#include "platform/foundation/Thread.h"
#include "platform/media/MediaFile.h"
#include "platform/media/MovieTranscoder.h"

namespace av {

std::vector<std::string> AssetExportSession::exportPresetsCompatibleWithAsset(const std::shared_ptr<Asset>& asset)
{
    return asset ? ExportPreset::compatibleWith(*asset) : std::vector<std::string>{};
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
            ns::detachThread(std::move(handler));
        return;
    }
    ns::detachThread([self = shared_from_this(), handler = std::move(handler)]() mutable {
        self->run(std::move(handler));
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
