#pragma once
// The export presets: what each one writes (docs/media.md gives the figures and why).

#include <string>
#include <vector>

namespace av {

class Asset;

inline constexpr const char* AssetExportPresetLowQuality = "LowQuality";
inline constexpr const char* AssetExportPresetMediumQuality = "MediumQuality";
inline constexpr const char* FileTypeMPEG4 = "public.mpeg-4";

struct ExportPreset {
    std::string name;
    // The frame is scaled down, keeping its shape, until its long side fits `longSide` and its
    // short side fits `shortSide`; a smaller frame keeps its size.
    int longSide = 0;
    int shortSide = 0;
    int videoBitRate = 0; // bits a second
    int audioBitRate = 0;
    int audioSampleRate = 0;
    int audioChannels = 0; // at most; a mono source stays mono

    // The preset of that name; null for any other name.
    static const ExportPreset* named(const std::string& name);
    // The presets that can export `asset`: all of them for a readable asset with a video
    // track, none otherwise. Medium first.
    static std::vector<std::string> compatibleWith(const Asset& asset);
    // The even frame size the preset writes for a `width` x `height` source.
    void fit(int width, int height, int& outWidth, int& outHeight) const;
};

} // namespace av
