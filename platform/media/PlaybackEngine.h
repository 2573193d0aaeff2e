#pragma once
// Internal: the decoding thread of one player item. Opens the item's file, then, while asked to
// play, decodes video and sound in order and hands each picture over at its time (paced by a
// clock that starts at the current time when playing starts), and the sound to the audio
// output. Pausing keeps the position; a seek shows the picture at the new time. The callbacks
// run on the engine's thread; the owner brings them to the main thread. Destroying the engine
// stops the thread and waits for it.

#include "platform/graphics/Bitmap.h"
#include "platform/media/Error.h"
#include "platform/media/Time.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace av::detail {

class PlaybackEngine {
public:
    struct Callbacks {
        // Once: the file opened (no error, and its length) or not.
        std::function<void(std::optional<Error> error, Time duration)> opened;
        // A picture to show and its time in seconds.
        std::function<void(std::shared_ptr<cg::Bitmap> picture, double seconds)> picture;
        // The position moved (seconds); sent with every picture and sound chunk, and after a seek.
        std::function<void(double seconds)> position;
        // The end was reached; playing stopped there.
        std::function<void()> ended;
    };

    PlaybackEngine(std::string url, Callbacks callbacks);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Asks the thread to end at once, without waiting for it (the destructor waits).
    void stop();
    void setPlaying(bool playing);
    void seek(double seconds);
    // Pictures are made to fit `width` x `height` pixels, their shape kept (the size a layer
    // draws them at, so the main thread only copies them); zero: the video's own size. A paused
    // picture is made again at the new size.
    void setPictureSize(int width, int height);

private:
    void run();
    struct Decoding;

    std::string m_url;
    Callbacks m_callbacks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_playing = false;
    bool m_stop = false;
    std::atomic<bool> m_interrupt {false}; // breaks off a read in progress when stopping
    std::optional<double> m_seek;
    bool m_resized = false;
    std::atomic<int> m_pictureWidth {0}, m_pictureHeight {0};
    std::thread m_thread;
};

} // namespace av::detail
