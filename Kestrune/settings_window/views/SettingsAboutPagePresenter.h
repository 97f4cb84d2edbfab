#pragma once

// What the about page shows, decided without Qt: the three permission rows with the upgrade
// hint, the version line, the configuration row's help, the status notice's title, the login
// item's switch and message, and the language picker's segments. Pure functions over the values
// the page reads; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/settings/LoginItemRegistrationStatus.h"
#include "Kestrune/settings_window/ports/AboutPageRecords.h"
#include "ViewKit/Color.h"

namespace lumaro::platform {
enum class BluetoothAuthorization;
struct Locale;
}  // namespace lumaro::platform

namespace kestrune {

class TextLookup;
struct ConfigurationStatus;

// ---- Permissions ----

// A permission row's state: granted draws a green dot and "permission.status.enabled", pending
// an orange one and "permission.status.pending".
enum class PermissionVisualState { granted, pending };

std::string_view permissionStateKey(PermissionVisualState state);
lumaro::viewkit::ColorSpec permissionStateColor(PermissionVisualState state);

struct PermissionRowPresentation {
  // A stable name for the row ("bluetooth", "input_monitoring", "accessibility").
  std::string_view identifier;
  std::string_view symbol;
  std::string_view titleKey;
  std::string_view detailKey;
  PermissionVisualState state = PermissionVisualState::pending;
  std::string_view actionTitleKey;
  PermissionRowAction action = PermissionRowAction::openBluetoothSettings;
  // The button shows, unless it would open a pane the desktop does not have.
  bool showsAction = true;
  // Said under the detail where the desktop has no pane for the permission: what grants it
  // instead, or that nothing here does.
  std::optional<std::string_view> noteKey{};

  friend bool operator==(const PermissionRowPresentation&,
                         const PermissionRowPresentation&) = default;
};

struct PermissionsSectionPresentation {
  // Bluetooth, Input Monitoring, Accessibility.
  std::vector<PermissionRowPresentation> rows;
  // After onboarding was completed, while Input Monitoring or Accessibility is missing.
  bool showsUpgradeHint = false;

  friend bool operator==(const PermissionsSectionPresentation&,
                         const PermissionsSectionPresentation&) = default;
};

// Bluetooth is granted only when allowed always, and its button always opens its settings; the
// other two request while missing and open their privacy pane once granted. A row whose pane the
// desktop lacks says so instead of a button that would open it: Input Monitoring names the udev
// rule that grants it, the others that the desktop has no such settings; its request stays.
PermissionsSectionPresentation permissionsSectionPresentation(
    lumaro::platform::BluetoothAuthorization bluetooth, bool inputMonitoringGranted,
    bool accessibilityGranted, long long onboardingCompletedVersion,
    SettingsPaneAvailability panes = {});

// ---- The header ----

// The version alone without a build; with one, "about.version.current_with_build" formatted
// with the version, then the build.
std::string currentVersionWithBuild(const std::string& version,
                                    const std::optional<std::string>& build,
                                    const TextLookup& texts,
                                    const lumaro::platform::Locale& locale);

// ---- General options ----

// The configuration row's help: the backup's while the macro feature is visible, else the
// export's.
std::string_view configurationDescriptionKey(bool macroFeatureVisible);

// The status notice's title: its key's text, formatted with the arguments only when it has
// some.
std::string configurationStatusTitle(const ConfigurationStatus& status, const TextLookup& texts,
                                     const lumaro::platform::Locale& locale);

// What the launch-at-login row says under its switches.
enum class LoginItemMessage {
  none,
  // Orange text and a button to the login-item settings.
  requiresApproval,
  // Red text.
  updateFailed,
};

// On while the item is registered, whether or not it waits for approval.
bool launchAtLoginSwitchIsOn(LoginItemRegistrationStatus status);
LoginItemMessage loginItemMessage(LoginItemRegistrationStatus status, bool didFailToUpdate);

struct LanguageSegment {
  AppLanguage language;
  std::string title;

  friend bool operator==(const LanguageSegment&, const LanguageSegment&) = default;
};

// The system language by "language.system", every other by its own name for itself.
std::string languageTitle(AppLanguage language, const TextLookup& texts);
// System, Simplified Chinese, English.
std::vector<LanguageSegment> languageSegments(const TextLookup& texts);

}  // namespace kestrune
