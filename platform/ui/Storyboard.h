#pragma once
// The window's first screens, described in a small JSON file of the main bundle
// ("<Name>.storyboard.json"):
//   { "initialViewController": "<scene>",
//     "scenes": { "<scene>": { "class": "<registered class>", "title": "...",
//                              "children": ["<scene>", ...],  (containers)
//                              "root": "<scene>" },           (navigation controllers)
//                 ... } }
// Classes are registered by name; the standard containers are registered already, and the
// application registers its own screens before launch. A scene is made with a Coder and gets
// its children. Errors (no file, bad JSON, unknown class or scene, a cycle) are texts.
// Main thread only.

#include "platform/foundation/Json.h"
#include "platform/ui/Coder.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ui {

class ViewController;

class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>(const Coder&)>;

    template <class T>
    static void registerClass(const std::string& name)
    {
        registerFactory(name, [](const Coder& coder) { return std::make_shared<T>(coder); });
    }
    static void registerFactory(const std::string& name, Factory factory);

    // "<name>.storyboard.json" in the main bundle; none (and `error` set) when it is missing or
    // not a storyboard.
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name, std::string* error = nullptr);
    static std::shared_ptr<Storyboard> storyboardWithPath(const std::string& path, std::string* error = nullptr);

    std::shared_ptr<ViewController> instantiateInitialViewController(std::string* error = nullptr);
    std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier, std::string* error = nullptr);

private:
    explicit Storyboard(ns::Json description) : m_description(std::move(description)) {}
    std::shared_ptr<ViewController> make(const std::string& identifier, std::set<std::string>& making, std::string& error);
    ns::Json m_description;
};

}
