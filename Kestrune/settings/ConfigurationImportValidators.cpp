#include "Kestrune/settings/ConfigurationImportValidators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Kestrune/keyboard/ScrollRegionRule.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Platform/text/TextServices.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace text = lumaro::platform::text;

namespace {

constexpr std::size_t kImportedTextLimit = 256;
constexpr std::size_t kImportedPathLimit = 1024;
constexpr std::size_t kImportedKeyLabelLimit = 64;
constexpr std::uint16_t kImportedHighestKeyCode = 127;

bool fitsImportLimit(std::string_view value, std::size_t limit = kImportedTextLimit) {
  // Cheap bound first: a character takes at least one byte.
  return value.size() <= limit || text::characterCount(value) <= limit;
}

bool isImportableShortcut(const CustomKeyboardShortcut& shortcut) {
  return shortcut.keyCode <= kImportedHighestKeyCode &&
         fitsImportLimit(shortcut.keyLabel, kImportedKeyLabelLimit);
}

// The shortcut rebuilt from its key, its normalised modifiers and its label: bits outside the
// normalised set are dropped.
CustomKeyboardShortcut cleanedShortcut(const CustomKeyboardShortcut& shortcut) {
  return CustomKeyboardShortcut::withModifierFlags(shortcut.keyCode, shortcut.modifierFlags(),
                                                   shortcut.keyLabel);
}

bool isMacroIDLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "^[A-Za-z0-9][A-Za-z0-9._-]{7,127}$"
bool isWellFormedMacroID(std::string_view id) {
  if (id.size() < 8 || id.size() > 128 || !isMacroIDLetterOrDigit(id.front())) {
    return false;
  }
  return std::ranges::all_of(id.substr(1), [](char c) {
    return isMacroIDLetterOrDigit(c) || c == '.' || c == '_' || c == '-';
  });
}

bool isFiniteAccessibilityFrame(const NormalizedAccessibilityFrame& frame) {
  return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) &&
         std::isfinite(frame.height);
}

}  // namespace

std::optional<ConfiguredButtonAction> validatedConfiguredAction(
    const ConfiguredButtonAction& action) {
  if (action.action == ButtonAction::combinationAction &&
      (!action.macroID || !isWellFormedMacroID(*action.macroID))) {
    return std::nullopt;
  }
  if (!action.shortcut) {
    return action;
  }
  if (!isImportableShortcut(*action.shortcut)) {
    return std::nullopt;
  }
  auto cleaned = action;
  cleaned.shortcut = cleanedShortcut(*action.shortcut);
  return cleaned;
}

ImportedApplicationProfile validatedApplicationProfile(
    const CustomApplicationProfile& profile, const lumaro::platform::Workspace& workspace) {
  if (!fitsImportLimit(profile.displayName) ||
      !isWellFormedBundleIdentifier(profile.bundleIdentifier) ||
      (!profile.applicationPath.empty() &&
       !isWellFormedApplicationBundlePath(profile.applicationPath))) {
    return RejectedApplicationProfile{};
  }
  auto cleaned = profile;
  if (cleaned.focusShortcut) {
    cleaned.focusShortcut = isImportableShortcut(*cleaned.focusShortcut)
                                ? std::optional(cleanedShortcut(*cleaned.focusShortcut))
                                : std::nullopt;
  }
  if (cleaned.accessibilityTarget) {
    cleaned.accessibilityTarget = validatedAccessibilityTarget(*cleaned.accessibilityTarget);
  }
  if (cleaned.scrollRegionTarget) {
    cleaned.scrollRegionTarget = validatedScrollRegionTarget(*cleaned.scrollRegionTarget);
  }
  if (!cleaned.applicationPath.empty() &&
      workspace.bundleIdentifierOfApplication(cleaned.applicationPath) ==
          cleaned.bundleIdentifier) {
    return UsableApplicationProfile{std::move(cleaned)};
  }
  return ApplicationNotInstalledOnThisMac{std::move(cleaned)};
}

