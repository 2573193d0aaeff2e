#pragma once
// Internal: turns decoded frames into VideoFrames (or into another size and pixel format for the
// encoder) with libswscale. One per thread; keeps its converter between frames of one size.

#include "platform/media/VideoFrame.h"

extern "C" {
#include <libavutil/frame.h>
}

struct SwsContext;

namespace av::detail {

class FrameScaler {
public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // The frame at its own size (or `width` x `height` when given) as a VideoFrame.
    VideoFrame toVideoFrame(const AVFrame* frame, int width = 0, int height = 0);
    // Fills `target`, whose size and pixel format are set and whose buffers are allocated.
    bool scale(const AVFrame* source, AVFrame* target);

private:
    SwsContext* m_context = nullptr;
};

} // namespace av::detail
