/*
 * Finds the article framework's resource bundles and reads texts and pictures from them.
 * PelkArticleBundle keeps the main bundle's "PelkArticle.bundle" once it is found, while
 * articleBundle and pelkArticleBundle open their bundle again on every call. localizedString runs
 * the ensure step itself, so callers need no setup first.
 */
#include "article/PelkArticleResources.h"

#include "platform/foundation/Log.h"

std::shared_ptr<ns::Bundle> PelkArticleBundle;

namespace {

constexpr const char* frameworkIdentifier = "com.velmora.PelkArticle";

std::shared_ptr<ns::Bundle> mainBundleResource(const char* name)
{
    auto path = ns::Bundle::mainBundle().pathForResource(name, "bundle");
    return path ? ns::Bundle::bundleWithPath(*path) : nullptr;
}

} // namespace

void PelkArticleResources::ensurePelkArticleBundle()
{
    // Only a found bundle is kept, so after a miss every later call searches again and logs the
    // warning again.
    if (PelkArticleBundle)
        return;
    PelkArticleBundle = mainBundleResource("PelkArticle");
    if (!PelkArticleBundle)
        ns::logLine("Warning: can NOT FOUND \"PelkArticle.bundle\" in this target.");
}

std::string PelkArticleResources::localizedString(const std::string& key)
{
    ensurePelkArticleBundle();
    // With no bundle the key itself is the text, so screens still show something readable.
    if (!PelkArticleBundle)
        return key;
    return PelkArticleBundle->localizedStringForKey(key, "", "PelkArticle");
}

std::shared_ptr<ns::Bundle> PelkArticleResources::articleBundle()
{
    auto framework = ns::Bundle::bundleWithIdentifier(frameworkIdentifier);
    // When no bundle carries the framework identifier there is nothing to search in, so the button
    // pictures come back as none.
    if (!framework)
        return nullptr;
    auto path = framework->pathForResource("Article", "bundle");
    return path ? ns::Bundle::bundleWithPath(*path) : nullptr;
}

std::shared_ptr<ns::Bundle> PelkArticleResources::pelkArticleBundle()
{
    return mainBundleResource("PelkArticle");
}

std::shared_ptr<cg::Image> PelkArticleResources::imageNamed(const std::shared_ptr<ns::Bundle>& bundle,
                                                            const std::string& name)
{
    if (!bundle)
        return nullptr;
    auto path = bundle->pathForResource(name, "png");
    return path ? cg::Image::imageWithContentsOfFile(*path) : nullptr;
}
