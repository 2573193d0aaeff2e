/*
 * Shows one account as a grouped table: section 0 has a row for each profile text field plus a
 * face row, and section 1 has one row per entry of the user's devices array. The static
 * `textFields` table ties each text row to its cell identifier, title, and the user's getter and
 * setter member pointers. Cells are chosen, filled, and acted on by identifier. Selecting a text
 * row pushes a one-line or many-line editor whose handler writes the value back and reloads that
 * row. Selecting the face row offers a photo action sheet, then lays the image selector over the
 * screen with the bars hidden until `selectedImage` stores the picture and restores them.
 */
#include "server/account/PelkAccountDetailTableViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "server/account/PelkLineStringEditViewController.h"
#include "server/account/PelkLocalizedString.h"
#include "server/account/PelkManyLineStringEditViewController.h"
#include "server/account/UIAccountFieldEditTableViewCell.h"
#include "server/client/PelkServerUserObject.h"

namespace {

using Getter = const std::optional<std::string>& (PelkServerUserObject::*)() const;
using Setter = void (PelkServerUserObject::*)(std::optional<std::string>);

// One editable profile row: its cell identifier, untranslated title, the user's accessor pair, and
// whether it edits with the many-line editor.
struct ProfileField {
    const char* identifier;
    const char* title;
    Getter get;
    Setter set;
    bool manyLines;
};

// Rows 0 to 5 of the profile section.
const ProfileField textFields[] = {
    {"FirstNameCellIdentifier", "First Name", &PelkServerUserObject::firstName, &PelkServerUserObject::setFirstName, false},
    {"LastNameCellIdentifier", "Last Name", &PelkServerUserObject::lastName, &PelkServerUserObject::setLastName, false},
    {"EmailNameCellIdentifier", "Email", &PelkServerUserObject::email, &PelkServerUserObject::setEmail, false},
    {"MobileCellIdentifier", "Mobile", &PelkServerUserObject::mobile, &PelkServerUserObject::setMobile, false},
    {"NickNameCellIdentifier", "Nick Name", &PelkServerUserObject::nickName, &PelkServerUserObject::setNickName, false},
    {"WhatUpCellIdentifier", "What Up", &PelkServerUserObject::whatup, &PelkServerUserObject::setWhatup, true},
};
// Six text rows, so the face row is row 6 and section 0 has 7 rows.
constexpr long textFieldCount = long(std::size(textFields));
constexpr long faceRow = textFieldCount;
const char* const faceIdentifier = "FaceCellIdentifier";
const char* const deviceIdentifier = "DeviceCellIdentifier";

// Compares the running device's interface idiom.
bool isIdiom(ns::UserInterfaceIdiom idiom)
{
    return ns::Device::currentDevice().userInterfaceIdiom() == idiom;
}

// Returns null for the face, device and empty identifiers, which is how callers tell text rows
// from the rest.
const ProfileField* textFieldFor(const std::string& identifier)
{
    for (const auto& field : textFields)
        if (identifier == field.identifier)
            return &field;
    return nullptr;
}

// Empty when the key is absent or its value is not a string.
std::string memberText(const ns::Json& entry, const char* key)
{
    const ns::Json* value = ns::jsonMember(entry, key);
    return value ? ns::jsonStringValue(*value).value_or("") : std::string();
}

// Both editor types get the same setup; `Editor` must offer setTitle, setDefaultValue and
// setHandler.
template <class Editor>
std::shared_ptr<ui::ViewController> makeEditor(const std::string& title, std::optional<std::string> value,
    PelkStringEditHandler handler)
{
    auto editor = std::make_shared<Editor>();
    editor->setTitle(title);
    editor->setDefaultValue(std::move(value));
    editor->setHandler(std::move(handler));
    return editor;
}

}

PelkAccountDetailTableViewController::PelkAccountDetailTableViewController()
    : ui::TableViewController(ui::TableViewStyle::InsetGrouped)
{
}

// Mac tables get single-line separators; other idioms keep the table's default.
void PelkAccountDetailTableViewController::loadView()
{
    ui::TableViewController::loadView();
    if (isIdiom(ns::UserInterfaceIdiom::Mac))
        tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
}

// The title is the nickname, or empty when there is no user or no nickname. Every row is then
// refilled for the new user.
void PelkAccountDetailTableViewController::setUser(std::shared_ptr<PelkServerUserObject> user)
{
    m_user = std::move(user);
    const auto& nickName = m_user ? m_user->nickName() : std::nullopt;
    setTitle(nickName && !nickName->empty() ? *nickName : std::string());
    tableView()->reloadData();
}

