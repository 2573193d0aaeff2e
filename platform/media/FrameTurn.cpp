/*
 * Maps a display matrix to one of three turns and moves an 8-bit planar frame's samples to match,
 * plane by plane. frameTurnOf picks the turn, turnFrame checks formats and sizes and works out
 * each plane's dimensions, and turnPlane moves the samples.
 */
#include "platform/media/FrameTurn.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace av::detail {

FrameTurn frameTurnOf(double a, double b, double c, double d)
{
    if (a == 0 && b == 1 && c == -1 && d == 0)
        return FrameTurn::quarter;
    if (a == -1 && b == 0 && c == 0 && d == -1)
        return FrameTurn::half;
    if (a == 0 && b == -1 && c == 1 && d == 0)
        return FrameTurn::threeQuarters;
    return FrameTurn::none;
}

namespace {

// One plane of `width` x `height` source samples. Source rows are read in bands of a few rows
// so that the strided writes of a quarter turn stay in the cache.
void turnPlane(const uint8_t* source, int sourceStride, int width, int height, uint8_t* target, int targetStride,
    FrameTurn turn)
{
    constexpr int band = 16;
    for (int top = 0; top < height; top += band) {
        int bottom = std::min(height, top + band);
        // For each column the inner loop walks down a band of rows. Under a quarter turn those
        // samples land side by side in one target row, so writes are sequential and the band's
        // source rows stay cached.
        for (int x = 0; x < width; ++x) {
            for (int y = top; y < bottom; ++y) {
                uint8_t sample = source[size_t(y) * sourceStride + x];
                int tx, ty;
                switch (turn) {
                // Quarter turn: source (x, y) goes to column height-1-y of row x. In a 4x2 plane,
                // (0,0) lands at (1,0), the top-right of the 2-wide target.
                case FrameTurn::quarter: tx = height - 1 - y, ty = x; break;
                case FrameTurn::threeQuarters: tx = y, ty = width - 1 - x; break;
                case FrameTurn::half: tx = width - 1 - x, ty = height - 1 - y; break;
                default: tx = x, ty = y; break;
                }
                target[size_t(ty) * targetStride + tx] = sample;
            }
        }
    }
}

} // namespace

bool turnFrame(const AVFrame* source, AVFrame* target, FrameTurn turn)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(source->format));
    // turnPlane moves single bytes, so only 8-bit planar layouts pass. Equal horizontal and
    // vertical chroma shifts keep the chroma planes' proportions valid once the axes swap.
    if (!format || target->format != source->format || !(format->flags & AV_PIX_FMT_FLAG_PLANAR)
        || format->log2_chroma_w != format->log2_chroma_h || format->comp[0].depth != 8)
        return false;
    bool swap = swapsSides(turn);
    if (target->width != (swap ? source->height : source->width) || target->height != (swap ? source->width : source->height))
        return false;
    // The loop stops at the first empty plane pointer. Planes 1 and 2 are chroma, so a 1279-wide
    // 4:2:0 frame gives them 640 columns by rounding up; plane 0 and any fourth plane keep full
    // size.
    for (int plane = 0; plane < 4 && source->data[plane]; ++plane) {
        bool chroma = plane == 1 || plane == 2;
        int width = chroma ? AV_CEIL_RSHIFT(source->width, format->log2_chroma_w) : source->width;
        int height = chroma ? AV_CEIL_RSHIFT(source->height, format->log2_chroma_h) : source->height;
        turnPlane(source->data[plane], source->linesize[plane], width, height, target->data[plane],
            target->linesize[plane], turn);
    }
    return true;
}

} // namespace av::detail
