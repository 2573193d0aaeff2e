#include "platform/media/FrameScaler.h"

#include "platform/media/MediaFile.h"

#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace av::detail {

FrameScaler::~FrameScaler() { sws_freeContext(m_context); }

bool FrameScaler::scale(const AVFrame* source, AVFrame* target)
{
    m_context = sws_getCachedContext(m_context, source->width, source->height,
        AVPixelFormat(source->format), target->width, target->height, AVPixelFormat(target->format),
        SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_context)
        return false;
    return sws_scale(m_context, source->data, source->linesize, 0, source->height, target->data,
               target->linesize) > 0;
}

VideoFrame FrameScaler::toVideoFrame(const AVFrame* frame, int width, int height)
{
    VideoFrame bitmap;
    bitmap.width = width > 0 ? width : frame->width;
    bitmap.height = height > 0 ? height : frame->height;
    if (bitmap.empty())
        return {};
    // The scaler's vector code writes whole blocks of pixels past a row's end (a 360-wide row
    // took 368), so it writes into a frame laid out by FFmpeg for it and the rows are copied.
    FramePtr scaled = makeFrame();
    scaled->format = AV_PIX_FMT_BGRA;
    scaled->width = bitmap.width;
    scaled->height = bitmap.height;
    if (av_frame_get_buffer(scaled.get(), 0) < 0 || !scale(frame, scaled.get()))
        return {};
    bitmap.pixels.resize(size_t(bitmap.stride()) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(&bitmap.pixels[size_t(y) * bitmap.stride()], scaled->data[0] + size_t(y) * scaled->linesize[0],
            size_t(bitmap.stride()));
    return bitmap;
}

} // namespace av::detail
