/*
 * Produces a bitmap of the video frame on screen at a given time, opening the asset's file anew
 * for each call. copyCGImageAtTime turns the time into the first video stream's units and opens a
 * decoder. decodeFrameAt then seeks to the key frame before the target and decodes forward. The
 * frame found is converted to a bitmap and, when appliesPreferredTransform is set, turned by the
 * first video track's preferred transform. Failures travel through the optional out-parameter.
 */
#include "platform/media/AssetImageGenerator.h"

#include "platform/media/FrameScaler.h"
#include "platform/media/MediaFile.h"

namespace av {

using namespace detail;

std::shared_ptr<AssetImageGenerator> AssetImageGenerator::assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset)
{
    if (!asset)
        return nullptr;
    return std::make_shared<AssetImageGenerator>(std::move(asset));
}

AssetImageGenerator::AssetImageGenerator(std::shared_ptr<Asset> asset)
    : m_asset(std::move(asset))
{
}

namespace {

// Decodes from the key frame before `target` (in stream units) up to the frame on screen at
// `target`: the last one that starts at or before it, or the first one when none does.
FramePtr decodeFrameAt(MediaFile& file, int streamIndex, AVCodecContext* decoder, int64_t target, Error& error)
{
    // A target of zero or less is decoded from where the freshly opened file stands, without
    // seeking.
    if (target > 0)
        av_seek_frame(file.format(), streamIndex, target, AVSEEK_FLAG_BACKWARD);
    FramePtr shown;
    FramePtr frame = makeFrame();
    PacketPtr packet = makePacket();
    bool draining = false;
    for (;;) {
        int result = avcodec_receive_frame(decoder, frame.get());
        if (result == 0) {
            int64_t begin = frame->best_effort_timestamp;
            // This frame starts after the target, so the previous one is on screen; with none
            // before it, this first frame is returned.
            if (begin != AV_NOPTS_VALUE && begin > target)
                return shown ? std::move(shown) : std::move(frame);
            shown = std::move(frame);
            frame = makeFrame();
            // A frame whose duration reaches past the target is the answer without decoding the
            // next; without a duration, the next frame's start decides.
            if (begin != AV_NOPTS_VALUE && shown->pkt_duration > 0 && begin + shown->pkt_duration > target)
                return shown;
            continue;
        }
        if (result == AVERROR_EOF)
            break;
        if (result != AVERROR(EAGAIN)) {
            error = makeError(Error::Code::cannotDecode, "cannot decode the video", result);
            // A decode failure returns the last good frame, if any, with the error set; the caller
            // then uses the frame.
            return shown;
        }
        // Already drained and the decoder wants more: nothing is left.
        if (draining)
            break;
        result = av_read_frame(file.format(), packet.get());
        if (result < 0) {
            // End of input or a read error: a null packet makes the decoder give out the frames it
            // still holds, so a time past the end yields the last frame.
            draining = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex)
            avcodec_send_packet(decoder, packet.get());
        av_packet_unref(packet.get());
    }
    if (!shown)
        error = {Error::Code::cannotDecode, "the video holds no frame"};
    return shown;
}

} // namespace

std::shared_ptr<cg::Bitmap> AssetImageGenerator::copyCGImageAtTime(Time time, Time* actualTime, std::optional<Error>* error)
{
    // The error is written only when the caller passed somewhere to put it.
    auto fail = [&](Error failure) -> std::shared_ptr<cg::Bitmap> {
        if (error)
            *error = std::move(failure);
        return nullptr;
    };
    Error failure;
    auto file = MediaFile::open(m_asset->URL(), failure);
    if (!file)
        return fail(failure);
    int streamIndex = file->firstStream(AVMEDIA_TYPE_VIDEO);
    if (streamIndex < 0)
        return fail({Error::Code::noMedia, m_asset->URL() + " holds no video"});
    AVStream* stream = file->stream(streamIndex);
    int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // Example: 2 s with a 1/90000 time base and a start of 0 gives a target of 180000.
    int64_t target = start + av_rescale_q(int64_t(time.seconds() * AV_TIME_BASE), AVRational{1, AV_TIME_BASE}, stream->time_base);
    // The first frame (the thumbnail's) is one frame to decode; a later one a run of them.
    CodecPtr decoder = file->openDecoder(streamIndex, failure, target <= start);
    if (!decoder)
        return fail(failure);
    failure = {};
    FramePtr frame = decodeFrameAt(*file, streamIndex, decoder.get(), target, failure);
    if (!frame)
        return fail(failure);
    if (actualTime) {
        // Measured from the stream's start; a frame without a timestamp counts as at the start,
        // time zero.
        int64_t shownAt = frame->best_effort_timestamp == AV_NOPTS_VALUE ? start : frame->best_effort_timestamp;
        *actualTime = timeInUnits(shownAt - start, stream->time_base);
    }
    FrameScaler scaler;
    VideoFrame bitmap = scaler.toVideoFrame(frame.get());
    if (bitmap.empty())
        return fail({Error::Code::cannotDecode, "cannot convert the frame"});
    if (appliesPreferredTransform) {
        auto tracks = m_asset->tracksWithMediaType(MediaType::video);
        if (!tracks.empty())
            bitmap = bitmap.transformed(tracks.front().preferredTransform);
    }
    return bitmap.toCGBitmap();
}

} // namespace av
