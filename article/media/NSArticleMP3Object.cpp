#include "article/media/NSArticleMP3Object.h"

#include "article/media/NSArticleFileObject.h"
#include "article/media/NSArticleFileURL.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/media/Asset.h"

#include <cmath>
#include <cstdint>

NSArticleMP3Object::NSArticleMP3Object(const std::string& fileURL)
{
    NSArticleFileURL::startAccessingSecurityScopedResource(fileURL);
    std::string path = NSArticleFileURL::pathForURL(fileURL);
    m_mp3Content = ns::FileManager::contentsOfFile(path);
    m_fileName = ns::lastPathComponent(path);
    if (auto asset = av::Asset::assetWithURL(path)) {
        av::Time length = asset->duration();
        // Whole seconds, truncated toward zero: 2.9 s is 2.
        if (length.timescale != 0)
            m_duration = float(length.value / int64_t(length.timescale));
    }
    NSArticleFileURL::stopAccessingSecurityScopedResource(fileURL);
}

std::string NSArticleMP3Object::stringForSize(std::uint64_t size)
{
    return NSArticleFileObject::stringForSize(size);
}

std::string NSArticleMP3Object::durationString() const
{
    if (m_duration == 0.0f)
        return "0";
    // A length past the range of a 32-bit count cannot come from a file; clamp rather than
    // convert out of range.
    double whole = std::isfinite(m_duration) ? std::trunc(double(m_duration)) : 0;
    whole = std::fmin(std::fmax(whole, double(INT32_MIN)), double(INT32_MAX));
    int32_t s = int32_t(whole);
    return ns::format("%02d:%02d", s / 60, s - 60 * (s / 60));
}
