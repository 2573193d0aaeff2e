#pragma once
// How a picture's stored pixels turn to show it upright; the platform's numbering.

#include "platform/graphics/AffineTransform.h"

namespace cg {

enum class ImageOrientation {
    up = 0,
    down = 1,           // turned 180 degrees
    left = 2,           // turned 90 degrees counter-clockwise to show
    right = 3,          // turned 90 degrees clockwise to show
    upMirrored = 4,
    downMirrored = 5,
    leftMirrored = 6,
    rightMirrored = 7,
};

// The orientation an EXIF orientation tag (1..8) names; up for anything else.
ImageOrientation orientationFromExif(int tag);
int exifFromOrientation(ImageOrientation orientation);
// Whether showing the picture swaps the stored width and height.
bool orientationSwapsSides(ImageOrientation orientation);
// Maps stored pixel coordinates (y down, width x height) onto upright ones.
AffineTransform orientationTransform(ImageOrientation orientation, double width, double height);

}
