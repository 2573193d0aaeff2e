#pragma once
// PelkArticleResources: how the article framework finds its two resource bundles and looks
// texts and pictures up in them. "PelkArticle.bundle" in the application's main bundle holds
// the "PelkArticle" strings table and the shared pictures; "Article.bundle" inside the
// framework's own bundle holds the button pictures of the rows and tiles.
//
// Thread: main thread only; PelkArticleBundle is written there only.
// Failures: a missing "PelkArticle.bundle" is logged by each ensure step that misses it and
// leaves every text equal to its key; a missing bundle or picture gives none, silently.

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>

// The framework's shared handle on "PelkArticle.bundle"; empty until an ensure step finds it.
extern std::shared_ptr<ns::Bundle> PelkArticleBundle;

class PelkArticleResources {
public:
    // Sets PelkArticleBundle from the main bundle unless it is set; a miss is logged and
    // leaves it empty, so the next call looks again.
    static void ensurePelkArticleBundle();
    // `key` looked up in the "PelkArticle" table of PelkArticleBundle (after the ensure step);
    // the key itself when the bundle or the entry is missing.
    static std::string localizedString(const std::string& key);

    // A row's or tile's own `myBundle`: "Article.bundle" inside the framework's bundle.
    static std::shared_ptr<ns::Bundle> articleBundle();
    // A row's or tile's own `pelkArticleBundle`: "PelkArticle.bundle" of the main bundle,
    // opened without the ensure step and without a warning.
    static std::shared_ptr<ns::Bundle> pelkArticleBundle();
    // The picture "name.png" of `bundle`; none for no bundle or no such file.
    static std::shared_ptr<cg::Image> imageNamed(const std::shared_ptr<ns::Bundle>& bundle,
                                                 const std::string& name);
};
