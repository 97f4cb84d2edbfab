#pragma once

// The Bluetooth remotes' port as a test scripts it: it answers what the other roles know with
// what it is given, and records each step asked of them as a line ("bridgeDidBecomeReady true",
// "remoteBridgeWentAway <identifier>", "remotesDidConnect"). A bridge's voice reports are
// recorded too, by the bridge's address.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune::test {

class RecordingBluetoothRemotesPort final : public BluetoothRemotesPort {
 public:
  bool isStarted = false;
  bool isSystemSuspended = false;
  std::set<lumaro::Uuid> chromecastProfileIDs;
  std::optional<bool> chromecastHIDIsPresent;
  HIDPermissionSnapshot permissions{.inputMonitoringGranted = true, .accessibilityGranted = true};
  std::map<lumaro::Uuid, std::string> hidMonitorStatusKeys;
  bool voiceKeyIsNeutralized = false;
  std::optional<bool> voiceMappingMatched;
  std::optional<OnboardingControlSource> activeVoiceSource;
  std::vector<std::string> calls;

  bool started() const override { return isStarted; }
  bool systemSuspended() const override { return isSystemSuspended; }
  std::set<lumaro::Uuid> connectedChromecastProfileIDs() const override {
    return chromecastProfileIDs;
  }
  std::optional<bool> chromecastHIDPresent() const override { return chromecastHIDIsPresent; }
  HIDPermissionSnapshot hidPermissions() const override { return permissions; }
  std::optional<std::string> hidMonitorStatusKey(const lumaro::Uuid& profileID) const override {
    const auto found = hidMonitorStatusKeys.find(profileID);
    return found == hidMonitorStatusKeys.end() ? std::nullopt
                                               : std::optional<std::string>(found->second);
  }
  std::set<lumaro::Uuid> hidConnectedProfileIDs() const override {
    std::set<lumaro::Uuid> connected;
    for (const auto& [profileID, key] : hidMonitorStatusKeys) {
      if (key.starts_with("button_mapping.status.connected")) {
        connected.insert(profileID);
      }
    }
    return connected;
  }
  bool voiceKeyNeutralized() const override { return voiceKeyIsNeutralized; }
  std::optional<bool> voiceMappingReadbackMatched() const override { return voiceMappingMatched; }
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override {
    return activeVoiceSource;
  }

  void bridgeDidBecomeReady(bool newly) override {
    calls.push_back(std::string("bridgeDidBecomeReady ") + (newly ? "true" : "false"));
  }
  void lastReadyBridgeWentAway() override { calls.emplace_back("lastReadyBridgeWentAway"); }
  void remoteBridgeWentAway(const lumaro::Uuid& identifier) override {
    calls.push_back("remoteBridgeWentAway " + identifier.uuidString());
  }
  void remotesDidConnect() override { calls.emplace_back("remotesDidConnect"); }
  void remotesDidDisconnect(bool sinceConnected) override {
    calls.emplace_back(sinceConnected ? "remotesDidDisconnect"
                                      : "remotesDidDisconnect before_first_connection");
  }
  void bridgeDidStartVoice(XiaomiBluetoothBridge&) override {
    calls.emplace_back("bridgeDidStartVoice");
  }
  void bridgeDidDecode(XiaomiBluetoothBridge&, std::span<const std::int16_t> samples) override {
    calls.push_back("bridgeDidDecode " + std::to_string(samples.size()));
  }
  void bridgeDidStopVoice(XiaomiBluetoothBridge&) override {
    calls.emplace_back("bridgeDidStopVoice");
  }
  void remoteSelectionWillChange(const lumaro::Uuid& profileID) override {
    calls.push_back("remoteSelectionWillChange " + profileID.uuidString());
  }
  void refreshAppleRemoteHIDStatus() override { calls.emplace_back("refreshAppleRemoteHIDStatus"); }
  void remoteProfilesDidMerge(const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) override {
    std::string line = "remoteProfilesDidMerge";
    for (const auto& [dropped, kept] : replacements) {
      line += " " + dropped.uuidString() + "->" + kept.uuidString();
    }
    calls.push_back(std::move(line));
  }
  void reconnectChromecastRemote() override { calls.emplace_back("reconnectChromecastRemote"); }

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
