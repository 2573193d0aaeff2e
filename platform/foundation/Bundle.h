#pragma once
// Bundles are folders (docs/bundles.md). The main bundle is $MARLOWEN_BUNDLE when set, else
// "<folder of the executable>/../share/Marlowen"; a missing one is logged and empty. A framework's bundle lies in the main
// bundle's "Frameworks/<Name>.framework" and is found by the identifier in its Info.plist.
// Resources are looked up in the bundle's folder, then in "en.lproj". Bundles are process-wide
// shared objects, one per folder, never freed; any thread. A missing bundle, resource or table
// is none, never an error.

#include "platform/foundation/Json.h"
#include "platform/foundation/StringsTable.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ns {

class Bundle {
public:
    static Bundle& mainBundle();
    // None when `path` is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);
    // The main bundle or one of its frameworks whose CFBundleIdentifier is `identifier`.
    static std::shared_ptr<Bundle> bundleWithIdentifier(const std::string& identifier);

    const std::string& bundlePath() const { return m_path; }
    // "name.type" ("name" alone for an empty type), or none when it is in neither place.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The "Info.plist" dictionary; an empty object when the bundle has none.
    const Json& infoDictionary() const;
    std::optional<std::string> bundleIdentifier() const;
    const Json* objectForInfoDictionaryKey(const std::string& key) const;

    // The entry of `key` in `table` ("Localizable" when empty); a missing entry gives `value`
    // when it is non-empty, else the key.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table) const;

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;
    explicit Bundle(std::string path); // use the factories; public for make_shared

private:
    const StringsTable& table(const std::string& name) const;
    std::string m_path;
    mutable std::mutex m_mutex;
    mutable std::optional<Json> m_info;
    mutable std::map<std::string, StringsTable> m_tables;
};

} // namespace ns
