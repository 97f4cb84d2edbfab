#pragma once

// The coordinator's remote telemetry waiting for a profile, the card statuses last logged and
// the screenshot fixtures of the cards. Owned by the coordinator; main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

struct RemoteTelemetryState {
  // Reported by a peripheral that has no remote profile yet, keyed by peripheral identifier.
  std::map<lumaro::Uuid, int> pendingRemoteBatteryLevels;
  std::map<lumaro::Uuid, RemotePowerState> pendingRemotePowerStates;
  std::map<lumaro::Uuid, XiaomiRemoteModel> pendingRemoteModels;
  // Absent until the Chromecast remote's HID device is first reported.
  std::optional<bool> chromecastHIDIsPresent;
  std::map<lumaro::Uuid, RemoteDeviceCardStatus> lastLoggedCardStatuses;
  std::uint64_t cardStatusOperation = 0;
  // Screenshot fixtures.
  std::map<lumaro::Uuid, RemoteDeviceCardStatus> screenshotCardStatuses;
  std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> screenshotCardStatusDisplayOverrides;
  std::optional<bool> screenshotSiriActivationNeeded;
  std::optional<bool> screenshotSiriComponentInstalled;
  std::optional<std::string> lastLoggedSiriRemoteComponentState;
};

}  // namespace kestrune
