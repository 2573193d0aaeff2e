#pragma once
// One track of an asset as it was probed: plain value.

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Size.h"
#include "platform/media/Time.h"

namespace av {

enum class MediaType { video, audio };

struct AssetTrack {
    int trackID = 0; // the stream's index in the container
    MediaType mediaType = MediaType::video;
    // The coded frame size in pixels, before the preferred transform; zero for sound.
    cg::Size naturalSize;
    // How the frame is to be shown, from the container's display matrix; identity when none.
    cg::AffineTransform preferredTransform;
    float nominalFrameRate = 0;
    Time duration;
};

} // namespace av
