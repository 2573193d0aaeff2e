/*
 * Finds and caches bundles, which are folders holding an Info.plist and strings tables. A
 * process-wide map guarded by gBundlesMutex holds one shared Bundle per canonical folder path.
 * mainBundle works out its path at each call, from the environment or relative to the executable.
 * Each Bundle loads its Info.plist and strings tables lazily under its own m_mutex and keeps them
 * for its lifetime, so later changes on disk are not seen.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/PropertyList.h"

#include <glib.h>

#include <cstdlib>
#include <unistd.h>

namespace ns {

namespace {

// Guards only the map that bundles() returns; a Bundle's own caches are guarded by its m_mutex.
std::mutex gBundlesMutex;
std::map<std::string, std::shared_ptr<Bundle>>& bundles()
{
    // Allocated and never deleted, so references already handed out stay valid even while statics
    // are destroyed at exit.
    static auto* map = new std::map<std::string, std::shared_ptr<Bundle>>;
    return *map;
}

std::string executableFolder()
{
    // Computed once per process. It is "." when /proc/self/exe cannot be read. One byte is held
    // back for the terminator, which readlink does not write.
    static const std::string folder = [] {
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return std::string(".");
        buffer[n] = 0;
        return deletingLastPathComponent(buffer);
    }();
    return folder;
}

std::string mainBundlePath()
{
    if (const char* env = std::getenv("MARLOWEN_BUNDLE"); env && *env)
        return env;
    // Resolves "../share/Marlowen" against the executable's folder: "/opt/app/bin" gives
    // "/opt/app/share/Marlowen", with ".." removed by GLib.
    char* canonical = g_canonicalize_filename("../share/Marlowen", executableFolder().c_str());
    std::string path = canonical;
    g_free(canonical);
    return path;
}

} // namespace

Bundle::Bundle(std::string path) : m_path(std::move(path)) {}

Bundle& Bundle::mainBundle()
{
    // Resolved at each call, so $MARLOWEN_BUNDLE set later (by a test) still counts.
    std::string path = mainBundlePath();
    // An existing folder gets the shared bundle under its canonical path. A missing one falls
    // through and gets an entry keyed by the path exactly as written.
    if (auto bundle = bundleWithPath(path))
        return *bundle;
    std::lock_guard lock(gBundlesMutex);
    auto& map = bundles();
    auto it = map.find(path);
    if (it == map.end()) {
        // Still a bundle, only an empty one: every lookup gives none.
        log("Main bundle not found at \"%s\"", path.c_str());
        // If the folder appears later, the check above finds it first, so this empty bundle is no
        // longer returned.
        it = map.emplace(path, std::make_shared<Bundle>(path)).first;
    }
    return *it->second;
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path)
{
    bool isDirectory = false;
    // stat follows links, so a link to a folder counts as a folder.
    if (path.empty() || !FileManager::fileExists(path, &isDirectory) || !isDirectory)
        return nullptr;
    // The canonical key lets "a/./b" and "a/b" share one Bundle; a relative path is resolved
    // against the current directory.
    char* canonical = g_canonicalize_filename(path.c_str(), nullptr);
    std::string key = canonical;
    g_free(canonical);
    std::lock_guard lock(gBundlesMutex);
    auto& map = bundles();
    auto it = map.find(key);
    if (it == map.end())
        it = map.emplace(key, std::make_shared<Bundle>(key)).first;
    return it->second;
}

std::shared_ptr<Bundle> Bundle::bundleWithIdentifier(const std::string& identifier)
{
    Bundle& main = mainBundle();
    // A main bundle without an identifier never matches. The result comes from bundleWithPath, so
    // it is none when the main bundle's folder does not exist.
    if (main.bundleIdentifier() == identifier)
        return bundleWithPath(main.bundlePath());
    const std::string frameworks = appendingPathComponent(main.bundlePath(), "Frameworks");
    auto entries = FileManager::subpaths(frameworks);
    if (!entries)
        return nullptr;
    for (const auto& entry : *entries) {
        // subpaths lists nested entries as well; only direct children ending in ".framework" are
        // tried.
        if (entry.find('/') != std::string::npos || pathExtension(entry) != "framework")
            continue;
        auto bundle = bundleWithPath(appendingPathComponent(frameworks, entry));
        if (bundle && bundle->bundleIdentifier() == identifier)
            return bundle;
    }
    return nullptr;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    if (name.empty())
        return std::nullopt;
    std::string file = type.empty() ? name : name + "." + type;
    // Looks in the bundle's root first, then in "en.lproj", and returns the first path that
    // exists. fileExists also accepts a folder of that name.
    for (const char* folder : {"", "en.lproj"}) {
        std::string path = appendingPathComponent(appendingPathComponent(m_path, folder), file);
        if (FileManager::fileExists(path))
            return path;
    }
    return std::nullopt;
}

const Json& Bundle::infoDictionary() const
{
    std::lock_guard lock(m_mutex);
    // Loaded only once. A missing or unreadable plist caches an empty object, and it is logged
    // only when the file exists but cannot be read. The returned reference stays valid because
    // m_info is never reset afterwards.
    if (!m_info) {
        auto path = appendingPathComponent(m_path, "Info.plist");
        auto info = PropertyList::dictionaryWithContentsOfFile(path);
        if (!info && FileManager::fileExists(path))
            log("Bundle property list \"%s\" cannot be read", path.c_str());
        m_info = info ? std::move(*info) : Json::object();
    }
    return *m_info;
}

const Json* Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    return jsonMember(infoDictionary(), key);
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    const Json* identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    if (!identifier || !identifier->is_string())
        return std::nullopt;
    return identifier->get<std::string>();
}

const StringsTable& Bundle::table(const std::string& name) const
{
    // With m_mutex held. A table is read once; a missing one stays empty.
    auto it = m_tables.find(name);
    if (it != m_tables.end())
        return it->second;
    StringsTable table;
    if (auto path = pathForResource(name, "strings")) {
        auto text = FileManager::stringWithContentsOfFile(*path);
        StringsTable partial;
        // A file that cannot be read or parsed still caches the entries read before the damage; an
        // unreadable file logs 0 entries.
        if (auto parsed = text ? parseStringsTable(*text, &partial) : std::nullopt) {
            table = std::move(*parsed);
        } else {
            log("Strings table \"%s\" is damaged; %zu entries read", path->c_str(), partial.size());
            table = std::move(partial);
        }
    }
    // std::map nodes do not move when other entries are inserted, so the returned reference stays
    // valid after m_mutex is released.
    return m_tables.emplace(name, std::move(table)).first->second;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& tableName) const
{
    std::lock_guard lock(m_mutex);
    const StringsTable& entries = table(tableName.empty() ? "Localizable" : tableName);
    auto it = entries.find(key);
    if (it != entries.end())
        return it->second;
    // For example, key "OK" with an empty value and no entry gives "OK".
    return value.empty() ? key : value;
}

} // namespace ns
