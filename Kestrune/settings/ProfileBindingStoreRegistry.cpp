// The registry of remote profiles: its stored list, the selection, the registration of remotes
// met over Bluetooth, HID or as the Chromecast remote, and what the drivers learn of them.

#include <algorithm>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/RemoteProfileMerging.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Kestrune/settings/StoredJsonWriter.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;
using lumaro::Uuid;

void ProfileBindingStore::observeRemoteProfiles() {
  observe(remoteDeviceProfiles, [this](const auto&) { saveRemoteDeviceProfiles(); });
  observers_.push_back(selectedRemoteProfileID.onWillChange(
      [this](const auto&) { previouslySelectedProfileID_ = selectedRemoteProfileID.get(); }));
  observe(selectedRemoteProfileID, [this](const std::optional<Uuid>& id) {
    services_.neighbours.announceInteractionModeChange(previouslySelectedProfileID_);
    if (id) {
      services_.defaults.set(key::selectedRemoteProfileID, id->uuidString());
    } else {
      services_.defaults.remove(key::selectedRemoteProfileID);
    }
  });
}

void ProfileBindingStore::saveRemoteDeviceProfiles() {
  if (services_.json.isLoading()) {
    return;
  }
  if (unreadableStoredRemoteProfiles_) {
    services_.defaults.set(key::unreadableRemoteProfilesBackup,
                           *std::exchange(unreadableStoredRemoteProfiles_, std::nullopt));
    lumaro::writeLog(
        "SETTINGS REMOTE_PROFILES phase=completed result=recovery_snapshot_saved "
        "reason=stored_decode_failed");
  }
  services_.json.storeJson(key::remoteDeviceProfiles, encodedJson(remoteDeviceProfiles.get()));
}

std::optional<std::size_t> ProfileBindingStore::remoteProfileIndex(
    const std::optional<Uuid>& id) const {
  if (!id) {
    return std::nullopt;
  }
  return remoteProfileIndex([&](const RemoteDeviceProfile& profile) { return profile.id == *id; });
}

std::optional<std::size_t> ProfileBindingStore::remoteProfileIndex(
    const std::function<bool(const RemoteDeviceProfile&)>& matches) const {
  const auto& profiles = remoteDeviceProfiles.get();
  auto found = std::find_if(profiles.begin(), profiles.end(), matches);
  if (found == profiles.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - profiles.begin());
}

void ProfileBindingStore::changeRemoteProfile(
    std::size_t index, const std::function<void(RemoteDeviceProfile&)>& change) {
  auto profiles = remoteDeviceProfiles.get();
  change(profiles.at(index));
  remoteDeviceProfiles = std::move(profiles);
}

Uuid ProfileBindingStore::appendRemoteProfile(RemoteDeviceProfile profile) {
  const Uuid id = profile.id;
  auto profiles = remoteDeviceProfiles.get();
  profiles.push_back(std::move(profile));
  remoteDeviceProfiles = std::move(profiles);
  return id;
}

RemoteDeviceProfile ProfileBindingStore::newRemoteProfile() {
  RemoteDeviceProfile profile;
  profile.id = lumaro::platform::randomUuid(services_.random);
  profile.model = XiaomiRemoteModel::unknown;
  profile.mappings = defaultRemoteMappings();
  return profile;
}

std::optional<RemoteDeviceProfile> ProfileBindingStore::selectedRemoteProfile() const {
  auto index = remoteProfileIndex(selectedRemoteProfileID.get());
  if (!index) {
    return std::nullopt;
  }
  return remoteDeviceProfiles->at(*index);
}

void ProfileBindingStore::selectRemoteProfile(const Uuid& id) {
  if (selectedRemoteProfileID.get() == id) {
    return;
  }
  auto index = remoteProfileIndex(id);
  if (!index) {
    return;
  }
  // A copy: the hooks told of the change may change the list.
  const RemoteDeviceMappings mappings = remoteDeviceProfiles->at(*index).mappings;
  // The mirrors are the profile's own tables: nothing is copied back into it meanwhile.
  isLoadingRemoteProfile_ = true;
  selectedRemoteProfileID = id;
  buttonBindings = defaultBindingsOverlaid(mappings.parsedButtonBindings());
  buttonShortcuts = mappings.parsedButtonShortcuts();
  buttonApplicationProfileIDs = mappings.parsedButtonApplicationProfileIDs();
  secondaryButtonBindings = mappings.parsedSecondaryButtonBindings();
  buttonRapidPressEnabled = mappings.parsedButtonRapidPressEnabled();
  services_.interactionSettings =
      mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  isLoadingRemoteProfile_ = false;
}

