#pragma once

// The Mac-microphone front's port as a test scripts it: it answers what the other roles know with
// what it is given, and records each step asked of them as a line ("startVoice", "stopVoice",
// "configureOutput mac_microphone_audio_start"). An output configuration waits in
// `pendingOutputConfigurations` until the test answers it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/model/mac_microphone_front/MacMicrophoneFrontPort.h"

namespace kestrune::test {

class RecordingMacMicrophoneFrontPort final : public MacMicrophoneFrontPort {
 public:
  bool isSystemSuspended = false;
  bool isOtherVoiceBusy = false;
  bool isVoiceActive = false;
  bool voiceStarts = true;
  bool outputAdopted = false;
  std::optional<std::string> operationID;
  std::vector<std::function<void(bool)>> pendingOutputConfigurations;
  std::vector<std::string> calls;

  bool systemSuspended() const override { return isSystemSuspended; }
  bool otherVoiceBusy() const override { return isOtherVoiceBusy; }
  bool voiceActive() const override { return isVoiceActive; }
  bool startVoice() override {
    calls.emplace_back("startVoice");
    return voiceStarts;
  }
  void stopVoice() override { calls.emplace_back("stopVoice"); }
  void deliverAudio(std::span<const std::int16_t> samples) override {
    calls.push_back("deliverAudio " + std::to_string(samples.size()));
  }
  std::optional<std::string> voiceOperationID() const override { return operationID; }
  bool adoptReadyOutput() override {
    calls.emplace_back("adoptReadyOutput");
    return outputAdopted;
  }
  std::string outputDiagnosticState() const override { return "stale"; }
  void configureOutput(std::string reason, std::function<void(bool)> completion) override {
    calls.push_back("configureOutput " + reason);
    pendingOutputConfigurations.push_back(std::move(completion));
  }
  void releaseOutputIfUnused(std::string_view reason) override {
    calls.push_back("releaseOutputIfUnused " + std::string(reason));
  }
};

}  // namespace kestrune::test
