#include "Kestrune/settings_window/SettingsApplicationProfiles.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/keyboard_output/KeyboardInjector.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsApplicationTargetPicker.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"

namespace kestrune {

std::optional<lumaro::Uuid> SettingsApplicationProfiles::resolvedApplicationProfileID() const {
  if (const auto& chosen = services_.applications.applicationDetailProfileID.get()) {
    return chosen;
  }
  const auto& profiles = services_.profiles.customApplicationProfiles.get();
  if (profiles.empty()) {
    return std::nullopt;
  }
  return profiles.front().id;
}

void SettingsApplicationProfiles::selectApplicationProfile(const lumaro::Uuid& profileID) {
  services_.applications.applicationDetailProfileID = profileID;
  endShortcutCapture();
}

void SettingsApplicationProfiles::addApplicationProfile(SettingsApplicationTargetPicker& chooser) {
  if (const auto profileID = chooser.pickCustomApplicationProfile()) {
    selectApplicationProfile(*profileID);
  }
}

void SettingsApplicationProfiles::chooseApplicationFocusOption(
    const lumaro::Uuid& profileID, CustomApplicationFocusStrategy strategy) {
  writeFocusStrategy(profileID, strategy);
  endShortcutCapture();
}

void SettingsApplicationProfiles::useApplicationFocusShortcut(const lumaro::Uuid& profileID) {
  writeFocusStrategy(profileID, CustomApplicationFocusStrategy::keyboardShortcut);
}

void SettingsApplicationProfiles::leaveApplicationFocusShortcut(const lumaro::Uuid& profileID) {
  writeFocusStrategy(profileID, CustomApplicationFocusStrategy::recordedAccessibility);
  endShortcutCapture();
}

void SettingsApplicationProfiles::testApplicationProfile(const CustomApplicationProfile& shown) {
  if (services_.injector != nullptr) {
    services_.injector->send(ButtonAction::openCustomApplication, std::nullopt, shown, true);
  }
}

std::vector<ApplicationBindingRef> SettingsApplicationProfiles::applicationBindings(
    const CustomApplicationProfile& profile) const {
  std::vector<ApplicationBindingRef> bindings;
  for (const RemoteButton button : lumaro::allCases<RemoteButton>()) {
    for (const ButtonTrigger trigger : lumaro::allCases<ButtonTrigger>()) {
      const ConfiguredButtonAction configured =
          services_.profiles.configuredBaseAction(button, trigger);
      if (configured.action == ButtonAction::openCustomApplication &&
          configured.applicationProfileID == profile.id) {
        bindings.push_back({button, trigger});
      }
    }
  }
  return bindings;
}

void SettingsApplicationProfiles::openApplicationBinding(const ApplicationBindingRef& binding) {
  services_.section.preservesMappingContextOnNavigation = true;
  services_.mapping.mappingHoldEditingButton = std::nullopt;
  services_.mapping.mappingActionFilter = MappingActionFilter::all;
  services_.mapping.editingMappingProfileID = std::nullopt;
  services_.editor.clearMappingSaveFeedback();
  services_.mapping.mappingEditingTarget = ShortcutEditingTarget{binding.button, binding.trigger};
  services_.section.selectedSection = SettingsSection::mapping();
}

void SettingsApplicationProfiles::requestApplicationRemoval(
    const CustomApplicationProfile& profile) {
  services_.applications.applicationPendingRemoval = profile;
}

bool SettingsApplicationProfiles::awaitsApplicationRemoval(
    const CustomApplicationProfile& profile) const {
  const auto& pending = services_.applications.applicationPendingRemoval.get();
  return pending && pending->id == profile.id;
}

void SettingsApplicationProfiles::cancelApplicationRemoval() {
  services_.applications.applicationPendingRemoval = std::nullopt;
}

void SettingsApplicationProfiles::removeApplicationProfile(
    const CustomApplicationProfile& profile) {
  services_.profiles.removeCustomApplicationProfile(profile.id);
  if (services_.applications.applicationDetailProfileID.get() == profile.id) {
    services_.applications.applicationDetailProfileID = std::nullopt;
  }
  services_.applications.applicationPendingRemoval = std::nullopt;
  endShortcutCapture();
}

void SettingsApplicationProfiles::writeFocusStrategy(const lumaro::Uuid& profileID,
                                                     CustomApplicationFocusStrategy strategy) {
  std::optional<CustomApplicationProfile> stored =
      services_.profiles.customApplicationProfile(profileID);
  if (!stored) {
    return;
  }
  stored->focusStrategy = strategy;
  services_.profiles.updateCustomApplicationProfile(*stored);
}

void SettingsApplicationProfiles::endShortcutCapture() {
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
}

}  // namespace kestrune
