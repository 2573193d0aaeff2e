#pragma once
// The writer's face on a list row or a comment row. Rows are reused while faces are still on
// their way, so the picture shows the placeholder from the moment the row stands for another
// writer until that writer's own face arrives, and an answer asked for by an earlier
// dictionary of the row is dropped: a row never shows someone else's face.
// Main thread only; answers hold the picture weakly.
// Failures: no face for the writer leaves the placeholder (and logs "User's face is nil" when
// the row asks for it).

#include "platform/graphics/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
}

class UIArticleAuthorFace {
public:
    UIArticleAuthorFace(const std::shared_ptr<ui::ImageView>& imageView, std::shared_ptr<cg::Image> placeholder,
                        bool logsMissingFace);

    // The face of the account `authorID`, through PelkServer's face loader (at once when it is
    // cached). Every call supersedes the answers of the calls before it.
    void show(const std::string& authorID);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
