#pragma once
// A media file or address (AVAsset): its length, tracks and metadata. The container is probed
// once, on the first question, on the thread that asks (it blocks while a network address is
// reached); after that every getter answers from memory and may be called from any thread.
// An asset that cannot be opened answers with no tracks, no metadata and an unknown length
// (timescale 0), and tells why through `error()`.

#include "platform/media/AssetTrack.h"
#include "platform/media/Error.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/Time.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace av {

class Asset {
public:
    // A file path, a "file:" address or a network address. Null only for an empty text.
    static std::shared_ptr<Asset> assetWithURL(const std::string& url);

    const std::string& URL() const { return m_url; }
    // The length; timescale 0 when the container does not tell it.
    Time duration() const;
    std::vector<AssetTrack> tracks() const;
    std::vector<AssetTrack> tracksWithMediaType(MediaType type) const;
    // Container-level entries in the order the container holds them.
    std::vector<MetadataItem> metadata() const;
    // Opened, with at least one video or sound track.
    bool isReadable() const;
    std::optional<Error> error() const;

    explicit Asset(std::string url);

private:
    void load() const;
    struct Probe {
        Time duration;
        std::vector<AssetTrack> tracks;
        std::vector<MetadataItem> metadata;
        std::optional<Error> error;
    };
    const Probe& probe() const;

    std::string m_url;
    mutable std::once_flag m_once;
    mutable Probe m_probe;
};

} // namespace av
