#pragma once

// The settings window's content once onboarding is complete: the state every page shares, the
// page the selected section shows, and the handlers that run when the content appears and
// disappears, when the section changes, when the application becomes active, when a feature hook
// hides its pages and when a file opened in the Finder waits for the window. A facade over role
// objects, one per page family, each owning its fields (reached through navigation(),
// mapping(), connection(), applications(), statistics(), about(), permissions(),
// hardwareMapping(), bindingEditor(), aboutActions(), chromecastMapping(), mappingProfiles(), and
// the configuration files behind the about page's export and import); every field is published and
// stateChanged() follows them all. The window makes one per content and drops it with the
// content; the services outlive it. Main queue only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/SettingsApplicationDesktop.h"
#include "Kestrune/settings_window/SettingsCoordinatorPorts.h"
#include "Kestrune/settings_window/SettingsPageRouter.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/TranscriptHistoryShared.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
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
class ProfileBindingStore;
class ConnectionPageAdapter;
class ButtonProfileImportRequestStore;
class KeyboardInjector;
class LocalizationStore;
class LoginItemService;
class MappingEditorAdapter;
class MacroFeatureCatalog;
class MacroFeatureIntegration;
class MappingPageAdapter;
class NoticeCenter;
class PrivateFeatureIntegration;
class SettingsAboutActions;
class SettingsAboutPage;
class SettingsApplicationInputLearning;
class SettingsChromecastMapping;
class SettingsConnectionPage;
class SettingsConfigurationFiles;
class SettingsEntryPoints;
class SettingsHardwareMapping;
class SettingsMappingBindingEditor;
class SettingsMappingEditor;
class SettingsMappingPage;
class SettingsMappingProfiles;
class SettingsNavigationStore;
class SettingsPermissions;
class SettingsScrollRegionEditor;
class SettingsStatisticsCalendar;
class SettingsStatisticsFigures;
class SettingsVisualRenderingPolicy;
class AboutPageAdapter;
class ApplicationsPageAdapter;
class StatisticsPageAdapter;
class TranscriptsPageAdapter;
class WindowPageAdapter;
class SupplementalSettingsIntegration;
struct SettingsApplicationsPage;
struct SettingsSectionState;
struct SettingsStatisticsPage;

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
  std::function<lumaro::platform::Calendar()> currentCalendar;
  // The host's time zone, for the activity calendar when "Asia/Shanghai" is unknown and for
  // a voice session's end time; Calendar::hostTimeZoneIdentifier() when empty.
  std::string hostTimeZoneIdentifier;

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

class SettingsView final {
 public:
  SettingsView(SettingsViewServices services, SettingsViewOptions options = {});
  // Ends what the content still observes.
  ~SettingsView();
  SettingsView(const SettingsView&) = delete;
  SettingsView& operator=(const SettingsView&) = delete;

  // Raised after any field of any role changes.
  lumaro::Signal<>& stateChanged() { return stateChanged_; }

  // ---- The roles ----

  SettingsSectionState& navigation() { return *section_; }
  SettingsMappingPage& mapping() { return *mapping_; }
  // The mapping pages' bindings, hold modes, texts and writes, over mapping().
  SettingsMappingEditor& mappingEditor() { return *mappingEditor_; }
  SettingsConnectionPage& connection() { return *connection_; }
  SettingsApplicationsPage& applications() { return *applications_; }
  SettingsStatisticsPage& statistics() { return *statistics_; }
  // The statistics page's summary figures and rankings.
  const SettingsStatisticsFigures& statisticsFigures() const { return *statisticsFigures_; }
  // The statistics page's activity calendar and longest voice sessions.
  SettingsStatisticsCalendar& statisticsCalendar() { return *statisticsCalendar_; }
  SettingsAboutPage& about() { return *about_; }
  SettingsPermissions& permissions() { return *permissions_; }
  // The hardware mapping page's reactions, scrolls, switch and canvas selection.
  SettingsHardwareMapping& hardwareMapping() { return *hardwareMapping_; }
  // The binding editor's chips, cards, switch and inline shortcut editor.
  SettingsMappingBindingEditor& bindingEditor() { return *bindingEditor_; }
  // The about page's permission requests, panes, diagnostics and general options.
  SettingsAboutActions& aboutActions() { return *aboutActions_; }
  // The Chromecast mapping page's titles, summaries, reserved controls and canvas callbacks.
  SettingsChromecastMapping& chromecastMapping() { return *chromecastMapping_; }
  // The applications page's recording and test of a profile's text input.
  SettingsApplicationInputLearning& applicationInputLearning() { return *inputLearning_; }
  // The applications page's scroll-region learning, tests and reset.
  SettingsScrollRegionEditor& scrollRegionEditor() { return *scrollRegionEditor_; }

  // The mapping page's profile toolbar and the saving of its mapping as a profile.
  SettingsMappingProfiles& mappingProfiles() { return *mappingProfiles_; }

  // ---- What the pages read ----

  // The six sections the window offers, in sidebar order, whatever the feature hooks report.
  std::vector<SettingsSection> visibleSections() const;
  // The page of the selected section.
  SettingsPageRoute selectedPage() const;
  // The bundle's short version, else the text of "common.value.unknown".
  std::string currentVersion() const;
  // What the window works with, for its widgets.
  const SettingsViewServices& services() const { return services_; }
  // The settings store's profiles, bindings and applications, for the roles that read nothing
  // else of it.
  ProfileBindingStore& profiles() const;
  // What the widgets and presenters of each page family read and ask for.
  SettingsWindowPorts& ports() { return ports_; }
  SettingsEntryPoints& entryPoints() const { return services_.entryPoints; }
  const SettingsVisualRenderingPolicy& renderingPolicy() const { return services_.renderingPolicy; }
  const SettingsContentSize& minimumContentSize() const { return minimumContentSize_; }

