// The names under which the system knows the connected remotes: read from each connected Xiaomi
// remote's bridge and from the Siri Remotes' HID interfaces, published in normal form and handed
// raw to the settings store, with a fresh battery reading asked of the Xiaomi remotes on the way.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"
#include "Kestrune/remote_profiles/RemoteDeviceNameReader.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace kestrune {

namespace {

// The counts one refresh logs.
struct NameRefreshCounts {
  int requested = 0;
  int resolved = 0;
  int changed = 0;
};

}  // namespace

void BridgeAppModel::refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason reason) {
  LifecycleState& lifecycle = *lifecycle_;
  if (!lifecycle.started || dependencies_.platform.bluetooth.authorization() !=
                                lumaro::platform::BluetoothAuthorization::allowedAlways) {
    return;
  }
  const std::uint64_t operation = ++lifecycle.remoteDeviceNameRefreshOperation;
  const std::string_view reasonText = lumaro::toRaw(reason);
  NameRefreshCounts counts;

  // Counts a name that says something as resolved and publishes its normal form; a name of
  // white space alone publishes nothing, and the name published before stays.
  const auto publishName = [this, &counts](const lumaro::Uuid& profileID, const std::string& name) {
    std::string normalized = RemoteDeviceNamePolicy::normalizedName(name);
    if (normalized.empty()) {
      return;
    }
    ++counts.resolved;
    auto names = published_->remoteSystemDeviceNames.get();
    if (const auto found = names.find(profileID);
        found == names.end() || found->second != normalized) {
      names[profileID] = std::move(normalized);
      published_->remoteSystemDeviceNames = std::move(names);
    }
  };

  // The settings store changes the profile list as it records names: work on a copy.
  const std::vector<RemoteDeviceProfile> profiles = settings().remoteDeviceProfiles.get();
  std::vector<lumaro::Uuid> bridgeIdentifiers;
  for (const auto& [identifier, bridge] : bluetooth_->bluetoothBridges) {
    bridgeIdentifiers.push_back(identifier);
  }
  for (const lumaro::Uuid& identifier : bridgeIdentifiers) {
    const auto bridge = bluetooth_->bluetoothBridges.find(identifier);
    if (bridge == bluetooth_->bluetoothBridges.end()) {
      continue;
    }
    const auto profile = std::ranges::find(profiles, std::optional(identifier),
                                           &RemoteDeviceProfile::bluetoothIdentifier);
    if (profile == profiles.end() ||
        !published_->connectedRemoteProfileIDs.get().contains(profile->id)) {
      continue;
    }
    ++counts.requested;
    bridge->second->requestBatteryTelemetryRefresh(reasonText, false);
    const std::optional<std::string> name = bridge->second->currentSystemDeviceName();
    if (!name) {
      continue;
    }
    publishName(profile->id, *name);
    if (settings().updateRemoteProfileSystemName(profile->id, name, std::nullopt)) {
      ++counts.changed;
    }
  }

  std::vector<RemoteDeviceProfile> siriRemotes;
  for (const RemoteDeviceProfile& profile : profiles) {
    if (siriRemote_->connectedAppleRemoteProfileIDs.contains(profile.id)) {
      siriRemotes.push_back(profile);
    }
  }
  if (!siriRemotes.empty()) {
    const auto hidNames = RemoteDeviceNameReader::readHIDNames(
        dependencies_.platform.hidDevices, dependencies_.platform.pairedBluetoothDevices);
    counts.requested += static_cast<int>(siriRemotes.size());
    for (const RemoteDeviceProfile& profile : siriRemotes) {
      if (!profile.hidFingerprint) {
        continue;
      }
      const auto entry = hidNames.find(*profile.hidFingerprint);
      if (entry == hidNames.end()) {
        continue;
      }
      const RemoteDeviceNameReader::HIDName& hid = entry->second;
      publishName(profile.id, hid.name);
      if (settings().updateRemoteProfileSystemName(profile.id, hid.name, hid.serialNumber)) {
        ++counts.changed;
      }
      if (settings().updateRemoteProfileHardwareIdentity(profile.id, hid.serialNumber)) {
        ++counts.changed;
      }
    }
  }

  collapseDuplicateRemoteProfiles();
  lumaro::writeLog("REMOTE NAME REFRESH operation_id=" + std::to_string(operation) +
                   " phase=completed reason=" + std::string(reasonText) +
                   " requested=" + std::to_string(counts.requested) + " resolved=" +
                   std::to_string(counts.resolved) + " changed=" + std::to_string(counts.changed) +
                   " unavailable=" + std::to_string(counts.requested - counts.resolved));
}

}  // namespace kestrune
