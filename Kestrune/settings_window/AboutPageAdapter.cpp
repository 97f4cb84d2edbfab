#include "Kestrune/settings_window/AboutPageAdapter.h"

#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/LoginItemService.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"

namespace kestrune {

AboutPageAdapter::AboutPageAdapter(SettingsView& view, SettingsStores settings)
    : view_(view),
      settings_(settings),
      ports_{.source = *this,
             .requests = *this,
             .texts = view.services().texts,
             .renderingPolicy = view.services().renderingPolicy},
      relay_(view.services().mainQueue) {
  const SettingsViewServices& services = view.services();
  relay_.follow(view.stateChanged());
  relay_.follow(settings_.objectWillChange);
  relay_.follow(services.coordinator.window.objectWillChange());
  relay_.followAtOnce(services.loginItemService.status);
  relay_.followAtOnce(services.loginItemService.didFailToUpdate);
  relay_.followAtOnce(services.macroFeature.isFeatureVisible);
}

AppIconIdentifier AboutPageAdapter::appIcon() const {
  return settings_.preferences().appIconIdentifier.get();
}

std::string AboutPageAdapter::version() const {
  return view_.currentVersion();
}

std::optional<std::string> AboutPageAdapter::build() const {
  return view_.aboutActions().build();
}

lumaro::platform::BluetoothAuthorization AboutPageAdapter::bluetoothAuthorization() const {
  return view_.permissions().bluetoothAuthorization.get();
}

bool AboutPageAdapter::inputMonitoringGranted() const {
  return view_.permissions().inputMonitoringGranted.get();
}

bool AboutPageAdapter::accessibilityGranted() const {
  return view_.permissions().accessibilityGranted.get();
}

long long AboutPageAdapter::onboardingCompletedVersion() const {
  return settings_.onboarding().onboardingCompletedVersion.get();
}

SettingsPaneAvailability AboutPageAdapter::settingsPaneAvailability() const {
  return view_.aboutActions().settingsPaneAvailability();
}

bool AboutPageAdapter::macroFeatureVisible() const {
  return view_.services().macroFeature.isFeatureVisible.get();
}

std::optional<ConfigurationStatus> AboutPageAdapter::configurationStatus() const {
  return view_.about().configurationStatus.get();
}

bool AboutPageAdapter::showsStatusBarIcon() const {
  return settings_.preferences().showStatusBarIcon.get();
}

bool AboutPageAdapter::showsDockIcon() const {
  return settings_.preferences().showDockIcon.get();
}

bool AboutPageAdapter::opensMainWindowAtLaunch() const {
  return settings_.preferences().openMainWindowAtLaunch.get();
}

LoginItemRegistrationStatus AboutPageAdapter::loginItemStatus() const {
  return view_.services().loginItemService.status.get();
}

bool AboutPageAdapter::loginItemFailedToUpdate() const {
  return view_.services().loginItemService.didFailToUpdate.get();
}

void AboutPageAdapter::performPermissionAction(PermissionRowAction action) {
  view_.aboutActions().perform(action);
}

void AboutPageAdapter::exportConfiguration() {
  view_.exportConfiguration();
}

void AboutPageAdapter::importConfiguration() {
  view_.importConfiguration();
}

void AboutPageAdapter::setStatusBarIconVisible(bool visible) {
  view_.aboutActions().setStatusBarIconVisible(visible);
}

void AboutPageAdapter::setDockIconVisible(bool visible) {
  view_.aboutActions().setDockIconVisible(visible);
}

void AboutPageAdapter::setLaunchAtLogin(bool enabled) {
  view_.aboutActions().setLaunchAtLogin(enabled);
}

void AboutPageAdapter::setOpenMainWindowAtLaunch(bool open) {
  view_.aboutActions().setOpenMainWindowAtLaunch(open);
}

void AboutPageAdapter::openLoginItemsSettings() {
  view_.aboutActions().openLoginItemsSettings();
}

void AboutPageAdapter::selectLanguage(AppLanguage language) {
  view_.aboutActions().selectLanguage(language);
}

void AboutPageAdapter::restartOnboarding() {
  view_.aboutActions().restartOnboarding();
}

void AboutPageAdapter::showLogFolder() {
  view_.aboutActions().showLogFolder();
}

void AboutPageAdapter::copyDiagnosticSummary() {
  view_.aboutActions().copySettingsDiagnosticSummary();
}

}  // namespace kestrune
