/*
 * Converts one source into an MPEG-4 file with H.264 (or MPEG-4 part 2) video and AAC sound, taken
 * from the source's first usable video and audio streams. MovieTranscoder::run makes a uniquely
 * named partial file beside the output, has a Job fill it, and renames it into place only when the
 * Job succeeds. The Job opens the input and sets up the encoders. It then reads packets and passes
 * each one through the decoder into the encoder and muxer: video via the scaler and an optional
 * pixel turn, sound via the resampler and a sample FIFO. At the end it drains the decoders,
 * flushes the encoders and writes the trailer, sharing progress and cancellation with the caller
 * through atomics.
 */
#include "platform/media/MovieTranscoder.h"

#include "platform/foundation/FileManager.h"
#include "platform/media/FrameScaler.h"
#include "platform/media/FrameTurn.h"
#include "platform/media/MediaFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace av::detail {

namespace {

// The output's I/O is closed only when it was opened. After a finished run pb is already null, so
// only the context is freed.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// Prefers libx264 by name, then any H.264 encoder, then MPEG-4 part 2. Returns null when none is
// available, which openVideo reports.
const AVCodec* videoEncoder()
{
    if (const AVCodec* codec = avcodec_find_encoder_by_name("libx264"))
        return codec;
    if (const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264))
        return codec;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// A display matrix that is no plain turn (a mirror, a scale), with its translation redone for
// the new frame size.
void copyDisplayMatrix(const AVStream* source, AVStream* target, int width, int height)
{
    cg::AffineTransform m = displayMatrixOf(source);
    if (m.isIdentity())
        return;
    auto* copy = reinterpret_cast<int32_t*>(av_stream_new_side_data(target, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    if (!copy)
        return;
    size_t size = 0;
    // The copy keeps the source's other entries, third column included; only the translation is
    // replaced below.
    std::memcpy(copy, av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size), 9 * sizeof(int32_t));
    // The translation becomes minus the smallest corner of the transformed frame, so the picture
    // starts at the origin. A horizontal mirror (a=-1, b=0, c=0, d=1) on 640x480 gives xs = {0,
    // -640, 0, -640} and ys = {0, 0, 480, 480}, so tx = 640 and ty = 0, stored as 640 * 65536.
    double xs[] = {0, m.a * width, m.c * height, m.a * width + m.c * height};
    double ys[] = {0, m.b * width, m.d * height, m.b * width + m.d * height};
    copy[6] = int32_t(std::lround(-*std::min_element(xs, xs + 4) * 65536));
    copy[7] = int32_t(std::lround(-*std::min_element(ys, ys + 4) * 65536));
}

// Holds one export's state for a single run call. It keeps references to the caller's preset and
// atomics, which must outlive it.
class Job {
public:
    Job(const ExportPreset& preset, std::atomic<float>& progress, const std::atomic<bool>& cancelled)
        : m_preset(preset), m_progress(progress), m_cancelled(cancelled) {}
    // The codec and format contexts are freed by their deleters; the resampler and FIFO are raw
    // pointers and are freed here.
    ~Job()
    {
        swr_free(&m_resampler);
        if (m_fifo)
            av_audio_fifo_free(m_fifo);
    }

    std::optional<Error> run(const std::string& sourceURL, const std::string& path, bool faststart);

private:
    std::optional<Error> openVideo();
    std::optional<Error> openAudio();
    std::optional<Error> decodeAndEncode(int streamIndex, AVPacket* packet);
    std::optional<Error> encodeVideo(AVFrame* frame);
    std::optional<Error> encodeAudio(AVFrame* frame, bool flush);
    std::optional<Error> sendToEncoder(AVCodecContext* encoder, AVStream* stream, AVFrame* frame);
    void reportProgress(int64_t pts, AVRational base);

    const ExportPreset& m_preset;
    std::atomic<float>& m_progress;
    const std::atomic<bool>& m_cancelled;
    std::unique_ptr<MediaFile> m_input;
    std::unique_ptr<AVFormatContext, OutputDeleter> m_output;
    int m_videoIndex = -1, m_audioIndex = -1;
    CodecPtr m_videoDecoder, m_audioDecoder, m_videoEncoder, m_audioEncoder;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    FrameScaler m_scaler;
    // Uses the encoder's pixel format in the stored, unturned shape. m_turned has the encoder's
    // own width and height.
    FramePtr m_scaled;
    // A quarter, half or three-quarter turn of the source's matrix is made in the pixels: the
    // movie is stored as it is shown, and sized and recorded in that shape.
    FrameTurn m_turn = FrameTurn::none;
    FramePtr m_turned;
    // The last video time given to the encoder, in its time base; AV_NOPTS_VALUE until the first
    // frame.
    int64_t m_lastVideoPts = AV_NOPTS_VALUE;
    // Each frame's duration by its time, for the packet the encoder makes of it: the muxer
    // takes a sample's length from its packet, and the last one has no next to go by.
    std::map<int64_t, int64_t> m_videoDurations;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    // The number of sound samples sent to the encoder so far, which serves as each chunk's time in
    // 1/sample_rate units.
    int64_t m_audioSamples = 0;
    // The source length in seconds from the container. It is 0 when unknown, which turns progress
    // reporting off.
    double m_duration = 0;
};

std::optional<Error> Job::openVideo()
{
    Error error;
    if (!(m_videoDecoder = m_input->openDecoder(m_videoIndex, error)))
        return error;
    AVStream* source = m_input->stream(m_videoIndex);
    const AVCodec* codec = videoEncoder();
    if (!codec)
        return Error{Error::Code::cannotEncode, "no MPEG-4 video encoder"};
    m_videoEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = m_videoEncoder.get();
    cg::AffineTransform matrix = displayMatrixOf(source);
    m_turn = frameTurnOf(matrix.a, matrix.b, matrix.c, matrix.d);
    bool swap = swapsSides(m_turn);
    int width = source->codecpar->width, height = source->codecpar->height;
    // The preset fits the displayed shape. A 1920x1080 source with a quarter turn is fitted as
    // 1080x1920, and the encoder is opened at that size.
    m_preset.fit(swap ? height : width, swap ? width : height, encoder->width, encoder->height);
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    AVRational aspect = source->codecpar->sample_aspect_ratio;
    // Swapping the axes also swaps the pixel shape: a 4:3 sample aspect becomes 3:4, while an
    // unknown aspect (num 0) is kept.
    encoder->sample_aspect_ratio = swap && aspect.num > 0 ? AVRational{aspect.den, aspect.num} : aspect;
    AVRational rate = av_guess_frame_rate(m_input->format(), source, nullptr);
    // An unknown rate counts as 30 frames per second. When the source's units are too fine, for
    // example 1/90000, the time base below becomes one frame period, such as 1/30.
    encoder->framerate = rate.num ? rate : AVRational{30, 1};
    // The source's own units keep its frame times exact; MPEG-4 part 2 allows no finer than 1/65535.
    encoder->time_base = source->time_base.den <= 65535 ? source->time_base : av_inv_q(encoder->framerate);
    encoder->bit_rate = m_preset.videoBitRate;
    encoder->thread_count = 0;
    // Formats with global headers need the codec headers in extradata, and this must be requested
    // before the encoder opens.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::strcmp(codec->name, "libx264") == 0)
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0)
        return makeError(Error::Code::cannotEncode, "cannot open the video encoder", result);
    // The stream is made after the encoder opens, so its parameters copy the opened encoder's
    // extradata and final settings. Writing the header may still change the stream's time base.
    m_videoStream = avformat_new_stream(m_output.get(), nullptr);
    avcodec_parameters_from_context(m_videoStream->codecpar, encoder);
    m_videoStream->time_base = encoder->time_base;
    // A turned source is written without a matrix, since the turn is in the pixels; otherwise a
    // mirror or scale is carried over.
    if (m_turn == FrameTurn::none)
        copyDisplayMatrix(source, m_videoStream, encoder->width, encoder->height);
    // Scaled as stored, then turned.
    auto frameOf = [&](int frameWidth, int frameHeight) {
        FramePtr frame = makeFrame();
        frame->format = encoder->pix_fmt;
        frame->width = frameWidth;
        frame->height = frameHeight;
        // Returns null when the buffer cannot be allocated, which the check below reports.
        return av_frame_get_buffer(frame.get(), 0) < 0 ? nullptr : std::move(frame);
    };
    m_scaled = frameOf(swap ? encoder->height : encoder->width, swap ? encoder->width : encoder->height);
    if (m_turn != FrameTurn::none)
        m_turned = frameOf(encoder->width, encoder->height);
    if (!m_scaled || (m_turn != FrameTurn::none && !m_turned))
        return Error{Error::Code::cannotEncode, "out of memory"};
    return std::nullopt;
}

std::optional<Error> Job::openAudio()
{
    Error error;
    if (!(m_audioDecoder = m_input->openDecoder(m_audioIndex, error)))
        return error;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return Error{Error::Code::cannotEncode, "no AAC encoder"};
    m_audioEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* encoder = m_audioEncoder.get();
    AVCodecContext* decoder = m_audioDecoder.get();
    // An unspecified source layout is replaced by the default for its channel count, so the
    // resampler has one. The encoder never gets more channels than the source: a preset of 2 with
    // a 6-channel source gives stereo, and a mono source stays mono.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
    av_channel_layout_default(&encoder->ch_layout, std::min(m_preset.audioChannels, decoder->ch_layout.nb_channels));
    encoder->sample_rate = m_preset.audioSampleRate;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = m_preset.audioBitRate;
    // The time base is one sample, so a chunk's time is the count of samples before it.
    encoder->time_base = {1, encoder->sample_rate};
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder, codec, nullptr);
    if (result < 0)
        return makeError(Error::Code::cannotEncode, "cannot open the sound encoder", result);
    m_audioStream = avformat_new_stream(m_output.get(), nullptr);
    avcodec_parameters_from_context(m_audioStream->codecpar, encoder);
    m_audioStream->time_base = encoder->time_base;
    // Converts layout, sample format and rate in one step, from the decoder's settings to the
    // encoder's.
    result = swr_alloc_set_opts2(&m_resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
        &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    if (result < 0 || (result = swr_init(m_resampler)) < 0)
        return makeError(Error::Code::cannotEncode, "cannot resample the sound", result);
    // Holds converted samples until a whole encoder frame is ready. 4096 is only the initial size,
    // since writes grow it.
    m_fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096);
    return std::nullopt;
}

