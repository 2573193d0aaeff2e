#pragma once
// A home folder of the test's own, set before anything reads it.

#include <cstdlib>
#include <string>

namespace un::test {

inline std::string useTemporaryHome()
{
    std::string pattern = "/tmp/notify-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    setenv("MARLOWEN_HOME", pattern.c_str(), 1);
    return pattern;
}

} // namespace un::test