bool isWellFormedBundleIdentifier(std::string_view identifier) {
  if (identifier.empty() || !fitsImportLimit(identifier) || identifier.front() == '.' ||
      identifier.back() == '.' || identifier.find("..") != std::string_view::npos) {
    return false;
  }
  return std::ranges::all_of(text::characters(identifier), [](std::string_view character) {
    return character == "." || character == "-" || character == "_" ||
           text::isLetterCharacter(character) || text::isNumericCharacter(character);
  });
}

bool isWellFormedApplicationBundlePath(std::string_view path) {
  if (!path.starts_with('/') || !fitsImportLimit(path, kImportedPathLimit)) {
    return false;
  }
  std::string_view last;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const auto component = path.substr(start, end - start);
    if (component == "..") {
      return false;
    }
    if (!component.empty()) {
      last = component;
    }
    start = end + 1;
  }
  const auto dot = last.rfind('.');
  return dot != std::string_view::npos && text::lowercased(last.substr(dot + 1)) == "app";
}

std::optional<AccessibilityFocusTarget> validatedAccessibilityTarget(
    const AccessibilityFocusTarget& target) {
  const std::array texts{&target.role, &target.identifier,  &target.title,   &target.description,
                         &target.help, &target.placeholder, &target.context, &target.windowTitle};
  if (!std::ranges::all_of(texts,
                           [](const std::string* value) { return fitsImportLimit(*value); })) {
    return std::nullopt;
  }
  if (target.normalizedFrame && !isFiniteAccessibilityFrame(*target.normalizedFrame)) {
    return std::nullopt;
  }
  return target;
}

std::optional<ScrollRegionTarget> validatedScrollRegionTarget(const ScrollRegionTarget& target) {
  const std::array texts{&target.role, &target.identifier, &target.windowTitle, &target.context};
  if (!std::ranges::all_of(texts,
                           [](const std::string* value) { return fitsImportLimit(*value); })) {
    return std::nullopt;
  }
  if (target.normalizedFrame && !ScrollRegionRule::isValid(*target.normalizedFrame)) {
    return std::nullopt;
  }
  return target;
}

bool gestureTimingsAreWellFormed(const std::map<std::string, RemoteButtonGestureTiming>& timings) {
  return std::ranges::all_of(timings, [](const auto& entry) {
    const auto model = lumaro::fromRaw<XiaomiRemoteModel>(entry.first);
    const auto& timing = entry.second;
    if (!model || *model == XiaomiRemoteModel::unknown) {
      return false;
    }
    if (!isValidGestureTiming(timing.doubleClickMilliseconds, timing.longPressMilliseconds)) {
      return false;
    }
    return !timing.repeatSingleStartMilliseconds ||
           (*timing.repeatSingleStartMilliseconds >= 1 &&
            *timing.repeatSingleStartMilliseconds % 50 == 0);
  });
}

std::optional<CustomKeyboardShortcut> validatedMacMicrophoneShortcut(
    const CustomKeyboardShortcut& shortcut) {
  // Right Command, Command, Shift, Option, Control, right Shift, right Option, right Control
  // and Function: a modifier cannot be the key itself. Caps Lock (57) can.
  constexpr std::array<std::uint16_t, 9> kModifierKeyCodes{54, 55, 56, 58, 59, 60, 61, 62, 63};
  if (shortcut.keyCode > kImportedHighestKeyCode ||
      std::ranges::find(kModifierKeyCodes, shortcut.keyCode) != kModifierKeyCodes.end()) {
    return std::nullopt;
  }
  const auto flags = shortcut.modifierFlags();
  const bool hasCommandKey = flags.contains(ModifierFlags::control) ||
                             flags.contains(ModifierFlags::option) ||
                             flags.contains(ModifierFlags::command);
  if (!hasCommandKey || flags.contains(ModifierFlags::function) ||
      !fitsImportLimit(shortcut.keyLabel, kImportedKeyLabelLimit)) {
    return std::nullopt;
  }
  return cleanedShortcut(shortcut);
}

}  // namespace kestrune
