#pragma once
// Views, layers and windows belong to the main thread; this catches a call from elsewhere, in
// every build (one comparison of thread ids).

#include "platform/foundation/MainThreadCheck.h"

#include <memory>
#include <utility>

#define UI_ASSERT_MAIN_THREAD() NS_REQUIRE_MAIN_THREAD()

namespace ui::detail {

// Lets a class with a protected constructor be made by make_shared from its own factory.
template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args)
{
    struct Enabler : T {
        explicit Enabler(Args&&... a) : T(std::forward<Args>(a)...) {}
    };
    return std::make_shared<Enabler>(std::forward<Args>(args)...);
}

}
