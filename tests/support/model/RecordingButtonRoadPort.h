#pragma once

// The button road's port as a test scripts it: it answers what the other roles know with what it
// is given, and records each step asked of them as a line ("selectRemoteProfile <profile>",
// "disableVoiceFnTapSession", "showVoiceKeyMapping true"). A tap session's disable completes at
// once, or waits in `pendingTapSessionDisables` while `holdTapSessionDisables` is set; an output
// configuration waits in `pendingOutputConfigurations`.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

namespace kestrune::test {

class RecordingButtonRoadPort final : public ButtonRoadPort {
 public:
  bool isStarted = false;
  int readyBridges = 0;
  XiaomiBluetoothBridge* selectedBridge = nullptr;
  std::set<lumaro::Uuid> connectedSiriRemotes;
  bool isBluetoothVoiceActive = false;
  bool isMobileVoiceActive = false;
  bool isVoiceKeyHeld = false;
  bool voiceKeyReleases = true;
  bool isAudioOutputReady = true;
  bool tapSessionBusy = false;
  bool holdTapSessionDisables = false;
  std::vector<std::function<void()>> pendingTapSessionDisables;
  std::vector<std::function<void(bool)>> pendingOutputConfigurations;
  std::optional<std::uint64_t> nextTargetSwitch;
  std::vector<std::string> calls;

  bool started() const override { return isStarted; }
  int readyBluetoothBridgeCount() const override { return readyBridges; }
  XiaomiBluetoothBridge* selectedBluetoothBridge() const override { return selectedBridge; }
  std::set<lumaro::Uuid> connectedSiriRemoteProfileIDs() const override {
    return connectedSiriRemotes;
  }
  bool bluetoothVoiceActive() const override { return isBluetoothVoiceActive; }
  bool mobileVoiceActive() const override { return isMobileVoiceActive; }
  bool voiceKeyHeld() const override { return isVoiceKeyHeld; }

  void connectBluetoothIdentifier(const lumaro::Uuid& identifier) override {
    calls.push_back("connectBluetoothIdentifier " + identifier.uuidString());
  }
  void selectRemoteProfile(const lumaro::Uuid& profileID) override {
    calls.push_back("selectRemoteProfile " + profileID.uuidString());
  }
  void remoteButtonReadinessDidChange() override {
    calls.emplace_back("remoteButtonReadinessDidChange");
  }
  void openPrivacyPane(std::string_view anchor) override {
    calls.push_back("openPrivacyPane " + std::string(anchor));
  }
  void applyAudioSettings(std::string reason) override {
    calls.push_back("applyAudioSettings " + reason);
  }
  bool audioOutputReady() const override { return isAudioOutputReady; }
  bool adoptReadyAudioOutput() override {
    calls.emplace_back("adoptReadyAudioOutput");
    return false;
  }
  std::string audioOutputDiagnosticState() const override { return "stale"; }
  void configureAudioOutput(std::string reason, std::function<void(bool)> completion) override {
    calls.push_back("configureAudioOutput " + reason);
    pendingOutputConfigurations.push_back(std::move(completion));
  }
  void voiceKeySettingsWillApply() override { calls.emplace_back("voiceKeySettingsWillApply"); }
  bool releaseVoiceKey() override {
    calls.emplace_back("releaseVoiceKey");
    return voiceKeyReleases;
  }
  void finishExplicitVoiceInputSourceSession() override {
    calls.emplace_back("finishExplicitVoiceInputSourceSession");
  }
  void startInputSourceMonitor() override { calls.emplace_back("startInputSourceMonitor"); }
  void stopInputSourceMonitor() override { calls.emplace_back("stopInputSourceMonitor"); }
  bool voiceFnTapSessionBusy() const override { return tapSessionBusy; }
  void enableVoiceFnTapSession() override { calls.emplace_back("enableVoiceFnTapSession"); }
  void disableVoiceFnTapSession(std::function<void()> completion) override {
    calls.emplace_back("disableVoiceFnTapSession");
    if (holdTapSessionDisables) {
      pendingTapSessionDisables.push_back(std::move(completion));
    } else if (completion) {
      completion();
    }
  }
  void showVoiceKeyMapping(bool mapped) override {
    calls.push_back(std::string("showVoiceKeyMapping ") + (mapped ? "true" : "false"));
  }
  void showVoiceShortcutStatus(std::string key) override {
    calls.push_back("showVoiceShortcutStatus " + key);
  }
  std::optional<std::uint64_t> beginVoiceTargetSwitch(
      const ConfiguredButtonAction&, const std::optional<CustomApplicationProfile>&) override {
    calls.emplace_back("beginVoiceTargetSwitch");
    return nextTargetSwitch;
  }
  void failVoiceTargetSwitch(std::uint64_t operation) override {
    calls.push_back("failVoiceTargetSwitch " + std::to_string(operation));
  }
  void syncChromecastRuntime() override { calls.emplace_back("syncChromecastRuntime"); }
  void refreshK4HCIAvailability(const HIDPermissionSnapshot&) override {
    calls.emplace_back("refreshK4HCIAvailability");
  }
  void remoteButtonInteractionsCancelled(const std::optional<lumaro::Uuid>& device,
                                         bool companionSources, std::string_view reason) override {
    calls.push_back("remoteButtonInteractionsCancelled " +
                    (device ? device->uuidString() : std::string("none")) +
                    (companionSources ? " companion " : " ") + std::string(reason));
  }
  void cancelPendingGestureSteps() override { calls.emplace_back("cancelPendingGestureSteps"); }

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
