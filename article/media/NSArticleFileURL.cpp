#include "article/media/NSArticleFileURL.h"

#include "platform/foundation/FileManager.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::string NSArticleFileURL::pathForURL(const std::string& url)
{
    if (url.rfind("file:", 0) != 0)
        return url;
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        rest = rest.substr(2);
        // "file://localhost/path" and "file:///path" name the same file; another host is kept
        // in the path, where it will not be found.
        if (rest.rfind("localhost/", 0) == 0)
            rest = rest.substr(9);
    }
    // The pickers pass the path without escaping it, so a name holding "%41" stays as it is.
    if (ns::FileManager::fileExists(rest))
        return rest;
    return percentDecoded(rest);
}
