/*
 * Builds view controller trees from a storyboard JSON file. Loading checks that the file holds a
 * "scenes" object. make() then creates a scene's controller from a registered factory, applies its
 * title, and recursively makes its root and children. It hands them over in the way the
 * container's kind expects. Errors travel as text through the optional error pointers, and a set
 * of the scenes being made catches cycles.
 */
#include "platform/ui/Storyboard.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewController.h"

#include <fstream>
#include <sstream>

namespace ui {

namespace {

// The standard classes; the containers are made empty and filled from the scene.
std::map<std::string, Storyboard::Factory>& factories()
{
    // The map is allocated once and never deleted, so it stays usable even during static
    // destruction.
    static auto* map = new std::map<std::string, Storyboard::Factory>{
        {"ViewController", [](const Coder&) { return std::make_shared<ViewController>(); }},
        {"NavigationController", [](const Coder&) { return std::make_shared<NavigationController>(); }},
        {"TabBarController", [](const Coder&) { return std::make_shared<TabBarController>(); }},
        {"TableViewController", [](const Coder&) { return std::make_shared<TableViewController>(); }},
    };
    return *map;
}

}

void Storyboard::registerFactory(const std::string& name, Factory factory)
{
    // A later registration under the same name replaces the earlier one, including the standard
    // classes.
    factories()[name] = std::move(factory);
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name, std::string* error)
{
    auto path = ns::Bundle::mainBundle().pathForResource(name, "storyboard.json");
    if (!path) {
        if (error)
            *error = "no storyboard named " + name + " in the main bundle";
        return nullptr;
    }
    return storyboardWithPath(*path, error);
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithPath(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read the storyboard " + path;
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string parseError;
    auto json = ns::JSONSerialization::JSONObjectWithData(text.str(), &parseError);
    // A parse failure reports the parser's text. Valid JSON that lacks a "scenes" object reports
    // "no scenes".
    if (!json || !json->is_object() || !ns::jsonMember(*json, "scenes") || !(*json)["scenes"].is_object()) {
        if (error)
            *error = "the storyboard " + path + " is not a storyboard: " + (parseError.empty() ? "no scenes" : parseError);
        return nullptr;
    }
    return std::shared_ptr<Storyboard>(new Storyboard(std::move(*json)));
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController(std::string* error)
{
    auto* initial = ns::jsonMember(m_description, "initialViewController");
    if (!initial || !initial->is_string()) {
        if (error)
            *error = "the storyboard names no initial view controller";
        return nullptr;
    }
    return instantiateViewControllerWithIdentifier(initial->get<std::string>(), error);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier, std::string* error)
{
    // Each request starts with a fresh set, so the same scene can be instantiated any number of
    // times. Only nesting within one tree counts as a cycle.
    std::set<std::string> making;
    std::string problem;
    auto controller = make(identifier, making, problem);
    if (!controller && error)
        *error = problem;
    return controller;
}

std::shared_ptr<ViewController> Storyboard::make(const std::string& identifier, std::set<std::string>& making, std::string& error)
{
    auto* scene = ns::jsonMember(m_description["scenes"], identifier);
    if (!scene || !scene->is_object()) {
        error = "the storyboard has no scene " + identifier;
        return nullptr;
    }
    // The identifier stays in the set while its descendants are made, so a scene that reaches
    // itself through children or root fails. The erase at the end lets siblings share a scene:
    // children [B, B] make two separate B controllers.
    if (!making.insert(identifier).second) {
        error = "the storyboard's scene " + identifier + " contains itself";
        return nullptr;
    }
    auto* className = ns::jsonMember(*scene, "class");
    std::string name = className && className->is_string() ? className->get<std::string>() : "ViewController";
    auto factory = factories().find(name);
    if (factory == factories().end()) {
        error = "the storyboard's class " + name + " is not registered";
        return nullptr;
    }
    auto controller = factory->second(Coder(identifier, *scene));
    if (!controller) {
        error = "the class " + name + " made nothing";
        return nullptr;
    }
    if (auto* title = ns::jsonMember(*scene, "title"); title && title->is_string())
        controller->setTitle(title->get<std::string>());

    std::vector<std::shared_ptr<ViewController>> children;
    if (auto* list = ns::jsonMember(*scene, "children"); list && list->is_array())
        for (auto& child : *list) {
            auto made = child.is_string() ? make(child.get<std::string>(), making, error) : nullptr;
            // A single child that cannot be made ends the whole scene with no controller, and the
            // partly built one is dropped.
            if (!made)
                return nullptr;
            children.push_back(made);
        }
    if (auto* root = ns::jsonMember(*scene, "root"); root && root->is_string()) {
        auto made = make(root->get<std::string>(), making, error);
        if (!made)
            return nullptr;
        // The root goes in front of the children, so a navigation controller pushes it first. With
        // root R and children [A, B], the stack is R, A, B.
        children.insert(children.begin(), made);
    }
    // Children are handed over by container kind: pushed in order without animation, set as tabs,
    // or added as plain child controllers.
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(controller)) {
        for (auto& child : children)
            nav->pushViewController(child, false);
    } else if (auto tabs = std::dynamic_pointer_cast<TabBarController>(controller)) {
        tabs->setViewControllers(children);
    } else {
        for (auto& child : children)
            controller->addChildViewController(child);
    }
    making.erase(identifier);
    return controller;
}

}