void Job::reportProgress(int64_t pts, AVRational base)
{
    if (m_duration <= 0 || pts == AV_NOPTS_VALUE)
        return;
    // Example: pts 360 in 1/30 units is 12 s, which is 0.2 of a 60 s source. The clamp keeps
    // progress from going back.
    double done = pts * av_q2d(base) / m_duration;
    // Complete only once the file is.
    m_progress = float(std::clamp(done, double(m_progress.load()), 0.99));
}

std::optional<Error> Job::sendToEncoder(AVCodecContext* encoder, AVStream* stream, AVFrame* frame)
{
    // A null frame starts draining. EOF from a repeated null send is tolerated.
    int result = avcodec_send_frame(encoder, frame);
    if (result < 0 && result != AVERROR_EOF)
        return makeError(Error::Code::cannotEncode, "cannot encode", result);
    PacketPtr packet = makePacket();
    // Every ready packet is written. EAGAIN (more input needed) and EOF (fully drained) end the
    // loop normally.
    while ((result = avcodec_receive_packet(encoder, packet.get())) == 0) {
        if (stream == m_videoStream) {
            // The lookup happens before rescaling, because the map is keyed by times in the
            // encoder time base. Each entry is erased once used, so the map holds only frames
            // still inside the encoder.
            auto duration = m_videoDurations.find(packet->pts);
            if (duration != m_videoDurations.end()) {
                packet->duration = duration->second;
                m_videoDurations.erase(duration);
            }
        }
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if ((result = av_interleaved_write_frame(m_output.get(), packet.get())) < 0)
            return makeError(Error::Code::cannotSave, "cannot write the movie", result);
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        return makeError(Error::Code::cannotEncode, "cannot encode", result);
    return std::nullopt;
}

std::optional<Error> Job::encodeVideo(AVFrame* frame)
{
    // A null frame flushes the video encoder; run does this once, after the decoders are drained.
    if (!frame)
        return sendToEncoder(m_videoEncoder.get(), m_videoStream, nullptr);
    AVStream* source = m_input->stream(m_videoIndex);
    int64_t start = source->start_time == AV_NOPTS_VALUE ? 0 : source->start_time;
    int64_t pts = frame->best_effort_timestamp;
    // Times are made relative to the stream start and then rescaled. With a source base of 1/90000
    // and an encoder base of 1001/30000, a best-effort time of 3003 becomes tick 1. A frame
    // without a time follows the previous one.
    pts = pts == AV_NOPTS_VALUE ? m_lastVideoPts + 1 : av_rescale_q(pts - start, source->time_base, m_videoEncoder->time_base);
    // The encoder refuses times that do not rise.
    if (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts)
        pts = m_lastVideoPts + 1;
    m_lastVideoPts = pts;
    // The source's own duration of the frame; a frame without one lasts one frame period.
    int64_t duration = frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, source->time_base, m_videoEncoder->time_base)
                                               : av_rescale_q(1, av_inv_q(m_videoEncoder->framerate), m_videoEncoder->time_base);
    // With a time base of one frame period, the fallback duration is 1; the max keeps every
    // duration at least one tick.
    m_videoDurations[pts] = std::max<int64_t>(duration, 1);
    // The encoder may still hold a reference to the previous frame's buffer. Making the frame
    // writable gives a fresh buffer instead of overwriting that frame.
    int result = av_frame_make_writable(m_scaled.get());
    if (result < 0 || !m_scaler.scale(frame, m_scaled.get()))
        return Error{Error::Code::cannotEncode, "cannot scale the video"};
    AVFrame* encoded = m_scaled.get();
    // Scaling comes first, so the scaler works in the stored shape and turnFrame gets sizes
    // already swapped to match.
    if (m_turn != FrameTurn::none) {
        if (av_frame_make_writable(m_turned.get()) < 0 || !turnFrame(m_scaled.get(), m_turned.get(), m_turn))
            return Error{Error::Code::cannotEncode, "cannot turn the video"};
        encoded = m_turned.get();
    }
    encoded->pts = pts;
    reportProgress(pts, m_videoEncoder->time_base);
    return sendToEncoder(m_videoEncoder.get(), m_videoStream, encoded);
}

