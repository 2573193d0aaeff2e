#pragma once
// Internal: sound to the desktop's sound server (PulseAudio, through its simple interface) as
// 16-bit stereo at 44.1 kHz. Where no server answers, the output is silent: `write` drops the
// samples and the player keeps its own clock. Writes are queued and played by a thread of the
// output's own, so the decoding thread never waits on the server.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

typedef struct pa_simple pa_simple;

namespace av::detail {

class AudioOutput {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;

    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isAudible() const { return m_stream != nullptr; }
    // Interleaved samples.
    void write(std::vector<int16_t> samples);
    // Drops what is queued and what the server holds (a seek, a pause).
    void discard();

private:
    void run();
    pa_simple* m_stream = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<int16_t>> m_queue;
    bool m_stop = false;
    bool m_flush = false;
    std::thread m_thread;
};

} // namespace av::detail
