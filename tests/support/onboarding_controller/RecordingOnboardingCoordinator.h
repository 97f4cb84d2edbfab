#pragma once

// A coordinator as the onboarding window sees it: published values and answers that a test
// sets, and every operation recorded as one line ("applyHIDSettings(true, true)",
// "setVoiceKeyMode(fn)") in call order.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/DecimalText.h"
#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"

namespace kestrune::test {

class RecordingOnboardingCoordinator final : public OnboardingCoordinator {
 public:
  // Like the coordinator, announces each assignment of a published value before it is stored.
  RecordingOnboardingCoordinator() {
    const auto announce = [this](const auto& property) {
      willChangeFeeds_.push_back(property.onWillChange([this](const auto&) { willChange.emit(); }));
    };
    announce(connected);
    announce(heldButtons);
    announce(lastPress);
    announce(lastMobileButton);
    announce(streaming);
    announce(samplesReceived);
    announce(voiceSource);
    announce(audioReady);
    announce(devices);
    announce(phoneState);
    announce(webState);
    announce(status);
    announce(bluetoothStatus);
    announce(buttonStatus);
    announce(hciStatus);
  }

  lumaro::Signal<>& objectWillChange() override { return willChange; }
  const lumaro::Published<bool>& isConnected() const override { return connected; }
  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override {
    return heldButtons;
  }
  const lumaro::Published<std::optional<RemoteButton>>& lastRemoteButtonPress() const override {
    return lastPress;
  }
  const lumaro::Published<std::optional<MobileRemoteButtonObservation>>&
  lastMobileRemoteButtonObservation() const override {
    return lastMobileButton;
  }
  const lumaro::Published<bool>& isStreaming() const override { return streaming; }
  const lumaro::Published<bool>& hasReceivedCurrentVoiceSamples() const override {
    return samplesReceived;
  }
  const lumaro::Published<std::optional<UsageEventSource>>& activeVoiceSource() const override {
    return voiceSource;
  }
  const lumaro::Published<bool>& isAudioOutputReady() const override { return audioReady; }
  const lumaro::Published<std::vector<AudioDeviceInfo>>& audioDevices() const override {
    return devices;
  }
  const lumaro::Published<PhoneRemoteSessionState>& phoneRemoteState() const override {
    return phoneState;
  }
  const lumaro::Published<lumaro_mac_remote_core::WebRemoteSessionState>& webRemoteState()
      const override {
    return webState;
  }
  const lumaro::Published<LocalizedMessage>& audioStatus() const override { return status; }
  const lumaro::Published<LocalizedMessage>& connectionStatus() const override {
    return bluetoothStatus;
  }
  const lumaro::Published<LocalizedMessage>& hidStatus() const override { return buttonStatus; }
  const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const override { return hciStatus; }

