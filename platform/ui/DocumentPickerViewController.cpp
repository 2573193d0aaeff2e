/*
 * Builds a file chooser request from the picker's document types, shows the chooser once when the
 * picker first appears, and reports what was chosen. The chosen paths are checked against that
 * same request, the picker dismisses itself, and only then is its delegate told the picked
 * addresses or a cancel. `m_asked` is the only state the callback relies on, and the callback
 * holds the picker weakly, so a picker released before the answer reports nothing.
 */
#include "platform/ui/DocumentPickerViewController.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <iterator>

namespace ui {

DocumentPickerViewController::DocumentPickerViewController(std::vector<std::string> documentTypes, DocumentPickerMode mode)
    : m_types(std::move(documentTypes)), m_mode(mode)
{
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

namespace {

// Type identifiers whose files are not named after them; any other "public.x" stands for the
// extension "x", and a type without "public." is an extension itself ("jpg").
struct KnownType {
    const char* identifier;
    std::vector<std::string> patterns;
    std::vector<std::string> mimeTypes;
};
// Image and movie types filter by MIME type only, with no name pattern; JPEG and MPEG-4 filter by
// name, and JPEG by both of its extensions.
const KnownType knownTypes[] = {
    {"public.image", {}, {"image/*"}},
    {"public.movie", {}, {"video/*"}},
    {"public.jpeg", {"*.jpg", "*.jpeg"}, {}},
    {"public.mpeg-4", {"*.mp4"}, {}},
};

}

FileChooserRequest DocumentPickerViewController::request() const
{
    FileChooserRequest request;
    request.title = m_multiple ? "Choose Files" : "Choose a File";
    request.multiple = m_multiple;
    for (auto& type : m_types) {
        // Any of these three wins outright and drops what earlier types added: {"jpg",
        // "public.data"} gives empty patterns and MIME types, which stands for any file.
        if (type == "public.data" || type == "public.item" || type == "public.content") {
            request.patterns.clear();
            request.mimeTypes.clear();
            return request; // any file
        }
        auto known = std::find_if(std::begin(knownTypes), std::end(knownTypes), [&](const KnownType& k) { return type == k.identifier; });
        if (known != std::end(knownTypes)) {
            request.patterns.insert(request.patterns.end(), known->patterns.begin(), known->patterns.end());
            request.mimeTypes.insert(request.mimeTypes.end(), known->mimeTypes.begin(), known->mimeTypes.end());
        } else if (type.rfind("public.", 0) == 0) {
            request.patterns.push_back("*." + type.substr(7));
        } else {
            // "jpg" gives "*.jpg"; a type may add a pattern another type already added.
            request.patterns.push_back("*." + type);
        }
    }
    return request;
}

void DocumentPickerViewController::viewDidAppear(bool)
{
    // A second appearance, as when the picker is uncovered again, must not open another chooser.
    if (m_asked)
        return;
    m_asked = true;
    std::weak_ptr<DocumentPickerViewController> weak = std::static_pointer_cast<DocumentPickerViewController>(sharedController());
    // The request is captured by value, so the answer is filtered by the same rules the dialog was
    // opened with.
    auto request = this->request();
    FileChooser::choose(request, [weak, request](std::optional<std::vector<std::string>> paths) {
        auto self = weak.lock();
        if (!self)
            return;
        // The dialog shows only what the request admits, but takes any name typed into its
        // location; a scripted chooser answers what it likes. Both are held to the same rules.
        if (paths) {
            std::vector<std::string> admitted;
            for (auto& path : *paths) {
                if (request.admits(path))
                    admitted.push_back(path);
                else
                    ns::log("The file %s is not of the kinds this picker takes", path.c_str());
            }
            paths = std::move(admitted);
        }
        // The delegate hears only once the dismissal has finished; `paths` travels by value into
        // that completion.
        self->dismissViewControllerAnimated(true, [weak, paths] {
            auto picker = weak.lock();
            auto d = picker ? picker->delegate() : nullptr;
            if (!d)
                return;
            // No answer and an answer with nothing admitted are both reported as a cancel.
            if (!paths || paths->empty()) {
                d->documentPickerWasCancelled(*picker);
                return;
            }
            std::vector<std::string> urls;
            for (auto& path : *paths)
                urls.push_back("file://" + path);
            d->didPickDocumentsAtURLs(*picker, urls);
        });
    });
}

}
