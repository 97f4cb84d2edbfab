#pragma once

// The companion remotes' port as a test scripts it: it answers what the other roles know with
// what it is given, and records each step asked of them as a line ("stopVoice web voice_stop",
// "performInternalAction openCommonPhrases"). The button road's steps answer as set; a voice
// start answers with `voiceStartResult` at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/companion_remotes/CompanionRemotesPort.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "LumaroMacRemoteCore/RemoteButton.h"

namespace kestrune::test {

class RecordingCompanionRemotesPort final : public CompanionRemotesPort {
 public:
  bool isStarted = true;
  bool isNearbyVoiceActive = false;
  bool isSiriRemoteConnected = false;
  bool isChromecastRemoteConnected = false;
  bool profileBoundActionRuns = false;
  bool internalActionRuns = false;
  bool externalActionRuns = true;
  lumaro_mac_remote_core::RemoteVoiceStartResult voiceStartResult{};
  std::vector<std::string> calls;

  bool started() const override { return isStarted; }
  bool nearbyVoiceActive() const override { return isNearbyVoiceActive; }
  bool siriRemoteConnected() const override { return isSiriRemoteConnected; }
  bool chromecastRemoteConnected() const override { return isChromecastRemoteConnected; }
  void requestVoiceStart(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) override {
    calls.push_back("requestVoiceStart " + std::to_string(static_cast<int>(source)));
    completion(voiceStartResult);
  }
  void requestVoiceStart(MobileVoiceSource source,
                         std::function<void(bool started)> completion) override {
    calls.push_back("requestVoiceStart " + std::to_string(static_cast<int>(source)));
    completion(voiceStartResult == lumaro_mac_remote_core::RemoteVoiceStartResult{});
  }
  void stopVoice(MobileVoiceSource source, std::string_view reason) override {
    calls.push_back("stopVoice " + std::to_string(static_cast<int>(source)) + " " +
                    std::string(reason));
  }
  void receiveAudio(std::span<const std::int16_t> samples, MobileVoiceSource source) override {
    calls.push_back("receiveAudio " + std::to_string(static_cast<int>(source)) + " " +
                    std::to_string(samples.size()));
  }
  void stopNearbyVoice() override { calls.emplace_back("stopNearbyVoice"); }
  bool performButtonProfileBoundAction(const std::optional<lumaro::Uuid>&, RemoteButton button,
                                       ButtonTrigger trigger, std::string_view) override {
    calls.push_back("performButtonProfileBoundAction " + std::string(lumaro::toRaw(button)) + " " +
                    std::string(lumaro::toRaw(trigger)));
    return profileBoundActionRuns;
  }
  bool performInternalAction(ButtonAction action, std::string_view) override {
    calls.push_back("performInternalAction " + std::string(lumaro::toRaw(action)));
    return internalActionRuns;
  }
  bool performExternalConfiguredAction(const ConfiguredButtonAction& configured) override {
    calls.push_back("performExternalConfiguredAction " +
                    std::string(lumaro::toRaw(configured.action)));
    return externalActionRuns;
  }
};

}  // namespace kestrune::test
