#pragma once

// The settings window's connection port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsConnectionCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsConnectionCoordinator final : public SettingsConnectionCoordinator {
 public:
  explicit BridgeAppModelSettingsConnectionCoordinator(BridgeAppModel& model) : model_(model) {}

  std::set<lumaro::Uuid> connectedRemoteProfileIDs() const override;
  std::map<lumaro::Uuid, int> remoteBatteryLevels() const override;
  std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const override;
  bool isConnected() const override;
  const lumaro::Published<bool>& isStreaming() const override;
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override;
  LocalizedMessage voiceShortcutStatus() const override;
  bool siriRemoteActivationNeeded() const override;
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const override;
  bool isBluetoothDiscoveryActive() const override;
  std::string connectionStatusText(const LocalizationStore& localization) const override;
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const override;
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile,
                                          bool history) const override;
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const override;
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const override;
  void noteManualRemoteProfileSelection() override;
  void selectRemoteProfile(const lumaro::Uuid& profileID) override;
  void activateSiriRemoteFromCard() override;
  void connectRemoteProfile(const lumaro::Uuid& profileID) override;
  void cancelRemoteConnection(const lumaro::Uuid& profileID) override;
  void openBluetoothPrivacySettings() override;
  void toggleBluetoothDiscovery() override;
  void reconnect() override;
  bool isStarted() const override;
  void refreshBluetoothDiscovery(bool manual) override;
  std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const override;
  void refreshVoiceKeyCompatibilityWarning() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
