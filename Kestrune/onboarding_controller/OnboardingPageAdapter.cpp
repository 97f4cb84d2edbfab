#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"

#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {

OnboardingPageAdapter::OnboardingPageAdapter(std::unique_ptr<OnboardingController> controller,
                                             const SettingsStores& settings,
                                             LocalizationStore& texts)
    : controller_(std::move(controller)),
      onboarding_(settings.onboarding()),
      voiceAudio_(settings.voiceAudio()),
      preferences_(settings.preferences()),
      profiles_(settings.profiles()),
      texts_(texts),
      ports_{*this, *this, *this, *this, *this, *this},
      secureInputWarning_(controller_->shouldShowSecureInputWarning()),
      relay_(controller_->mainQueue()) {
  observe();
}

OnboardingPageAdapter::~OnboardingPageAdapter() = default;

void OnboardingPageAdapter::observe() {
  // Every change the pages hear reads the warning afresh, for the ticks to compare with.
  subscriptions_.push_back(relay_.aboutToRaise().connect(
      [this] { secureInputWarning_ = controller_->shouldShowSecureInputWarning(); }));
  relay_.followAtOnce(controller_->stateChanged());
  relay_.follow(controller_->coordinator().objectWillChange());
  subscriptions_.push_back(controller_->runtimeTicked().connect([this] { runtimeTicked(); }));
  // The settings the pages read, directly or through the controller's gate.
  relay_.followAtOnce(onboarding_.onboardingStep);
  relay_.followAtOnce(onboarding_.onboardingRemoteAvailability);
  relay_.followAtOnce(onboarding_.onboardingControlMethod);
  relay_.followAtOnce(onboarding_.onboardingControlSource);
  relay_.followAtOnce(onboarding_.onboardingAppleRemoteGeneration);
  relay_.followAtOnce(onboarding_.onboardingVoiceTool);
  relay_.followAtOnce(onboarding_.onboardingVoiceBindingPreference);
  relay_.followAtOnce(onboarding_.onboardingPreferredGesture);
  relay_.followAtOnce(onboarding_.stagedVoiceToolBinding);
  relay_.followAtOnce(onboarding_.verifiedVoiceToolBinding);
  relay_.followAtOnce(voiceAudio_.selectedAudioDeviceUID);
  relay_.followAtOnce(preferences_.siriRemoteNeedsUserAction);
  relay_.followAtOnce(preferences_.customMappingEnabled);
  relay_.followAtOnce(profiles_.selectedRemoteProfileID);
  relay_.followAtOnce(profiles_.remoteDeviceProfiles);
  relay_.followAtOnce(preferences_.chromecastHCIButtonsEnabled);
  // A new language publishes its locale after it, whether or not that changed; the first call
  // delivers the locale the pages have read already.
  subscriptions_.push_back(
      texts_.subscribeLocale([this, initial = true](const lumaro::platform::Locale&) mutable {
        if (!std::exchange(initial, false)) {
          textsChanged_.emit();
        }
      }));
}

void OnboardingPageAdapter::runtimeTicked() {
  // The warning falls due with the uptime alone; nothing else a page reads changes with it.
  if (controller_->shouldShowSecureInputWarning() != secureInputWarning_) {
    relay_.raise();
  }
}

// ---- OnboardingWindowSource ----

lumaro::MainQueue& OnboardingPageAdapter::mainQueue() const {
  return controller_->mainQueue();
}

OnboardingInteractionProbe* OnboardingPageAdapter::interactionProbe() const {
  return controller_->interactionProbe();
}

OnboardingStep OnboardingPageAdapter::step() const {
  return onboarding_.onboardingStep.get();
}

OnboardingControlMethod OnboardingPageAdapter::controlMethod() const {
  return onboarding_.onboardingControlMethod.get();
}

OnboardingControlSource OnboardingPageAdapter::controlSource() const {
  return onboarding_.onboardingControlSource.get();
}

OnboardingVoiceTool OnboardingPageAdapter::voiceTool() const {
  return onboarding_.onboardingVoiceTool.get();
}

