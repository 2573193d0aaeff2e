#include "article/UIArticleAuthorFace.h"

#include "article/UIArticleRowPicture.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "server/client/PelkServer.h"

struct UIArticleAuthorFace::State {
    std::weak_ptr<ui::ImageView> imageView;
    std::shared_ptr<cg::Image> placeholder;
    bool logsMissingFace = false;
    // Raised by each `show`: an answer carries the number of the call it is for.
    unsigned generation = 0;
    // Whose face the picture shows; none while it shows the placeholder.
    std::optional<std::string> shownFor;
    // Faces are decoded at the size of the picture, large ones off the main thread, and kept in
    // the cache of decoded pictures, so a list of rows by one writer decodes the face once.
    UIArticleRowPicture picture;
};

UIArticleAuthorFace::UIArticleAuthorFace(const std::shared_ptr<ui::ImageView>& imageView,
                                         std::shared_ptr<cg::Image> placeholder, bool logsMissingFace)
    : m_state(std::make_shared<State>())
{
    m_state->imageView = imageView;
    m_state->placeholder = std::move(placeholder);
    m_state->logsMissingFace = logsMissingFace;
}

void UIArticleAuthorFace::show(const std::string& authorID)
{
    unsigned generation = ++m_state->generation;
    m_state->picture.cancel();
    // The same writer again (a table reload) keeps the face shown, so it does not flicker.
    if (m_state->shownFor != authorID) {
        m_state->shownFor.reset();
        if (auto view = m_state->imageView.lock())
            view->setImage(m_state->placeholder);
    }
    std::weak_ptr<State> weak = m_state;
    PelkServer::shareServer()->loadUserFace(authorID,
        [weak, generation, authorID](std::optional<std::vector<std::uint8_t>> face) {
            auto state = weak.lock();
            if (!state || state->generation != generation)
                return;
            auto shown = [weak, generation, authorID](std::shared_ptr<cg::Image> image) {
                auto state = weak.lock();
                if (!state || state->generation != generation)
                    return;
                if (!image) {
                    if (state->logsMissingFace)
                        ns::log("User's face is nil");
                    return;
                }
                auto view = state->imageView.lock();
                if (!view)
                    return;
                view->setImage(std::move(image));
                state->shownFor = authorID;
            };
            if (!face) {
                shown(nullptr);
                return;
            }
            auto view = state->imageView.lock();
            state->picture.decode("face:" + authorID, std::move(*face), view ? view->bounds().size : cg::Size(),
                std::move(shown), UIArticleRowPicture::Small::AtOnce, UIArticleRowPicture::Fit::ShrinkOnly);
        });
}
