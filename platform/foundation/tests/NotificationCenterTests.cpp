/*
 * Tests a synchronous observer registry. Observers register a callback under a key and a name, and
 * a post calls every matching callback on the posting thread before returning, in registration
 * order, passing an optional object and a typed userInfo map. Removal works for one name or for
 * all of an observer's names. An observer held by shared_ptr stops receiving once it is destroyed.
 * Changes made during a post take effect at once for removed observers, but only from the next
 * post for added ones.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ns;

TEST(NotificationCenter, DeliversObjectAndUserInfoSynchronouslyToEveryObserverOfTheName)
{
    NotificationCenter center;
    int a = 0, b = 0, other = 0;
    std::vector<std::string> seen;
    center.addObserver(&a, "UPDATE", [&](const Notification& n) {
        ++a;
        seen.push_back(*n.objectAs<std::string>());
        // userInfoValue is typed: count read as int gives the stored 3, and read as string it
        // gives null.
        EXPECT_EQ(*n.userInfoValue<int>("count"), 3);
        EXPECT_EQ(n.userInfoValue<std::string>("count"), nullptr); // another type
    });
    center.addObserver(&b, "UPDATE", [&](const Notification& n) { ++b; });
    center.addObserver(&other, "OTHER", [&](const Notification&) { ++other; });
    center.postNotificationName("UPDATE", std::string("article"), {{"count", 3}});
    // Delivered before the post returns, in the order observers were added.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"article"});

    int noObject = 0;
    // A post without an object hands observers an empty object.
    center.addObserver(&noObject, "EMPTY", [&](const Notification& n) { noObject += !n.object().has_value(); });
    center.postNotificationName("EMPTY");
    EXPECT_EQ(noObject, 1);
}

TEST(NotificationCenter, RemoveObserverRemovesEveryNameOrOne)
{
    NotificationCenter center;
    int calls = 0;
    int observer = 0;
    center.addObserver(&observer, "A", [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "B", [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "C", [&](const Notification&) { ++calls; });
    // Removing with a name drops only that registration; A and B stay.
    center.removeObserver(&observer, "C");
    center.postNotificationName("C");
    EXPECT_EQ(calls, 0);
    center.postNotificationName("A");
    EXPECT_EQ(calls, 1);
    // Without a name, every registration of the observer goes.
    center.removeObserver(&observer);
    center.postNotificationName("A");
    center.postNotificationName("B");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, AnObserverThatIsGoneIsNeverCalled)
{
    NotificationCenter center;
    int calls = 0;
    // Registering with a shared_ptr lets the center skip the observer once it is destroyed,
    // without any removal.
    auto observer = std::make_shared<int>(0);
    std::weak_ptr<int> watch = observer;
    center.addObserver(observer, "A", [&, watch](const Notification&) {
        EXPECT_FALSE(watch.expired()); // kept alive while it runs
        ++calls;
    });
    center.postNotificationName("A");
    observer.reset(); // never removed
    center.postNotificationName("A");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserversAddedOrRemovedDuringAPost)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    int first = 0, second = 0, late = 0;
    center.addObserver(&first, "A", [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(&second); // removed before its turn: not called by this post
        center.addObserver(&late, "A", [&](const Notification&) { calls.push_back("late"); });
        center.removeObserver(&first); // removing itself while running is safe
    });
    center.addObserver(&second, "A", [&](const Notification&) { calls.push_back("second"); });
    center.postNotificationName("A");
    // Only first ran: second was removed during the post, and late was added during it. The next
    // post finds first gone and late present.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    center.postNotificationName("A");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(NotificationCenter, DeliversOnThePostingThread)
{
    NotificationCenter center;
    int observer = 0;
    std::thread::id deliveredOn;
    center.addObserver(&observer, "A", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    // The post happens on a new thread. The callback records the thread it ran on, so the two ids
    // can be compared after join.
    std::thread([&] {
        poster = std::this_thread::get_id();
        center.postNotificationName("A");
    }).join();
    EXPECT_EQ(deliveredOn, poster);
    // defaultCenter returns the same instance each time.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
