#include "Kestrune/settings_window/AboutPageAdapter.h"

#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/LoginItemService.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsConfigurationFiles.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace kestrune {

AboutPageAdapter::AboutPageAdapter(Services services)
    : services_(services),
      ports_{.source = *this,
             .requests = *this,
             .texts = services.texts,
             .renderingPolicy = services.renderingPolicy},
      relay_(services.mainQueue) {}

void AboutPageAdapter::followChanges() {
  relay_.follow(services_.windowStateChanged);
  relay_.follow(services_.settingsWillChange);
  relay_.follow(services_.coordinator.objectWillChange());
  relay_.followAtOnce(services_.loginItemService.status);
  relay_.followAtOnce(services_.loginItemService.didFailToUpdate);
  relay_.followAtOnce(services_.macroFeature.isFeatureVisible);
}

AppIconIdentifier AboutPageAdapter::appIcon() const {
  return services_.preferences.appIconIdentifier.get();
}

std::string AboutPageAdapter::version() const {
  return services_.actions.currentVersion();
}

std::optional<std::string> AboutPageAdapter::build() const {
  return services_.actions.build();
}

lumaro::platform::BluetoothAuthorization AboutPageAdapter::bluetoothAuthorization() const {
  return services_.permissions.bluetoothAuthorization.get();
}

bool AboutPageAdapter::inputMonitoringGranted() const {
  return services_.permissions.inputMonitoringGranted.get();
}

bool AboutPageAdapter::accessibilityGranted() const {
  return services_.permissions.accessibilityGranted.get();
}

long long AboutPageAdapter::onboardingCompletedVersion() const {
  return services_.onboarding.onboardingCompletedVersion.get();
}

SettingsPaneAvailability AboutPageAdapter::settingsPaneAvailability() const {
  return services_.actions.settingsPaneAvailability();
}

bool AboutPageAdapter::macroFeatureVisible() const {
  return services_.macroFeature.isFeatureVisible.get();
}

std::optional<ConfigurationStatus> AboutPageAdapter::configurationStatus() const {
  return services_.page.configurationStatus.get();
}

bool AboutPageAdapter::showsStatusBarIcon() const {
  return services_.preferences.showStatusBarIcon.get();
}

bool AboutPageAdapter::showsDockIcon() const {
  return services_.preferences.showDockIcon.get();
}

bool AboutPageAdapter::opensMainWindowAtLaunch() const {
  return services_.preferences.openMainWindowAtLaunch.get();
}

LoginItemRegistrationStatus AboutPageAdapter::loginItemStatus() const {
  return services_.loginItemService.status.get();
}

bool AboutPageAdapter::loginItemFailedToUpdate() const {
  return services_.loginItemService.didFailToUpdate.get();
}

void AboutPageAdapter::performPermissionAction(PermissionRowAction action) {
  services_.actions.perform(action);
}

void AboutPageAdapter::exportConfiguration() {
  services_.configurationFiles.exportConfiguration();
}

void AboutPageAdapter::importConfiguration() {
  services_.configurationFiles.importConfiguration();
}

void AboutPageAdapter::setStatusBarIconVisible(bool visible) {
  services_.actions.setStatusBarIconVisible(visible);
}

void AboutPageAdapter::setDockIconVisible(bool visible) {
  services_.actions.setDockIconVisible(visible);
}

void AboutPageAdapter::setLaunchAtLogin(bool enabled) {
  services_.actions.setLaunchAtLogin(enabled);
}

void AboutPageAdapter::setOpenMainWindowAtLaunch(bool open) {
  services_.actions.setOpenMainWindowAtLaunch(open);
}

void AboutPageAdapter::openLoginItemsSettings() {
  services_.actions.openLoginItemsSettings();
}

void AboutPageAdapter::selectLanguage(AppLanguage language) {
  services_.actions.selectLanguage(language);
}

void AboutPageAdapter::restartOnboarding() {
  services_.actions.restartOnboarding();
}

void AboutPageAdapter::showLogFolder() {
  services_.actions.showLogFolder();
}

void AboutPageAdapter::copyDiagnosticSummary() {
  services_.actions.copySettingsDiagnosticSummary();
}

}  // namespace kestrune
