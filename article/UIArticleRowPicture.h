#pragma once
// A row's picture decoded at the size it is drawn. A picture stored small decodes at once on the
// main thread (a cached face still shows while its row is being configured); a larger one is
// decoded on a worker thread, shrunk while it is read, and reaches its handler on the main
// queue, so a 14000-pixel face neither holds the main thread nor takes gigabytes.
// Main thread only (the worker touches nothing but the bytes). Answers come in the order the
// decodes were asked for in effect: a decode asked for later wins, and an earlier one that
// finishes after it is dropped, as are the answers of decodes before `cancel`.
// Failures: bytes that are no picture (or one the codec refuses) give the handler none.

#include "platform/foundation/Forward.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Size.h"

#include <functional>
#include <memory>

class UIArticleRowPicture {
public:
    using Handler = std::function<void(std::shared_ptr<cg::Image>)>;
    // Pictures of at most this many stored pixels decode on the main thread: a few
    // milliseconds, within a frame.
    static constexpr double mainThreadPixels = 512.0 * 512.0;

    UIArticleRowPicture();
    // `points`: the size the picture is drawn at; the main screen's scale makes pixels of it.
    void decode(ns::Bytes bytes, cg::Size points, Handler shown);
    void cancel();

private:
    // The number of the latest decode asked for, shared with the answers on their way.
    std::shared_ptr<unsigned> m_latest;
};
