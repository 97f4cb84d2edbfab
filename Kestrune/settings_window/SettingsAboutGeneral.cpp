// The about page's general options: the entry points, the login item, the main window at
// launch, the language and the restart of onboarding.

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/LoginItemService.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsEntryPoints.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

std::string runningVersion(const lumaro::platform::BundleInformation& bundle,
                           const LocalizationStore& texts) {
  return bundle.shortVersion().value_or(texts.text("common.value.unknown"));
}

std::string SettingsAboutActions::currentVersion() const {
  return runningVersion(services_.bundle, services_.localization);
}

std::optional<std::string> SettingsAboutActions::build() const {
  std::optional<std::string> build = services_.bundle.build();
  if (build && build->empty()) {
    return std::nullopt;
  }
  return build;
}

void SettingsAboutActions::setStatusBarIconVisible(bool visible) {
  services_.entryPoints.setStatusBarIconVisible(visible);
}

void SettingsAboutActions::setDockIconVisible(bool visible) {
  services_.entryPoints.setDockIconVisible(visible);
}

void SettingsAboutActions::setLaunchAtLogin(bool enabled) {
  services_.loginItemService.setEnabled(enabled);
}

void SettingsAboutActions::setOpenMainWindowAtLaunch(bool open) {
  services_.preferences.openMainWindowAtLaunch = open;
}

void SettingsAboutActions::selectLanguage(AppLanguage language) {
  services_.localization.select(language);
}

void SettingsAboutActions::openLoginItemsSettings() {
  static_cast<void>(services_.loginItemService.openSystemSettingsLoginItems());
}

void SettingsAboutActions::restartOnboarding() {
  services_.onboarding.restartOnboarding();
}

}  // namespace kestrune
