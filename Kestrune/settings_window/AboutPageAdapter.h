#pragma once

// The about page's source and requests over the settings window's about roles (its actions, its
// configuration files, its permissions and the page's status), the general and onboarding
// settings, the login item and the macro feature. Made and owned by SettingsView; main queue
// only.

#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/AboutPagePorts.h"

namespace kestrune {

class GeneralPreferencesStore;
class LoginItemService;
class MacroFeatureIntegration;
class OnboardingSettingsStore;
class SettingsAboutActions;
class SettingsConfigurationFiles;
class SettingsPermissions;
class SettingsWindowCoordinator;
struct SettingsAboutPage;

class AboutPageAdapter final : public AboutPageSource, public AboutPageRequests {
 public:
  // Every reference outlives the adapter.
  struct Services {
    SettingsAboutActions& actions;
    // The export and import buttons.
    SettingsConfigurationFiles& configurationFiles;
    const SettingsPermissions& permissions;
    // The configuration files' status.
    const SettingsAboutPage& page;
    // The application icon, the entry points and the launch behaviour.
    const GeneralPreferencesStore& preferences;
    // The version whose onboarding was completed.
    const OnboardingSettingsStore& onboarding;
    const LoginItemService& loginItemService;
    const MacroFeatureIntegration& macroFeature;
    SettingsWindowCoordinator& coordinator;
    const LocalizationStore& texts;
    const SettingsVisualRenderingPolicy& renderingPolicy;
    lumaro::MainQueue& mainQueue;
    // Raised after any field of the window's roles changes.
    lumaro::Signal<>& windowStateChanged;
    // Raised before any setting changes.
    lumaro::Signal<>& settingsWillChange;
  };

  explicit AboutPageAdapter(Services services);

  AboutPagePorts& ports() { return ports_; }
  // Starts to follow what the page reads: the window's roles, the settings, the coordinator, the
  // login item and the macro feature.
  void followChanges();

  lumaro::Signal<>& changed() override { return relay_.changed(); }
  AppIconIdentifier appIcon() const override;
  std::string version() const override;
  std::optional<std::string> build() const override;
  lumaro::platform::BluetoothAuthorization bluetoothAuthorization() const override;
  bool inputMonitoringGranted() const override;
  bool accessibilityGranted() const override;
  long long onboardingCompletedVersion() const override;
  SettingsPaneAvailability settingsPaneAvailability() const override;
  bool macroFeatureVisible() const override;
  std::optional<ConfigurationStatus> configurationStatus() const override;
  bool showsStatusBarIcon() const override;
  bool showsDockIcon() const override;
  bool opensMainWindowAtLaunch() const override;
  LoginItemRegistrationStatus loginItemStatus() const override;
  bool loginItemFailedToUpdate() const override;

  void performPermissionAction(PermissionRowAction action) override;
  void exportConfiguration() override;
  void importConfiguration() override;
  void setStatusBarIconVisible(bool visible) override;
  void setDockIconVisible(bool visible) override;
  void setLaunchAtLogin(bool enabled) override;
  void setOpenMainWindowAtLaunch(bool open) override;
  void openLoginItemsSettings() override;
  void selectLanguage(AppLanguage language) override;
  void restartOnboarding() override;
  void showLogFolder() override;
  void copyDiagnosticSummary() override;

 private:
  Services services_;
  AboutPagePorts ports_;
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