// Maps a row to its identifier: section 0 rows 0 to 5 give the text fields (row 3 is Mobile), row
// 6 the face, and every section 1 row the device identifier. Anything else gives "".
std::string PelkAccountDetailTableViewController::cellIdentifierFor(const ui::IndexPath& indexPath) const
{
    if (indexPath.section == 0 && indexPath.row >= 0 && indexPath.row < textFieldCount)
        return textFields[indexPath.row].identifier;
    if (indexPath.section == 0 && indexPath.row == faceRow)
        return faceIdentifier;
    if (indexPath.section == 1)
        return deviceIdentifier;
    return "";
}

// The device count is read live from the user, so it changes with the user's devices array.
long PelkAccountDetailTableViewController::numberOfRowsInSection(ui::TableView&, long section)
{
    if (section == 0)
        return textFieldCount + 1;
    if (section == 1)
        return m_user ? long(m_user->devicesArray().size()) : 0;
    return 0;
}

std::shared_ptr<ui::TableViewCell> PelkAccountDetailTableViewController::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    const std::string identifier = cellIdentifierFor(indexPath);
    // Each kind of row has its own identifier, so a reused cell always comes back for the same
    // kind of row and settings such as the email colour never carry into another row.
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        // Every row kind uses the same Value1 cell class with a disclosure indicator.
        cell = UIAccountFieldEditTableViewCell::make(ui::TableViewCellStyle::Value1, identifier);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
    const auto& detail = cell->detailTextLabel();
    if (const ProfileField* field = textFieldFor(identifier)) {
        cell->textLabel()->setText(PelkLocalizedString(field->title));
        // The getter is called through its member pointer; a missing value shows as empty text.
        detail->setText(m_user ? ((*m_user).*field->get)().value_or("") : std::string());
        // Entry 2 is the email row, whose detail shows green when the user's email is verified and
        // red otherwise, including when there is no user.
        if (identifier == textFields[2].identifier)
            detail->setTextColor(m_user && m_user->email_verify() ? cg::Color::systemGreenColor()
                                                                  : cg::Color::systemRedColor());
    } else if (identifier == faceIdentifier) {
        cell->textLabel()->setText(PelkLocalizedString("Face"));
        detail->setText("");
        // The image starts empty, so a reused cell for a user without a face loses the previous
        // picture.
        std::shared_ptr<cg::Image> face;
        if (m_user && m_user->face()) {
            face = cg::Image::imageWithData(*m_user->face());
            cell->imageView()->setClipsToBounds(true);
            // The image is clipped to a 15-point corner radius only when a face is shown.
            cell->imageView()->layer()->setCornerRadius(15);
        }
        cell->imageView()->setImage(face);
    } else if (identifier == deviceIdentifier) {
        const auto* devices = m_user ? &m_user->devicesArray() : nullptr;
        // Checked against the current devices array, so a row beyond its end is left as the cell
        // came back.
        if (devices && indexPath.row >= 0 && size_t(indexPath.row) < devices->size()) {
            const ns::Json& device = (*devices)[size_t(indexPath.row)];
            cell->textLabel()->setText(memberText(device, "model"));
            detail->setText(memberText(device, "name"));
        }
    }
    return cell;
}

void PelkAccountDetailTableViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    const std::string identifier = cellIdentifierFor(indexPath);
    // Only text and face rows respond; device rows do nothing when selected.
    if (textFieldFor(identifier)) {
        editText(indexPath.row);
    } else if (identifier == faceIdentifier) {
        newFaceAction(tableView.cellForRowAtIndexPath(indexPath));
    }
}

void PelkAccountDetailTableViewController::editText(long row)
{
    // `row` must be 0 to 5; only the text-row path of `didSelectRowAtIndexPath` calls this.
    const ProfileField& field = textFields[row];
    std::weak_ptr<PelkAccountDetailTableViewController> weak
        = std::static_pointer_cast<PelkAccountDetailTableViewController>(sharedController());
    // Done without an edit still sends the value: the account's setters always send.
    PelkStringEditHandler handler = [weak, row](bool, const std::string& value) {
        // The handler holds the screen weakly, so a pending editor does not keep it alive and a
        // late Done is ignored once it is gone.
        auto self = weak.lock();
        if (!self)
            return;
        // The row is captured instead of the field so the setter is looked up in the static table
        // when Done fires. The flag passed in is ignored.
        if (self->m_user)
            ((*self->m_user).*textFields[row].set)(value);
        // Only this row is reloaded, so its detail shows the new value.
        self->tableView()->reloadRowsAtIndexPaths({ui::IndexPath::indexPathForRow(row, 0)}, ui::TableViewRowAnimation::Fade);
    };
    // The editor starts from the current value, or from none when there is no user.
    std::optional<std::string> value = m_user ? ((*m_user).*field.get)() : std::nullopt;
    // Only the What Up field is many-line; every other text field uses the one-line editor.
    auto editor = field.manyLines
        ? makeEditor<PelkManyLineStringEditViewController>(PelkLocalizedString(field.title), value, std::move(handler))
        : makeEditor<PelkLineStringEditViewController>(PelkLocalizedString(field.title), value, std::move(handler));
    // Without a navigation controller the editor is built but never shown.
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

std::string PelkAccountDetailTableViewController::titleForFooterInSection(ui::TableView&, long section)
{
    if (section != 0)
        return "";
    const auto& username = m_user ? m_user->username() : std::nullopt;
    // Fills the single placeholder in the localized format with the username. For example
    // "User:%@" with username "guest" gives "User:guest"; with no user it gives "User:".
    return ns::replacingOccurrences(PelkLocalizedString("User:%@"), "%@", username.value_or(""));
}

double PelkAccountDetailTableViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Every row has the same height: 70 on Mac and 54 elsewhere.
    return isIdiom(ns::UserInterfaceIdiom::Mac) ? 70 : 54;
}

