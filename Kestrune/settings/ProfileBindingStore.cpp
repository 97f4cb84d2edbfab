// The store's making, its loading steps and its observers' order, and the overrides' answer.

#include "Kestrune/settings/ProfileBindingStore.h"

#include <utility>

#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsFeatureHooks.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Kestrune/settings/StoredJsonWriter.h"

namespace kestrune {

namespace key = settings_key;

ProfileBindingStore::ProfileBindingStore(Services services) : services_(services) {}

void ProfileBindingStore::installBindingMirrors(const RemoteDeviceMappings& stored) {
  buttonBindings.set(defaultBindingsOverlaid(stored.parsedButtonBindings()));
  buttonShortcuts.set(stored.parsedButtonShortcuts());
  buttonApplicationProfileIDs.set(stored.parsedButtonApplicationProfileIDs());
  buttonRapidPressEnabled.set(stored.parsedButtonRapidPressEnabled());
  secondaryButtonBindings.set(stored.parsedSecondaryButtonBindings());
}

void ProfileBindingStore::installCustomApplicationProfiles(
    std::vector<CustomApplicationProfile> profiles) {
  customApplicationProfiles.set(std::move(profiles));
  services_.scrollRegionTargets.replace(scrollRegionTargets(customApplicationProfiles.get()));
}

void ProfileBindingStore::observeStoredProperties() {
  observeBindings();
  observeCustomApplicationProfiles();
  observeRemoteProfiles();
}

void ProfileBindingStore::loadSelectedProfileMirrors(const RemoteDeviceMappings& mappings) {
  auto& json = services_.json;
  buttonBindings = defaultBindingsOverlaid(mappings.parsedButtonBindings());
  json.storeJsonAgain(key::buttonBindings);
  buttonShortcuts = mappings.parsedButtonShortcuts();
  json.storeJsonAgain(key::buttonShortcuts);
  buttonApplicationProfileIDs = mappings.parsedButtonApplicationProfileIDs();
  json.storeJsonAgain(key::buttonApplicationProfileIDs);
  secondaryButtonBindings = mappings.parsedSecondaryButtonBindings();
  json.storeJsonAgain(key::secondaryButtonBindings);
  buttonRapidPressEnabled = mappings.parsedButtonRapidPressEnabled();
  json.storeJsonAgain(key::buttonRapidPressEnabled);
}

void ProfileBindingStore::keepUnreadableStoredList(lumaro::Bytes stored) {
  unreadableStoredRemoteProfiles_ = std::move(stored);
}

void ProfileBindingStore::storeLoadedRemoteProfiles() {
  if (!unreadableStoredRemoteProfiles_) {
    services_.json.storeJson(key::remoteDeviceProfiles, encodedJson(remoteDeviceProfiles.get()));
  }
}

void ProfileBindingStore::tellInteractionModeChanged() const {
  services_.neighbours.announceInteractionModeChange(selectedRemoteProfileID.get());
}

std::optional<ConfiguredButtonAction> ProfileBindingStore::configuredActionOverride(
    const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
    ButtonTrigger trigger) const {
  if (buttonOverrides_ == nullptr) {
    return std::nullopt;
  }
  return buttonOverrides_->configuredAction(profileID, button, trigger);
}

std::optional<std::string> ProfileBindingStore::interactionModeOverride(
    const std::optional<lumaro::Uuid>& profileID, RemoteButton button) const {
  if (buttonOverrides_ == nullptr) {
    return std::nullopt;
  }
  return buttonOverrides_->interactionMode(profileID, button);
}

}  // namespace kestrune
