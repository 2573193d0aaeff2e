#pragma once
// Whole-bitmap pixel work that Cairo does slowly: the eight orientations as exact pixel moves
// (Cairo turns a picture through its general transform path, 1.5 s for 24 megapixels), and
// shrinking by a whole factor as box averages, which costs one pass over the pixels and lets a
// later filtered draw work on a picture near its final size. Any thread.
// Fails by returning nullptr (no bitmap, a factor below 1, a surface Cairo cannot make).

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageOrientation.h"

#include <memory>

namespace cg {

class BitmapTransform {
public:
    // The pixels as a picture of that orientation shows them upright; the sides swap for the
    // left and right orientations. The bitmap itself for up.
    static std::shared_ptr<Bitmap> oriented(const std::shared_ptr<Bitmap>& bitmap, ImageOrientation orientation);
    // Every `factor` x `factor` block averaged into one pixel: ceil(width / factor) x
    // ceil(height / factor), the blocks on the right and bottom edges averaged over what they
    // cover. The bitmap itself for a factor of 1.
    static std::shared_ptr<Bitmap> reduced(const std::shared_ptr<Bitmap>& bitmap, int factor);
    // The whole factor to shrink `from` pixels by on the way to `to` pixels, leaving at most
    // twice the final size for a filtered draw: 1 when it is not even halved.
    static int reductionFactor(double from, double to);
};

}