void PelkAccountDetailTableViewController::newFaceAction(const std::shared_ptr<ui::View>& sender)
{
    auto self = std::static_pointer_cast<PelkAccountDetailTableViewController>(sharedController());
    // The selector is built once, on the first face tap, and reused. `showSelector` depends on it
    // existing.
    if (!m_imageselector) {
        // It covers what the navigation controller shows: under an opaque bar the screen's own
        // view is shorter and would leave rows of the table tappable below the crop view.
        auto navigation = navigationController();
        const cg::Rect area = navigation ? navigation->view()->bounds() : view()->frame();
        m_imageselector = UISelectImageView::make(cg::Rect(0, 0, area.width(), area.height()));
        // Flexible width and height keep it covering its superview when that view is resized.
        m_imageselector->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
        // This screen is its delegate, and `selectedImage` receives the result.
        m_imageselector->setDelegate(self);
        // A rounded mask and a 1.0 aspect ratio crop a square picture, matching the rounded face
        // thumbnail.
        m_imageselector->setRounded_mask(true);
        m_imageselector->setTarget_aspect_ratio(1.0);
    }

    // Actions capture the screen weakly, so a sheet left open does not keep it alive.
    std::weak_ptr<PelkAccountDetailTableViewController> weak = self;
    auto sheet = ui::AlertController::alertControllerWithTitle(std::nullopt, std::nullopt,
        ui::AlertControllerStyle::ActionSheet);
    // Where there is no camera the entry is left out rather than failing once chosen.
    if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerControllerSourceType::Camera))
        sheet->addAction(ui::AlertAction::actionWithTitle("Take Photo", ui::AlertActionStyle::Default,
            [weak](ui::AlertAction&) {
                if (auto screen = weak.lock())
                    screen->showSelector(true);
            }));
    sheet->addAction(ui::AlertAction::actionWithTitle("Select Photo", ui::AlertActionStyle::Default,
        [weak](ui::AlertAction&) {
            if (auto screen = weak.lock())
                screen->showSelector(false);
        }));
    // On iPad the sheet is a popover anchored to the tapped cell, and no Cancel entry is added.
    // Elsewhere a Cancel action closes it.
    if (isIdiom(ns::UserInterfaceIdiom::Pad)) {
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        auto popover = sheet->popoverPresentationController();
        popover->setSourceView(sender);
        // `sender` is null when the table has no visible cell for the row; then only the source
        // view is set.
        if (sender)
            popover->setSourceRect(sender->bounds());
    } else {
        sheet->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel));
    }
    presentViewController(sheet, true);
}

// Requires `newFaceAction` to have built `m_imageselector`; the sheet's actions are the only
// callers.
void PelkAccountDetailTableViewController::showSelector(bool takePhoto)
{
    // The capture or selection is started before the selector is added to the view tree.
    if (takePhoto)
        m_imageselector->takeImage();
    else
        m_imageselector->selectImage();
    // The selector goes on the navigation controller's view when there is one, matching the area
    // it was sized to.
    auto navigation = navigationController();
    (navigation ? navigation->view() : view())->addSubview(m_imageselector);
    // The tab and navigation bars are hidden so nothing is drawn over the selector.
    setBarsHidden(true);
}

// Either bar may be absent; each one present is hidden or shown.
void PelkAccountDetailTableViewController::setBarsHidden(bool hidden)
{
    if (auto tabs = tabBarController())
        tabs->tabBar()->setHidden(hidden);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(hidden, true);
}

void PelkAccountDetailTableViewController::selectedImage(UISelectImageView& sender, const std::optional<ns::Bytes>& data)
{
    // Holds a strong reference to this controller until the call returns, so nothing done below
    // can end its lifetime mid-call.
    auto keep = sharedController();
    setBarsHidden(false);
    sender.removeFromSuperview();
    // Without data or a user nothing is stored, but the bars still return and the selector is
    // still removed.
    if (data && m_user)
        m_user->setFace(*data);
    // The face row is reloaded in every case, so its cell shows the current face.
    tableView()->reloadRowsAtIndexPaths({ui::IndexPath::indexPathForRow(faceRow, 0)}, ui::TableViewRowAnimation::Fade);
}
