#pragma once
// What the editor's tests share: a fresh home folder, the site stand-in, a headless window
// whose root is a navigation controller with a plain screen under the editor, and a recorder
// of the editor's notifications.

#include "EditorTestSite.h"

#include "article/edit/UIArticleEditViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "server/client/PelkServer.h"
#include "server/tests/ServerTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PostedArticle {
    std::string name;
    ns::Json article;
};

class EditorNotifications {
public:
    EditorNotifications()
    {
        for (const char* name : {"NOTIFICATION_KEY_NEW_ARTICLE", "NOTIFICATION_KEY_UPDATE"})
            ns::NotificationCenter::defaultCenter().addObserver(this, name, [this](const ns::Notification& note) {
                const auto* article = note.objectAs<ns::Json>();
                posted.push_back({note.name(), article ? *article : ns::Json()});
            });
    }
    ~EditorNotifications() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<PostedArticle> posted;
};

class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto server = PelkServer::shareServer();
        server->setServer("127.0.0.1");
        server->setPort(site.port());
        server->setRequestHttps(false);
        list = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::make(list);
        // An opaque bar keeps the editor's rows below it, where the snapshots show them.
        navigation->navigationBar()->setTranslucent(false);
        window.window->setRootViewController(navigation);
        settle();
    }
    void TearDown() override
    {
        // Let a save that is still running end before the next test's site and window.
        wait([] { return false; }, 0.05);
    }

    static bool wait(const std::function<bool()>& condition, double seconds = 10)
    {
        return testsupport::waitUntil(condition, seconds);
    }
    static void settle(double seconds = 0.05) { wait([] { return false; }, seconds); }

    // Pushes the editor and lets the table make its rows.
    std::shared_ptr<UIArticleEditViewController> show(std::shared_ptr<UIArticleEditViewController> editor)
    {
        navigation->pushViewController(editor, false);
        settle();
        return editor;
    }
    bool editorShown(const std::shared_ptr<UIArticleEditViewController>& editor) const
    {
        return navigation->topViewController() == editor;
    }
    // Waits for the editor to close after a save.
    bool waitClosed(const std::shared_ptr<UIArticleEditViewController>& editor, double seconds = 10)
    {
        return wait([&] { return !editorShown(editor); }, seconds);
    }
    std::string errorPage() const
    {
        return ns::FileManager::stringWithContentsOfFile(ns::documentsDirectory() + "/error.html").value_or("");
    }

    TemporaryHome home;
    EditorTestSite site;
    uitest::HeadlessWindow window{{800, 1000}};
    std::shared_ptr<ui::ViewController> list;
    std::shared_ptr<ui::NavigationController> navigation;
    EditorNotifications notifications;
};