std::optional<Error> Job::encodeAudio(AVFrame* frame, bool flush)
{
    AVCodecContext* encoder = m_audioEncoder.get();
    if (frame || flush) {
        // swr_get_out_samples bounds what the resampler can return for these input samples plus
        // what it has buffered. With no frame, it covers only the buffered remainder.
        int capacity = frame ? int(swr_get_out_samples(m_resampler, frame->nb_samples)) : int(swr_get_out_samples(m_resampler, 0));
        if (capacity > 0) {
            uint8_t** planes = nullptr;
            av_samples_alloc_array_and_samples(&planes, nullptr, encoder->ch_layout.nb_channels, capacity, encoder->sample_fmt, 0);
            // During flush, a null input drains the resampler's delayed samples.
            int converted = swr_convert(m_resampler, planes, capacity,
                frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, frame ? frame->nb_samples : 0);
            if (converted > 0)
                av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(planes), converted);
            av_freep(&planes[0]);
            av_freep(&planes);
        }
    }
    // frame_size is set by an encoder that wants fixed-size frames; 0 falls back to 1024.
    int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    // Full chunks are sent as soon as they fill; a final partial chunk is sent only during flush.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        FramePtr chunk = makeFrame();
        chunk->nb_samples = frameSize;
        chunk->format = encoder->sample_fmt;
        chunk->sample_rate = encoder->sample_rate;
        av_channel_layout_copy(&chunk->ch_layout, &encoder->ch_layout);
        if (av_frame_get_buffer(chunk.get(), 0) < 0)
            return Error{Error::Code::cannotEncode, "out of memory"};
        int available = av_audio_fifo_size(m_fifo);
        int taken = av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(chunk->data), std::min(available, frameSize));
        // The last chunk is padded with silence where the encoder wants whole frames.
        if (taken < frameSize) {
            if (encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)
                chunk->nb_samples = taken;
            else
                av_samples_set_silence(chunk->data, taken, frameSize - taken, encoder->ch_layout.nb_channels, encoder->sample_fmt);
        }
        // The time is the running sample count: chunks of 1024 get times 0, 1024, 2048, and so on.
        chunk->pts = m_audioSamples;
        m_audioSamples += chunk->nb_samples;
        if (auto error = sendToEncoder(encoder, m_audioStream, chunk.get()))
            return error;
    }
    if (flush)
        return sendToEncoder(encoder, m_audioStream, nullptr);
    // Sound drives progress only when there is no video.
    if (m_videoIndex < 0)
        reportProgress(m_audioSamples, encoder->time_base);
    return std::nullopt;
}

