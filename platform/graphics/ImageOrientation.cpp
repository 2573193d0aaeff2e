/*
 * Converts between EXIF orientation tags and the platform's orientation values, and gives each
 * orientation's geometry: whether showing it swaps the sides, and the affine transform from stored
 * pixels to upright ones. The two conversions undo each other on tags 1 to 8.
 */
#include "platform/graphics/ImageOrientation.h"

namespace cg {

ImageOrientation orientationFromExif(int tag)
{
    switch (tag) {
    case 2: return ImageOrientation::upMirrored;
    case 3: return ImageOrientation::down;
    case 4: return ImageOrientation::downMirrored;
    case 5: return ImageOrientation::leftMirrored;
    case 6: return ImageOrientation::right;
    case 7: return ImageOrientation::rightMirrored;
    case 8: return ImageOrientation::left;
    // Tag 1 and every tag outside 2 to 8, including 0 and negatives, read as up.
    default: return ImageOrientation::up;
    }
}

int exifFromOrientation(ImageOrientation o)
{
    switch (o) {
    case ImageOrientation::up: return 1;
    case ImageOrientation::upMirrored: return 2;
    case ImageOrientation::down: return 3;
    case ImageOrientation::downMirrored: return 4;
    case ImageOrientation::leftMirrored: return 5;
    case ImageOrientation::right: return 6;
    case ImageOrientation::rightMirrored: return 7;
    case ImageOrientation::left: return 8;
    }
    // Reached only for a value that is none of the named members; such a value counts as tag 1.
    return 1;
}

bool orientationSwapsSides(ImageOrientation o)
{
    return o == ImageOrientation::left || o == ImageOrientation::right
        || o == ImageOrientation::leftMirrored || o == ImageOrientation::rightMirrored;
}

AffineTransform orientationTransform(ImageOrientation o, double w, double h)
{
    switch (o) {
    case ImageOrientation::up: return {};
    // The coefficients map (x, y) to (a x + c y + tx, b x + d y + ty), so this sends (x, y) to (w
    // - x, h - y): with w 4 and h 3, (0, 0) lands on (4, 3).
    case ImageOrientation::down: return {-1, 0, 0, -1, w, h};
    case ImageOrientation::right: return {0, 1, -1, 0, h, 0};  // (x, y) -> (h - y, x)
    case ImageOrientation::left: return {0, -1, 1, 0, 0, w};   // (x, y) -> (y, w - x)
    case ImageOrientation::upMirrored: return {-1, 0, 0, 1, w, 0};
    case ImageOrientation::downMirrored: return {1, 0, 0, -1, 0, h};
    case ImageOrientation::leftMirrored: return {0, 1, 1, 0, 0, 0};  // (x, y) -> (y, x)
    // (x, y) goes to (h - y, w - x), so the upright picture is h wide and w high, matching
    // orientationSwapsSides.
    case ImageOrientation::rightMirrored: return {0, -1, -1, 0, h, w};
    }
    return {};
}

}
