#pragma once
// The desktop's file chooser as the pickers ask for it: a title, file patterns or media types
// (none: any file), one or several files. The GTK backend installs the real dialog; tests
// install a scripted one; with none installed the choice is cancelled. The result (paths, or
// none for a cancel) comes on the main thread. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct FileChooserRequest {
    std::string title;
    std::vector<std::string> patterns;   // "*.jpg": a name pattern; "*.ext" ignores case ("A.JPG")
    std::vector<std::string> mimeTypes;  // "image/*", "audio/mpeg": the file's content type
    bool multiple = false;

    // Whether the request lets the user pick `path`: any file when it names neither patterns
    // nor types; else a file whose name matches a pattern or whose content type, as GIO reads
    // it from the file, is one of the types or a kind of one. The desktop chooser's filter
    // shows by the same rules.
    bool admits(const std::string& path) const;
};

// "ext" for a pattern of the form "*.ext", which stands for that ending in any case; none for
// any other pattern, which is a glob on the whole name.
std::optional<std::string> patternSuffix(const std::string& pattern);

class FileChooser {
public:
    using Result = std::function<void(std::optional<std::vector<std::string>> paths)>;
    using Chooser = std::function<void(const FileChooserRequest& request, Result result)>;

    static void setChooser(Chooser chooser);
    static void choose(const FileChooserRequest& request, Result result);
};

}
