#pragma once

// The settings window's content once onboarding is complete: the state every page shares, the
// page the selected section shows, and the handlers that run when the content appears and
// disappears, when the section changes, when the application becomes active, when a feature hook
// hides its pages and when a file opened in the Finder waits for the window. A facade over role
// objects (SettingsWindowRoles), one per page family, each owning its fields (reached through
// navigation(), mapping(), connection(), applications(), statistics(), about(), permissions(),
// hardwareMapping(), bindingEditor(), aboutActions(), chromecastMapping(), mappingProfiles(), and
// the configuration files behind the about page's export and import); every field is published and
// stateChanged() follows them all. The page families' adapters over the roles
// (SettingsWindowAdapters) make up ports(). The window makes one per content and drops it with
// the content; the services outlive it. Main queue only.

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsPageRouter.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/SettingsViewServices.h"
#include "Kestrune/settings_window/SettingsWindowAdapters.h"
#include "Kestrune/settings_window/SettingsWindowRoles.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"

namespace kestrune {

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

  SettingsSectionState& navigation() { return *roles_.section; }
  SettingsMappingPage& mapping() { return *roles_.mapping; }
  // The mapping pages' bindings, hold modes, texts and writes, over mapping().
  SettingsMappingEditor& mappingEditor() { return *roles_.mappingEditor; }
  SettingsConnectionPage& connection() { return *roles_.connection; }
  SettingsApplicationsPage& applications() { return *roles_.applications; }
  SettingsStatisticsPage& statistics() { return *roles_.statistics; }
  // The statistics page's summary figures and rankings.
  const SettingsStatisticsFigures& statisticsFigures() const { return *roles_.statisticsFigures; }
  // The statistics page's activity calendar and longest voice sessions.
  SettingsStatisticsCalendar& statisticsCalendar() { return *roles_.statisticsCalendar; }
  SettingsAboutPage& about() { return *roles_.about; }
  SettingsPermissions& permissions() { return *roles_.permissions; }
  // The hardware mapping page's reactions, scrolls, switch and canvas selection.
  SettingsHardwareMapping& hardwareMapping() { return *roles_.hardwareMapping; }
  // The binding editor's chips, cards, switch and inline shortcut editor.
  SettingsMappingBindingEditor& bindingEditor() { return *roles_.bindingEditor; }
  // The about page's permission requests, panes, diagnostics and general options.
  SettingsAboutActions& aboutActions() { return *roles_.aboutActions; }
  // The Chromecast mapping page's titles, summaries, reserved controls and canvas callbacks.
  SettingsChromecastMapping& chromecastMapping() { return *roles_.chromecastMapping; }
  // The applications page's recording and test of a profile's text input.
  SettingsApplicationInputLearning& applicationInputLearning() { return *roles_.inputLearning; }
  // The applications page's scroll-region learning, tests and reset.
  SettingsScrollRegionEditor& scrollRegionEditor() { return *roles_.scrollRegionEditor; }
  // The applications page's profiles, their focus shortcuts, and the target picker of a binding.
  SettingsApplicationProfiles& applicationProfiles() { return *roles_.applicationProfiles; }
  SettingsApplicationShortcutEditor& applicationShortcutEditor() {
    return *roles_.applicationShortcutEditor;
  }
  SettingsApplicationTargetPicker& applicationTargetPicker() {
    return *roles_.applicationTargetPicker;
  }

  // The mapping page's profile toolbar and the saving of its mapping as a profile.
  SettingsMappingProfiles& mappingProfiles() { return *roles_.mappingProfiles; }

  // ---- What the pages read ----

  // The six sections the window offers, in sidebar order, whatever the feature hooks report.
  std::vector<SettingsSection> visibleSections() const;
  // The page of the selected section.
  SettingsPageRoute selectedPage() const;
  // The bundle's short version, else the text of "common.value.unknown".
  std::string currentVersion() const;
  // What the window works with.
  const SettingsViewServices& services() const { return services_; }
  // What the widgets and presenters of each page family read and ask for.
  SettingsWindowPorts& ports() { return ports_; }
  const SettingsContentSize& minimumContentSize() const { return minimumContentSize_; }

  // ---- The content's handlers (SettingsContentHandlers) ----

  // The content appears, and disappears (SettingsContentHandlers.h says what each does).
  void appeared();
  void disappeared();

  // Re-reads the three permissions.
  void refreshPermissionStates();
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

  // ---- The Finder import (SettingsContentHandlers) ----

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
  SettingsViewServices services_;
  const SettingsContentSize minimumContentSize_;
  lumaro::Signal<> stateChanged_;
  SettingsWindowRoles roles_;
  // Over the roles; they go before the roles do.
  SettingsWindowAdapters adapters_;
  SettingsWindowPorts ports_;
  std::vector<lumaro::Subscription> stateRelays_;
};

}  // namespace kestrune
