#pragma once

// The onboarding window's page ports over its controller: it owns the controller, reads what
// the pages show from it, the settings and the coordinator, passes the pages' acts on to it,
// and turns what they announce into the sources' change signals: the controller's state and
// the settings the pages read at once, the coordinator's announced changes on the next turn
// (it announces them before they happen) while a page hears them, the runtime tick only when
// the secure-input warning falls due or lapses with it, and a new language or locale as a change
// of the texts. Made by the shell for each window and owned by its view. Main queue only.

#include <memory>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/onboarding_controller/OnboardingPagePorts.h"

namespace kestrune {

class GeneralPreferencesStore;
class OnboardingController;
class OnboardingSettingsStore;
class ProfileBindingStore;
class SettingsStores;
class VoiceAudioSettingsStore;

class OnboardingPageAdapter final : public OnboardingWindowSource,
                                    public OnboardingWindowRequests,
                                    public OnboardingSetupSource,
                                    public OnboardingSetupRequests,
                                    public OnboardingVoiceSource,
                                    public OnboardingVoiceRequests {
 public:
  // The settings and the texts outlive the adapter, which reads and follows the onboarding,
  // voice audio, preference and profile stores.
  OnboardingPageAdapter(std::unique_ptr<OnboardingController> controller,
                        const SettingsStores& settings, LocalizationStore& texts);
  ~OnboardingPageAdapter() override;
  OnboardingPageAdapter(const OnboardingPageAdapter&) = delete;
  OnboardingPageAdapter& operator=(const OnboardingPageAdapter&) = delete;

  // For the shell, which starts the window's events; the pages read only the ports.
  OnboardingController& controller() const { return *controller_; }
  const OnboardingPagePorts& ports() const { return ports_; }

  // ---- OnboardingWindowSource ----
  lumaro::Signal<>& changed() override { return relay_.changed(); }
  lumaro::Signal<>& textsChanged() override { return textsChanged_; }
  const LocalizationStore& texts() const override { return texts_; }
  lumaro::MainQueue& mainQueue() const override;
  OnboardingInteractionProbe* interactionProbe() const override;
  OnboardingStep step() const override;
  OnboardingControlMethod controlMethod() const override;
  OnboardingControlSource controlSource() const override;
  OnboardingVoiceTool voiceTool() const override;
  std::optional<XiaomiRemoteModel> selectedRemoteModel() const override;
  std::vector<OnboardingControlSource> physicalControlSources() const override;
  bool canContinue() const override;
  std::optional<FirstUseFailureReason> failureReason() const override;
  bool showsStandaloneRecoveryCard(FirstUseFailureReason reason) const override;
  VoiceGestureMode effectivePreferredGesture() const override;
  std::optional<std::string> zoomedGuideImageResourceName() const override;
  OnboardingCapabilities capabilities() const override;
  std::vector<AudioDeviceInfo> supportedAudioDevices() const override;
  bool audioReady() const override;
  bool customMappingEnabled() const override;
  lumaro_mac_remote_core::WebRemoteSessionState webRemoteState() const override;
  bool phoneAppInstalledConfirmed() const override;

  // ---- OnboardingWindowRequests ----
  void goBack(OnboardingStep target) override;
  void continueFlow() override;
  void openAddress(const std::string& address) override;
  void setZoomedGuideImageResourceName(std::optional<std::string> resourceName) override;
  void performRecovery(FirstUseFailureReason reason) override;
  void copyDiagnosticSummary() override;
  void setPhoneAppInstalledConfirmed(bool confirmed) override;

  // ---- OnboardingSetupSource ----
  std::optional<OnboardingAppleRemoteGeneration> appleRemoteGeneration() const override;
  std::vector<OnboardingControlSource> alternativeControlSources() const override;
  bool showsAlternativeControlSources() const override;
  lumaro::platform::BluetoothAuthorization bluetoothAuthorization() const override;
  bool inputMonitoringGranted() const override;
  bool accessibilityGranted() const override;
  bool selectedControlConnected() const override;
  std::set<RemoteButton> observedRemoteButtons() const override;
  FirstUseRemoteInputDiagnostic remoteInputDiagnostic() const override;
  std::set<RemoteButton> testedControlButtons() const override;
  bool showsSecureInputWarning() const override;
  std::optional<OnboardingStep> chromecastButtonCheckDeferral() const override;
  OnboardingHCIChannelState hciChannel() const override;

  // ---- OnboardingSetupRequests ----
  void selectControlSource(OnboardingControlSource source) override;
  void selectAppleRemote(OnboardingAppleRemoteGeneration generation) override;
  void toggleAlternativeControlSources() override;
  void selectControlMethod(OnboardingControlMethod method) override;
  void requestBluetoothPermission() override;
  void requestInputMonitoringPermission() override;
  void requestAccessibilityPermission() override;
  void recheckSecureInput() override;
  void setK4HCIEnabled(bool enabled) override;
  void authorizeK4HCI() override;
  void deferChromecastButtonCheck(OnboardingStep destination) override;
  void retryWebRemote() override;

  // ---- OnboardingVoiceSource ----
  std::string selectedAudioDeviceUID() const override;
  bool isAudioOutputReady() const override;
  LocalizedMessage audioStatus() const override;
  const lumaro::Published<double>& outputVolumePercent() const override;
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> voiceToolAvailability()
      const override;
  bool allRecognizedVoiceToolsUnavailable() const override;
  OnboardingGuideProgress guideProgress() const override;
  std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const override;
  std::optional<OnboardingVoiceToolRuntimeState> selectedVoiceToolRuntimeState() const override;
  bool selectedVoiceToolRuntimeReady() const override;
  VoiceGestureMode resolvedVoiceGestureMode() const override;
  OnboardingConfirmedToolSettings toolConfirmations() const override;
  OnboardingVoiceTestProgress voiceTestProgress() const override;
  OnboardingTranscriptState transcript() const override;

  // ---- OnboardingVoiceRequests ----
  void selectAudioDevice(const std::string& uid) override;
  void openAudioInstallGuide() override;
  void updateOutputVolumePercent(double percent) override;
  void logOnboardingVolumeEditing(bool editing) override;
  void selectVoiceTool(OnboardingVoiceTool tool) override;
  void selectPreferredGesture(VoiceGestureMode gesture) override;
  void selectInputMethodGuideStep(int position) override;
  void openKeyboardSettings() override;
  void activateSelectedInputMethod() override;
  void openSelectedVoiceTool() override;
  void setExternalToolVoiceKeyConfirmed(bool confirmed) override;
  void setExternalToolGlobalVoiceConfirmed(bool confirmed) override;
  void setExternalToolMicrophoneConfirmed(bool confirmed) override;
  void setTranscript(std::string text) override;
  void captureVoiceTranscriptCandidate(std::string_view text) override;
  void updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) override;
  void requestTranscriptFocus() override;

 private:
  void observe();
  void runtimeTicked();

  std::unique_ptr<OnboardingController> controller_;
  const OnboardingSettingsStore& onboarding_;
  const VoiceAudioSettingsStore& voiceAudio_;
  const GeneralPreferencesStore& preferences_;
  const ProfileBindingStore& profiles_;
  LocalizationStore& texts_;
  OnboardingPagePorts ports_;
  lumaro::Signal<> textsChanged_;
  // The secure-input warning as the last change found it.
  bool secureInputWarning_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
  // Last: a change still queued, and what it follows, end with the adapter first.
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
