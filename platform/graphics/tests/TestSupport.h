#pragma once
// Helpers shared by the graphics tests (and the picture tests elsewhere): a scratch folder,
// snapshot output and a picture whose pixels tell where they came from.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace cgtest {

inline std::filesystem::path outputDir()
{
    auto dir = std::filesystem::path(PELK_BINARY_DIR) / "test-output" / "graphics";
    std::filesystem::create_directories(dir);
    return dir;
}

// A folder of its own for this process, removed by the caller when it likes.
inline std::filesystem::path scratchDir(const std::string& name)
{
    auto dir = std::filesystem::temp_directory_path() / ("pelk-graphics-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void saveSnapshot(const std::shared_ptr<cg::Image>& image, const std::string& name)
{
    if (auto png = cg::ImagePNGRepresentation(image))
        writeFile(outputDir() / (name + ".png"), *png);
}

inline bool near(const cg::Color& a, const cg::Color& b, double tolerance = 2.0 / 255)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
        && std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// Red follows x and green y across the whole picture, so a shrunk copy still tells where each
// of its pixels came from; `fading` takes the alpha from opaque at the top to clear at the
// bottom. Both sides are at least 2.
inline std::shared_ptr<cg::Bitmap> gradient(int width, int height, std::uint8_t blue = 0, bool fading = false)
{
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x * 255 / (width - 1));
            p[1] = std::uint8_t(y * 255 / (height - 1));
            p[2] = blue;
            p[3] = fading ? std::uint8_t(255 - y * 255 / (height - 1)) : 255;
        }
    return cg::Bitmap::fromRGBA(width, height, rgba.data(), fading);
}

}
