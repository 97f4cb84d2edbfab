#pragma once

// The Chromecast remote's port as a test scripts it: it answers what the other roles know with
// what it is given, and records each step asked of them as a line ("endVoice", "selectRemoteProfile
// <profile>", "forgetRemoteButtonReadiness <profile>"). The button road's steps answer as set;
// the configured interactions a control starts are kept, so that a test can perform them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemotePort.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune::test {

class RecordingChromecastRemotePort final : public ChromecastRemotePort {
 public:
  bool isStarted = true;
  bool isSystemSuspended = false;
  bool isVoiceBusy = false;
  bool nativeKeysArePrepared = true;
  HIDPermissionSnapshot permissions{.inputMonitoringGranted = true, .accessibilityGranted = true};
  std::optional<lumaro::Uuid> learningProfileID;
  bool learningClaims = false;
  bool profileBoundActionRuns = false;
  bool internalActionRuns = false;
  bool externalActionRuns = true;
  // The performer of the last configured interaction a button started.
  ActionPerformer lastPerformer;
  std::vector<std::string> calls;

  bool started() const override { return isStarted; }
  bool systemSuspended() const override { return isSystemSuspended; }
  bool voiceBusy() const override { return isVoiceBusy; }
  void voiceDidStart() override { calls.emplace_back("voiceDidStart"); }
  void voiceSamples(std::span<const std::int16_t> samples) override {
    calls.push_back("voiceSamples " + std::to_string(samples.size()));
  }
  void endVoice(const ChromecastVoiceEndReason&) override { calls.emplace_back("endVoice"); }
  void ensureOutputReady(std::string_view reason) override {
    calls.push_back("ensureOutputReady " + std::string(reason));
  }
  void updateClosedDisplayRemoteInputMonitoring() override {
    calls.emplace_back("updateClosedDisplayRemoteInputMonitoring");
  }
  void reconcileClosedDisplayRemoteInput() override {
    calls.emplace_back("reconcileClosedDisplayRemoteInput");
  }
  void publishSystemDeviceName(const lumaro::Uuid& profileID, std::string name) override {
    calls.push_back("publishSystemDeviceName " + profileID.uuidString() + " " + name);
  }
  void selectRemoteProfile(const lumaro::Uuid& profileID) override {
    calls.push_back("selectRemoteProfile " + profileID.uuidString());
  }
  void refreshBluetoothPresentation() override {
    calls.emplace_back("refreshBluetoothPresentation");
  }
  void remoteCardsMayHaveChanged() override { calls.emplace_back("remoteCardsMayHaveChanged"); }
  bool prepareNativeKeys(const std::vector<std::uint64_t>& sources) override {
    calls.push_back("prepareNativeKeys " + std::to_string(sources.size()));
    return nativeKeysArePrepared;
  }
  void restoreNativeKeys() override { calls.emplace_back("restoreNativeKeys"); }
  bool nativeKeysPrepared() const override { return nativeKeysArePrepared; }
  HIDPermissionSnapshot currentHIDPermissions() const override { return permissions; }
  void markRemoteButtonsReady(const lumaro::Uuid& profileID) override {
    calls.push_back("markRemoteButtonsReady " + profileID.uuidString());
  }
  void forgetRemoteButtonReadiness(const lumaro::Uuid& profileID) override {
    calls.push_back("forgetRemoteButtonReadiness " + profileID.uuidString());
  }
  void noteRemoteButtonPress(RemoteButton button) override {
    calls.push_back("noteRemoteButtonPress " + std::string(lumaro::toRaw(button)));
  }
  std::optional<lumaro::Uuid> buttonGestureLearningProfileID() const override {
    return learningProfileID;
  }
  void cancelButtonGestureLearning(std::string_view reason) override {
    calls.push_back("cancelButtonGestureLearning " + std::string(reason));
  }
  bool handleButtonGestureLearning(RemoteButtonPhase phase, RemoteButton button,
                                   const lumaro::Uuid&) override {
    calls.push_back("handleButtonGestureLearning " + std::string(lumaro::toRaw(phase)) + " " +
                    std::string(lumaro::toRaw(button)));
    return learningClaims;
  }
  void handleConfiguredButtonInteraction(RemoteButtonPhase phase, RemoteButton button,
                                         const lumaro::Uuid&, const std::string& source,
                                         ActionPerformer perform) override {
    calls.push_back("handleConfiguredButtonInteraction " + std::string(lumaro::toRaw(phase)) + " " +
                    std::string(lumaro::toRaw(button)) + " " + source);
    lastPerformer = std::move(perform);
  }
  void cancelConfiguredButtonInteractions(const std::string& source,
                                          std::string_view reason) override {
    calls.push_back("cancelConfiguredButtonInteractions " + source + " " + std::string(reason));
  }
  bool performButtonProfileBoundAction(const lumaro::Uuid&, RemoteButton button,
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
