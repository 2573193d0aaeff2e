// Alerts: buttons for actions, handlers run once the alert has gone, text fields, and the field
// behind an alert, which has the focus again, its text kept, once the alert has gone.
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace uitest;

namespace {

// Members are built in the order written, so `journal` exists before `root` is made from it. The
// constructor body can hand `root` to the window because every member is ready by then, and the
// root sits inside a navigation controller rather than on the window directly.
struct AlertStage {
    HeadlessWindow shown{{600, 400}};
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RecordingController> root = recording("A", journal);
    AlertStage() { shown.window->setRootViewController(ui::NavigationController::make(root)); }

    // Taps the button the alert made for `action`, at its centre. If the alert has no such button,
    // ASSERT_TRUE ends only this helper, and the calling test goes on to its own checks, which
    // then fail.
    void tap(const std::shared_ptr<ui::AlertController>& alert, const std::shared_ptr<ui::AlertAction>& action)
    {
        auto button = alert->buttonForAction(action.get());
        ASSERT_TRUE(button);
        // The centre is converted to the window's coordinates (target nullptr), which is where the
        // backend's tap lands. The tests read their results only after the settle() that follows.
        shown.backend->tap(button->convertPointTo(button->bounds().center(), nullptr));
        settle();
    }
};

}

TEST(AlertControllerTests, HandlersRunAfterTheAlertHasGone)
{
    AlertStage stage;
    auto alert = ui::AlertController::alertControllerWithTitle("Clean Cache?", "All cached files go.",
        ui::AlertControllerStyle::Alert);
    // `ran` and `presenterFree` are filled inside the handler. Reading the presenter there shows
    // whether the alert was already dismissed by the time the handler ran.
    std::vector<std::string> ran;
    bool presenterFree = false;
    auto clean = ui::AlertAction::actionWithTitle("Clean", ui::AlertActionStyle::Destructive, [&](ui::AlertAction& a) {
        ran.push_back(a.title());
        presenterFree = stage.root->presentedViewController() == nullptr;
    });
    auto cancel = ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel, nullptr);
    alert->addAction(clean);
    alert->addAction(cancel);
    ASSERT_TRUE(stage.root->presentViewController(alert, true));
    settle();
    stage.shown.backend->saveSnapshot(snapshotPath("alert"));
    // Actions are passed as raw pointers, and the `clean` and `cancel` shared pointers keep them
    // alive for the whole test.
    auto cleanButton = alert->buttonForAction(clean.get());
    auto cancelButton = alert->buttonForAction(cancel.get());
    ASSERT_TRUE(cleanButton && cancelButton);
    // With two actions the buttons lie in one row, and the one added first, `clean`, starts
    // further left than the cancel one.
    EXPECT_LT(cleanButton->frame().minX(), cancelButton->frame().minX()) << "two actions side by side, cancel last";

    auto other = ui::AlertController::alertControllerWithTitle("Again", std::nullopt, ui::AlertControllerStyle::Alert);
    // While `alert` is presented, presenting another one returns false instead of stacking on it
    // or replacing it.
    EXPECT_FALSE(stage.root->presentViewController(other, false)) << "one alert at a time";

    stage.tap(alert, clean);
    EXPECT_EQ(ran, (std::vector<std::string>{"Clean"}));
    EXPECT_TRUE(presenterFree) << "the handler may present again";
    // After the tap, the alert's view is in no window at all, not merely hidden.
    EXPECT_EQ(alert->view()->window(), nullptr);

    // A second alert whose action has no handler just closes.
    auto tip = ui::AlertController::alertControllerWithTitle("Error", "x", ui::AlertControllerStyle::Alert);
    // With no handler argument, the action only dismisses the alert, and the check below shows the
    // presenter is free again.
    auto ok = ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default);
    tip->addAction(ok);
    ASSERT_TRUE(stage.root->presentViewController(tip, false));
    stage.tap(tip, ok);
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);
}

TEST(AlertControllerTests, TextFieldsTakeTypedTextForTheHandler)
{
    AlertStage stage;
    auto alert = ui::AlertController::alertControllerWithTitle("Touch Author", std::nullopt, ui::AlertControllerStyle::Alert);
    // The configuration handler gets the new field and sets only its placeholder. The field
    // therefore starts empty and holds exactly what is typed later.
    alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) { field.setPlaceholder("Hello"); });
    std::string sent;
    // The handler reads the text through `alert`, captured by reference. It runs during stage.tap,
    // while the test's local is still alive.
    auto touch = ui::AlertAction::actionWithTitle("Touch", ui::AlertActionStyle::Destructive,
        [&](ui::AlertAction&) { sent = alert->textFields().front()->text(); });
    alert->addAction(touch);
    alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel));
    ASSERT_TRUE(stage.root->presentViewController(alert, false));
    // Presented without animation and with no settle(), the first text field already holds the
    // focus, so the typing below goes into it.
    EXPECT_TRUE(alert->textFields().front()->isFirstResponder());
    stage.shown.backend->typeText("hi there");
    stage.tap(alert, touch);
    EXPECT_EQ(sent, "hi there");
}

