// Each test program gets a home folder of its own, made before any test runs and removed when
// the program ends, so parallel runs never share a cache.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TemporaryHome {
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelk-cache-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        ::setenv("MARLOWEN_HOME", path.c_str(), 1);
    }
    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

TemporaryHome home;

} // namespace
