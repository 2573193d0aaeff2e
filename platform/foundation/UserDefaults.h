#pragma once
// Persistent settings, one suite per JSON file. The standard suite is
// "<home>/Preferences/standard.json"; a named suite "<home>/Preferences/<name>.json"; an
// app-group suite (a name starting with "group.") lives outside the per-application home, in
// "<user data folder>/app-groups/<name>/Preferences/<name>.json", where every process of the
// same user finds it. Values are texts, bytes, integers, flags and numbers (JSON values; bytes
// are binary values).
// A change is written soon (on the main run loop, and at the latest when the process exits);
// `synchronize` writes at once. Writes replace the file atomically and merge with what another
// process wrote meanwhile, key by key; reads pick up another process's writes. A damaged file
// is logged, kept aside as "<file>.damaged" and read as empty. Any thread; each suite is one
// shared, never-freed object.

#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace ns {

class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();
    // The suite of that name; an empty name is the standard suite.
    static UserDefaults& suite(const std::string& name);
    // Where the suite's file lies (for the paths above).
    static std::string pathForSuite(const std::string& name);

    // A JSON null removes the key; objects and lists are not settings and assert.
    void setObject(Json value, const std::string& key);
    void setString(const std::string& value, const std::string& key) { setObject(Json(value), key); }
    void setData(const Bytes& value, const std::string& key) { setObject(Json::binary(value), key); }
    void setInteger(long long value, const std::string& key) { setObject(Json(value), key); }
    void setBool(bool value, const std::string& key) { setObject(Json(value), key); }
    void setDouble(double value, const std::string& key) { setObject(Json(value), key); }
    void removeObjectForKey(const std::string& key) { setObject(Json(), key); }

    std::optional<Json> objectForKey(const std::string& key);
    // A text, or a number's decimal text; none for bytes or a missing key.
    std::optional<std::string> stringForKey(const std::string& key);
    std::optional<Bytes> dataForKey(const std::string& key);
    // Numbers, flags and texts read as the platform reads them; 0 / false when missing.
    long long integerForKey(const std::string& key);
    bool boolForKey(const std::string& key);
    double doubleForKey(const std::string& key);

    // Writes pending changes now; false (and a log line) when the file cannot be written.
    bool synchronize();
    // Sets several keys and writes them out in one step, so that no other process and no
    // write at exit ever sees some of them without the others.
    bool setObjectsAndSynchronize(const std::map<std::string, Json>& values);

    const std::string& path() const { return m_path; }

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    explicit UserDefaults(std::string path);
    struct Stamp {
        ino_t inode = 0;
        long long mtimeNs = -1;
        long long size = -1;
        bool operator==(const Stamp&) const = default;
    };
    // With m_mutex held. putLocked sets one key in memory and marks it for the next write.
    void refreshFromDisk();
    bool writeLocked();
    void putLocked(Json value, const std::string& key);
    static void flushAll();

    std::mutex m_mutex;
    std::string m_path;
    Json m_values = Json::object();
    std::map<std::string, Json> m_pending; // key -> new value, null for a removal
    Stamp m_stamp;
    bool m_writeScheduled = false;
};

} // namespace ns
