#pragma once

// What the about page does: the permission rows' actions (the requests through the coordinator,
// the System Settings panes through the workspace), the diagnostics section's log folder and
// copied summary, and the general options: the two entry points, the login item, the main
// window at launch, the interface language and the restart of onboarding. A role of the
// settings window over the services it is handed; it keeps no state of its own and reads the
// permissions the window holds. Every action acts at once, without confirmation. Main queue
// only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/settings_window/SettingsDiagnosticSnapshot.h"
#include "Kestrune/settings_window/ports/AboutPageRecords.h"

namespace lumaro::platform {
class BundleInformation;
class Pasteboard;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class GeneralPreferencesStore;
class LocalizationStore;
class LoginItemService;
class OnboardingSettingsStore;
class SettingsEntryPoints;
class SettingsPermissions;
class SettingsWindowCoordinator;

// The bundle's short version as the window shows it, "common.value.unknown" without one.
std::string runningVersion(const lumaro::platform::BundleInformation& bundle,
                           const LocalizationStore& texts);

// The System Settings panes the permission rows open: the scheme, the pane as the path and the
// anchor as the query.
namespace SettingsPaneLinks {
inline constexpr std::string_view kBluetooth =
    "x-apple.systempreferences:com.apple.BluetoothSettings";
inline constexpr std::string_view kInputMonitoring =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";
inline constexpr std::string_view kAccessibility =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
}  // namespace SettingsPaneLinks

class SettingsAboutActions final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsWindowCoordinator& coordinator;
    // The launch behaviour.
    GeneralPreferencesStore& preferences;
    // Restarted by the about page's button.
    OnboardingSettingsStore& onboarding;
    LoginItemService& loginItemService;
    // Chooses the interface language; its texts name what is unknown.
    LocalizationStore& localization;
    SettingsEntryPoints& entryPoints;
    // The three permissions as the window last read them.
    const SettingsPermissions& permissions;
    // Opens the System Settings panes and the log folder.
    const lumaro::platform::Workspace& workspace;
    // Takes the copied summary.
    lumaro::platform::Pasteboard& pasteboard;
    // The build, read from the bundle.
    const lumaro::platform::BundleInformation& bundle;
    // The diagnostic logger's current file; its folder is the log folder. A bare file name or
    // none when the logger has no folder.
    std::filesystem::path logURL;
  };

  explicit SettingsAboutActions(Services services) : services_(std::move(services)) {}
  SettingsAboutActions(const SettingsAboutActions&) = delete;
  SettingsAboutActions& operator=(const SettingsAboutActions&) = delete;

  // ---- Permissions (SettingsAboutPermissions.cpp) ----

  // Runs a row's action. Input Monitoring's request lifts the coordinator's deferral of
  // automatic prompts first, then asks; Accessibility's request is the coordinator's own.
  void perform(PermissionRowAction action);
  // Opens a System Settings link through the workspace: a text that is no URL does nothing,
  // and a workspace that refuses the link (a desktop without such panes) is not reported.
  void openSettingsURL(std::string_view link) const;
  // Which rows' panes the workspace has an application to open them with, as it is now.
  SettingsPaneAvailability settingsPaneAvailability() const;

  // ---- Diagnostics (SettingsAboutDiagnostics.cpp) ----

  // Opens the folder of the log file through the workspace; a refusal is not reported, and
  // without a log folder nothing is opened.
  void showLogFolder() const;
  // The version, the permissions as the window read them and whether the log file exists.
  SettingsDiagnosticSnapshot diagnosticSnapshot() const;
  // Empties the pasteboard and puts the snapshot's summary on it, then logs its audit line.
  void copySettingsDiagnosticSummary();

  // ---- General options (SettingsAboutGeneral.cpp) ----

  // runningVersion of the window's bundle.
  std::string currentVersion() const;
  // The bundle's build, only when it is a text with at least one character.
  std::optional<std::string> build() const;
  // The two entry points go to the window's owner, which stores and applies them.
  void setStatusBarIconVisible(bool visible);
  void setDockIconVisible(bool visible);
  void setLaunchAtLogin(bool enabled);
  void setOpenMainWindowAtLaunch(bool open);
  // The language store ignores the language already chosen.
  void selectLanguage(AppLanguage language);
  // Shows the host's login-item settings, where a waiting registration is approved.
  void openLoginItemsSettings();
  void restartOnboarding();

 private:
  Services services_;
};

}  // namespace kestrune
