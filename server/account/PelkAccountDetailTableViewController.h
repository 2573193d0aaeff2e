#pragma once
// PelkAccountDetailTableViewController: the signed-in user's profile as a two-section table:
// seven profile rows (names, e-mail address, mobile number, nick name, status text, face) and
// one row per registered device. A text row opens a value editor whose result goes straight to
// the account's setter (which sends it to the server); the Face row offers a photo, cropped to
// a square, as the new face. The account is the shared current user itself, so every edit
// shows wherever it is read. The screen reports no failure of its own: the account and the
// server client log them. Main thread only.

#include "platform/ui/TableViewController.h"
#include "server/imagecrop/UISelectImageView.h"

#include <memory>
#include <string>

class PelkServerUserObject;

class PelkAccountDetailTableViewController : public ui::TableViewController, public UISelectImageViewDelegate {
public:
    PelkAccountDetailTableViewController();

    const std::shared_ptr<PelkServerUserObject>& user() const { return m_user; }
    // Keeps the account, titles the screen with its nick name and reloads the table.
    void setUser(std::shared_ptr<PelkServerUserObject> user);
    const std::shared_ptr<UISelectImageView>& imageselector() const { return m_imageselector; }

    // The reuse identifier of a row; cells and taps are decided by it ("" for no row).
    std::string cellIdentifierFor(const ui::IndexPath& indexPath) const;
    // The face action sheet, anchored on `sender` where it shows as a popover.
    void newFaceAction(const std::shared_ptr<ui::View>& sender);
    void selectedImage(UISelectImageView& sender, const std::optional<ns::Bytes>& data) override;

    void loadView() override;
    long numberOfSectionsInTableView(ui::TableView& tableView) override { return 2; }
    long numberOfRowsInSection(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::string titleForFooterInSection(ui::TableView& tableView, long section) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void editText(long row);
    void showSelector(bool takePhoto);
    void setBarsHidden(bool hidden);

    std::shared_ptr<UISelectImageView> m_imageselector;
    std::shared_ptr<PelkServerUserObject> m_user;
};
