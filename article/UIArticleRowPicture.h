#pragma once
// A row's picture decoded at the size it is drawn, on a worker, and kept in the program's cache
// of decoded pictures (cg::ImageCache) under its source, its bytes and that size: a row that
// shows the same picture again (scrolled back, reused, a reload) finds it at once, and what
// stays in memory is what rows show plus the cache's budget, never the stored pictures.
// A face stored small may decode at once on the main thread (`Small::AtOnce`): a cached face
// still shows while its row is being configured. Pictures are resampled to exactly the pixels
// they fill, so drawing keeps no second copy of its own.
// Main thread only (the worker touches nothing but the bytes). The latest decode asked for wins:
// each one drops the answers of those before it, as `cancel` and the owner's end do.
// Failures: bytes that are no picture (or one the codec refuses) give the handler none.

#include "platform/foundation/Forward.h"
#include "platform/foundation/WorkOwner.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Size.h"

#include <functional>
#include <memory>
#include <string>

class UIArticleRowPicture {
public:
    using Handler = std::function<void(std::shared_ptr<cg::Image>)>;
    // Pictures of at most this many stored pixels may decode on the main thread: a few
    // milliseconds, within a frame.
    static constexpr double mainThreadPixels = 512.0 * 512.0;
    enum class Small { OffMainThread, AtOnce };
    // Exact: resampled to the pixels it fills, up or down; ShrinkOnly: a smaller one stays so.
    enum class Fit { Exact, ShrinkOnly };

    // `source` names where the bytes came from (an address, a writer); `points` the size the
    // picture is drawn at, which the main screen's scale makes pixels of. `shown` runs before
    // this returns when the cache holds the picture (or it is small and `small` says AtOnce),
    // else on the main queue once a worker decoded it. Returns the picture's cache key.
    std::string decode(const std::string& source, ns::Bytes bytes, cg::Size points, Handler shown,
                       Small small = Small::OffMainThread, Fit fit = Fit::Exact);
    void cancel();
    // A decode is on its way.
    bool busy() const { return m_owner.busy(); }

    // The key of the picture of `bytes` from `source` drawn at `points`.
    static std::string keyFor(const std::string& source, const ns::Bytes& bytes, cg::Size points);

private:
    ns::WorkOwner m_owner;
};
