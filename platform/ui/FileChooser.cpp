/*
 * Holds the single installed file chooser and decides which files a request admits. A file passes
 * by its name first: a "*.ext" pattern matches that ending in any case, and any other pattern is a
 * GLib glob on the whole name. Only when no pattern matches and media types are given is the
 * file's content type read through GIO and checked against each type. choose hands the request to
 * the installed chooser, or posts a cancel to the main run loop when none is installed.
 */
#include "platform/ui/FileChooser.h"

#include "platform/foundation/RunLoop.h"

#include <gio/gio.h>

namespace ui {

namespace {
// Allocated once and never freed, so it stays usable during static destruction; it is an empty
// function until setChooser runs.
FileChooser::Chooser& installed()
{
    static auto* chooser = new FileChooser::Chooser;
    return *chooser;
}

bool nameMatches(const std::string& name, const std::string& pattern)
{
    auto suffix = patternSuffix(pattern);
    if (!suffix)
        return g_pattern_match_simple(pattern.c_str(), name.c_str());
    // "photo.JPG" against "*.jpg": the ending is ".jpg", and the last four characters ".JPG"
    // compare equal when case is ignored.
    std::string ending = "." + *suffix;
    // The size check keeps the pointer arithmetic inside the name: "jpg" is shorter than ".jpg"
    // and fails here.
    return name.size() >= ending.size() && g_ascii_strcasecmp(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0;
}

// The content type GTK's chooser reads for the file (by name, and by content where the name
// leaves it open); none for a file that cannot be read.
std::optional<std::string> contentType(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    // A file that cannot be queried gives a null info, and that yields no type; both objects are
    // released on every path.
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::optional<std::string> type;
    if (info && g_file_info_get_content_type(info))
        type = g_file_info_get_content_type(info);
    if (info)
        g_object_unref(info);
    g_object_unref(file);
    return type;
}
}

// "*.tar.gz" gives "tar.gz"; "*.j?g" and "a*.jpg" give none; "*." gives none because a suffix
// needs at least one character.
std::optional<std::string> patternSuffix(const std::string& pattern)
{
    if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern.find_first_of("*?[", 2) == std::string::npos)
        return pattern.substr(2);
    return std::nullopt;
}

bool FileChooserRequest::admits(const std::string& path) const
{
    if (patterns.empty() && mimeTypes.empty())
        return true;
    char* base = g_path_get_basename(path.c_str());
    std::string name = base;
    g_free(base);
    for (auto& pattern : patterns)
        if (nameMatches(name, pattern))
            return true;
    if (mimeTypes.empty())
        return false;
    // Reading the content may touch the file's bytes, so it is done only after the cheaper name
    // checks have failed.
    auto type = contentType(path);
    if (!type)
        return false;
    for (auto& mime : mimeTypes) {
        // Each media type is converted to a GIO content type; a null result skips that type, and
        // g_content_type_is_a also accepts subtypes.
        char* wanted = g_content_type_from_mime_type(mime.c_str());
        bool kind = wanted && g_content_type_is_a(type->c_str(), wanted);
        g_free(wanted);
        if (kind)
            return true;
    }
    return false;
}

void FileChooser::setChooser(Chooser chooser)
{
    installed() = std::move(chooser);
}

// With no chooser installed, the cancel is posted rather than called, so the caller sees it only
// after choose has returned.
void FileChooser::choose(const FileChooserRequest& request, Result result)
{
    if (installed()) {
        installed()(request, std::move(result));
        return;
    }
    ns::RunLoop::main().post([result = std::move(result)] { result(std::nullopt); });
}

}
