#pragma once

// What a settings window's content works with, handed to SettingsView by the application shell:
// the ports to the coordinator, the settings store and the feature hooks, the shell's stores and
// signals, the platform services its pages reach, and the optional parts whose absence the pages
// answer for. Every reference outlives the content. Main queue only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/settings_window/SettingsApplicationDesktop.h"
#include "Kestrune/settings_window/SettingsCoordinatorPorts.h"
#include "Kestrune/settings_window/TranscriptHistoryShared.h"
#include "Platform/calendar/Calendar.h"

namespace lumaro {
class FileWriter;
class MainQueue;
class NotificationCenter;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class Alerts;
class BundleInformation;
class Pasteboard;
class RandomSource;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class ButtonProfileImportRequestStore;
class KeyboardInjector;
class LocalizationStore;
class LoginItemService;
class MacroFeatureCatalog;
class MacroFeatureIntegration;
class NoticeCenter;
class PrivateFeatureIntegration;
class SettingsEntryPoints;
class SettingsNavigationStore;
class SettingsVisualRenderingPolicy;
class SupplementalSettingsIntegration;

// What the window works with; every reference outlives it.
struct SettingsViewServices {
  // The ports to the coordinator, one per page family.
  SettingsCoordinatorPorts coordinator;
  // The store itself, for the about page's export of a complete backup; the window hands its
  // roles and adapters the role stores.
  AppSettings& settings;
  PrivateFeatureIntegration& privateFeature;
  MacroFeatureIntegration& macroFeature;
  LoginItemService& loginItemService;
  // The file import waiting for the window, which the application shell fills.
  ButtonProfileImportRequestStore& importRequests;
  // Shared with the application shell's menu.
  SettingsNavigationStore& navigation;
  // Raised when the application becomes active.
  lumaro::Signal<>& becameActive;
  lumaro::MainQueue& mainQueue;
  lumaro::platform::RandomSource& random;
  // The texts, and the language the about page chooses.
  LocalizationStore& texts;
  const lumaro::platform::BundleInformation& bundle;
  SettingsEntryPoints& entryPoints;
  const SupplementalSettingsIntegration& supplementalSettings;
  const SettingsVisualRenderingPolicy& renderingPolicy;
  // Reads the three permissions without prompting; asked in line.
  PermissionStatusProbe::Query permissions;
  // What the mapping pages ask of the macro feature about mapping profiles and macros; none is
  // the macro feature itself.
  MacroFeatureCatalog* macroCatalog = nullptr;
  // What the transcripts page's history sections share.
  TranscriptHistoryShared transcriptHistory;

  // ---- The about page ----
  // Opens the System Settings panes and the log folder.
  const lumaro::platform::Workspace& workspace;
  // Takes the copied diagnostic summary.
  lumaro::platform::Pasteboard& pasteboard;
  // The diagnostic logger's current file; its folder is the log folder.
  std::filesystem::path logURL;

  // ---- The binding editor ----
  // Asked with its prompt when a shortcut recording fails for want of trust; none asks nothing.
  lumaro::platform::Accessibility* accessibility = nullptr;

  // ---- The statistics page ----
  // The user's current calendar, asked on every read; Calendar::current() when empty.
  std::function<lumaro::platform::Calendar()> currentCalendar{};
  // The host's time zone, for the activity calendar when "Asia/Shanghai" is unknown and for
  // a voice session's end time; Calendar::hostTimeZoneIdentifier() when empty.
  std::string hostTimeZoneIdentifier{};

  // ---- The shortcut editors' recording fields ----
  // What their monitors record over (the host's input session, the keyboard's event-tap thread,
  // the main queue, accessibility); none: a field cannot record and reports the tap unavailable.
  std::optional<ShortcutCaptureMonitor::Dependencies> shortcutCapture;

  // ---- The panels and the configuration files ----
  // The save and open panels (the configuration files, the custom application target picker)
  // and the restore's confirmation.
  lumaro::platform::Alerts& alerts;
  // Puts an exported file in place whole.
  lumaro::FileWriter& fileWriter;

  // ---- The applications page ----
  // The application's own injector, which performs the test button's open-and-focus action as a
  // remote button bound to the profile would; none: the test button does nothing.
  KeyboardInjector* keyboardInjector = nullptr;

  // ---- The applications page's input and scroll-region editors ----
  // What they open, watch and capture; none: no application can be located.
  std::optional<SettingsApplicationDesktop> applicationDesktop;

  // ---- The mapping profiles and the macro choices ----
  // Shows the outcome of saving a mapping as a profile; none shows nothing.
  NoticeCenter* notices = nullptr;
  // Carries the macro search field's registration and the find command's focus request; none:
  // the field neither registers nor takes the request.
  lumaro::NotificationCenter* notifications = nullptr;

  // ---- The custom application target picker ----
  // Where installed applications are described, most important first: its panel starts in the
  // first that exists.
  std::vector<std::filesystem::path> applicationFolders{};
};

}  // namespace kestrune
