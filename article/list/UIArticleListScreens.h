#pragma once
// UIArticleListScreens: the screens of other parts of the system that the article list and its
// rows open (comment composer, login screen, web page, article screen, article editor), made
// in one place so the list names each of them once. Main thread only.
// A screen that cannot be made here is none; callers then open nothing.

#include "platform/foundation/Json.h"
#include "server/client/PelkServerHandlers.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

class UIArticleListScreens {
public:
    // The comment composer for the article with the id `articleID` (decimal text).
    static std::shared_ptr<ui::ViewController> commentScreen(const std::string& articleID);
    // The shared login screen, answering `handler` from now on.
    static std::shared_ptr<ui::ViewController> loginScreen(PelkLoginHandler handler);
    // The web page screen titled `title` for the address `url`.
    static std::shared_ptr<ui::ViewController> informationScreen(const std::string& title, const std::string& url);
    // The article screen for a list entry.
    static std::shared_ptr<ui::ViewController> articleScreen(const ns::Json& article);
    // The article editor, on a new article (none) or on a list entry.
    static std::shared_ptr<ui::ViewController> editorScreen(const std::optional<ns::Json>& article);
};
