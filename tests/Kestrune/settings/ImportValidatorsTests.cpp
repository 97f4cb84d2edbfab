// The checks of single imported entries: actions, application profiles with their targets,
// per-model gesture timings and the Mac microphone shortcut.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Kestrune/settings/ConfigurationImportValidators.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {
namespace {

constexpr std::uint64_t kCommand = 0x100000;
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kFunction = 0x800000;
constexpr std::uint64_t kCapsLock = 0x10000;

ConfiguredButtonAction combination(std::optional<std::string> macroID) {
  ConfiguredButtonAction action;
  action.action = ButtonAction::combinationAction;
  action.macroID = std::move(macroID);
  return action;
}

ConfiguredButtonAction shortcutAction(CustomKeyboardShortcut shortcut) {
  ConfiguredButtonAction action;
  action.action = ButtonAction::customShortcut;
  action.shortcut = std::move(shortcut);
  return action;
}

std::string repeated(const char* character, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += character;
  return text;
}

TEST(ImportValidators, CombinationActionsNeedAWellFormedMacroIdentifier) {
  struct Case {
    std::optional<std::string> macroID;
    bool accepted;
  };
  const Case cases[] = {
      {std::nullopt, false},       {"abc", false},        {"Macro1.a-b", true},
      {"Macro12.a-b", true},       {"-macro1234", false}, {repeated("a", 128), true},
      {repeated("a", 129), false}, {"macro 1234", false}, {"宏宏宏宏宏宏宏宏", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.macroID.value_or("(none)"));
    EXPECT_EQ(validatedConfiguredAction(combination(c.macroID)).has_value(), c.accepted);
  }
  // Other actions keep a macro identifier untouched.
  ConfiguredButtonAction copy;
  copy.action = ButtonAction::commandCopy;
  copy.macroID = "x";
  EXPECT_EQ(validatedConfiguredAction(copy), copy);
}

TEST(ImportValidators, ActionShortcutsAreBoundedAndCleaned) {
  // Caps Lock is no bit a shortcut keeps: the cleaned shortcut drops it.
  const auto cleaned = validatedConfiguredAction(shortcutAction({0, kCommand | kCapsLock, "A"}));
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->shortcut->modifierFlagsRawValue,
            CustomKeyboardShortcut::withModifierFlags(0, ModifierFlags{kCommand}, "A")
                .modifierFlagsRawValue);
  EXPECT_FALSE(validatedConfiguredAction(shortcutAction({128, kCommand, "A"})));
  EXPECT_TRUE(validatedConfiguredAction(shortcutAction({1, kCommand, repeated("é", 64)})));
  EXPECT_FALSE(validatedConfiguredAction(shortcutAction({1, kCommand, repeated("é", 65)})));
}

TEST(ImportValidators, BundleIdentifiersAndPaths) {
  struct Case {
    std::string identifier;
    bool wellFormed;
  };
  const Case identifiers[] = {
      {"com.example.App", true},   {repeated("a", 256), true},
      {repeated("a", 257), false}, {"com..example", false},
      {".com.example", false},     {"com.example.", false},
      {"com.example app", false},  {"", false},
      {"中文.应用", true},         {"com.example_app-2", true},
      {"com/example", false},
  };
  for (const auto& c : identifiers) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(isWellFormedBundleIdentifier(c.identifier), c.wellFormed);
  }
  struct PathCase {
    std::string path;
    bool wellFormed;
  };
  const PathCase paths[] = {
      {"/Applications/Safari.app", true},
      {"/Applications/Safari.APP", true},
      {"Applications/Safari.app", false},
      {"/Applications/../Safari.app", false},
      {"/Applications/Safari", false},
      {"/Applications//Safari.app", true},
      {"/Applications/Safari.app/", true},
      {"/" + repeated("a", 1020) + ".app", false},
      {"/" + repeated("a", 1019) + ".app", true},
  };
  for (const auto& c : paths) {
    SCOPED_TRACE(c.path.substr(0, 40));
    EXPECT_EQ(isWellFormedApplicationBundlePath(c.path), c.wellFormed);
  }
}

class ImportedApplicationProfiles : public testing::Test {
 protected:
  CustomApplicationProfile profile(std::string path) const {
    CustomApplicationProfile profile;
    profile.id = *lumaro::Uuid::parse("6A2F41A3-C54C-4A5C-9B1B-4A4C1E2D3F00");
    profile.displayName = "Notes";
    profile.bundleIdentifier = "com.apple.Notes";
    profile.applicationPath = std::move(path);
    return profile;
  }
  ImportedApplicationProfile check(const CustomApplicationProfile& value) const {
    return validatedApplicationProfile(value, workspace);
  }
  lumaro::platform::SimWorkspace workspace;
};

