#include "platform/foundation/Regex.h"

#include <cassert>
#include <map>
#include <regex>

namespace ns {

bool matchesWhole(const std::optional<std::string>& text, const std::string& pattern)
{
    if (!text)
        return false;
    // Compiling is the costly part; each thread keeps the patterns it has used.
    thread_local std::map<std::string, std::optional<std::regex>> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) {
        std::optional<std::regex> expression;
        try {
            expression.emplace(pattern, std::regex::ECMAScript);
        } catch (const std::regex_error&) {
            assert(!"invalid regular expression: check the pattern's syntax");
        }
        it = compiled.emplace(pattern, std::move(expression)).first;
    }
    return it->second && std::regex_match(*text, *it->second);
}

} // namespace ns
