// The onboarding controller's construction and its members, each forwarded to the role that
// owns it.

#include "Kestrune/onboarding_controller/OnboardingController.h"

#include <utility>

#include "Kestrune/onboarding_controller/OnboardingControllerAssembly.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/OnboardingLinks.h"
#include "Kestrune/onboarding_controller/audio_step/OnboardingAudioStep.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelp.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"
#include "Kestrune/onboarding_controller/events/OnboardingEvents.h"
#include "Kestrune/onboarding_controller/navigation/OnboardingNavigation.h"
#include "Kestrune/onboarding_controller/permissions/OnboardingPermissions.h"
#include "Kestrune/onboarding_controller/recovery/OnboardingRecovery.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputs.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmations.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolBinding.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPage.h"

namespace kestrune {

OnboardingController::OnboardingController(Dependencies dependencies, Options options)
    : OnboardingController(std::make_unique<OnboardingControllerAssembly>(std::move(dependencies),
                                                                          std::move(options))) {}

OnboardingController::OnboardingController(std::unique_ptr<OnboardingControllerAssembly> assembly)
    : assembly_(std::move(assembly)) {}

OnboardingController::~OnboardingController() = default;

const OnboardingControllerState& OnboardingController::state() const {
  return assembly_->state();
}

lumaro::Signal<>& OnboardingController::stateChanged() {
  return assembly_->stateChanged();
}

const OnboardingController::Options& OnboardingController::options() const {
  return assembly_->options();
}

OnboardingInteractionProbe* OnboardingController::interactionProbe() const {
  return assembly_->options().interactionProbe.get();
}

OnboardingCoordinator& OnboardingController::coordinator() const {
  return assembly_->dependencies().coordinator;
}

lumaro::MainQueue& OnboardingController::mainQueue() const {
  return assembly_->dependencies().mainQueue;
}

void OnboardingController::openAddress(const std::string& address) {
  assembly_->links().open(address);
}

OnboardingCapabilities OnboardingController::capabilities() const {
  return assembly_->roles().navigation.capabilities();
}

bool OnboardingController::selectedControlConnected() const {
  return assembly_->roles().remoteInputs.selectedControlConnected();
}

bool OnboardingController::onboardingAudioReady() const {
  return assembly_->roles().audioStep.onboardingAudioReady();
}

bool OnboardingController::selectedVoiceToolRuntimeReady() const {
  return assembly_->roles().voiceTool.selectedVoiceToolRuntimeReady();
}

bool OnboardingController::canContinue() const {
  return assembly_->roles().navigation.canContinue();
}

void OnboardingController::continueFlow() {
  assembly_->roles().navigation.continueFlow();
}

void OnboardingController::goBack(OnboardingStep target) {
  assembly_->roles().navigation.goBack(target);
}

std::optional<FirstUseFailureReason> OnboardingController::failureReason() const {
  return assembly_->roles().navigation.failureReason();
}

bool OnboardingController::shouldShowStandaloneRecoveryCard(FirstUseFailureReason reason) const {
  return assembly_->roles().navigation.shouldShowStandaloneRecoveryCard(reason);
}

std::vector<AudioDeviceInfo> OnboardingController::supportedAudioDevices() const {
  return assembly_->roles().audioStep.supportedAudioDevices();
}

void OnboardingController::setZoomedGuideImageResourceName(
    std::optional<std::string> resourceName) {
  assembly_->roles().voiceToolPage.setZoomedGuideImageResourceName(std::move(resourceName));
}

void OnboardingController::setPhoneAppInstalledConfirmed(bool confirmed) {
  assembly_->roles().controlSources.setPhoneAppInstalledConfirmed(confirmed);
}

void OnboardingController::selectAudioDevice(const std::string& uid) {
  assembly_->roles().audioStep.selectAudioDevice(uid);
}

void OnboardingController::openAudioInstallGuide(const LocalizationStore& texts) {
  assembly_->roles().audioStep.openAudioInstallGuide(texts);
}

void OnboardingController::logOnboardingVolumeEditing(bool editing) {
  assembly_->roles().audioStep.logOnboardingVolumeEditing(editing);
}

std::optional<OnboardingVoicePairingPlan> OnboardingController::proposedPairingPlan() const {
  return assembly_->roles().voiceTool.proposedPairingPlan();
}

bool OnboardingController::allRecognizedVoiceToolsUnavailable() const {
  return assembly_->roles().voiceTool.allRecognizedVoiceToolsUnavailable();
}

VoiceGestureMode OnboardingController::resolvedVoiceGestureMode() const {
  return assembly_->roles().voiceTool.resolvedVoiceGestureMode();
}

void OnboardingController::openSelectedVoiceTool() {
  assembly_->roles().voiceTool.openSelectedVoiceTool();
}

void OnboardingController::selectVoiceTool(OnboardingVoiceTool tool) {
  assembly_->roles().voiceToolPage.selectVoiceTool(tool);
}

VoiceGestureMode OnboardingController::effectivePreferredGesture() const {
  return assembly_->roles().voiceToolPage.effectivePreferredGesture();
}

void OnboardingController::selectPreferredGesture(VoiceGestureMode gesture) {
  assembly_->roles().voiceToolPage.selectPreferredGesture(gesture);
}

void OnboardingController::selectInputMethodGuideStep(int position) {
  assembly_->roles().voiceToolPage.selectInputMethodGuideStep(position);
}

void OnboardingController::openKeyboardSettings() {
  assembly_->roles().voiceToolPage.openKeyboardSettings();
}

void OnboardingController::activateSelectedInputMethod() {
  assembly_->roles().voiceTool.activateSelectedInputMethod();
}

void OnboardingController::appear() {
  assembly_->roles().events.appear();
}

std::vector<OnboardingControlSource> OnboardingController::availablePhysicalControlSources() const {
  return assembly_->roles().controlSources.availablePhysicalControlSources();
}

std::vector<OnboardingControlSource> OnboardingController::availableAlternativeControlSources()
    const {
  return assembly_->roles().controlSources.availableAlternativeControlSources();
}

void OnboardingController::selectControlSource(OnboardingControlSource source) {
  assembly_->roles().controlSources.selectControlSource(source);
}

void OnboardingController::selectAppleRemote(OnboardingAppleRemoteGeneration generation) {
  assembly_->roles().controlSources.selectAppleRemote(generation);
}

void OnboardingController::toggleAlternativeControlSources() {
  assembly_->roles().controlSources.toggleAlternativeControlSources();
}

void OnboardingController::selectControlMethod(OnboardingControlMethod method) {
  assembly_->roles().controlSources.selectControlMethod(method);
}

void OnboardingController::requestBluetoothPermission() {
  assembly_->roles().permissions.requestBluetoothPermission();
}

void OnboardingController::requestInputMonitoringPermission() {
  assembly_->roles().permissions.requestInputMonitoringPermission();
}

void OnboardingController::requestAccessibilityPermission() {
  assembly_->roles().permissions.requestAccessibilityPermission();
}

lumaro::Signal<>& OnboardingController::runtimeTicked() {
  return assembly_->roles().events.runtimeTicked();
}

bool OnboardingController::shouldShowSecureInputWarning() const {
  return assembly_->roles().buttonCheckHelp.shouldShowSecureInputWarning();
}

void OnboardingController::recheckSecureInput() {
  assembly_->roles().buttonCheckHelp.recheckSecureInput();
}

std::optional<OnboardingStep> OnboardingController::deferredChromecastButtonCheckDestination()
    const {
  return assembly_->roles().buttonCheckHelp.deferredChromecastButtonCheckDestination();
}

void OnboardingController::deferChromecastButtonCheck(OnboardingStep destination) {
  assembly_->roles().buttonCheckHelp.deferChromecastButtonCheck(destination);
}

void OnboardingController::retryWebRemote() {
  assembly_->roles().remoteInputs.retryWebRemote();
}

void OnboardingController::updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) {
  assembly_->roles().voiceTest.updateTranscriptFocus(snapshot);
}

