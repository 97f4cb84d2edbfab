#pragma once

// The built-in scroll regions of the preset applications: whether to look for a scroll container
// inside the window or to scroll the middle of the whole window. Pure; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune::ScrollRegionPreset {

enum class Kind { container, windowRect };

struct Rule {
  std::string bundleIdentifier;
  Kind kind = Kind::container;
  friend bool operator==(const Rule&, const Rule&) = default;
};

// The explicit rules, in the order they are asked.
struct ListedRule {
  std::string_view bundleIdentifier;
  Kind kind;
};
inline constexpr std::array<ListedRule, 7> kRules{{
    {"com.cmuxterm.app", Kind::container},
    {"com.tencent.WeWorkMac", Kind::container},
    {"com.google.Chrome", Kind::container},
    {"com.tinyspeck.slackmacgap", Kind::container},
    {"com.openai.codex", Kind::container},
    {"com.tencent.workbuddy.mac", Kind::windowRect},
    {"com.dimcode.app", Kind::windowRect},
}};

// The first listed rule of exactly this bundle identifier; else, for another preset application,
// its whole window; else none. Case-sensitive.
std::optional<Rule> rule(std::string_view bundleIdentifier);

}  // namespace kestrune::ScrollRegionPreset

template <>
struct lumaro::EnumTable<kestrune::ScrollRegionPreset::Kind> {
  using K = kestrune::ScrollRegionPreset::Kind;
  static constexpr std::array entries{std::pair{K::container, std::string_view("container")},
                                      std::pair{K::windowRect, std::string_view("windowRect")}};
};
