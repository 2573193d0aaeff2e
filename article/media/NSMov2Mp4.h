#pragma once
// Prepares videos for upload: re-encodes a movie into an MP4 file (medium quality when the
// movie allows it, else low, the index at the front for streaming) with progress reports, and
// reads a local video's upright first frame and whole-second length. No state of its own:
// every call is independent and any number of conversions may run at once.
// Threads: progress reports come from a 0.1 s timer on the run loop of the thread that
// started the conversion; the single final report comes from the export's worker thread, and
// never before a progress report still being delivered has returned. The frame and length are
// read synchronously on the calling thread. Failures: a movie no preset fits ends at once with
// (finished, 0, no error) and writes nothing; a failed export ends with the export's error;
// each failing step of reading a frame logs its own line and answers false.

#include "platform/media/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cg {
class Image;
}

// (finished, progress from 0 to 1, error): finished is false for a progress report and true
// for the one final report.
using NSMov2Mp4Handler = std::function<void(bool finished, float progress, const std::optional<av::Error>& error)>;

class NSMov2Mp4 {
public:
    // `sourceURL` is a path or "file:" address; `resultFile` the full path of the MP4 to write.
    void convertMovSourceURL(const std::string& sourceURL, const std::string& resultFile, NSMov2Mp4Handler handler);
    // `duration` is written as soon as the video opens, whatever happens next; `image` only on
    // success.
    bool mp4Information(const std::string& fileURL, std::shared_ptr<cg::Image>& image, float& duration);
    // Redraws the picture a half turn (1) or a quarter turn (2, 3) round; any other code draws
    // it unchanged. Null when the picture cannot be drawn.
    std::shared_ptr<cg::Image> rotateImage(const std::shared_ptr<cg::Image>& image, long orientation);
};
