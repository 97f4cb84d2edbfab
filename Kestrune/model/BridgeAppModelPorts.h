#pragma once

// The adapters through which each role of the coordinator reaches the rest of it: one per role,
// made and wired once by the coordinator's constructor, each answering or forwarding to the
// coordinator's other roles. Main queue only; the coordinator outlives them.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"

namespace kestrune {

class BridgeAppModel::AudioPathPortAdapter final : public AudioPathPort {
 public:
  explicit AudioPathPortAdapter(BridgeAppModel& model) : model_(model) {}

  bool started() const override;
  VirtualAudioActivity voiceActivity() const override;
  BluetoothBridgeCounts bluetoothBridgeCounts() const override;
  void stopMacMicrophone(MacMicrophoneFailure failure) override;
  void stopLongRecording(std::string_view reason) override;
  void outputReadinessDidChange() override;
  void startBluetoothDiscoveryIfNeeded() override;
  void systemEventWillApply(SystemAudioLifecycleEvent event) override;
  void systemSuspensionDidChange(bool suspended, std::string_view event) override;
  void resumeBluetoothConnectionCycles(std::string_view reason) override;
  void recoverBluetoothVoiceLink(std::string_view reason) override;

 private:
  BridgeAppModel& model_;
};

class BridgeAppModel::BluetoothRemotesPortAdapter final : public BluetoothRemotesPort {
 public:
  explicit BluetoothRemotesPortAdapter(BridgeAppModel& model) : model_(model) {}

  bool started() const override;
  bool systemSuspended() const override;
  std::set<lumaro::Uuid> connectedChromecastProfileIDs() const override;
  std::optional<bool> chromecastHIDPresent() const override;
  HIDPermissionSnapshot hidPermissions() const override;
  std::optional<std::string> hidMonitorStatusKey(const lumaro::Uuid& profileID) const override;
  std::set<lumaro::Uuid> hidConnectedProfileIDs() const override;
  bool voiceKeyNeutralized() const override;
  std::optional<bool> voiceMappingReadbackMatched() const override;
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override;
  void bridgeDidBecomeReady(bool newly) override;
  void lastReadyBridgeWentAway() override;
  void remoteBridgeWentAway(const lumaro::Uuid& identifier) override;
  void remotesDidConnect() override;
  void remotesDidDisconnect() override;
  void bridgeDidStartVoice(XiaomiBluetoothBridge& bridge) override;
  void bridgeDidDecode(XiaomiBluetoothBridge& bridge,
                       std::span<const std::int16_t> samples) override;
  void bridgeDidStopVoice(XiaomiBluetoothBridge& bridge) override;
  void remoteSelectionWillChange(const lumaro::Uuid& profileID) override;
  void refreshAppleRemoteHIDStatus() override;
  void remoteProfilesDidMerge(const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) override;
  void reconnectChromecastRemote() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
