#pragma once

// The settings window content's handlers: what runs when the content appears and disappears,
// when the selected section changes, when the application becomes active, when a feature hook
// hides its pages, when the permission prompt is answered and when a file opened in the Finder
// waits for the window. A role of the settings window over its section, its pages' roles, the
// coordinator and the shell's stores; it follows them only while the content is shown. Made and
// owned by SettingsView; main queue only.

#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/settings_window/SettingsSection.h"

namespace kestrune {

class ButtonProfileImportRequestStore;
class GeneralPreferencesStore;
class LoginItemService;
class MacroFeatureIntegration;
class PrivateFeatureIntegration;
class SettingsConfigurationFiles;
class SettingsConnectionPage;
class SettingsMappingBindingEditor;
class SettingsMappingCoordinator;
class SettingsNavigationStore;
class SettingsPermissions;
class SettingsWindowCoordinator;
struct SettingsAboutPage;
struct SettingsSectionState;

class SettingsContentHandlers final {
 public:
  // Every reference outlives the role.
  struct Services {
    SettingsSectionState& section;
    // The Mac-microphone shortcut capture.
    SettingsConnectionPage& connection;
    SettingsPermissions& permissions;
    // Its shortcut captures end with the content.
    SettingsMappingBindingEditor& bindingEditor;
    // The status of a refused or unreadable Finder file.
    SettingsAboutPage& about;
    // Imports a Finder file's configuration.
    SettingsConfigurationFiles& configurationFiles;
    SettingsWindowCoordinator& coordinator;
    // The gesture learning, cancelled when the mapping page is left.
    SettingsMappingCoordinator& mappingCoordinator;
    // The custom mapping switch the permission prompt's cancel turns off.
    GeneralPreferencesStore& preferences;
    LoginItemService& loginItemService;
    MacroFeatureIntegration& macroFeature;
    PrivateFeatureIntegration& privateFeature;
    // The file import waiting for the window.
    ButtonProfileImportRequestStore& importRequests;
    // Shared with the application shell's menu.
    SettingsNavigationStore& navigation;
    // Raised when the application becomes active.
    lumaro::Signal<>& becameActive;
    lumaro::MainQueue& mainQueue;
  };

  explicit SettingsContentHandlers(Services services);
  // Ends what the content still observes.
  ~SettingsContentHandlers();
  SettingsContentHandlers(const SettingsContentHandlers&) = delete;
  SettingsContentHandlers& operator=(const SettingsContentHandlers&) = delete;

  // The content appears: the navigation store, the mapping page's notes, the names, the
  // permissions and the login item are brought up to date, the macro binding editor is
  // released, a waiting Finder import is routed; then the content follows the navigation
  // store's requests, the hooks, the Finder requests and the application's activation until
  // it disappears.
  void appeared();
  // The content disappears (the window closes or shows onboarding): the mapping page is no
  // longer shown, every shortcut capture ends, gesture learning is cancelled ("settings_closed"),
  // the macro binding editor is released.
  void disappeared();

  // The permission prompt's buttons: open waits for the permissions and shows them; cancel
  // switches custom mapping off. Both apply the HID settings again and close the prompt.
  void permissionPromptOpenChosen();
  void permissionPromptCancelChosen();

  // ---- The Finder import (SettingsContentFinderImport.cpp) ----

  // Reads and classifies the waiting request's file, shows the page that takes it and, when
  // that page is already shown or no page of the macro feature would take it, carries it out.
  void routePendingButtonProfileImportIfNeeded();
  // Reads and classifies the waiting request's file again and carries it out: a button profile
  // is refused (the feature is unavailable), a complete configuration is imported.
  void consumePendingButtonProfileImportIfNeeded();

 private:
  void sectionChanged(const SettingsSection& section);
  void releaseMacroBindingEditor();
  void reportUnreadableImport();
  void observeWhileShown();

  Services services_;
  // The section the handlers last saw, so that only a change runs them.
  SettingsSection handledSection_;
  // What the content follows while it is shown.
  std::vector<lumaro::Subscription> whileShown_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
