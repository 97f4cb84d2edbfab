#pragma once

// Windows and element trees of the simulated desktop, written as small JSON fixtures:
//   {"name": "window", "role": "AXWindow", "title": "Chat", "frame": [0, 0, 1000, 800],
//    "enabled": false, "focused": true, "selected": true, "placeholder": "...",
//    "identifier": "...", "description": "...", "help": "...", "number": {"AXTitle": 3},
//    "children": [ ... ], "via": "AXChildren"}
// Children are listed under "via" (default "AXChildren") of their parent; each named element can
// be looked up by its name afterwards. Every element but the root names its parent in "AXParent"
// and the nearest enclosing "AXWindow" element in "AXWindow", as the system's elements do. Any test
// binary that links the platform library may use it.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/json/Json.h"
#include "Platform/accessibility/sim/SimAccessibility.h"

namespace kestrune {

class AccessibilityTreeFixture {
 public:
  using Element = lumaro::platform::AccessibilityElement;
  using Value = lumaro::platform::AccessibilityValue;

  AccessibilityTreeFixture(lumaro::platform::SimAccessibility& ax, std::int32_t pid,
                           std::string_view json)
      : ax_(ax), pid_(pid) {
    root_ = build(lumaro::json::parse(json).value(), std::nullopt, std::nullopt);
  }

  Element root() const { return root_; }
  Element operator[](const std::string& name) const {
    auto found = named_.find(name);
    EXPECT_NE(found, named_.end()) << name;
    return found == named_.end() ? Element() : found->second;
  }

 private:
  Element build(const lumaro::json::Json& node, std::optional<Element> parent,
                std::optional<Element> window) {
    lumaro::platform::SimAccessibility::Attributes attributes;
    const std::map<std::string, std::string> texts = {{"role", "AXRole"},
                                                      {"title", "AXTitle"},
                                                      {"identifier", "AXIdentifier"},
                                                      {"description", "AXDescription"},
                                                      {"help", "AXHelp"},
                                                      {"placeholder", "AXPlaceholderValue"}};
    for (const auto& [key, attribute] : texts) {
      if (node.contains(key)) {
        attributes[attribute] = Value{node[key].get<std::string>()};
      }
    }
    const std::map<std::string, std::string> flags = {
        {"enabled", "AXEnabled"}, {"focused", "AXFocused"}, {"selected", "AXSelected"}};
    for (const auto& [key, attribute] : flags) {
      if (node.contains(key)) {
        attributes[attribute] = Value{node[key].get<bool>()};
      }
    }
    if (node.contains("number")) {
      for (const auto& [attribute, number] : node["number"].items()) {
        attributes[attribute] = Value{number.get<double>()};
      }
    }
    if (node.contains("frame")) {
      const auto& f = node["frame"];
      attributes["AXPosition"] =
          Value{lumaro::platform::AccessibilityPoint{f[0].get<double>(), f[1].get<double>()}};
      attributes["AXSize"] =
          Value{lumaro::platform::AccessibilitySize{f[2].get<double>(), f[3].get<double>()}};
    }
    if (parent) {
      attributes["AXParent"] = Value{*parent};
    }
    if (window) {
      attributes["AXWindow"] = Value{*window};
    }
    const bool isWindow = node.value("role", std::string()) == "AXWindow";
    const Element element = ax_.addElement(pid_, std::move(attributes));
    if (node.contains("name")) {
      named_[node["name"].get<std::string>()] = element;
    }
    std::map<std::string, std::vector<Value>> lists;
    if (node.contains("children")) {
      for (const auto& child : node["children"]) {
        const std::string via = child.value("via", std::string("AXChildren"));
        lists[via].push_back(Value{build(child, element, isWindow ? element : window)});
      }
    }
    for (auto& [attribute, children] : lists) {
      ax_.setAttribute(element, attribute, Value{std::move(children)});
    }
    return element;
  }

  lumaro::platform::SimAccessibility& ax_;
  std::int32_t pid_;
  Element root_;
  std::map<std::string, Element> named_;
};

}  // namespace kestrune
