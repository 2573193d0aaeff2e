#pragma once
// Views, layers and windows belong to the main thread; this catches a call from elsewhere.

#include "platform/foundation/RunLoop.h"

#include <cassert>
#include <memory>
#include <utility>

#define UI_ASSERT_MAIN_THREAD() \
    assert(ns::isMainThread() && "views belong to the main thread: reach them through ns::dispatchMain")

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
