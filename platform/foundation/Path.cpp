/*
 * Splits and joins "/"-separated path texts by string work alone. Each function except
 * fileURLWithPath first drops trailing slashes through trimmedTrailingSlashes, and fileURLWithPath
 * is the only one that calls into GLib.
 */
#include "platform/foundation/Path.h"

#include <glib.h>

namespace ns {

namespace {
// Drops trailing slashes but keeps a lone root: "/a/b//" gives "/a/b", and "///" gives "/".
std::string_view trimmedTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}
}

std::string lastPathComponent(std::string_view path)
{
    path = trimmedTrailingSlashes(path);
    if (path == "/")
        return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path)
{
    path = trimmedTrailingSlashes(path);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    if (slash == 0)
        return "/";
    // The head is trimmed again so that doubled separators vanish: "a//b" has its last slash at 2,
    // which leaves "a/" and then "a".
    return std::string(trimmedTrailingSlashes(path.substr(0, slash)));
}

std::string appendingPathComponent(std::string_view path, std::string_view component)
{
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (component.empty())
        return std::string(path);
    std::string out(trimmedTrailingSlashes(path));
    // A root path keeps its one slash, so "/" + "b" gives "/b". An empty path gives the bare
    // component.
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    out.append(component);
    return out;
}

std::string pathExtension(std::string_view path)
{
    std::string last = lastPathComponent(path);
    size_t dot = last.rfind('.');
    // A dot at position 0 is not an extension, so ".bashrc" gives "".
    if (dot == std::string::npos || dot == 0)
        return "";
    return last.substr(dot + 1);
}

std::string fileURLWithPath(std::string_view path)
{
    std::string text(path);
    // With no base directory, a relative path is resolved against the current working directory,
    // and "." and ".." are folded textually. g_filename_to_uri gives NULL on failure, which
    // becomes an empty text.
    char* absolute = g_canonicalize_filename(text.c_str(), nullptr);
    char* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    std::string result = uri ? uri : "";
    g_free(uri);
    g_free(absolute);
    return result;
}

} // namespace ns
