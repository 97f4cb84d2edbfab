// The settings screenshots' remote cards: the connection, names, battery levels and power states
// that the renderer's card fixture gives the three remotes it registered. Nothing here acts unless
// the process was started for the settings screenshots.

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

void BridgeAppModel::configureRemoteCardsForSettingsScreenshot(
    std::set<lumaro::Uuid> connectedProfileIDs, std::map<lumaro::Uuid, std::string> names,
    std::map<lumaro::Uuid, int> batteryLevels,
    std::map<lumaro::Uuid, RemotePowerState> powerStates) {
  if (!assembly_->dependencies().process.variable("KESTRUNE_SETTINGS_SCREENSHOT_DIR")) {
    return;
  }
  assembly_->roles().bluetoothRemotes.showScreenshotConnectedProfiles(
      std::move(connectedProfileIDs));
  assembly_->roles().bluetoothRemotes.showScreenshotTelemetry(
      std::move(names), std::move(batteryLevels), std::move(powerStates));
}

}  // namespace kestrune
