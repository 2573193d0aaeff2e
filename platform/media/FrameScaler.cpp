#include "platform/media/FrameScaler.h"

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
    bitmap.pixels.assign(size_t(bitmap.stride()) * bitmap.height, 0);
    m_context = sws_getCachedContext(m_context, frame->width, frame->height,
        AVPixelFormat(frame->format), bitmap.width, bitmap.height, AV_PIX_FMT_BGRA, SWS_BICUBIC,
        nullptr, nullptr, nullptr);
    if (!m_context)
        return {};
    uint8_t* planes[4] = {bitmap.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {bitmap.stride(), 0, 0, 0};
    sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return bitmap;
}

} // namespace av::detail
