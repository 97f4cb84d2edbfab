#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsChromecastCoordinator.h"

#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

ChromecastLinkStatus BridgeAppModelSettingsChromecastCoordinator::chromecastStatus() const {
  return model_.published().chromecastStatus.get();
}

std::optional<bool> BridgeAppModelSettingsChromecastCoordinator::chromecastHIDIsPresent() const {
  return model_.chromecastHIDIsPresent();
}

bool BridgeAppModelSettingsChromecastCoordinator::selectedRemoteSupportsToggleVoice() const {
  return model_.selectedRemoteVoiceCapabilities().supportsToggleVoice;
}

void BridgeAppModelSettingsChromecastCoordinator::syncChromecastRuntimeState() {
  model_.syncChromecastRuntimeState();
}

void BridgeAppModelSettingsChromecastCoordinator::reconnectChromecast() {
  model_.reconnectChromecast();
}

const lumaro::Published<std::set<std::string>>&
BridgeAppModelSettingsChromecastCoordinator::activeChromecastControlIDs() const {
  return model_.published().activeChromecastControlIDs;
}

const lumaro::Published<bool>&
BridgeAppModelSettingsChromecastCoordinator::isChromecastVoiceActive() const {
  return model_.published().isChromecastVoiceActive;
}

const lumaro::Published<K4T4THCIStatus>& BridgeAppModelSettingsChromecastCoordinator::k4HCIStatus()
    const {
  return model_.published().k4HCIStatus;
}

bool BridgeAppModelSettingsChromecastCoordinator::hasK4HCICandidate() const {
  return model_.chromecastFeature().hasK4HCICandidate();
}

bool BridgeAppModelSettingsChromecastCoordinator::canUseK4HCI() const {
  return model_.canUseK4HCI();
}

bool BridgeAppModelSettingsChromecastCoordinator::hciRequested() const {
  return model_.chromecastFeature().hciRequested;
}

void BridgeAppModelSettingsChromecastCoordinator::setK4HCIEnabled(bool enabled) {
  model_.setK4HCIEnabled(enabled);
}

void BridgeAppModelSettingsChromecastCoordinator::authorizeK4HCI() {
  // No snapshot: the coordinator reads the permissions afresh.
  model_.authorizeK4HCI(std::nullopt);
}

}  // namespace kestrune
