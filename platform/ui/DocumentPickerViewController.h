#pragma once
// Importing documents through the desktop's file chooser: the document types given ("jpg",
// "mp4", "public.data", "public.mp3", ...) become its filter, several files may be chosen
// where allowed. The picker closes itself, then tells its delegate the picked addresses in
// order ("file://...") or that it was cancelled. A chosen file that the types do not admit
// (a name typed into the dialog) is logged and left out; none left is a cancel. Main thread
// only.

#include "platform/ui/FileChooser.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

namespace ui {

class DocumentPickerViewController;

enum class DocumentPickerMode { Import = 0, Open = 1, ExportToService = 2, MoveToService = 3 };

class DocumentPickerDelegate {
public:
    virtual ~DocumentPickerDelegate() = default;
    virtual void didPickDocumentsAtURLs(DocumentPickerViewController& picker, const std::vector<std::string>& urls) {}
    virtual void documentPickerWasCancelled(DocumentPickerViewController& picker) {}
};

class DocumentPickerViewController : public ViewController {
public:
    DocumentPickerViewController(std::vector<std::string> documentTypes, DocumentPickerMode mode);

    const std::vector<std::string>& documentTypes() const { return m_types; }
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool allows) { m_multiple = allows; }
    bool shouldShowFileExtensions() const { return m_showExtensions; }
    void setShouldShowFileExtensions(bool shows) { m_showExtensions = shows; }
    std::shared_ptr<DocumentPickerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<DocumentPickerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The chooser's request for the document types ("public.data": any file).
    FileChooserRequest request() const;
    void viewDidAppear(bool animated) override;

private:
    std::vector<std::string> m_types;
    DocumentPickerMode m_mode;
    std::weak_ptr<DocumentPickerDelegate> m_delegate;
    bool m_multiple = false;
    bool m_showExtensions = false;
    bool m_asked = false;
};

}
