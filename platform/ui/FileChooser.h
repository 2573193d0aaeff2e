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
    std::vector<std::string> patterns;   // "*.jpg"
    std::vector<std::string> mimeTypes;  // "image/*"
    bool multiple = false;
};

class FileChooser {
public:
    using Result = std::function<void(std::optional<std::vector<std::string>> paths)>;
    using Chooser = std::function<void(const FileChooserRequest& request, Result result)>;

    static void setChooser(Chooser chooser);
    static void choose(const FileChooserRequest& request, Result result);
};

}
