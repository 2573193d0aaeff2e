#pragma once
// A headless window showing a navigation controller with a plain root screen, onto which the
// tests push the screen they drive, and the reports of the editors' handlers. The bar is opaque,
// as the settings table that opens the account screens has it.

#include "platform/foundation/Device.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace editortest {

struct Stage {
    uitest::HeadlessWindow shown;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> navigation = ui::NavigationController::make(root);

    explicit Stage(cg::Size size = {390, 600}) : shown(size)
    {
        root->setTitle("Root");
        navigation->navigationBar()->setTranslucent(false);
        shown.window->setRootViewController(navigation);
        uitest::settle();
    }
    void push(const std::shared_ptr<ui::ViewController>& screen)
    {
        navigation->pushViewController(screen, true);
        uitest::settle();
    }
    std::shared_ptr<ui::ViewController> top() const { return navigation->topViewController(); }
    void type(const std::string& text) { shown.backend->typeText(text); }
    void key(const std::string& characters) { shown.backend->pressKey(characters); }
    // A tap on the top screen's right bar button, where the bar shows it.
    void tapRightButton()
    {
        auto item = top()->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(item);
        shown.backend->tap(item->frameInWindow().center());
        uitest::settle();
    }
};

struct Report {
    bool changed;
    std::string value;
    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& report)
{
    return out << "(" << (report.changed ? "YES" : "NO") << ", \"" << report.value << "\")";
}

// Collects what a string editor reports.
struct Reports {
    std::shared_ptr<std::vector<Report>> list = std::make_shared<std::vector<Report>>();
    auto handler() const
    {
        return [list = list](bool changed, const std::string& value) { list->push_back({changed, value}); };
    }
};

// Switches the interface idiom for one test and back to the desktop's afterwards.
struct Idiom {
    explicit Idiom(ns::UserInterfaceIdiom idiom) { ns::Device::currentDevice().setUserInterfaceIdiomForTesting(idiom); }
    ~Idiom() { ns::Device::currentDevice().resetUserInterfaceIdiom(); }
};

}
