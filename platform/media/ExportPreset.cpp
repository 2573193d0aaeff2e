/*
 * Holds the fixed preset table and answers lookups by name, compatibility with an asset, and the
 * scaled output size.
 */
#include "platform/media/ExportPreset.h"

#include "platform/media/Asset.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

const ExportPreset presets[] = {
    {AssetExportPresetMediumQuality, 640, 480, 1'500'000, 128'000, 44'100, 2},
    {AssetExportPresetLowQuality, 320, 240, 400'000, 64'000, 44'100, 1},
};

} // namespace

const ExportPreset* ExportPreset::named(const std::string& name)
{
    for (const auto& preset : presets)
        if (preset.name == name)
            return &preset;
    return nullptr;
}

std::vector<std::string> ExportPreset::compatibleWith(const Asset& asset)
{
    std::vector<std::string> names;
    auto video = asset.tracksWithMediaType(MediaType::video);
    // The first video track must have a positive size; then every preset qualifies, in table
    // order.
    if (video.empty() || video.front().naturalSize.width <= 0 || video.front().naturalSize.height <= 0)
        return names;
    for (const auto& preset : presets)
        names.push_back(preset.name);
    return names;
}

void ExportPreset::fit(int width, int height, int& outWidth, int& outHeight) const
{
    bool landscape = width >= height;
    double maxWidth = landscape ? longSide : shortSide;
    double maxHeight = landscape ? shortSide : longSide;
    // Example: 1920 x 1080 with Medium is landscape, so the scale is min(1, 640/1920, 480/1080) =
    // 1/3, giving 640 x 360.
    double scale = std::min({1.0, maxWidth / width, maxHeight / height});
    // H.264 in 4:2:0 wants even sides.
    auto even = [](double side) { return std::max(2, int(std::floor(side / 2 + 1e-6)) * 2); };
    outWidth = even(width * scale);
    outHeight = even(height * scale);
}

} // namespace av
