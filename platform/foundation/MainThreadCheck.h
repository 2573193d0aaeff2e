#pragma once
// Thread rules stated in headers, checked in every build: a call from the wrong thread logs
// where it came from and aborts, instead of racing unseen. The check is one comparison of
// thread ids.

#include "platform/foundation/RunLoop.h"

namespace ns::detail {
[[noreturn]] void threadRuleBroken(const char* file, int line, const char* rule);
}

#define NS_REQUIRE_MAIN_THREAD()                                                                    \
    do {                                                                                            \
        if (!::ns::isMainThread())                                                                  \
            ::ns::detail::threadRuleBroken(__FILE__, __LINE__, "main thread only: reach it through ns::dispatchMain"); \
    } while (0)
