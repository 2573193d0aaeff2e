/*
 * Runs one decoding thread per engine. The constructor starts `run()`, which opens the file,
 * reports through `opened` and then loops. Each pass waits on `m_wake` until there is a stop, a
 * seek, play, a picture owed or a resize. State shared with the caller (`m_playing`, `m_stop`,
 * `m_seek`, `m_resized`) is changed under `m_mutex`, and every setter notifies `m_wake`
 * afterwards; the picture size and the interrupt flag are atomics read without the lock.
 * `Decoding` holds what only the thread touches: it pulls frames of both streams in file order,
 * converts pictures and resamples sound, while a clock anchored at the play position sets when
 * each frame is handed over.
 */
#include "platform/media/PlaybackEngine.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/FrameScaler.h"
#include "platform/media/MediaFile.h"
#include "platform/media/VideoFrame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

extern "C" {
#include <libswresample/swresample.h>
}

namespace av::detail {

namespace {

using Clock = std::chrono::steady_clock;
// Sound is decoded this far ahead of the clock so the server's buffer never runs dry.
constexpr double soundLead = 0.3;

} // namespace

// Everything the thread owns once the file is open.
struct PlaybackEngine::Decoding {
    std::unique_ptr<MediaFile> file;
    // -1 means the stream is absent or its decoder failed to open; `next` and `seek` then skip it.
    int videoIndex = -1, audioIndex = -1;
    CodecPtr video, audio;
    cg::AffineTransform transform;
    FrameScaler scaler;
    // Made on the first audible sound frame, from that frame's format; freed by the destructor.
    SwrContext* resampler = nullptr;
    AudioOutput output;
    PacketPtr packet = makePacket();
    // Set once reading fails and both decoders have been told to drain; only `seek` clears it.
    bool endOfFile = false;
    // Seconds from the container; 0 when unknown.
    double duration = 0;

    ~Decoding() { swr_free(&resampler); }

    // Seconds from the stream's start: the start time counts as 0 when unset, a frame with no
    // timestamp counts as the start, and negatives clamp to 0. Example: time base 1/90000, start
    // 9000, timestamp 99000 gives (99000 - 9000) / 90000 = 1.0 s.
    double secondsOf(const AVFrame* frame, int index) const
    {
        AVStream* stream = file->stream(index);
        int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? start : frame->best_effort_timestamp;
        return std::max(0.0, (pts - start) * av_q2d(stream->time_base));
    }

    // The next decoded frame of either stream, with its stream; null at the end.
    FramePtr next(int& index)
    {
        // Frames already decoded are taken first, video before sound, and a packet is read only
        // when both decoders are empty. At the end each decoder gets a null packet so it gives up
        // its last frames. The loop then goes round to receive them and returns null only once
        // both are empty.
        FramePtr frame = makeFrame();
        for (;;) {
            for (int candidate : {videoIndex, audioIndex}) {
                AVCodecContext* decoder = candidate == videoIndex ? video.get() : audio.get();
                if (candidate >= 0 && avcodec_receive_frame(decoder, frame.get()) == 0) {
                    index = candidate;
                    return frame;
                }
            }
            if (endOfFile)
                return nullptr;
            if (av_read_frame(file->format(), packet.get()) < 0) {
                endOfFile = true;
                for (int candidate : {videoIndex, audioIndex})
                    if (candidate >= 0)
                        avcodec_send_packet(candidate == videoIndex ? video.get() : audio.get(), nullptr);
                continue;
            }
            int stream = packet->stream_index;
            if (stream == videoIndex || stream == audioIndex)
                avcodec_send_packet(stream == videoIndex ? video.get() : audio.get(), packet.get());
            // Packets of other streams are dropped; unreferencing lets the one packet be reused
            // for the next read.
            av_packet_unref(packet.get());
        }
    }

    // The frame turned upright and, when a size is asked for, scaled on this thread to fit it.
    std::shared_ptr<cg::Bitmap> picture(const AVFrame* frame, int fitWidth, int fitHeight)
    {
        // The fit is measured on the upright shape (the transform's linear part, without
        // translation), but the scale is applied to the stored size, because turning comes after
        // scaling. Example: 1920x1080 turned a quarter shows as 1080x1920; to fit 540x960 the
        // scale is 0.5, giving 960x540, turned to 540x960. Each side stays at least 1.
        int width = frame->width, height = frame->height;
        if (fitWidth > 0 && fitHeight > 0 && width > 0 && height > 0) {
            cg::AffineTransform linear(transform.a, transform.b, transform.c, transform.d, 0, 0);
            cg::Rect shown = linear.apply(cg::Rect(0, 0, width, height));
            if (shown.width() > 0 && shown.height() > 0) {
                double scale = std::min(fitWidth / shown.width(), fitHeight / shown.height());
                width = std::max(1, int(std::lround(width * scale)));
                height = std::max(1, int(std::lround(height * scale)));
            }
        }
        // Scaled while it is converted (a 4K frame in 8 ms; converted whole and resampled with
        // Cairo, 100 ms), then turned on the fewer pixels.
        return scaler.toVideoFrame(frame, width, height).transformed(transform).toCGBitmap();
    }