  // ---- The content's handlers (SettingsViewHandlers.cpp) ----

  // The content appears: the navigation store, the mapping page's notes, the names, the
  // permissions and the login item are brought up to date, the macro binding editor is
  // released, a waiting Finder import is routed; then the window follows the navigation
  // store's requests, the hooks, the Finder requests and the application's activation until
  // it disappears.
  void appeared();
  // The content disappears (the window closes or shows onboarding): the mapping page is no
  // longer shown, every shortcut capture ends, gesture learning is cancelled ("settings_closed"),
  // the macro binding editor is released.
  void disappeared();

  // Re-reads the three permissions.
  void refreshPermissionStates();
  // Finishes a pending enable of custom mapping once both permissions are granted.
  void resumeCustomMappingIfPermissionsGranted();
  // The custom mapping switch of the mapping page's header.
  void setCustomMappingEnabled(bool enabled);
  // Reloads the gesture timing draft for the selected remote.
  void loadGestureTimingDraft();
  // Ends a running Mac-microphone shortcut capture and registers the hot key again.
  void endMacMicrophoneShortcutCapture();

  // The permission prompt's buttons: open waits for the permissions and shows them; cancel
  // switches custom mapping off. Both apply the HID settings again and close the prompt.
  void permissionPromptOpenChosen();
  void permissionPromptCancelChosen();

  // ---- The Finder import (SettingsViewFinderImport.cpp) ----

  // Reads and classifies the waiting request's file, shows the page that takes it and, when
  // that page is already shown or no page of the macro feature would take it, carries it out.
  void routePendingButtonProfileImportIfNeeded();
  // Reads and classifies the waiting request's file again and carries it out: a button profile
  // is refused (the feature is unavailable), a complete configuration goes to
  // importConfiguration().
  void consumePendingButtonProfileImportIfNeeded();

  // ---- The about page's configuration files (SettingsConfigurationFiles) ----

  // The export button: the backup written where the user chooses.
  void exportConfiguration();
  // The import button: the file the user picks is imported.
  void importConfiguration();
  // Imports the configuration file at the path and reports through the about page's status;
  // the import button and the Finder route call it.
  void importConfiguration(const std::string& path);

 private:
  void sectionChanged(const SettingsSection& section);
  void releaseMacroBindingEditor();
  void reportUnreadableImport();
  void observeWhileShown();

  SettingsViewServices services_;
  // The role stores of services_.settings.
  const SettingsStores settings_;
  const SettingsContentSize minimumContentSize_;
  lumaro::Signal<> stateChanged_;
  std::unique_ptr<SettingsSectionState> section_;
  std::unique_ptr<SettingsMappingPage> mapping_;
  std::unique_ptr<SettingsConnectionPage> connection_;
  std::unique_ptr<SettingsApplicationsPage> applications_;
  std::unique_ptr<SettingsStatisticsPage> statistics_;
  std::unique_ptr<SettingsAboutPage> about_;
  std::unique_ptr<SettingsPermissions> permissions_;
  std::unique_ptr<SettingsMappingEditor> mappingEditor_;
  std::unique_ptr<SettingsHardwareMapping> hardwareMapping_;
  std::unique_ptr<SettingsAboutActions> aboutActions_;
  std::unique_ptr<SettingsMappingBindingEditor> bindingEditor_;
  std::unique_ptr<SettingsConfigurationFiles> configurationFiles_;

  std::unique_ptr<SettingsStatisticsFigures> statisticsFigures_;
  std::unique_ptr<SettingsStatisticsCalendar> statisticsCalendar_;
  std::unique_ptr<SettingsChromecastMapping> chromecastMapping_;
  // Their runs end, and their monitors go, with the window.
  std::unique_ptr<SettingsApplicationInputLearning> inputLearning_;
  std::unique_ptr<SettingsScrollRegionEditor> scrollRegionEditor_;

  std::unique_ptr<SettingsMappingProfiles> mappingProfiles_;
  // The page families' adapters; each reads the roles as it is asked, so the roles the body of
  // the constructor makes may come after them.
  std::unique_ptr<StatisticsPageAdapter> statisticsAdapter_;
  std::unique_ptr<TranscriptsPageAdapter> transcriptsAdapter_;
  std::unique_ptr<AboutPageAdapter> aboutAdapter_;
  std::unique_ptr<ApplicationsPageAdapter> applicationsAdapter_;
  // Over the roles above, so made after them.
  std::unique_ptr<ConnectionPageAdapter> connectionAdapter_;
  std::unique_ptr<MappingEditorAdapter> mappingEditorAdapter_;
  std::unique_ptr<MappingPageAdapter> mappingPageAdapter_;
  // Made last, so that the window hears a change after the pages it concerns.
  std::unique_ptr<WindowPageAdapter> windowAdapter_;
  SettingsWindowPorts ports_;
  std::vector<lumaro::Subscription> stateRelays_;
  // The section the handlers last saw, so that only a change runs them.
  SettingsSection handledSection_;
  // What the content follows while it is shown.
  std::vector<lumaro::Subscription> whileShown_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_{services_.mainQueue};
};

}  // namespace kestrune