void ProfileBindingStore::restoreRegistry(std::vector<RemoteDeviceProfile> profiles,
                                          std::optional<Uuid> selected) {
  isLoadingRemoteProfile_ = true;
  remoteDeviceProfiles = std::move(profiles);
  selectedRemoteProfileID = selected;
  isLoadingRemoteProfile_ = false;
}

Uuid ProfileBindingStore::registerBluetoothRemote(const Uuid& identifier) {
  if (auto known = profileID(identifier)) {
    return *known;
  }
  // A remote met over HID first, whose model is still unknown, is this remote's other side.
  auto adoptable = remoteProfileIndex([](const RemoteDeviceProfile& profile) {
    return !profile.bluetoothIdentifier && profile.model == XiaomiRemoteModel::unknown;
  });
  if (adoptable) {
    const Uuid id = remoteDeviceProfiles->at(*adoptable).id;
    changeRemoteProfile(*adoptable,
                        [&](auto& profile) { profile.bluetoothIdentifier = identifier; });
    return id;
  }
  auto profile = newRemoteProfile();
  profile.bluetoothIdentifier = identifier;
  return appendRemoteProfile(std::move(profile));
}

Uuid ProfileBindingStore::registerHIDRemote(const std::string& fingerprint) {
  if (auto known = profileID(fingerprint)) {
    return *known;
  }
  auto withoutFingerprint = [](const RemoteDeviceProfile& profile) {
    return !profile.hidFingerprint.has_value();
  };
  auto adoptable = remoteProfileIndex(selectedRemoteProfileID.get());
  if (!adoptable || !withoutFingerprint(remoteDeviceProfiles->at(*adoptable))) {
    adoptable = remoteProfileIndex(withoutFingerprint);
  }
  if (adoptable) {
    const Uuid id = remoteDeviceProfiles->at(*adoptable).id;
    changeRemoteProfile(*adoptable, [&](auto& profile) { profile.hidFingerprint = fingerprint; });
    return id;
  }
  auto profile = newRemoteProfile();
  profile.hidFingerprint = fingerprint;
  return appendRemoteProfile(std::move(profile));
}

Uuid ProfileBindingStore::registerChromecastRemote() {
  constexpr auto chromecast = XiaomiRemoteModel::chromecastVoiceRemote;
  if (auto known =
          remoteProfileIndex([&](const auto& profile) { return profile.model == chromecast; })) {
    return remoteDeviceProfiles->at(*known).id;
  }
  auto bare = remoteProfileIndex([](const RemoteDeviceProfile& profile) {
    return !profile.bluetoothIdentifier && !profile.hidFingerprint &&
           profile.model == XiaomiRemoteModel::unknown;
  });
  Uuid id;
  if (bare) {
    // Its mappings stay as they are.
    id = remoteDeviceProfiles->at(*bare).id;
    changeRemoteProfile(*bare, [&](auto& profile) { profile.model = chromecast; });
  } else {
    auto profile = newRemoteProfile();
    profile.model = chromecast;
    profile.mappings = mappingsForNewRemote(chromecast);
    id = appendRemoteProfile(std::move(profile));
  }
  services_.neighbours.ensureGestureTiming(chromecast, id);
  return id;
}

RemoteDeviceMappings ProfileBindingStore::mappingsForNewRemote(XiaomiRemoteModel model) const {
  auto selected = remoteProfileIndex(selectedRemoteProfileID.get());
  if (!selected) {
    return RemoteDeviceMappings::make(buttonBindings.get(), buttonShortcuts.get(),
                                      buttonApplicationProfileIDs.get(),
                                      secondaryButtonBindings.get(), buttonRapidPressEnabled.get(),
                                      services_.interactionSettings.get());
  }
  const auto& profile = remoteDeviceProfiles->at(*selected);
  if (model != XiaomiRemoteModel::unknown && profile.model == model) {
    return profile.mappings;
  }
  return defaultRemoteMappings();
}

std::optional<Uuid> ProfileBindingStore::profileID(const Uuid& bluetoothIdentifier) const {
  auto index = remoteProfileIndex([&](const RemoteDeviceProfile& profile) {
    return profile.bluetoothIdentifier == bluetoothIdentifier;
  });
  return index ? std::optional(remoteDeviceProfiles->at(*index).id) : std::nullopt;
}