TEST(AlertControllerTests, AFieldEditedBehindAnAlertHasTheFocusAgainOnceItCloses)
{
    // A password field that empties when editing begins, focused when a failed sign-in's alert
    // shows: after OK it edits again, keeping its text, selected; text typed meanwhile never
    // reached it.
    AlertStage stage;
    // Secure entry plus clears-on-begin-editing: the field empties whenever editing begins. The
    // later checks guard against exactly that when the focus comes back.
    auto field = ui::TextField::make({20, 100, 300, 30});
    field->setSecureTextEntry(true);
    field->setClearsOnBeginEditing(true);
    stage.root->view()->addSubview(field);
    // The tap makes the field begin editing, so any emptying happens before "first-try" is typed,
    // and its 9 characters stay.
    stage.shown.backend->tap(field->convertPointTo(field->bounds().center(), nullptr));
    stage.shown.backend->typeText("first-try");
    ASSERT_TRUE(field->isFirstResponder());

    auto alert = ui::AlertController::alertControllerWithTitle("Error", "Wrong password.", ui::AlertControllerStyle::Alert);
    auto ok = ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default);
    alert->addAction(ok);
    ASSERT_TRUE(stage.root->presentViewController(alert, true));
    settle();
    // Presenting the alert takes the focus from the field, so the "x" typed next must not reach
    // it.
    EXPECT_FALSE(field->isFirstResponder()) << "nothing behind the alert stays in editing";
    stage.shown.backend->typeText("x");
    EXPECT_EQ(field->text(), "first-try") << "typing while the alert shows does not reach the field";
    stage.tap(alert, ok);
    ASSERT_EQ(stage.root->presentedViewController(), nullptr);

    EXPECT_TRUE(field->isFirstResponder()) << "the field that had the focus did not get it back";
    EXPECT_EQ(field->text(), "first-try") << "getting the focus back emptied the field";
    // 9 is the length of "first-try". The whole text is selected, so the next typing replaces it,
    // as the last check shows with "second".
    EXPECT_EQ(field->selectedRange().length, 9u) << "what it holds is not selected for the next typing";
    stage.shown.backend->typeText("second");
    EXPECT_EQ(field->text(), "second");
}

TEST(AlertControllerTests, TheFocusGoesBackOnlyToAFieldStillShownAndNotTakenOver)
{
    AlertStage stage;
    auto gone = ui::TextField::make({20, 100, 300, 30});
    auto other = ui::TextField::make({20, 150, 300, 30});
    stage.root->view()->addSubview(gone);
    stage.root->view()->addSubview(other);
    // Presents a fresh alert with animation, runs `meanwhile` from its OK handler, and taps OK.
    // `meanwhile` is captured by reference, which holds because the handler runs inside stage.tap
    // before this lambda returns.
    auto showAlertAndOK = [&](const std::function<void()>& meanwhile) {
        auto alert = ui::AlertController::alertControllerWithTitle("Error", std::nullopt, ui::AlertControllerStyle::Alert);
        auto ok = ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default, [&](ui::AlertAction&) { meanwhile(); });
        alert->addAction(ok);
        ASSERT_TRUE(stage.root->presentViewController(alert, true));
        settle();
        // Beside the alert first: a press where the last alert's OK was would be the second
        // click of a double-click, which no screen that came after the first takes.
        stage.shown.backend->tap({5, 5});
        stage.tap(alert, ok);
    };

    // The alert's own handler gives the focus to another field: that one keeps it.
    ASSERT_TRUE(gone->becomeFirstResponder());
    // `gone` had the focus when the alert showed. The handler moves the focus to `other`, and
    // closing the alert must not take it back.
    showAlertAndOK([&] { other->becomeFirstResponder(); });
    EXPECT_TRUE(other->isFirstResponder());
    EXPECT_FALSE(gone->isFirstResponder());

    // A field that left the screen while the alert showed stays without the focus.
    showAlertAndOK([] {});
    ASSERT_TRUE(other->isFirstResponder());
    auto alert = ui::AlertController::alertControllerWithTitle("Error", std::nullopt, ui::AlertControllerStyle::Alert);
    auto ok = ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default);
    alert->addAction(ok);
    ASSERT_TRUE(stage.root->presentViewController(alert, true));
    settle();
    // `other` leaves the view tree while the alert is up, so there is no longer a field to hand
    // the focus back to.
    other->removeFromSuperview();
    stage.shown.backend->tap({5, 5});
    stage.tap(alert, ok);
    EXPECT_FALSE(other->isFirstResponder());
    // The window ends with no first responder at all, rather than with some other view.
    EXPECT_EQ(stage.shown.window->firstResponder(), nullptr);
}

TEST(AlertControllerTests, ActionSheetStacksItsButtonsWithCancelLast)
{
    AlertStage stage;
    auto sheet = ui::AlertController::alertControllerWithTitle(std::nullopt, std::nullopt, ui::AlertControllerStyle::ActionSheet);
    auto take = ui::AlertAction::actionWithTitle("Take Photo", ui::AlertActionStyle::Default);
    auto cancel = ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel);
    auto select = ui::AlertAction::actionWithTitle("Select Photo", ui::AlertActionStyle::Default);
    // Added in the order take, cancel, select. The sheet stacks its buttons top to bottom and puts
    // the Cancel action below the others, although it was added second.
    for (auto& action : {take, cancel, select})
        sheet->addAction(action);
    ASSERT_TRUE(stage.root->presentViewController(sheet, false));
    double takeY = sheet->buttonForAction(take.get())->frame().minY();
    double selectY = sheet->buttonForAction(select.get())->frame().minY();
    double cancelY = sheet->buttonForAction(cancel.get())->frame().minY();
    EXPECT_LT(takeY, selectY);
    EXPECT_LT(selectY, cancelY);
}
