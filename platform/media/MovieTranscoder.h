#pragma once
// Internal: the export's work, on the calling (worker) thread. Demuxes the source, decodes its
// first video and first sound stream, scales and resamples them to the preset, encodes H.264
// (another MPEG-4 video encoder when this FFmpeg has none) and AAC, and muxes MPEG-4 into a
// temporary file that replaces the output at the end. Progress is the share of the source's
// length encoded so far; a set cancel flag stops it at the next packet.

#include "platform/media/Error.h"
#include "platform/media/ExportPreset.h"

#include <atomic>
#include <optional>
#include <string>

namespace av::detail {

class MovieTranscoder {
public:
    MovieTranscoder(const ExportPreset& preset, bool faststart, std::atomic<float>& progress,
        const std::atomic<bool>& cancelled);
    // Null on success.
    std::optional<Error> run(const std::string& sourceURL, const std::string& outputPath);
    // Whether `name` is that of a temporary file `run` writes beside an output.
    static bool isPartialName(const std::string& name);

private:
    const ExportPreset& m_preset;
    bool m_faststart;
    std::atomic<float>& m_progress;
    const std::atomic<bool>& m_cancelled;
};

} // namespace av::detail
