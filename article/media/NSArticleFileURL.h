#pragma once
// File addresses as the pickers hand them over ("file://" followed by the path, escaped or
// not) turned back into paths, and the security-scoped access that the platform asks for
// around reading a picked file, which this desktop does not have (both calls do nothing).
// Pure functions, any thread.

#include <string>

class NSArticleFileURL {
public:
    // The path of a "file:" address; any other text is taken as a path already. An address
    // whose text names an existing file is used as it stands, else its escapes are decoded.
    static std::string pathForURL(const std::string& url);
    // The platform grants nothing here; kept so callers read as the platform asks them to.
    static bool startAccessingSecurityScopedResource(const std::string& url) { return true; }
    static void stopAccessingSecurityScopedResource(const std::string& url) {}
};
