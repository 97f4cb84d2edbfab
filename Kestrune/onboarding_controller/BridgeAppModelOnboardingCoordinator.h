#pragma once

// The onboarding window's port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelOnboardingCoordinator final : public OnboardingCoordinator {
 public:
  explicit BridgeAppModelOnboardingCoordinator(BridgeAppModel& model) : model_(model) {}

  lumaro::Signal<>& objectWillChange() override;
  const lumaro::Published<bool>& isConnected() const override;
  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override;
  const lumaro::Published<std::optional<RemoteButton>>& lastRemoteButtonPress() const override;
  const lumaro::Published<std::optional<MobileRemoteButtonObservation>>&
  lastMobileRemoteButtonObservation() const override;
  const lumaro::Published<bool>& isStreaming() const override;
  const lumaro::Published<bool>& hasReceivedCurrentVoiceSamples() const override;
  const lumaro::Published<std::optional<UsageEventSource>>& activeVoiceSource() const override;
  const lumaro::Published<bool>& isAudioOutputReady() const override;
  const lumaro::Published<std::vector<AudioDeviceInfo>>& audioDevices() const override;
  const lumaro::Published<PhoneRemoteSessionState>& phoneRemoteState() const override;
  const lumaro::Published<lumaro_mac_remote_core::WebRemoteSessionState>& webRemoteState()
      const override;
  const lumaro::Published<LocalizedMessage>& audioStatus() const override;
  const lumaro::Published<LocalizedMessage>& connectionStatus() const override;
  const lumaro::Published<LocalizedMessage>& hidStatus() const override;
  const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const override;

  bool started() const override;
  bool isOnboardingControlSourceConnected(OnboardingControlSource source) const override;
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override;
  std::optional<bool> screenshotSiriComponentInstalled() const override;
  SiriRemoteComponentDiagnosticState siriRemoteComponentDiagnosticState() const override;
  VoiceAudioDeliveryDiagnostic voiceAudioDeliveryDiagnostic() const override;
  VirtualAudioOutputDiagnosticSnapshot audioOutputDiagnosticSnapshot(
      std::optional<std::int64_t> deliveryGeneration) const override;
  bool hasK4HCICandidate() const override;
  bool canUseK4HCI() const override;
  bool hciRequested() const override;

  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override;
  void setVoiceKeyMode(VoiceKeyMode mode) override;
  void setVoiceFnTapModeEnabled(bool enabled) override;
  void syncChromecastRuntimeState() override;
  void reconnect() override;
  bool refreshDiscoveryBridge(bool manual) override;
  void startBluetoothDiscoveryIfNeeded(bool manual) override;
  void disablePhoneRemoteConnection() override;
  void disableWebRemoteConnection() override;
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override;
  void requestInputMonitoringPermission() override;
  void requestAccessibilityPermission() override;
  void setPhoneRemoteState(PhoneRemoteSessionState state) override;
  void setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state) override;
  void enableSiriRemoteForOnboarding() override;
  void logSiriRemoteComponentState(std::string_view trigger, bool force) override;
  void installSiriRemoteComponent(std::string_view source) override;
  void refreshAudioDevices() override;
  void applyAudioSettings(std::string_view reason) override;
  void openDoubaoDriverInstructions(const LocalizationStore& texts) override;
  void updateOutputVolumePercent(double percent) override;
  void setK4HCIEnabled(bool enabled) override;
  void authorizeK4HCI() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
