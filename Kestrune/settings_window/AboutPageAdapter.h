#pragma once

// The about page's source and requests over the settings view's about roles (its actions, its
// configuration files, its permissions and the page's status), the settings store, the login
// item and the macro feature. Made and owned by SettingsView; main queue only.

#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/PageChangeRelay.h"
#include "Kestrune/settings_window/ports/AboutPagePorts.h"

namespace kestrune {

class SettingsView;

class AboutPageAdapter final : public AboutPageSource, public AboutPageRequests {
 public:
  // Reads the view's roles as it is asked, so the view may make them after the adapter.
  AboutPageAdapter(SettingsView& view, SettingsStores settings);

  AboutPagePorts& ports() { return ports_; }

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
  SettingsView& view_;
  const SettingsStores settings_;
  AboutPagePorts ports_;
  PageChangeRelay relay_;
};

}  // namespace kestrune