    // Sound is dropped while the output is silent. The resampler converts to interleaved stereo
    // signed 16-bit at the output's rate, and an unspecified channel order gets the default layout
    // for its channel count. If it cannot be made, the frame is dropped.
    void play(const AVFrame* frame)
    {
        if (!output.isAudible())
            return;
        if (!resampler) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            AVChannelLayout in = audio->ch_layout;
            if (in.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, in.nb_channels);
            swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, AudioOutput::sampleRate, &in,
                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            if (!resampler || swr_init(resampler) < 0)
                return;
        }
        // Room for this frame plus what the resampler still holds; the buffer is trimmed to what
        // was converted before it is handed over.
        int capacity = swr_get_out_samples(resampler, frame->nb_samples);
        std::vector<int16_t> samples(size_t(capacity) * AudioOutput::channels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        int converted = swr_convert(resampler, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (converted <= 0)
            return;
        samples.resize(size_t(converted) * AudioOutput::channels);
        output.write(std::move(samples));
    }

    void seek(double seconds)
    {
        // Moves to the keyframe at or before the time, in `AV_TIME_BASE` units over all streams.
        // Flushing the decoders keeps frames from the old place from coming out; clearing
        // `endOfFile` lets reading resume after the end was reached.
        av_seek_frame(file->format(), -1, int64_t(seconds * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
        if (video)
            avcodec_flush_buffers(video.get());
        if (audio)
            avcodec_flush_buffers(audio.get());
        endOfFile = false;
        output.discard();
    }
};

PlaybackEngine::PlaybackEngine(std::string url, Callbacks callbacks)
    : m_url(std::move(url))
    , m_callbacks(std::move(callbacks))
{
    // `m_thread` is declared last, so every other member exists before `run()` starts.
    m_thread = std::thread([this] { run(); });
}

PlaybackEngine::~PlaybackEngine()
{
    stop();
    m_thread.join();
}

void PlaybackEngine::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Set outside the lock: it is polled by a blocking open or read, which stops it at once.
    m_interrupt = true;
    m_wake.notify_all();
}

void PlaybackEngine::setPlaying(bool playing)
{
    {
        std::lock_guard lock(m_mutex);
        m_playing = playing;
    }
    m_wake.notify_all();
}

void PlaybackEngine::seek(double seconds)
{
    {
        std::lock_guard lock(m_mutex);
        // A seek not yet taken by the thread is replaced by a newer one; negative times become 0.
        m_seek = std::max(0.0, seconds);
    }
    m_wake.notify_all();
}

void PlaybackEngine::setPictureSize(int width, int height)
{
    // Both sizes are stored before they are compared; an unchanged size wakes nothing.
    bool sameWidth = m_pictureWidth.exchange(width) == width;
    bool sameHeight = m_pictureHeight.exchange(height) == height;
    if (sameWidth && sameHeight)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_resized = true;
    }
    m_wake.notify_all();
}

void PlaybackEngine::run()
{
    Decoding d;
    Error error;
    d.file = MediaFile::open(m_url, error, &m_interrupt);
    if (d.file) {
        d.videoIndex = d.file->firstStream(AVMEDIA_TYPE_VIDEO);
        d.audioIndex = d.file->firstStream(AVMEDIA_TYPE_AUDIO);
        // A stream whose decoder fails counts as absent; `error` keeps the last failure and is
        // reported only when neither stream remains.
        if (d.videoIndex >= 0 && !(d.video = d.file->openDecoder(d.videoIndex, error)))
            d.videoIndex = -1;
        if (d.audioIndex >= 0 && !(d.audio = d.file->openDecoder(d.audioIndex, error)))
            d.audioIndex = -1;
        if (d.videoIndex < 0 && d.audioIndex < 0)
            d.file.reset();
        else if (d.videoIndex >= 0)
            d.transform = displayMatrixOf(d.file->stream(d.videoIndex));
        if (d.file && d.file->format()->duration > 0)
            d.duration = d.file->format()->duration / double(AV_TIME_BASE);
    }
    // Called exactly once, on failure too, before any other callback.
    m_callbacks.opened(d.file ? std::nullopt : std::optional(error),
        d.file ? timeInUnits(d.file->format()->duration, AVRational{1, AV_TIME_BASE}) : Time());
    if (!d.file)
        return;

    double position = 0;
    // Starts true so a paused player shows the first picture.
    bool showNextPicture = true;  // a picture is shown when paused after opening or a seek
    std::optional<Clock::time_point> origin; // when position 0 would have been shown
    FramePtr pending;
    int pendingIndex = -1;
    FramePtr shown; // the video frame on screen, made again when the picture size changes
    auto show = [&](FramePtr frame, double at) {
        m_callbacks.picture(d.picture(frame.get(), m_pictureWidth, m_pictureHeight), at);
        shown = std::move(frame);
    };
    for (;;) {
        bool playing;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_seek || m_playing || showNextPicture || m_resized; });
            if (m_stop)
                return;
            // Paused with a picture on screen and no seek waiting: that frame is made again at the
            // new size and nothing else happens this pass. Otherwise the next picture simply comes
            // at the new size.
            if (m_resized) {
                m_resized = false;
                if (shown && !m_playing && !m_seek) {
                    lock.unlock();
                    m_callbacks.picture(d.picture(shown.get(), m_pictureWidth, m_pictureHeight), d.secondsOf(shown.get(), d.videoIndex));
                    continue;
                }
            }
            // The lock is dropped before decoding. Clearing `origin` makes playing restart the
            // clock from the new position. Only video frames earlier than the target are dropped.
            // A sound frame, the end, or a video frame within 1 ms of the target is kept as
            // `pending`. Example: target 10.0, frame at 9.9995 gives 10.0005 ≥ 10, so it is kept.
            if (m_seek) {
                position = *m_seek;
                m_seek.reset();
                lock.unlock();
                d.seek(position);
                pending.reset();
                origin.reset();
                showNextPicture = true;
                m_callbacks.position(position);
                // Frames before the new time are decoded and dropped, up to the one shown there.
                for (;;) {
                    pending = d.next(pendingIndex);
                    if (!pending || d.secondsOf(pending.get(), pendingIndex) + 0.001 >= position || pendingIndex != d.videoIndex)
                        break;
                }
                continue;
            }
            playing = m_playing;
        }
        // `origin` is now minus the position, so a frame at time t is due at origin + t. Example:
        // playing from 12 s, a frame at 12.04 s is due 40 ms later. Pausing drops `origin`, so
        // resuming anchors it again.
        if (!playing)
            origin.reset();
        else if (!origin)
            origin = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(position));
        if (playing)
            showNextPicture = false;

        if (!pending)
            pending = d.next(pendingIndex);
        if (!pending) {
            // Paused at the end: clearing the flag lets the wait block until something changes.
            if (!playing) {
                showNextPicture = false;
                continue;
            }
            // Playing ends here: `m_playing` is cleared under the lock so the wait predicates see
            // it, then `ended` is reported.
            position = std::max(position, d.duration);
            {
                std::lock_guard lock(m_mutex);
                m_playing = false;
            }
            origin.reset();
            showNextPicture = false;
            m_callbacks.ended();
            continue;
        }
        if (!playing) {
            // Paused after opening or a seek: the picture at the position is shown, once.
            showNextPicture = false;
            // Sound frames are passed over until a video frame; the one shown is not played later.
            while (pending && pendingIndex != d.videoIndex)
                pending = d.next(pendingIndex);
            if (pending) {
                double at = d.secondsOf(pending.get(), pendingIndex);
                show(std::move(pending), at);
            }
            pending.reset();
            continue;
        }
        double at = d.secondsOf(pending.get(), pendingIndex);
        bool isVideo = pendingIndex == d.videoIndex;
        // Sound is due `soundLead` early so it reaches the output before its picture. Example:
        // sound at 5.0 s is due at origin + 4.7 s.
        auto due = *origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(isVideo ? at : at - soundLead));
        {
            std::unique_lock lock(m_mutex);
            // True when the predicate holds: the frame stays `pending` and is taken up again. A
            // time already past returns at once with the predicate's value.
            if (m_wake.wait_until(lock, due, [&] { return m_stop || m_seek || !m_playing; }))
                continue; // stopped, sought or paused: the frame waits for its turn
        }
        if (isVideo)
            show(std::move(pending), at);
        else
            d.play(pending.get());
        // Sound moves the position only to its time less the lead, and `max` keeps a video frame
        // behind the last sound from moving it back.
        position = std::max(position, isVideo ? at : at - soundLead);
        m_callbacks.position(position);
        pending.reset();
    }
}

} // namespace av::detail