void OnboardingController::setTranscript(std::string text) {
  assembly_->roles().voiceTest.setTranscript(std::move(text));
}

void OnboardingController::captureVoiceTranscriptCandidate(std::string_view text) {
  assembly_->roles().voiceTest.captureVoiceTranscriptCandidate(text);
}

void OnboardingController::requestTranscriptFocus() {
  assembly_->roles().voiceTest.requestTranscriptFocus();
}

void OnboardingController::setExternalToolVoiceKeyConfirmed(bool confirmed) {
  assembly_->roles().toolConfirmations.setExternalToolVoiceKeyConfirmed(confirmed);
}

void OnboardingController::setExternalToolGlobalVoiceConfirmed(bool confirmed) {
  assembly_->roles().toolConfirmations.setExternalToolGlobalVoiceConfirmed(confirmed);
}

void OnboardingController::setExternalToolMicrophoneConfirmed(bool confirmed) {
  assembly_->roles().toolConfirmations.setExternalToolMicrophoneConfirmed(confirmed);
}

bool OnboardingController::transcriptionAppeared() const {
  return assembly_->roles().voiceTest.transcriptionAppeared();
}

void OnboardingController::performRecovery(FirstUseFailureReason reason) {
  assembly_->roles().recovery.performRecovery(reason);
}

void OnboardingController::copyDiagnosticSummary(std::string_view localeIdentifier) {
  assembly_->roles().recovery.copyDiagnosticSummary(localeIdentifier);
}

}  // namespace kestrune