std::optional<XiaomiRemoteModel> OnboardingPageAdapter::selectedRemoteModel() const {
  const std::optional<RemoteDeviceProfile> profile = profiles_.selectedRemoteProfile();
  return profile ? std::optional(profile->model) : std::nullopt;
}

std::vector<OnboardingControlSource> OnboardingPageAdapter::physicalControlSources() const {
  return controller_->availablePhysicalControlSources();
}

bool OnboardingPageAdapter::canContinue() const {
  return controller_->canContinue();
}

std::optional<FirstUseFailureReason> OnboardingPageAdapter::failureReason() const {
  return controller_->failureReason();
}

bool OnboardingPageAdapter::showsStandaloneRecoveryCard(FirstUseFailureReason reason) const {
  return controller_->shouldShowStandaloneRecoveryCard(reason);
}

VoiceGestureMode OnboardingPageAdapter::effectivePreferredGesture() const {
  return controller_->effectivePreferredGesture();
}

std::optional<std::string> OnboardingPageAdapter::zoomedGuideImageResourceName() const {
  return controller_->state().zoomedGuideImageResourceName;
}

OnboardingCapabilities OnboardingPageAdapter::capabilities() const {
  return controller_->capabilities();
}

std::vector<AudioDeviceInfo> OnboardingPageAdapter::supportedAudioDevices() const {
  return controller_->supportedAudioDevices();
}

bool OnboardingPageAdapter::audioReady() const {
  return controller_->onboardingAudioReady();
}

bool OnboardingPageAdapter::customMappingEnabled() const {
  return preferences_.customMappingEnabled.get();
}

lumaro_mac_remote_core::WebRemoteSessionState OnboardingPageAdapter::webRemoteState() const {
  return controller_->coordinator().webRemoteState().get();
}

bool OnboardingPageAdapter::phoneAppInstalledConfirmed() const {
  return controller_->state().didConfirmPhoneAppInstalled;
}

// ---- OnboardingWindowRequests ----

void OnboardingPageAdapter::goBack(OnboardingStep target) {
  controller_->goBack(target);
}

void OnboardingPageAdapter::continueFlow() {
  controller_->continueFlow();
}

void OnboardingPageAdapter::openAddress(const std::string& address) {
  controller_->openAddress(address);
}

void OnboardingPageAdapter::setZoomedGuideImageResourceName(
    std::optional<std::string> resourceName) {
  controller_->setZoomedGuideImageResourceName(std::move(resourceName));
}

void OnboardingPageAdapter::performRecovery(FirstUseFailureReason reason) {
  controller_->performRecovery(reason);
}

void OnboardingPageAdapter::copyDiagnosticSummary() {
  controller_->copyDiagnosticSummary(texts_.locale().identifier);
}

void OnboardingPageAdapter::setPhoneAppInstalledConfirmed(bool confirmed) {
  controller_->setPhoneAppInstalledConfirmed(confirmed);
}

// ---- OnboardingSetupSource ----

std::optional<OnboardingAppleRemoteGeneration> OnboardingPageAdapter::appleRemoteGeneration()
    const {
  return onboarding_.onboardingAppleRemoteGeneration.get();
}

std::vector<OnboardingControlSource> OnboardingPageAdapter::alternativeControlSources() const {
  return controller_->availableAlternativeControlSources();
}

bool OnboardingPageAdapter::showsAlternativeControlSources() const {
  return controller_->state().showAlternativeControlSources;
}

lumaro::platform::BluetoothAuthorization OnboardingPageAdapter::bluetoothAuthorization() const {
  return controller_->state().bluetoothAuthorization;
}

bool OnboardingPageAdapter::inputMonitoringGranted() const {
  return controller_->state().inputMonitoringGranted;
}

bool OnboardingPageAdapter::accessibilityGranted() const {
  return controller_->state().accessibilityGranted;
}

bool OnboardingPageAdapter::selectedControlConnected() const {
  return controller_->selectedControlConnected();
}

std::set<RemoteButton> OnboardingPageAdapter::observedRemoteButtons() const {
  return controller_->state().observedRemoteButtons;
}

FirstUseRemoteInputDiagnostic OnboardingPageAdapter::remoteInputDiagnostic() const {
  return controller_->state().remoteInputDiagnostic;
}

