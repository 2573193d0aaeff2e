#pragma once
// Internal: one opened container (FFmpeg's demuxer) and the decoders of its streams. Each user
// (asset probe, image generator, export, player) opens its own, so none shares decoder state
// with another thread. Fails with an Error when the address cannot be opened or probed.

#include "platform/graphics/AffineTransform.h"
#include "platform/media/Error.h"
#include "platform/media/Time.h"

#include <atomic>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace av::detail {

struct FormatDeleter { void operator()(AVFormatContext* context) const; };
struct CodecDeleter { void operator()(AVCodecContext* context) const; };
struct FrameDeleter { void operator()(AVFrame* frame) const; };
struct PacketDeleter { void operator()(AVPacket* packet) const; };
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

FramePtr makeFrame();
PacketPtr makePacket();

// Has FFmpeg's own messages go to the project's log, errors only (once per process; opening a
// file does it).
void routeFFmpegLog();

// FFmpeg's message for an error number.
std::string errorString(int averror);
Error makeError(Error::Code code, const std::string& what, int averror);

// A count of `base` units as a Time, in those units when they fit a 32-bit timescale; an
// unknown or negative count is an unknown time.
Time timeInUnits(int64_t value, AVRational base);

// The stream's display matrix as (a b; c d; tx ty); identity when it has none.
cg::AffineTransform displayMatrixOf(const AVStream* stream);

// What FFmpeg is to open: a path for file addresses ("file://" decoded), the address itself
// for network ones, and a plain path as it stands.
std::string openableLocation(const std::string& url);

class MediaFile {
public:
    // Null with `error` filled when the address cannot be opened or probed. While `interrupt`
    // (when given) is set, every read gives up at once: a stalled server cannot hold a thread
    // that is asked to stop.
    static std::unique_ptr<MediaFile> open(const std::string& url, Error& error,
        const std::atomic<bool>* interrupt = nullptr);

    AVFormatContext* format() const { return m_format.get(); }
    // The first stream of the type that has a decoder here; -1 when none.
    int firstStream(AVMediaType type) const;
    AVStream* stream(int index) const { return m_format->streams[index]; }
    // A decoder for the stream, opened with FFmpeg's automatic thread count. Frame threads
    // decode many frames at once but give the first only once each has one (eight frames
    // decoded for one picture): `oneFrame` keeps to threads within a frame.
    // Null with `error` filled when the stream has no usable decoder.
    CodecPtr openDecoder(int streamIndex, Error& error, bool oneFrame = false) const;

private:
    std::unique_ptr<AVFormatContext, FormatDeleter> m_format;
};

} // namespace av::detail