  bool started() const override { return isStarted; }
  bool isOnboardingControlSourceConnected(OnboardingControlSource source) const override {
    return connectedSources.contains(source);
  }
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override {
    return physicalVoiceSource;
  }
  std::optional<bool> screenshotSiriComponentInstalled() const override {
    return screenshotSiriComponent;
  }
  SiriRemoteComponentDiagnosticState siriRemoteComponentDiagnosticState() const override {
    return siriComponentState;
  }
  VoiceAudioDeliveryDiagnostic voiceAudioDeliveryDiagnostic() const override { return delivery; }
  VirtualAudioOutputDiagnosticSnapshot audioOutputDiagnosticSnapshot(
      std::optional<std::int64_t>) const override {
    return outputSnapshot;
  }
  bool hasK4HCICandidate() const override { return hciCandidate; }
  bool canUseK4HCI() const override { return hciUsable; }
  bool hciRequested() const override { return hciStartRequested; }

  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override {
    record("applyHIDSettings(" + flag(allowVoiceKeyModeFallback) + ", " + flag(restartSiriRemote) +
           ")");
  }
  void setVoiceKeyMode(VoiceKeyMode mode) override {
    record("setVoiceKeyMode(" + std::string(lumaro::toRaw(mode)) + ")");
  }
  void setVoiceFnTapModeEnabled(bool enabled) override {
    record("setVoiceFnTapModeEnabled(" + flag(enabled) + ")");
  }
  void syncChromecastRuntimeState() override { record("syncChromecastRuntimeState"); }
  void reconnect() override { record("reconnect"); }
  bool refreshDiscoveryBridge(bool manual) override {
    if (!hasDiscoveryBridge) {
      return false;
    }
    record("refreshDiscoveryBridge(" + flag(manual) + ")");
    return true;
  }
  void startBluetoothDiscoveryIfNeeded(bool manual) override {
    record("startBluetoothDiscoveryIfNeeded(" + flag(manual) + ")");
  }
  void disablePhoneRemoteConnection() override { record("disablePhoneRemoteConnection"); }
  void disableWebRemoteConnection() override { record("disableWebRemoteConnection"); }
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override {
    record("setAutomaticHIDPermissionRequestsDeferred(" + flag(deferred) + ")");
  }
  void requestInputMonitoringPermission() override { record("requestInputMonitoringPermission"); }
  void requestAccessibilityPermission() override { record("requestAccessibilityPermission"); }
  void setPhoneRemoteState(PhoneRemoteSessionState state) override {
    record(state == PhoneRemoteSessionState::unavailable ? "setPhoneRemoteState(unavailable)"
                                                         : "setPhoneRemoteState(idle)");
    phoneState = state;
  }
  void setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state) override {
    record("setWebRemoteState");
    webState = std::move(state);
  }
  void enableSiriRemoteForOnboarding() override { record("enableSiriRemoteForOnboarding"); }
  void logSiriRemoteComponentState(std::string_view trigger, bool force) override {
    record("logSiriRemoteComponentState(" + std::string(trigger) + ", " + flag(force) + ")");
  }
  void installSiriRemoteComponent(std::string_view source) override {
    record("installSiriRemoteComponent(" + std::string(source) + ")");
  }
  void refreshAudioDevices() override { record("refreshAudioDevices"); }
  void applyAudioSettings(std::string_view reason) override {
    record("applyAudioSettings(" + std::string(reason) + ")");
  }
  void openDoubaoDriverInstructions(const LocalizationStore&) override {
    record("openDoubaoDriverInstructions");
  }
  // Stores the level as the coordinator does: clamped, 100 when not finite.
  void updateOutputVolumePercent(double percent) override {
    record("updateOutputVolumePercent(" + lumaro::decimalText(percent) + ")");
    if (outputLevel != nullptr) {
      *outputLevel = std::isfinite(percent) ? std::clamp(percent, 0.0, 1000.0) : 100.0;
    }
  }

  void setK4HCIEnabled(bool enabled) override { record("setK4HCIEnabled(" + flag(enabled) + ")"); }
  void authorizeK4HCI() override { record("authorizeK4HCI"); }

  // What the test sets; a test may also raise the will-change signal itself, as the coordinator
  // does before other state changes.
  lumaro::Signal<> willChange;
  lumaro::Published<bool> connected{false};
  lumaro::Published<std::set<RemoteButton>> heldButtons;
  lumaro::Published<std::optional<RemoteButton>> lastPress;
  lumaro::Published<std::optional<MobileRemoteButtonObservation>> lastMobileButton;
  lumaro::Published<bool> streaming{false};
  lumaro::Published<bool> samplesReceived{false};
  lumaro::Published<std::optional<UsageEventSource>> voiceSource;
  lumaro::Published<bool> audioReady{false};
  lumaro::Published<std::vector<AudioDeviceInfo>> devices;
  lumaro::Published<PhoneRemoteSessionState> phoneState{PhoneRemoteSessionState::idle};
  lumaro::Published<lumaro_mac_remote_core::WebRemoteSessionState> webState;
  lumaro::Published<LocalizedMessage> status{LocalizedMessage{"audio.output.none_selected", {}}};
  lumaro::Published<LocalizedMessage> bluetoothStatus{
      LocalizedMessage{"bluetooth.status.initializing", {}}};
  lumaro::Published<LocalizedMessage> buttonStatus{
      LocalizedMessage{"button_mapping.status.disabled", {}}};
  lumaro::Published<K4T4THCIStatus> hciStatus{K4T4THCIStatus::disabled};
  // The settings' output level, which updateOutputVolumePercent writes when set.
  lumaro::Published<double>* outputLevel = nullptr;
  bool isStarted = false;
  std::set<OnboardingControlSource> connectedSources;
  std::optional<OnboardingControlSource> physicalVoiceSource;
  std::optional<bool> screenshotSiriComponent;
  SiriRemoteComponentDiagnosticState siriComponentState;
  VoiceAudioDeliveryDiagnostic delivery;
  VirtualAudioOutputDiagnosticSnapshot outputSnapshot;
  bool hasDiscoveryBridge = false;
  // The HCI button channel: the build's switch, whether it can be used, whether it was started.
  bool hciCandidate = false;
  bool hciUsable = false;
  bool hciStartRequested = false;

  // The operations, in call order; a test may add its own marks between them.
  std::vector<std::string> calls;
  void record(std::string call) { calls.push_back(std::move(call)); }

 private:
  std::vector<lumaro::Subscription> willChangeFeeds_;
  static std::string flag(bool value) { return value ? "true" : "false"; }
};

}  // namespace kestrune::test
