#pragma once
// Internal: the quarter and half turns of a video's display matrix, applied to a frame's
// pixels, so that a converted movie is stored in the shape it plays in and needs no matrix.
// Plain functions, any thread.

extern "C" {
#include <libavutil/frame.h>
}

namespace av::detail {

enum class FrameTurn {
    none,
    quarter,       // (0, 1, -1, 0): clockwise, as a phone held upright writes
    half,          // (-1, 0, 0, -1)
    threeQuarters, // (0, -1, 1, 0)
};

// The turn that the matrix's (a, b, c, d) makes, compared exactly; none for the identity and for
// every other matrix (mirrors, scales), which stays a matrix.
FrameTurn frameTurnOf(double a, double b, double c, double d);
inline bool swapsSides(FrameTurn turn) { return turn == FrameTurn::quarter || turn == FrameTurn::threeQuarters; }

// Writes `source` turned into `target`, whose format is the source's and whose size (sides
// swapped for a quarter turn) and buffers are set. Planar 8-bit formats whose chroma is
// subsampled alike both ways (4:2:0, 4:4:4); false for any other.
bool turnFrame(const AVFrame* source, AVFrame* target, FrameTurn turn);

} // namespace av::detail
