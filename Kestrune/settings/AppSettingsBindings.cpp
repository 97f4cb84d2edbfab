// The button bindings: the unified list, the per-button tables of the selected profile (the
// mirrors) with their stored forms keyed by raw values, and the default single-click actions.

#include <algorithm>

#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

const std::map<RemoteButton, ButtonAction>& AppSettings::defaultBindings() {
  using B = RemoteButton;
  using A = ButtonAction;
  // YouTube, Netflix and input have no default.
  static const std::map<RemoteButton, ButtonAction> bindings{
      {B::power, A::escape},          {B::up, A::arrowUp},        {B::left, A::arrowLeft},
      {B::ok, A::returnKey},          {B::right, A::arrowRight},  {B::down, A::arrowDown},
      {B::back, A::deleteBackward},   {B::volumeUp, A::volumeUp}, {B::home, A::showDesktop},
      {B::volumeDown, A::volumeDown}, {B::menu, A::contextMenu},  {B::tv, A::appSwitcher},
      {B::playPause, A::playPause},   {B::mute, A::volumeMute},
  };
  return bindings;
}

std::map<RemoteButton, ButtonAction> AppSettings::defaultBindingsOverlaid(
    const std::map<RemoteButton, ButtonAction>& bindings) {
  auto overlaid = defaultBindings();
  for (const auto& [button, action] : bindings) {
    overlaid[button] = action;
  }
  return overlaid;
}

void AppSettings::observeBindings() {
  observe(unifiedBaseBindings, [this](const auto&) {
    interactionModeChanged();
    storeJson(key::unifiedBaseBindings, encodedJson(unifiedBaseBindings.get()));
  });
  // Each mirror: tell the hook, store the table, copy the tables into the selected profile.
  auto mirror = [this](auto& property, void (AppSettings::*store)()) {
    observe(property, [this, store](const auto&) {
      interactionModeChanged();
      (this->*store)();
      saveSelectedRemoteProfileMappings();
    });
  };
  mirror(buttonBindings, &AppSettings::saveBindings);
  mirror(buttonShortcuts, &AppSettings::saveShortcuts);
  mirror(buttonApplicationProfileIDs, &AppSettings::saveButtonApplicationProfileIDs);
  mirror(secondaryButtonBindings, &AppSettings::saveSecondaryBindings);
  // A rapid-press flag changes no hold mode: the hook is not told.
  observe(buttonRapidPressEnabled, [this](const auto&) {
    saveButtonRapidPressEnabled();
    saveSelectedRemoteProfileMappings();
  });
}

// Each table is stored keyed by raw values, as the profile records keep theirs.
void AppSettings::saveBindings() {
  storeJson(key::buttonBindings, encodedJson(buttonBindings.get()));
}

void AppSettings::saveShortcuts() {
  storeJson(key::buttonShortcuts, encodedJson(buttonShortcuts.get()));
}

void AppSettings::saveButtonApplicationProfileIDs() {
  storeJson(key::buttonApplicationProfileIDs, encodedJson(buttonApplicationProfileIDs.get()));
}

void AppSettings::saveSecondaryBindings() {
  storeJson(key::secondaryButtonBindings, encodedJson(secondaryButtonBindings.get()));
}

void AppSettings::saveButtonRapidPressEnabled() {
  storeJson(key::buttonRapidPressEnabled, encodedJson(buttonRapidPressEnabled.get()));
}

void AppSettings::saveSelectedRemoteProfileMappings() {
  if (isLoadingStoredSettings_ || isLoadingRemoteProfile_) {
    return;
  }
  auto profiles = remoteDeviceProfiles.get();
  auto selected = std::find_if(profiles.begin(), profiles.end(), [&](const auto& profile) {
    return profile.id == selectedRemoteProfileID.get();
  });
  if (selected == profiles.end()) {
    return;
  }
  selected->mappings = RemoteDeviceMappings::make(
      buttonBindings.get(), buttonShortcuts.get(), buttonApplicationProfileIDs.get(),
      secondaryButtonBindings.get(), buttonRapidPressEnabled.get(), interactionSettings.get());
  remoteDeviceProfiles = std::move(profiles);
}

void AppSettings::restorePowerButtonBinding(const std::optional<ConfiguredButtonAction>&) {
  // Putting the power button's single click back needs the binding lookups and writers; until
  // they exist the binding stays as loaded.
}

}  // namespace kestrune
