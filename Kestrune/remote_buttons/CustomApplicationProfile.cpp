#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

namespace kestrune {

const std::array<AccessibilityFocusPreset::Rule, 1>& AccessibilityFocusPreset::rules() {
  // DimAgent's composer: a 919 x 61 text area at (289, 639) in a 1245 x 806 window.
  static const std::array<Rule, 1> rules{{
      {"com.dimcode.app",
       AccessibilityFocusTarget{
           "AXTextArea", "", "", "", "", "", "DimAgent", "DimAgent",
           NormalizedAccessibilityFrame{0.2321285140562249, 0.792803970223325, 0.738152610441767,
                                        0.07568238213399504}}},
  }};
  return rules;
}

std::optional<AccessibilityFocusTarget> AccessibilityFocusPreset::target(
    std::string_view bundleIdentifier) {
  for (const Rule& rule : rules()) {
    if (rule.bundleIdentifier == bundleIdentifier) {
      return rule.target;
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, ScrollRegionTarget>> scrollRegionTargets(
    std::span<const CustomApplicationProfile> profiles) {
  std::vector<std::pair<std::string, ScrollRegionTarget>> entries;
  for (const CustomApplicationProfile& profile : profiles) {
    if (profile.scrollRegionTarget) {
      entries.emplace_back(profile.bundleIdentifier, *profile.scrollRegionTarget);
    }
  }
  return entries;
}

}  // namespace kestrune
