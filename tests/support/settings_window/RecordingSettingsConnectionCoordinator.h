#pragma once

// The connection page's port to the coordinator (the remote cards, the remote selector, the
// devices panel, the discovery and the voice-key warning), recording: answers a test sets, and
// every call one line in call order ("selectRemoteProfile(<id>)",
// "refreshBluetoothDiscovery(false)"). Its published value is the test's to assign.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings_window/SettingsConnectionCoordinator.h"
#include "tests/support/settings_window/CoordinatorCallRecorder.h"

namespace kestrune::test {

class RecordingSettingsConnectionCoordinator final : public SettingsConnectionCoordinator,
                                                     public CoordinatorCallRecorder {
 public:
  using CoordinatorCallRecorder::CoordinatorCallRecorder;

  std::set<lumaro::Uuid> connectedRemoteProfileIDs() const override { return connectedIDs; }
  std::map<lumaro::Uuid, int> remoteBatteryLevels() const override { return batteryLevels; }
  std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const override {
    return powerStates;
  }
  bool isConnected() const override { return connected; }
  const lumaro::Published<bool>& isStreaming() const override { return streaming; }
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override {
    return voiceSource;
  }
  LocalizedMessage voiceShortcutStatus() const override { return shortcutStatus; }
  bool siriRemoteActivationNeeded() const override { return activationNeeded; }
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const override { return block; }
  bool isBluetoothDiscoveryActive() const override { return discoveryActive; }
  std::string connectionStatusText(const LocalizationStore&) const override { return statusText; }
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const override {
    const auto found = systemNames.find(profile.id);
    return found == systemNames.end() ? std::nullopt : std::optional(found->second);
  }
  // The status set for the profile, else connected or disconnected as the profile is.
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile, bool) const override {
    const auto found = cardStatuses.find(profile.id);
    if (found != cardStatuses.end()) {
      return found->second;
    }
    return connectedIDs.contains(profile.id) ? RemoteDeviceCardStatus::connected
                                             : RemoteDeviceCardStatus::disconnected;
  }
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const override {
    const auto found = displayOverrides.find(profileID);
    return found == displayOverrides.end() ? std::nullopt : std::optional(found->second);
  }
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const override {
    return !unconnectable.contains(profileID);
  }
  void noteManualRemoteProfileSelection() override { record("noteManualRemoteProfileSelection"); }
  void selectRemoteProfile(const lumaro::Uuid& profileID) override {
    record("selectRemoteProfile(" + profileID.uuidString() + ")");
  }
  void activateSiriRemoteFromCard() override { record("activateSiriRemoteFromCard"); }
  void connectRemoteProfile(const lumaro::Uuid& profileID) override {
    record("connectRemoteProfile(" + profileID.uuidString() + ")");
  }
  void cancelRemoteConnection(const lumaro::Uuid& profileID) override {
    record("cancelRemoteConnection(" + profileID.uuidString() + ")");
  }
  void openBluetoothPrivacySettings() override { record("openBluetoothPrivacySettings"); }
  void toggleBluetoothDiscovery() override { record("toggleBluetoothDiscovery"); }
  void reconnect() override { record("reconnect"); }

  // ---- The connection page ----
  bool isStarted() const override { return started; }
  void refreshBluetoothDiscovery(bool manual) override {
    record("refreshBluetoothDiscovery(" + flag(manual) + ")");
  }
  std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const override {
    return voiceKeyWarning;
  }
  void refreshVoiceKeyCompatibilityWarning() override {
    record("refreshVoiceKeyCompatibilityWarning");
  }

  std::set<lumaro::Uuid> connectedIDs;
  std::map<lumaro::Uuid, int> batteryLevels;
  std::map<lumaro::Uuid, RemotePowerState> powerStates;
  bool connected = false;
  lumaro::Published<bool> streaming{false};
  std::optional<OnboardingControlSource> voiceSource;
  LocalizedMessage shortcutStatus{"voice_button.status.waiting", {}};
  bool activationNeeded = false;
  std::optional<LocalizedMessage> block;
  bool discoveryActive = false;
  std::string statusText = "Searching for remotes";
  std::map<lumaro::Uuid, std::string> systemNames;
  std::map<lumaro::Uuid, RemoteDeviceCardStatus> cardStatuses;
  std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> displayOverrides;
  // Profiles that cannot be connected now.
  std::set<lumaro::Uuid> unconnectable;
  bool started = true;
  std::optional<ConnectionVoiceKeyWarning> voiceKeyWarning;
};

}  // namespace kestrune::test
