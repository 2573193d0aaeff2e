#pragma once
// Pictures of an asset's video at given times (AVAssetImageGenerator). Each copy opens the
// file, seeks and decodes on the calling thread and blocks it meanwhile; generators are
// independent, so several threads may each use their own. A time past the end gives the last
// frame; an asset without video, or that cannot be decoded, gives no picture and an Error.

#include "platform/media/Asset.h"
#include "platform/graphics/Bitmap.h"

#include <memory>
#include <optional>

namespace av {

class AssetImageGenerator {
public:
    static std::shared_ptr<AssetImageGenerator> assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset);
    explicit AssetImageGenerator(std::shared_ptr<Asset> asset);

    // Off by default: the frame comes as it is stored, and the caller turns it upright.
    bool appliesPreferredTransform = false;

    // The frame shown at `time`; `actualTime` receives that frame's own time when given.
    std::shared_ptr<cg::Bitmap> copyCGImageAtTime(Time time, Time* actualTime, std::optional<Error>* error);

    const std::shared_ptr<Asset>& asset() const { return m_asset; }

private:
    std::shared_ptr<Asset> m_asset;
};

} // namespace av
