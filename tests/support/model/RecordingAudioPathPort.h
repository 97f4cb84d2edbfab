#pragma once

// The audio path's port as a test scripts it: it answers whether the coordinator runs, what else
// plays through the output and how many bridges there are with what it is given, and records
// each step asked of the other roles as a line ("stopMacMicrophone interrupted",
// "systemSuspensionDidChange true system_will_sleep").

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"

namespace kestrune::test {

class RecordingAudioPathPort final : public AudioPathPort {
 public:
  bool isStarted = false;
  // Its `started` is ignored: started() answers for it.
  VirtualAudioActivity activity;
  BluetoothBridgeCounts bridges;
  std::vector<std::string> calls;

  bool started() const override { return isStarted; }
  VirtualAudioActivity voiceActivity() const override {
    VirtualAudioActivity answer = activity;
    answer.started = isStarted;
    answer.readyBluetoothBridges = bridges.ready;
    return answer;
  }
  BluetoothBridgeCounts bluetoothBridgeCounts() const override { return bridges; }
  void stopMacMicrophone(MacMicrophoneFailure failure) override {
    calls.push_back("stopMacMicrophone " + std::string(lumaro::toRaw(failure)));
  }
  void stopLongRecording(std::string_view reason) override {
    calls.push_back("stopLongRecording " + std::string(reason));
  }
  void outputReadinessDidChange() override { calls.emplace_back("outputReadinessDidChange"); }
  void startBluetoothDiscoveryIfNeeded() override {
    calls.emplace_back("startBluetoothDiscoveryIfNeeded");
  }
  void systemEventWillApply(SystemAudioLifecycleEvent event) override {
    calls.push_back("systemEventWillApply " + std::string(lumaro::toRaw(event)));
  }
  void systemSuspensionDidChange(bool suspended, std::string_view event) override {
    calls.push_back(std::string("systemSuspensionDidChange ") + (suspended ? "true " : "false ") +
                    std::string(event));
  }
  void resumeBluetoothConnectionCycles(std::string_view reason) override {
    calls.push_back("resumeBluetoothConnectionCycles " + std::string(reason));
  }
  void recoverBluetoothVoiceLink(std::string_view reason) override {
    calls.push_back("recoverBluetoothVoiceLink " + std::string(reason));
  }

  // The calls recorded whose line starts with `prefix`.
  std::vector<std::string> callsStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      if (call.starts_with(prefix)) {
        found.push_back(call);
      }
    }
    return found;
  }
};

}  // namespace kestrune::test
