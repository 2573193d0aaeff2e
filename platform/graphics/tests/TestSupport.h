#pragma once
// Helpers shared by the graphics tests: a scratch folder and snapshot output.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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

}