std::optional<Uuid> ProfileBindingStore::profileID(std::string_view hidFingerprint) const {
  auto index = remoteProfileIndex(
      [&](const RemoteDeviceProfile& profile) { return profile.hidFingerprint == hidFingerprint; });
  return index ? std::optional(remoteDeviceProfiles->at(*index).id) : std::nullopt;
}

void ProfileBindingStore::bindHIDFingerprint(const std::string& fingerprint,
                                             const Uuid& profileID) {
  auto target = remoteProfileIndex(profileID);
  if (!target) {
    return;
  }
  // Each holder gives the fingerprint up in its own save, the target included.
  for (std::size_t index = 0; index < remoteDeviceProfiles->size(); ++index) {
    if (remoteDeviceProfiles->at(index).hidFingerprint == fingerprint) {
      changeRemoteProfile(index, [](auto& profile) { profile.hidFingerprint.reset(); });
    }
  }
  changeRemoteProfile(*target, [&](auto& profile) { profile.hidFingerprint = fingerprint; });
}

bool ProfileBindingStore::updateRemoteProfileSystemName(
    const Uuid& profileID, const std::optional<std::string>& name,
    const std::optional<std::string>& serialNumber) {
  auto index = remoteProfileIndex(profileID);
  if (!index) {
    return false;
  }
  const auto customName = RemoteDeviceNamePolicy::customName(
      name, remoteDeviceProfiles->at(*index).model, serialNumber);
  if (!customName) {
    return false;
  }
  // A name that only repeats or looks like a serial number is no name of the remote's own.
  const std::string normalized = RemoteDeviceNamePolicy::normalizedName(*name);
  const bool nameReplaced = !normalized.empty() && serialNumber != normalized &&
                            !RemoteDeviceIdentity::looksLikeSerial(normalized) &&
                            remoteDeviceProfiles->at(*index).lastKnownBluetoothName != normalized;
  if (nameReplaced) {
    changeRemoteProfile(*index,
                        [&](auto& profile) { profile.lastKnownBluetoothName = normalized; });
  }
  if (remoteDeviceProfiles->at(*index).customName != *customName) {
    changeRemoteProfile(*index, [&](auto& profile) { profile.customName = *customName; });
    return true;
  }
  return nameReplaced;
}

bool ProfileBindingStore::updateRemoteProfileHardwareIdentity(
    const Uuid& profileID, const std::optional<std::string>& serialNumber) {
  auto index = remoteProfileIndex(profileID);
  if (!index || !serialNumber) {
    return false;
  }
  auto token = RemoteDeviceIdentity::token(*serialNumber);
  if (!token || remoteDeviceProfiles->at(*index).hardwareIdentity == token) {
    return false;
  }
  changeRemoteProfile(*index, [&](auto& profile) { profile.hardwareIdentity = token; });
  return true;
}

void ProfileBindingStore::updateRemoteProfileModel(const Uuid& profileID, XiaomiRemoteModel model) {
  if (model == XiaomiRemoteModel::unknown) {
    return;  // a model is never set back to unknown
  }
  auto index = remoteProfileIndex(profileID);
  if (!index || remoteDeviceProfiles->at(*index).model == model) {
    return;
  }
  changeRemoteProfile(*index, [&](auto& profile) { profile.model = model; });
  services_.neighbours.ensureGestureTiming(model, profileID);
  inheritMappingsIfCompatible(profileID, model);
}

void ProfileBindingStore::inheritMappingsIfCompatible(const Uuid& profileID,
                                                      XiaomiRemoteModel model) {
  auto index = remoteProfileIndex(profileID);
  if (model == XiaomiRemoteModel::unknown || !index ||
      !isDefaultRemoteMappings(remoteDeviceProfiles->at(*index).mappings)) {
    return;
  }
  auto selected = selectedRemoteProfile();
  if (!selected || selected->id == profileID || selected->model != model ||
      isDefaultRemoteMappings(selected->mappings)) {
    return;
  }
  changeRemoteProfile(*index, [&](auto& profile) { profile.mappings = selected->mappings; });
  lumaro::writeLog(
      "SETTINGS REMOTE_PROFILE_MAPPINGS phase=completed result=inherited reason=same_model");
}

std::optional<XiaomiRemoteModel> ProfileBindingStore::settingsModel(
    const std::optional<Uuid>& profileID) const {
  auto index = remoteProfileIndex(profileID ? profileID : selectedRemoteProfileID.get());
  return index ? std::optional(remoteDeviceProfiles->at(*index).model) : std::nullopt;
}

}  // namespace kestrune
