/*
 * Plays queued sample buffers on a PulseAudio stream from a worker thread the constructor starts.
 * write and discard only touch the queue and flags under the mutex and wake the worker, which
 * makes the blocking server calls outside the lock.
 */
#include "platform/media/AudioOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace av::detail {

AudioOutput::AudioOutput()
{
    pa_sample_spec spec {PA_SAMPLE_S16LE, sampleRate, channels};
    int error = 0;
    m_stream = pa_simple_new(nullptr, "Marlowen", PA_STREAM_PLAYBACK, nullptr, "video", &spec, nullptr, nullptr, &error);
    // No server: no thread either, and write and discard return at once.
    if (m_stream)
        m_thread = std::thread([this] { run(); });
}

AudioOutput::~AudioOutput()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined before the stream is freed, because the worker writes to it.
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

void AudioOutput::write(std::vector<int16_t> samples)
{
    if (!m_stream)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(samples));
    }
    m_wake.notify_one();
}

void AudioOutput::discard()
{
    if (!m_stream)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_flush = true;
    }
    m_wake.notify_one();
}

void AudioOutput::run()
{
    for (;;) {
        std::vector<int16_t> samples;
        bool flush = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_flush || !m_queue.empty(); });
            // Stopping wins over queued samples, which are dropped.
            if (m_stop)
                return;
            std::swap(flush, m_flush);
            if (!m_queue.empty()) {
                samples = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        int error = 0;
        // Flushes before writing, so samples queued after a discard are not flushed away.
        if (flush)
            pa_simple_flush(m_stream, &error);
        if (!samples.empty())
            pa_simple_write(m_stream, samples.data(), samples.size() * sizeof(int16_t), &error);
    }
}

} // namespace av::detail