std::set<RemoteButton> OnboardingPageAdapter::testedControlButtons() const {
  return controller_->state().testedControlButtons;
}

bool OnboardingPageAdapter::showsSecureInputWarning() const {
  return controller_->shouldShowSecureInputWarning();
}

std::optional<OnboardingStep> OnboardingPageAdapter::chromecastButtonCheckDeferral() const {
  return controller_->deferredChromecastButtonCheckDestination();
}

OnboardingHCIChannelState OnboardingPageAdapter::hciChannel() const {
  const OnboardingCoordinator& coordinator = controller_->coordinator();
  return {.candidate = coordinator.hasK4HCICandidate(),
          .enabled = preferences_.chromecastHCIButtonsEnabled.get(),
          .canUse = coordinator.canUseK4HCI(),
          .requested = coordinator.hciRequested(),
          .status = coordinator.k4HCIStatus().get()};
}

// ---- OnboardingSetupRequests ----

void OnboardingPageAdapter::selectControlSource(OnboardingControlSource source) {
  controller_->selectControlSource(source);
}

void OnboardingPageAdapter::selectAppleRemote(OnboardingAppleRemoteGeneration generation) {
  controller_->selectAppleRemote(generation);
}

void OnboardingPageAdapter::toggleAlternativeControlSources() {
  controller_->toggleAlternativeControlSources();
}

void OnboardingPageAdapter::selectControlMethod(OnboardingControlMethod method) {
  controller_->selectControlMethod(method);
}

void OnboardingPageAdapter::requestBluetoothPermission() {
  controller_->requestBluetoothPermission();
}

void OnboardingPageAdapter::requestInputMonitoringPermission() {
  controller_->requestInputMonitoringPermission();
}

void OnboardingPageAdapter::requestAccessibilityPermission() {
  controller_->requestAccessibilityPermission();
}

void OnboardingPageAdapter::recheckSecureInput() {
  controller_->recheckSecureInput();
}

void OnboardingPageAdapter::setK4HCIEnabled(bool enabled) {
  controller_->coordinator().setK4HCIEnabled(enabled);
}

void OnboardingPageAdapter::authorizeK4HCI() {
  controller_->coordinator().authorizeK4HCI();
}

void OnboardingPageAdapter::deferChromecastButtonCheck(OnboardingStep destination) {
  controller_->deferChromecastButtonCheck(destination);
}

void OnboardingPageAdapter::retryWebRemote() {
  controller_->retryWebRemote();
}

// ---- OnboardingVoiceSource ----

std::string OnboardingPageAdapter::selectedAudioDeviceUID() const {
  return voiceAudio_.selectedAudioDeviceUID.get();
}

bool OnboardingPageAdapter::isAudioOutputReady() const {
  return controller_->coordinator().isAudioOutputReady().get();
}

LocalizedMessage OnboardingPageAdapter::audioStatus() const {
  return controller_->coordinator().audioStatus().get();
}

const lumaro::Published<double>& OnboardingPageAdapter::outputVolumePercent() const {
  return voiceAudio_.outputVolumePercent;
}

std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>
OnboardingPageAdapter::voiceToolAvailability() const {
  return controller_->state().voiceToolAvailability;
}

bool OnboardingPageAdapter::allRecognizedVoiceToolsUnavailable() const {
  return controller_->allRecognizedVoiceToolsUnavailable();
}

OnboardingGuideProgress OnboardingPageAdapter::guideProgress() const {
  const OnboardingControllerState& state = controller_->state();
  return {.selectedStep = state.selectedInputMethodGuideStep,
          .completedSteps = state.completedInputMethodGuideSteps,
          .systemFunctionKeyUsage = state.systemFunctionKeyUsage,
          .systemFunctionKeyAvailableOverride =
              controller_->options().systemFunctionKeyAvailableOverride,
          .inputSourceSwitchResult = state.inputSourceSwitchResult};
}

std::optional<OnboardingVoicePairingPlan> OnboardingPageAdapter::proposedPairingPlan() const {
  return controller_->proposedPairingPlan();
}

