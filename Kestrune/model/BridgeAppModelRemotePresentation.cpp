// What the views and the status item show about remote connections: the profiles connected
// now, whether any remote is, the connection status line and its text, and the log of every
// remote card's status as it changes.

#include <set>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

constexpr std::string_view kSearchingKey = "connection.status.searching";

bool isReadyState(const BluetoothBridgeState& state) {
  return state.is<BluetoothBridgeState::Ready>();
}

LocalizedMessage plainMessage(std::string_view key) {
  return LocalizedMessage{std::string(key), {}};
}

}  // namespace

void BridgeAppModel::refreshBluetoothPresentation() {
  const auto& profiles = settings().remoteDeviceProfiles.get();
  const auto& appleConnected = siriRemote_->connectedAppleRemoteProfileIDs;
  const auto& chromecastConnected = chromecast_->connectedChromecastProfileIDs;
  const auto& states = bluetooth_->bluetoothBridgeStates;

  std::set<lumaro::Uuid> connected;
  for (const auto& [identifier, bridge] : bluetooth_->bluetoothBridges) {
    const BluetoothBridgeState* state = reportedBluetoothBridgeState(*bridge);
    if (state == nullptr || !isReadyState(*state)) {
      continue;
    }
    for (const RemoteDeviceProfile& profile : profiles) {
      if (profile.bluetoothIdentifier == identifier) {
        connected.insert(profile.id);
        break;
      }
    }
  }
  connected.insert(appleConnected.begin(), appleConnected.end());
  connected.insert(chromecastConnected.begin(), chromecastConnected.end());

  const BluetoothBridgeState* firstReady = nullptr;
  for (const auto& [serial, state] : states) {
    if (isReadyState(state)) {
      firstReady = &state;
      break;
    }
  }

  const auto selected = settings().selectedRemoteProfile();
  const auto& selectedID = settings().selectedRemoteProfileID.get();
  const XiaomiBluetoothBridge* selectedBridge = selectedBluetoothBridge();
  const BluetoothBridgeState* selectedState =
      selectedBridge ? reportedBluetoothBridgeState(*selectedBridge) : nullptr;

  LocalizedMessage status;
  if (selected && usesPrivateAdapter(selected->model) && !connected.contains(selected->id)) {
    status = plainMessage(kSearchingKey);
  } else if (selectedID && appleConnected.contains(*selectedID)) {
    status = plainMessage("connection.status.apple_remote_connected");
  } else if (selectedID && chromecastConnected.contains(*selectedID)) {
    status = plainMessage("connection.status.chromecast_connected");
  } else if (selectedState != nullptr) {
    status = selectedState->message();
  } else if (firstReady != nullptr) {
    status = firstReady->message();
  } else if (!appleConnected.empty()) {
    status = plainMessage("connection.status.apple_remote_connected");
  } else if (!chromecastConnected.empty()) {
    status = plainMessage("connection.status.chromecast_connected");
  } else if (!states.empty()) {
    status = states.begin()->second.message();
  } else {
    status = plainMessage(kSearchingKey);
  }

  const bool isConnected =
      firstReady != nullptr || !appleConnected.empty() || !chromecastConnected.empty();
  published_->connectedRemoteProfileIDs = std::move(connected);
  published_->isConnected = isConnected;
  published_->connectionStatus = std::move(status);
  logRemoteCardStatusChanges();
}

void BridgeAppModel::logRemoteCardStatusChanges() {
  RemoteTelemetryState& telemetry = *telemetry_;
  for (const RemoteDeviceProfile& profile : settings().remoteDeviceProfiles.get()) {
    const RemoteDeviceCardStatus status = remoteCardStatus(profile, true);
    const auto [entry, added] = telemetry.lastLoggedCardStatuses.try_emplace(profile.id, status);
    if (!added && entry->second == status) {
      continue;
    }
    entry->second = status;
    ++telemetry.cardStatusOperation;
    lumaro::writeLog("REMOTE CARD_STATUS operation_id=card_" +
                     std::to_string(telemetry.cardStatusOperation) +
                     " phase=observed state=" + std::string(lumaro::toRaw(status)) +
                     " scope=local_readiness external_result=unknown");
  }
}

std::string BridgeAppModel::connectionStatusText(const LocalizationStore& localization) const {
  const LocalizedMessage& status = published_->connectionStatus.get();
  if (status.key == kSearchingKey) {
    const auto selected = settings().selectedRemoteProfile();
    if (selected && selected->model != XiaomiRemoteModel::unknown) {
      return localization.formatted("connection.status.searching_for_device",
                                    {displayName(selected->model, localization)});
    }
  }
  return localization.resolved(status);
}

}  // namespace kestrune
