#pragma once

// The settings window frame's source and requests over the window's roles: its section, its
// permissions, its about actions (the version) and its content's handlers, the selected remote
// and the application icon in the settings stores, and the pending Finder request. Made and owned
// by SettingsView; main queue only.

#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/ports/WindowPagePorts.h"

namespace kestrune {

class ButtonProfileImportRequestStore;
class GeneralPreferencesStore;
class ProfileBindingStore;
class SettingsAboutActions;
class SettingsContentHandlers;
class SettingsPermissions;
class SettingsWindowCoordinator;
class SupplementalSettingsIntegration;
struct SettingsSectionState;

class WindowPageAdapter final : public WindowPageSource, public WindowPageRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    SettingsSectionState& section;
    const SettingsPermissions& permissions;
    // The version.
    const SettingsAboutActions& aboutActions;
    // What the content's appearing, the import task and the permission prompt run.
    SettingsContentHandlers& handlers;
    // The application icon.
    const GeneralPreferencesStore& preferences;
    // The selected remote.
    const ProfileBindingStore& profiles;
    const ButtonProfileImportRequestStore& importRequests;
    SettingsWindowCoordinator& coordinator;
    const SupplementalSettingsIntegration& supplementalSettings;
    const LocalizationStore& texts;
    lumaro::MainQueue& mainQueue;
    // Raised after any field of the window's roles changes.
    lumaro::Signal<>& windowStateChanged;
    // Raised before any setting changes.
    lumaro::Signal<>& settingsWillChange;
    SettingsContentSize minimumContentSize;
  };

  explicit WindowPageAdapter(Services services);

  WindowPagePorts& ports() { return ports_; }
  // Starts to follow what the frame reads: the window's roles, the settings, the coordinator and
  // the Finder request.
  void followChanges();

  lumaro::Signal<>& changed() override { return relay_.changed(); }
  std::vector<SettingsSection> visibleSections() const override;
  SettingsSection selectedSection() const override;
  std::vector<SupplementalSettingsPage> supplementalPages() const override;
  std::string version() const override;
  AppIconIdentifier appIcon() const override;
  SettingsPageRoute selectedPage() const override;
  std::optional<XiaomiRemoteModel> selectedRemoteModel() const override;
  bool mappingPermissionAlertPresented() const override;
  SettingsContentSize minimumContentSize() const override;

  void selectSection(const SettingsSection& section) override;
  void contentAppeared() override;
  void contentDisappeared() override;
  void consumePendingImport() override;
  void permissionPromptOpenChosen() override;
  void permissionPromptCancelChosen() override;

 private:
  Services services_;
  WindowPagePorts ports_;
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
