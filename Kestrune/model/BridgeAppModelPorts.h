#pragma once

// The adapters through which each role of the coordinator reaches the rest of it: one per role,
// made and wired once by the coordinator's constructor, each answering or forwarding to the
// coordinator's other roles. Main queue only; the coordinator outlives them.

#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"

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

}  // namespace kestrune