std::optional<OnboardingVoiceToolRuntimeState>
OnboardingPageAdapter::selectedVoiceToolRuntimeState() const {
  const auto& states = controller_->state().voiceToolRuntimeState;
  const auto found = states.find(onboarding_.onboardingVoiceTool.get());
  return found != states.end() ? std::optional(found->second) : std::nullopt;
}

bool OnboardingPageAdapter::selectedVoiceToolRuntimeReady() const {
  return controller_->selectedVoiceToolRuntimeReady();
}

VoiceGestureMode OnboardingPageAdapter::resolvedVoiceGestureMode() const {
  return controller_->resolvedVoiceGestureMode();
}

OnboardingConfirmedToolSettings OnboardingPageAdapter::toolConfirmations() const {
  const OnboardingControllerState& state = controller_->state();
  return {state.externalToolVoiceKeyConfirmed, state.externalToolGlobalVoiceConfirmed,
          state.externalToolMicrophoneConfirmed};
}

OnboardingVoiceTestProgress OnboardingPageAdapter::voiceTestProgress() const {
  const OnboardingControllerState& state = controller_->state();
  return {.sessionStarted = state.voiceSessionStarted,
          .samplesReceived = state.voiceSamplesReceived,
          .sessionEnded = state.voiceSessionEnded,
          .manualTranscriptInputObserved = state.manualTranscriptInputObserved,
          .transcriptionAppeared = controller_->transcriptionAppeared(),
          .attemptResult = state.voiceAttempt.result,
          .isStreaming = controller_->coordinator().isStreaming().get()};
}

OnboardingTranscriptState OnboardingPageAdapter::transcript() const {
  const OnboardingControllerState& state = controller_->state();
  return {.text = state.transcript,
          .focusRequest = state.transcriptFocusRequest,
          .commitRequest = state.transcriptCommitRequest,
          .firstResponder = state.transcriptFirstResponder};
}

// ---- OnboardingVoiceRequests ----

void OnboardingPageAdapter::selectAudioDevice(const std::string& uid) {
  controller_->selectAudioDevice(uid);
}

void OnboardingPageAdapter::openAudioInstallGuide() {
  controller_->openAudioInstallGuide(texts_);
}

void OnboardingPageAdapter::updateOutputVolumePercent(double percent) {
  controller_->coordinator().updateOutputVolumePercent(percent);
}

void OnboardingPageAdapter::logOnboardingVolumeEditing(bool editing) {
  controller_->logOnboardingVolumeEditing(editing);
}

void OnboardingPageAdapter::selectVoiceTool(OnboardingVoiceTool tool) {
  controller_->selectVoiceTool(tool);
}

void OnboardingPageAdapter::selectPreferredGesture(VoiceGestureMode gesture) {
  controller_->selectPreferredGesture(gesture);
}

void OnboardingPageAdapter::selectInputMethodGuideStep(int position) {
  controller_->selectInputMethodGuideStep(position);
}

void OnboardingPageAdapter::openKeyboardSettings() {
  controller_->openKeyboardSettings();
}

void OnboardingPageAdapter::activateSelectedInputMethod() {
  controller_->activateSelectedInputMethod();
}

void OnboardingPageAdapter::openSelectedVoiceTool() {
  controller_->openSelectedVoiceTool();
}

void OnboardingPageAdapter::setExternalToolVoiceKeyConfirmed(bool confirmed) {
  controller_->setExternalToolVoiceKeyConfirmed(confirmed);
}

void OnboardingPageAdapter::setExternalToolGlobalVoiceConfirmed(bool confirmed) {
  controller_->setExternalToolGlobalVoiceConfirmed(confirmed);
}

void OnboardingPageAdapter::setExternalToolMicrophoneConfirmed(bool confirmed) {
  controller_->setExternalToolMicrophoneConfirmed(confirmed);
}

void OnboardingPageAdapter::setTranscript(std::string text) {
  controller_->setTranscript(std::move(text));
}

void OnboardingPageAdapter::captureVoiceTranscriptCandidate(std::string_view text) {
  controller_->captureVoiceTranscriptCandidate(text);
}

void OnboardingPageAdapter::updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) {
  controller_->updateTranscriptFocus(snapshot);
}

void OnboardingPageAdapter::requestTranscriptFocus() {
  controller_->requestTranscriptFocus();
}

}  // namespace kestrune