std::optional<Error> Job::decodeAndEncode(int streamIndex, AVPacket* packet)
{
    bool video = streamIndex == m_videoIndex;
    AVCodecContext* decoder = video ? m_videoDecoder.get() : m_audioDecoder.get();
    // A null packet puts the decoder into draining, and the loop below then receives frames until
    // EOF.
    int result = avcodec_send_packet(decoder, packet);
    // A damaged packet is skipped, as players do; the stream goes on.
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF && result != AVERROR_INVALIDDATA)
        return makeError(Error::Code::cannotDecode, "cannot decode", result);
    FramePtr frame = makeFrame();
    // Each decoded frame goes straight on to the encoder path. It is then unreferenced so the same
    // AVFrame can receive the next one.
    while ((result = avcodec_receive_frame(decoder, frame.get())) == 0) {
        if (auto error = video ? encodeVideo(frame.get()) : encodeAudio(frame.get(), false))
            return error;
        av_frame_unref(frame.get());
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF && result != AVERROR_INVALIDDATA)
        return makeError(Error::Code::cannotDecode, "cannot decode", result);
    return std::nullopt;
}

std::optional<Error> Job::run(const std::string& sourceURL, const std::string& path, bool faststart)
{
    Error error;
    // The cancel flag doubles as the input's interrupt, so setting it also ends a stalled read.
    if (!(m_input = MediaFile::open(sourceURL, error, &m_cancelled)))
        return error;
    AVFormatContext* input = m_input->format();
    m_videoIndex = m_input->firstStream(AVMEDIA_TYPE_VIDEO);
    m_audioIndex = m_input->firstStream(AVMEDIA_TYPE_AUDIO);
    if (m_videoIndex < 0 && m_audioIndex < 0)
        return Error{Error::Code::noMedia, sourceURL + " holds no video or sound"};
    m_duration = input->duration > 0 ? input->duration / double(AV_TIME_BASE) : 0;

    AVFormatContext* output = nullptr;
    // The mp4 muxer is named explicitly, whatever extension the path has.
    int result = avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str());
    if (result < 0)
        return makeError(Error::Code::cannotSave, "cannot make an MPEG-4 file", result);
    m_output.reset(output);
    if (m_videoIndex >= 0)
        if (auto failure = openVideo())
            return failure;
    if (m_audioIndex >= 0)
        if (auto failure = openAudio())
            return failure;
    // Container-level metadata is copied as it is, before the header is written.
    av_dict_copy(&output->metadata, input->metadata, 0);
    if ((result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return makeError(Error::Code::cannotSave, "cannot write " + path, result);
    AVDictionary* options = nullptr;
    // faststart has the muxer move the index to the front of the file after writing, so playback
    // can begin before the whole file is read.
    if (faststart)
        av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (result < 0)
        return makeError(Error::Code::cannotSave, "cannot write " + path, result);

    PacketPtr packet = makePacket();
    // Packets of any stream other than the chosen two are dropped. Each packet is unreferenced
    // before the next read, whether it was used or not.
    while ((result = av_read_frame(input, packet.get())) >= 0) {
        if (m_cancelled)
            return Error{Error::Code::cancelled, "the export was cancelled"};
        int index = packet->stream_index;
        std::optional<Error> failure;
        if (index == m_videoIndex || index == m_audioIndex)
            failure = decodeAndEncode(index, packet.get());
        av_packet_unref(packet.get());
        if (failure)
            return failure;
    }
    // A cancel also breaks off a read in progress.
    if (m_cancelled)
        return Error{Error::Code::cancelled, "the export was cancelled"};
    // Any other end of reading that is not a cancel is a real read failure.
    if (result != AVERROR_EOF)
        return makeError(Error::Code::cannotDecode, "cannot read " + sourceURL, result);
    // The decoders are drained before the encoders are flushed, so their last frames still reach
    // the encoders.
    for (int index : {m_videoIndex, m_audioIndex})
        if (index >= 0)
            if (auto failure = decodeAndEncode(index, nullptr))
                return failure;
    if (m_videoIndex >= 0)
        if (auto failure = encodeVideo(nullptr))
            return failure;
    if (m_audioIndex >= 0)
        if (auto failure = encodeAudio(nullptr, true))
            return failure;
    // Checked again so that a cancel during draining leaves no completed file.
    if (m_cancelled)
        return Error{Error::Code::cancelled, "the export was cancelled"};
    if ((result = av_write_trailer(output)) < 0)
        return makeError(Error::Code::cannotSave, "cannot finish " + path, result);
    // Closing is checked because buffered writes can first fail here.
    if ((result = avio_closep(&output->pb)) < 0)
        return makeError(Error::Code::cannotSave, "cannot finish " + path, result);
    return std::nullopt;
}

} // namespace