TEST_F(ImportedApplicationProfiles, SortsByInstallation) {
  workspace.placeApplicationBundle("/Applications/Notes.app", "com.apple.Notes");
  workspace.placeApplicationBundle("/Applications/Other.app", "com.example.Other");
  EXPECT_TRUE(
      std::holds_alternative<UsableApplicationProfile>(check(profile("/Applications/Notes.app"))));
  EXPECT_TRUE(std::holds_alternative<ApplicationNotInstalledOnThisMac>(
      check(profile("/Applications/Other.app"))));
  EXPECT_TRUE(std::holds_alternative<ApplicationNotInstalledOnThisMac>(
      check(profile("/Applications/Gone.app"))));
  EXPECT_TRUE(std::holds_alternative<ApplicationNotInstalledOnThisMac>(check(profile(""))));

  auto badPath = profile("/Applications/Notes");
  auto badIdentifier = profile("");
  badIdentifier.bundleIdentifier = "com..apple";
  auto longName = profile("");
  longName.displayName = repeated("n", 257);
  for (const auto& rejected : {badPath, badIdentifier, longName}) {
    EXPECT_TRUE(std::holds_alternative<RejectedApplicationProfile>(check(rejected)));
  }
}

TEST_F(ImportedApplicationProfiles, DropsOnlyTheFaultyPartsOfAWellFormedProfile) {
  auto value = profile("");
  value.focusShortcut = CustomKeyboardShortcut{128, kCommand, "A"};
  value.accessibilityTarget = AccessibilityFocusTarget{};
  value.accessibilityTarget->normalizedFrame = {0, 0, std::numeric_limits<double>::infinity(), 1};
  value.scrollRegionTarget = ScrollRegionTarget{};
  value.scrollRegionTarget->normalizedFrame = {0, 0, 5, 0.5};
  auto outcome = check(value);
  ASSERT_TRUE(std::holds_alternative<ApplicationNotInstalledOnThisMac>(outcome));
  const auto& cleaned = std::get<ApplicationNotInstalledOnThisMac>(outcome).profile;
  EXPECT_EQ(cleaned.focusShortcut, std::nullopt);
  EXPECT_EQ(cleaned.accessibilityTarget, std::nullopt);
  EXPECT_EQ(cleaned.scrollRegionTarget, std::nullopt);
  EXPECT_EQ(cleaned.displayName, "Notes");

  // A wide accessibility frame has no range check; a scroll region's does.
  value.focusShortcut = CustomKeyboardShortcut{3, kCommand, "F"};
  value.accessibilityTarget->normalizedFrame = {0, 0, 5, 1};
  value.scrollRegionTarget->normalizedFrame = {0, 0, 1, 0.5};
  outcome = check(value);
  const auto& kept = std::get<ApplicationNotInstalledOnThisMac>(outcome).profile;
  EXPECT_EQ(kept.accessibilityTarget, value.accessibilityTarget);
  EXPECT_EQ(kept.scrollRegionTarget, value.scrollRegionTarget);
  EXPECT_EQ(kept.focusShortcut, value.focusShortcut);
}

TEST(ImportValidators, TargetTextsAreLimitedTo256Characters) {
  AccessibilityFocusTarget target;
  target.placeholder = repeated("字", 256);
  EXPECT_EQ(validatedAccessibilityTarget(target), target);
  target.placeholder += "字";
  EXPECT_EQ(validatedAccessibilityTarget(target), std::nullopt);
  ScrollRegionTarget region;
  region.context = repeated("c", 257);
  EXPECT_EQ(validatedScrollRegionTarget(region), std::nullopt);
}

TEST(ImportValidators, GestureTimings) {
  struct Case {
    const char* name;
    std::map<std::string, RemoteButtonGestureTiming> timings;
    bool wellFormed;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"edges", {{"rc001", {500, 1000, std::nullopt}}, {"rc003", {50, 300, 50}}}, true},
      {"unknown model", {{"unknown", {300, 550, std::nullopt}}}, false},
      {"other text", {{"rc002", {300, 550, std::nullopt}}}, false},
      {"double click 525", {{"rc003", {525, 550, std::nullopt}}}, false},
      {"long press 1050", {{"rc003", {300, 1050, std::nullopt}}}, false},
      {"repeat start 0", {{"apple_siri_remote_a2854", {300, 550, 0}}}, false},
      {"repeat start 5000", {{"chromecast_voice_remote", {300, 550, 5000}}}, true},
      {"repeat start 75", {{"apple_siri_remote_a2540", {300, 550, 75}}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gestureTimingsAreWellFormed(c.timings), c.wellFormed);
  }
}

TEST(ImportValidators, MacMicrophoneShortcuts) {
  struct Case {
    const char* name;
    CustomKeyboardShortcut shortcut;
    bool accepted;
  };
  const Case cases[] = {
      {"shift and a letter", {0, kShift, "A"}, false},
      {"control option space", {49, kControl | kOption, "Space"}, true},
      {"function command letter", {0, kFunction | kCommand, "A"}, false},
      {"the command key", {55, kCommand, "Command"}, false},
      {"the function key", {63, kCommand, "Fn"}, false},
      {"caps lock with command", {57, kCommand, "Caps Lock"}, true},
      {"key code 128", {128, kCommand, "X"}, false},
      {"label of 65", {0, kCommand, repeated("a", 65)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validatedMacMicrophoneShortcut(c.shortcut).has_value(), c.accepted);
  }
}

}  // namespace
}  // namespace kestrune
