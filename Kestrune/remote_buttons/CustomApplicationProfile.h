#pragma once

// An application the user added for the openCustomApplication action: which application it
// is, how its text input is focused after it is opened, and its recorded scroll region; with
// the recorded accessibility element and the built-in focus target of a preset application.
// Plain values, coded to JSON with keys equal to the field names (code them with
// RemoteButtonsJson.h included).

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/NormalizedAccessibilityFrame.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"

namespace kestrune {

enum class CustomApplicationFocusStrategy { none, keyboardShortcut, recordedAccessibility };

// A recorded accessibility element.
struct AccessibilityFocusTarget {
  std::string role;  // for example "AXTextArea"
  std::string identifier;
  std::string title;
  std::string description;
  std::string help;
  std::string placeholder;
  std::string context;  // built from the element's ancestors when it was recorded
  std::string windowTitle;
  std::optional<NormalizedAccessibilityFrame> normalizedFrame;
  friend bool operator==(const AccessibilityFocusTarget&,
                         const AccessibilityFocusTarget&) = default;
};

struct CustomApplicationProfile {
  lumaro::Uuid id;
  std::string displayName;
  std::string bundleIdentifier;
  std::string applicationPath;
  CustomApplicationFocusStrategy focusStrategy = CustomApplicationFocusStrategy::none;
  std::optional<CustomKeyboardShortcut> focusShortcut;
  std::optional<AccessibilityFocusTarget> accessibilityTarget;
  std::optional<ScrollRegionTarget> scrollRegionTarget;
  friend bool operator==(const CustomApplicationProfile&,
                         const CustomApplicationProfile&) = default;
};

// The built-in focus targets of preset applications.
struct AccessibilityFocusPreset {
  struct Rule {
    std::string_view bundleIdentifier;
    AccessibilityFocusTarget target;
  };
  static const std::array<Rule, 1>& rules();
  // The target of the first rule whose bundle identifier equals this one exactly.
  static std::optional<AccessibilityFocusTarget> target(std::string_view bundleIdentifier);
};

// The entries of the scroll region store for these profiles: the bundle identifier and target
// of each profile that has a target, in list order (the store keeps the later of two for one
// application). ScrollRegionTargetStore is refreshed with store.replace(scrollRegionTargets(…)).
std::vector<std::pair<std::string, ScrollRegionTarget>> scrollRegionTargets(
    std::span<const CustomApplicationProfile> profiles);

// JSON text, coded in RemoteButtonsJson.cpp.
lumaro::json::EncodeResult encodeJson(const AccessibilityFocusTarget& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<AccessibilityFocusTarget> decodeJson(
    std::string_view text, lumaro::json::As<AccessibilityFocusTarget>);
lumaro::json::EncodeResult encodeJson(const CustomApplicationProfile& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<CustomApplicationProfile> decodeJson(
    std::string_view text, lumaro::json::As<CustomApplicationProfile>);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::CustomApplicationFocusStrategy> {
  using S = kestrune::CustomApplicationFocusStrategy;
  static constexpr std::array entries{
      std::pair{S::none, std::string_view("none")},
      std::pair{S::keyboardShortcut, std::string_view("keyboardShortcut")},
      std::pair{S::recordedAccessibility, std::string_view("recordedAccessibility")},
  };
};

template <>
struct lumaro::json::RecordFields<kestrune::AccessibilityFocusTarget> {
  using T = kestrune::AccessibilityFocusTarget;
  static constexpr auto fields = std::make_tuple(
      field("role", &T::role), field("identifier", &T::identifier), field("title", &T::title),
      field("description", &T::description), field("help", &T::help),
      field("placeholder", &T::placeholder), field("context", &T::context),
      field("windowTitle", &T::windowTitle), field("normalizedFrame", &T::normalizedFrame));
};

template <>
struct lumaro::json::RecordFields<kestrune::CustomApplicationProfile> {
  using P = kestrune::CustomApplicationProfile;
  static constexpr auto fields = std::make_tuple(
      field("id", &P::id), field("displayName", &P::displayName),
      field("bundleIdentifier", &P::bundleIdentifier),
      field("applicationPath", &P::applicationPath), field("focusStrategy", &P::focusStrategy),
      field("focusShortcut", &P::focusShortcut),
      field("accessibilityTarget", &P::accessibilityTarget),
      field("scrollRegionTarget", &P::scrollRegionTarget));
};
