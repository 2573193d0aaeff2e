#pragma once
// Re-encodes an asset into an MPEG-4 file (AVAssetExportSession): H.264 video and AAC sound at
// the preset's size and bit rates, the container's metadata kept. A quarter, half or
// three-quarter turn of the video's display matrix is made in the pixels, so the file is stored
// in the shape it plays in; any other matrix is kept. Set the output before exporting, from one
// thread. The export runs on a thread of the exports' own queue, which also calls the
// completion handler; any number run at once; `progress` and `status` may be read
// from any thread meanwhile, and `error` once the status is final. The file is written beside
// the output under a temporary name (the output's name + ".partial-" + six letters or digits,
// private to the user) and moved onto it only when complete, so a failed or cancelled export
// leaves whatever was at the output before. The program's end cancels the exports still
// running and waits for them.

#include "platform/media/Asset.h"
#include "platform/media/ExportPreset.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace av {

class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
public:
    enum class Status { unknown = 0, waiting = 1, exporting = 2, completed = 3, failed = 4, cancelled = 5 };

    static std::vector<std::string> exportPresetsCompatibleWithAsset(const std::shared_ptr<Asset>& asset);
    // Removes the temporary files that exports of a killed process left directly in `folder`:
    // regular files named as above with the mode 0600 they are made with. Only at a start,
    // before any export of this process runs there. Returns how many went.
    static int removeLeftovers(const std::string& folder);

    // An unknown preset name is reported as a failed export.
    AssetExportSession(std::shared_ptr<Asset> asset, std::string presetName);

    const std::shared_ptr<Asset>& asset() const { return m_asset; }
    const std::string& presetName() const { return m_presetName; }

    // A file path or a "file:" address.
    const std::string& outputURL() const { return m_outputURL; }
    void setOutputURL(std::string url) { m_outputURL = std::move(url); }
    const std::string& outputFileType() const { return m_outputFileType; }
    void setOutputFileType(std::string type) { m_outputFileType = std::move(type); }
    // Puts the movie's index before its data, so a player can start before the whole file is in.
    bool shouldOptimizeForNetworkUse() const { return m_optimizeForNetwork; }
    void setShouldOptimizeForNetworkUse(bool optimize) { m_optimizeForNetwork = optimize; }

    // Starts the export; the session keeps itself alive until `handler` has returned. A second
    // call while one runs is ignored.
    void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
    // Stops a running export soon after; it then ends with the status `cancelled`.
    void cancelExport();

    float progress() const { return m_progress.load(); }
    Status status() const { return m_status.load(); }
    std::optional<Error> error() const;

private:
    void run(std::function<void()> handler);

    std::shared_ptr<Asset> m_asset;
    std::string m_presetName;
    std::string m_outputURL;
    std::string m_outputFileType = FileTypeMPEG4;
    bool m_optimizeForNetwork = false;
    std::atomic<float> m_progress {0};
    std::atomic<Status> m_status {Status::unknown};
    std::atomic<bool> m_cancelRequested {false};
    std::optional<Error> m_error; // written by the worker before the final status
};

} // namespace av
