/*
 * Connects FFmpeg to the rest of the media code: it routes FFmpeg's log into the project log,
 * wraps its allocations in unique_ptr deleters, and converts error numbers, times and display
 * matrices. It also opens a container and the decoders for its streams. MediaFile::open must
 * succeed before firstStream, stream or openDecoder are used, since each reads m_format. open also
 * installs the log routing before any FFmpeg work.
 */
#include "platform/media/MediaFile.h"

#include "platform/foundation/Log.h"

#include <glib.h>

#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace av::detail {

namespace {

// FFmpeg's messages, which it writes to standard error by default (banners, encoder
// statistics), reach the log only when they are errors. A message may come in pieces on any
// thread; each thread gathers its own until the line ends.
void logFFmpeg(void* context, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    // printPrefix carries between calls on one thread whether the next piece starts a new line, so
    // av_log_format_line2 adds its context prefix only at line starts. Text after the last newline
    // waits in pending for a later call.
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(context, level, format, args, piece, sizeof piece, &printPrefix);
    pending += piece;
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty())
            ns::logLine("FFmpeg: " + line);
    }
}

} // namespace

void routeFFmpegLog()
{
    // call_once makes concurrent first opens on several threads install the level and callback
    // exactly once.
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(logFFmpeg);
    });
}

void FormatDeleter::operator()(AVFormatContext* context) const { avformat_close_input(&context); }
void CodecDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }

FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

std::string errorString(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

Error makeError(Error::Code code, const std::string& what, int averror)
{
    // A zero error number adds nothing, so the message is just what.
    return {code, averror ? what + ": " + errorString(averror) : what};
}

Time timeInUnits(int64_t value, AVRational base)
{
    // Example: base 1/90000 keeps the count as it is, with timescale 90000. Base 1001/30000 with
    // value 30 is 1.001 s, rescaled to 1001000 with timescale AV_TIME_BASE.
    if (value == AV_NOPTS_VALUE || value < 0 || base.den <= 0)
        return {};
    if (base.num == 1)
        return {value, int32_t(base.den)};
    return {av_rescale_q(value, base, AVRational{1, AV_TIME_BASE}), AV_TIME_BASE};
}

cg::AffineTransform displayMatrixOf(const AVStream* stream)
{
    size_t size = 0;
    auto* matrix = reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t))
        return {};
    // FFmpeg keeps the container's matrix as it is written, in 16.16 fixed point, laid out as
    // the affine transform's (a b; c d; tx ty) rows.
    auto fixed = [&](int i) { return matrix[i] / 65536.0; };
    // Indices 0, 1, 3, 4, 6 and 7 skip the third column of the 3x3 matrix; a stored 0x10000 gives
    // 1.0.
    return {fixed(0), fixed(1), fixed(3), fixed(4), fixed(6), fixed(7)};
}

std::string openableLocation(const std::string& url)
{
    // g_filename_from_uri decodes percent escapes. When it refuses the address, the URL is passed
    // on unchanged.
    if (g_str_has_prefix(url.c_str(), "file:")) {
        if (gchar* path = g_filename_from_uri(url.c_str(), nullptr, nullptr)) {
            std::string result = path;
            g_free(path);
            return result;
        }
    }
    return url;
}

std::unique_ptr<MediaFile> MediaFile::open(const std::string& url, Error& error, const std::atomic<bool>* interrupt)
{
    routeFFmpegLog();
    if (url.empty()) {
        error = {Error::Code::invalidArgument, "no address"};
        return nullptr;
    }
    std::string location = openableLocation(url);
    AVFormatContext* context = avformat_alloc_context();
    if (interrupt) {
        // FFmpeg polls this during blocking I/O, and a return of 1 makes the pending operation
        // fail. A set flag therefore ends opening, probing and every later read on this context.
        context->interrupt_callback.callback = [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; };
        context->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(interrupt);
    }
    AVDictionary* options = nullptr;
    // An unreachable server must not hold the caller for FFmpeg's default of minutes.
    av_dict_set(&options, "rw_timeout", "15000000", 0);
    // rw_timeout is in microseconds, so this is 15 seconds. On failure avformat_open_input frees
    // the context itself, which is why MediaFile adopts it only after success.
    int result = avformat_open_input(&context, location.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = makeError(Error::Code::cannotOpen, "cannot open " + url, result);
        return nullptr;
    }
    auto file = std::unique_ptr<MediaFile>(new MediaFile);
    // The context is owned before probing, so a failed avformat_find_stream_info closes the input
    // when file is dropped.
    file->m_format.reset(context);
    if ((result = avformat_find_stream_info(context, nullptr)) < 0) {
        error = makeError(Error::Code::cannotOpen, "cannot read " + url, result);
        return nullptr;
    }
    return file;
}

int MediaFile::firstStream(AVMediaType type) const
{
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVStream* stream = m_format->streams[i];
        // A cover picture is a video stream of one frame, not a video track.
        if (stream->codecpar->codec_type == type && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            && avcodec_find_decoder(stream->codecpar->codec_id))
            return int(i);
    }
    return -1;
}

CodecPtr MediaFile::openDecoder(int streamIndex, Error& error, bool oneFrame) const
{
    AVStream* stream = m_format->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = {Error::Code::cannotDecode, "no decoder for stream " + std::to_string(streamIndex)};
        return nullptr;
    }
    CodecPtr decoder(avcodec_alloc_context3(codec));
    int result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (result >= 0) {
        // pkt_timebase lets the decoder read packet times in the stream's units; thread_count 0
        // lets FFmpeg choose.
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = 0;
        if (oneFrame)
            decoder->thread_type = FF_THREAD_SLICE;
        result = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (result < 0) {
        error = makeError(Error::Code::cannotDecode, "cannot open the decoder", result);
        return nullptr;
    }
    return decoder;
}

} // namespace av::detail
