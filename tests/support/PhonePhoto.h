// A photo as a phone takes it, for the tests and benchmarks of pictures in real amounts.
#pragma once

#include "platform/foundation/Forward.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

// A JPEG of a gradient under grain, so that it compresses as a real photo does (a few MB at
// 4032 x 3024) and costs libjpeg what a real one costs; `seed` makes each one different.
inline ns::Bytes phonePhoto(unsigned seed, int width = 4032, int height = 3024)
{
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    std::minstd_rand grain(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(std::size_t(y) * width + x) * 4];
            const int noise = int(grain() % 24);
            p[0] = std::uint8_t(std::min(255, 200 * x / width + noise));
            p[1] = std::uint8_t(std::min(255, 200 * y / height + noise));
            p[2] = std::uint8_t((seed * 37 + noise) % 256);
            p[3] = 255;
        }
    auto bitmap = cg::Bitmap::fromRGBA(width, height, rgba.data(), false);
    return cg::ImageCodec::encodeJPEG(*bitmap, 0.9).value_or(ns::Bytes {});
}

}
