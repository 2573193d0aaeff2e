/*
 * Keeps each settings suite as one object for the whole process, holding the merged values in
 * memory and a map of changes that are not yet written. Every read stats the file and parses it
 * again only when its inode, modification time or size has changed; it then replays the pending
 * changes on top. Each write refreshes first, replaces the file atomically and records the new
 * stamp. setObject gathers changes into one delayed write on the main loop, and flushAll,
 * registered with atexit, writes whatever is still pending. Bytes go through a Base64 wrapper
 * object in both directions.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

#include <glib.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace ns {

namespace {

// Changes made within this delay go out together in one write.
constexpr double kWriteDelaySeconds = 0.25;
// Bytes are kept in the file as {"$data": "<Base64>"}: JSON has no bytes of its own.
constexpr const char* kDataKey = "$data";

std::mutex gRegistryMutex;
std::map<std::string, UserDefaults*>& registry()
{
    // The map is allocated and never deleted, so no destructor runs on it at exit and flushAll can
    // still reach every suite.
    static auto* suites = new std::map<std::string, UserDefaults*>;
    return *suites;
}

// Read on every call, not cached, so a process (or a test) may point it elsewhere.
std::string userDataDirectory()
{
    // XDG_DATA_HOME is used only when it is an absolute path; a relative or empty value falls
    // through to HOME.
    if (const char* env = std::getenv("XDG_DATA_HOME"); env && env[0] == '/')
        return env;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return g_get_user_data_dir();
}

std::string safeFileName(std::string name)
{
    // The assert stops bad names only in debug builds. In other builds a name such as "a/b"
    // becomes "a_b", and "." or ".." becomes "_", so the file stays inside its folder.
    assert(name.find('/') == std::string::npos && name != "." && name != ".."
           && "a suite name is a plain name such as \"group.velmoraHub\"");
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (name == "." || name == "..")
        name = "_";
    return name;
}

Json decodedFromFile(const Json& stored)
{
    Json values = Json::object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const Json& value = it.value();
        // A member that is an object with a "$data" text holds bytes. If that text does not
        // decode, the key is dropped rather than kept as an object.
        if (const Json* data = jsonMember(value, kDataKey); data && data->is_string()) {
            if (auto bytes = base64DecodeIgnoringUnknownCharacters(data->get<std::string>()))
                values[it.key()] = Json::binary(std::move(*bytes));
            continue;
        }
        values[it.key()] = value;
    }
    return values;
}

Json encodedForFile(const Json& values)
{
    Json stored = Json::object();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().is_binary())
            stored[it.key()] = Json{{kDataKey, base64Encode(it.value().get_binary())}};
        else
            stored[it.key()] = it.value();
    }
    return stored;
}

} // namespace

std::string UserDefaults::pathForSuite(const std::string& name)
{
    // The empty name is the standard suite, with its fixed file name.
    if (name.empty())
        return homeDirectory() + "/Preferences/standard.json";
    std::string file = safeFileName(name);
    // The "group." test uses the raw name, while the file and folder names use the cleaned one.
    if (hasPrefix(name, "group."))
        return userDataDirectory() + "/app-groups/" + file + "/Preferences/" + file + ".json";
    return homeDirectory() + "/Preferences/" + file + ".json";
}

UserDefaults& UserDefaults::standardUserDefaults() { return suite(""); }

UserDefaults& UserDefaults::suite(const std::string& name)
{
    // The registry is keyed by path, not by name, so names that clean to the same file share one
    // object. For example, "a/b" and "a_b" both map to "a_b.json".
    std::string path = pathForSuite(name);
    std::lock_guard lock(gRegistryMutex);
    auto& suites = registry();
    // The map only grows, so it is empty only before the first suite is made: flushAll is
    // registered exactly once.
    if (suites.empty())
        std::atexit(&UserDefaults::flushAll);
    auto it = suites.find(path);
    if (it == suites.end())
        it = suites.emplace(path, new UserDefaults(path)).first; // never freed, like the platform's
    return *it->second;
}

UserDefaults::UserDefaults(std::string path) : m_path(std::move(path)) {}

void UserDefaults::flushAll()
{
    std::lock_guard registryLock(gRegistryMutex);
    for (auto& [path, defaults] : registry()) {
        // Each suite's lock is taken in turn while the registry lock is held.
        std::lock_guard lock(defaults->m_mutex);
        if (!defaults->m_pending.empty())
            defaults->writeLocked();
    }
}

void UserDefaults::refreshFromDisk()
{
    struct stat info {};
    Stamp stamp;
    // When stat fails, the stamp stays at its defaults, the mark of a missing file. A suite with
    // no file therefore matches its initial stamp and reads as empty without trying to open
    // anything.
    if (::stat(m_path.c_str(), &info) == 0)
        stamp = {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_size};
    if (stamp == m_stamp)
        return;
    m_stamp = stamp;
    Json disk = Json::object();
    // A size of zero or more means stat succeeded and there is a file to read.
    if (stamp.size >= 0) {
        auto text = FileManager::contentsOfFile(m_path);
        std::string error;
        std::optional<Json> parsed;
        if (!text)
            log("User defaults file \"%s\" cannot be read: %s; its settings read as empty", m_path.c_str(),
                std::strerror(errno));
        else if (!(parsed = JSONSerialization::JSONObjectWithData(
                       std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), &error))
                 || !parsed->is_object()) {
            std::string aside = m_path + ".damaged";
            log("User defaults file \"%s\" is damaged (%s); its settings read as empty and the file is kept as "
                "\"%s\"",
                m_path.c_str(), parsed ? "not an object" : error.c_str(), aside.c_str());
            std::rename(m_path.c_str(), aside.c_str());
            // Going back to the missing-file stamp means that, once the file has been renamed
            // away, later reads skip the disk until a new file appears.
            m_stamp = Stamp{};
        } else {
            disk = decodedFromFile(*parsed);
        }
    }
    // Unsaved local changes win key by key over what is on disk, and a pending null removes a key
    // that another process still has.
    for (const auto& [key, value] : m_pending) {
        if (value.is_null())
            disk.erase(key);
        else
            disk[key] = value;
    }
    m_values = std::move(disk);
}

bool UserDefaults::writeLocked()
{
    // Refreshing first merges keys that another process wrote since the last read. If nothing is
    // pending after that, for example because flushAll already wrote, the file is left untouched.
    refreshFromDisk();
    if (m_pending.empty())
        return true;
    std::string folder = deletingLastPathComponent(m_path);
    g_mkdir_with_parents(folder.c_str(), 0700);
    std::string text = encodedForFile(m_values).dump(2) + "\n";
    std::string error;
    if (!FileManager::writeAtomically(m_path, text.data(), text.size(), 0600, &error)) {
        log("User defaults not saved: %s", error.c_str());
        // The pending changes are kept, so the next synchronize, setObject or exit flush tries
        // again. No delayed write is scheduled again on its own.
        return false;
    }
    m_pending.clear();
    struct stat info {};
    // Taking the stamp of the file just written keeps the next read from parsing this process's
    // own write again. If stat fails here, the old stamp stays and the next read reloads the file.
    if (::stat(m_path.c_str(), &info) == 0)
        m_stamp = {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, info.st_size};
    return true;
}

void UserDefaults::putLocked(Json value, const std::string& key)
{
    assert(!value.is_object() && !value.is_array() && "user defaults keep texts, bytes, numbers and flags");
    // In memory a null removes the key, but the pending map keeps the null so that the write can
    // remove the key from the file as well.
    if (value.is_null())
        m_values.erase(key);
    else
        m_values[key] = value;
    m_pending[key] = std::move(value);
}

void UserDefaults::setObject(Json value, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    putLocked(std::move(value), key);
    // Only one delayed write is outstanding per suite; later changes ride along with it.
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    // Capturing this is sound because suites are never freed. The callback takes the lock again on
    // the main loop before writing.
    dispatchMainAfter(kWriteDelaySeconds, [this] {
        std::lock_guard lock(m_mutex);
        m_writeScheduled = false;
        writeLocked();
    });
}

std::optional<Json> UserDefaults::objectForKey(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    refreshFromDisk();
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // The result is a copy, so it stays valid after the lock is released.
    return *it;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key)
{
    auto value = objectForKey(key);
    return value ? jsonStringValue(*value) : std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key)
{
    auto value = objectForKey(key);
    // Only binary values count; a text is never decoded into bytes.
    if (!value || !value->is_binary())
        return std::nullopt;
    return Bytes(value->get_binary().begin(), value->get_binary().end());
}

long long UserDefaults::integerForKey(const std::string& key)
{
    auto value = objectForKey(key);
    return value ? jsonIntegerValue(*value) : 0;
}

bool UserDefaults::boolForKey(const std::string& key)
{
    auto value = objectForKey(key);
    return value && jsonBoolValue(*value);
}

double UserDefaults::doubleForKey(const std::string& key)
{
    auto value = objectForKey(key);
    return value ? jsonDoubleValue(*value) : 0;
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    // The delayed write stays scheduled. When it runs later, it finds nothing pending and does not
    // write.
    return writeLocked();
}

bool UserDefaults::setObjectsAndSynchronize(const std::map<std::string, Json>& values)
{
    std::lock_guard lock(m_mutex);
    // All the keys are set and written under one hold of the lock, so neither the delayed write
    // nor flushAll can write some of them alone.
    for (const auto& [key, value] : values)
        putLocked(value, key);
    return writeLocked();
}

} // namespace ns
