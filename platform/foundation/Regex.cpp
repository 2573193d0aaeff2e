#include "platform/foundation/Regex.h"

#include "platform/foundation/Log.h"

#include <glib.h>

#include <cassert>
#include <map>
#include <memory>
#include <mutex>

namespace ns {

namespace {

struct RegexUnref {
    void operator()(GRegex* regex) const { g_regex_unref(regex); }
};
using Compiled = std::unique_ptr<GRegex, RegexUnref>;

// Compiled once per pattern; a GRegex is immutable, so every thread matches with the same one.
GRegex* compiled(const std::string& pattern)
{
    static std::mutex mutex;
    static auto* cache = new std::map<std::string, Compiled>;
    std::lock_guard lock(mutex);
    auto it = cache->find(pattern);
    if (it == cache->end()) {
        // \A and \z make the match cover the whole text (no newline allowed at the end, unlike
        // $). Raw mode matches bytes, as any text does, valid UTF-8 or not; no JIT, whose fixed
        // stack a long text would exhaust.
        GError* error = nullptr;
        GRegex* regex = g_regex_new(("\\A(?:" + pattern + ")\\z").c_str(), GRegexCompileFlags(G_REGEX_RAW), GRegexMatchFlags(0), &error);
        if (error) {
            log("Invalid regular expression %s: %s", pattern.c_str(), error->message);
            g_error_free(error);
            assert(!"invalid regular expression: check the pattern's syntax");
        }
        it = cache->emplace(pattern, Compiled(regex)).first;
    }
    return it->second.get();
}

} // namespace

bool matchesWhole(const std::optional<std::string>& text, const std::string& pattern)
{
    if (!text)
        return false;
    GRegex* regex = compiled(pattern);
    if (!regex)
        return false;
    GError* error = nullptr;
    bool matches = g_regex_match_full(regex, text->data(), gssize(text->size()), 0, GRegexMatchFlags(0), nullptr, &error);
    if (error) {
        log("Regular expression %s gave up on a text of %zu bytes: %s", pattern.c_str(), text->size(), error->message);
        g_error_free(error);
        return false;
    }
    return matches;
}

} // namespace ns