// Keeps references to progress and cancelled, which must outlive every run.
MovieTranscoder::MovieTranscoder(const ExportPreset& preset, bool faststart, std::atomic<float>& progress,
    const std::atomic<bool>& cancelled)
    : m_preset(preset), m_faststart(faststart), m_progress(progress), m_cancelled(cancelled)
{
}

namespace {
const char* const kPartialInfix = ".partial-";
}

bool MovieTranscoder::isPartialName(const std::string& name)
{
    const std::string infix = kPartialInfix;
    // mkstemp fills the six X's, so a partial name ends with the infix and six characters. For
    // example, clip.mp4.partial-a1B2c3 has a 15-character tail and matches when FileManager
    // accepts its last six as a temporary suffix.
    const size_t tail = infix.size() + 6;
    return name.size() > tail && name.compare(name.size() - tail, infix.size(), infix) == 0
        && ns::FileManager::isTemporarySuffix(std::string_view(name).substr(name.size() - 6));
}

std::optional<Error> MovieTranscoder::run(const std::string& sourceURL, const std::string& outputPath)
{
    // Beside the output, so the final rename stays on one file system.
    std::string partial = outputPath + kPartialInfix + "XXXXXX";
    // mkstemp replaces the X's in place and creates the file exclusively, so two runs for the same
    // output never share a partial.
    int descriptor = mkstemp(partial.data());
    if (descriptor < 0)
        return Error{Error::Code::cannotSave, "cannot write beside " + outputPath + ": " + std::strerror(errno)};
    // Only the name is needed; avio_open reopens the path for writing.
    close(descriptor);
    std::optional<Error> failure;
    {
        // The Job is scoped so that it, and the output handle it holds, is gone before the rename
        // or removal.
        Job job(m_preset, m_progress, m_cancelled);
        failure = job.run(sourceURL, partial, m_faststart);
    }
    // rename replaces any existing file at outputPath in one step. On any failure the partial is
    // removed and outputPath is left untouched.
    if (!failure && std::rename(partial.c_str(), outputPath.c_str()) != 0)
        failure = Error{Error::Code::cannotSave, "cannot move the movie to " + outputPath + ": " + std::strerror(errno)};
    if (failure)
        std::remove(partial.c_str());
    return failure;
}

} // namespace av::detail
