// The onboarding controller's construction and its members, each forwarded to the role that
// owns it.

#include "Kestrune/onboarding_controller/OnboardingController.h"

#include <utility>

#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding_controller/OnboardingControllerAssembly.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/OnboardingLinks.h"
#include "Kestrune/onboarding_controller/audio_step/OnboardingAudioStep.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelp.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"
#include "Kestrune/onboarding_controller/events/OnboardingEvents.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecord.h"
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
    : assembly_(std::make_unique<OnboardingControllerAssembly>(std::move(dependencies),
                                                               std::move(options))) {}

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

bool OnboardingController::siriRemotePackageInstalled() const {
  return assembly_->roles().events.siriRemotePackageInstalled();
}

OnboardingCapabilities OnboardingController::capabilities() const {
  return assembly_->roles().navigation.capabilities();
}

bool OnboardingController::selectedControlConnected() const {
  return assembly_->roles().remoteInputs.selectedControlConnected();
}

bool OnboardingController::audioOutputSelected() const {
  return assembly_->roles().audioStep.audioOutputSelected();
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

FirstUseDiagnosticContext OnboardingController::diagnosticContext() const {
  return assembly_->roles().navigation.diagnosticContext();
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

bool OnboardingController::voiceToolSelectionIsValid() const {
  return assembly_->roles().voiceTool.voiceToolSelectionIsValid();
}

std::optional<OnboardingVoicePairingPlan> OnboardingController::proposedPairingPlan() const {
  return assembly_->roles().voiceTool.proposedPairingPlan();
}

bool OnboardingController::inputMethodGuideStepsCompleted() const {
  return assembly_->roles().voiceToolPage.inputMethodGuideStepsCompleted();
}

bool OnboardingController::allRecognizedVoiceToolsUnavailable() const {
  return assembly_->roles().voiceTool.allRecognizedVoiceToolsUnavailable();
}

VoiceGestureMode OnboardingController::resolvedVoiceGestureMode() const {
  return assembly_->roles().voiceTool.resolvedVoiceGestureMode();
}

void OnboardingController::stageCurrentDocumentedPairingPlanIfPossible() {
  assembly_->roles().voiceTool.stageCurrentDocumentedPairingPlanIfPossible();
}

void OnboardingController::ensureSelectedVoiceToolRunning() {
  assembly_->roles().voiceTool.ensureSelectedVoiceToolRunning();
}

void OnboardingController::openSelectedVoiceTool() {
  assembly_->roles().voiceTool.openSelectedVoiceTool();
}

std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>
OnboardingController::detectVoiceToolAvailability() const {
  return assembly_->roles().voiceTool.detectVoiceToolAvailability();
}

void OnboardingController::openBluetoothPrivacySettings() {
  assembly_->roles().permissions.openBluetoothPrivacySettings();
}

void OnboardingController::refreshVoiceToolAvailability() {
  assembly_->roles().voiceTool.refreshVoiceToolAvailability();
}

void OnboardingController::refreshSelectedVoiceToolRuntimeState() {
  assembly_->roles().voiceTool.refreshSelectedVoiceToolRuntimeState();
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

void OnboardingController::prepareForStep(OnboardingStep step) {
  assembly_->roles().events.prepareForStep(step);
}

void OnboardingController::refreshPermissionStates() {
  assembly_->roles().permissions.refreshPermissionStates();
}

void OnboardingController::refreshSelectedInputMethodStatus() {
  assembly_->roles().voiceTool.refreshSelectedInputMethodStatus();
}

void OnboardingController::refreshSecureInputState() {
  assembly_->roles().buttonCheckHelp.refreshSecureInputState();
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

bool OnboardingController::selectedPhysicalRemoteProfileMatchesSource() const {
  return assembly_->roles().remoteInputs.selectedPhysicalRemoteProfileMatchesSource();
}

bool OnboardingController::selectedControlAccepts(UsageEventSource source) const {
  return assembly_->roles().remoteInputs.selectedControlAccepts(source);
}

bool OnboardingController::selectedControlAcceptsVoice(
    std::optional<UsageEventSource> source) const {
  return assembly_->roles().remoteInputs.selectedControlAcceptsVoice(source);
}

void OnboardingController::routeConnectedPhysicalRemoteIfNeeded() {
  assembly_->roles().remoteInputs.routeConnectedPhysicalRemoteIfNeeded();
}

void OnboardingController::prepareSelectedControlConnection() {
  assembly_->roles().remoteInputs.prepareSelectedControlConnection();
}

void OnboardingController::restartSelectedControlConnection() {
  assembly_->roles().remoteInputs.restartSelectedControlConnection();
}

void OnboardingController::recoverRemoteConnectionIfNeeded() {
  assembly_->roles().remoteInputs.recoverRemoteConnectionIfNeeded();
}

void OnboardingController::recordRemoteControlButtons(const std::set<RemoteButton>& buttons,
                                                      std::string_view source) {
  assembly_->roles().remoteInputs.recordRemoteControlButtons(buttons, source);
}

void OnboardingController::recordRemoteVoiceButtonPress() {
  assembly_->roles().remoteInputs.recordRemoteVoiceButtonPress();
}

lumaro::Signal<>& OnboardingController::runtimeTicked() {
  return assembly_->roles().events.runtimeTicked();
}

const std::set<RemoteButton>& OnboardingController::stepButtons() const {
  return assembly_->roles().remoteInputs.stepButtons();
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

void OnboardingController::beginVoiceAttempt(std::string_view triggerPath) {
  assembly_->roles().voiceTest.beginVoiceAttempt(triggerPath);
}

void OnboardingController::endVoiceAttempt() {
  assembly_->roles().voiceTest.endVoiceAttempt();
}

void OnboardingController::voiceSamplesReceivedChanged(bool received) {
  assembly_->roles().voiceTest.voiceSamplesReceivedChanged(received);
}

void OnboardingController::updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) {
  assembly_->roles().voiceTest.updateTranscriptFocus(snapshot);
}

void OnboardingController::refreshVoiceAttemptObservableState(bool atDeadline) {
  assembly_->roles().voiceTest.refreshVoiceAttemptObservableState(atDeadline);
}

void OnboardingController::setTranscript(std::string text) {
  assembly_->roles().voiceTest.setTranscript(std::move(text));
}

void OnboardingController::captureVoiceTranscriptCandidate(std::string_view text) {
  assembly_->roles().voiceTest.captureVoiceTranscriptCandidate(text);
}

void OnboardingController::resetVoiceTestForRetry() {
  assembly_->roles().voiceTest.resetVoiceTestForRetry();
}

void OnboardingController::requestTranscriptFocus() {
  assembly_->roles().voiceTest.requestTranscriptFocus();
}

std::string OnboardingController::externalToolExpectedVoiceKeyDiagnosticValue() const {
  return assembly_->roles().voiceTool.externalToolExpectedVoiceKeyDiagnosticValue();
}

std::int64_t OnboardingController::elapsedMilliseconds(lumaro::MonotonicTime since) const {
  return assembly_->roles().voiceTest.elapsedMilliseconds(since);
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

void OnboardingController::onboardingVoiceToolChanged() {
  assembly_->roles().toolConfirmations.onboardingVoiceToolChanged();
}

void OnboardingController::selectedAudioDeviceChanged() {
  assembly_->roles().toolConfirmations.selectedAudioDeviceChanged();
}

void OnboardingController::resetExternalToolVoiceKeyConfirmation(std::string_view reason) {
  assembly_->roles().toolConfirmations.resetExternalToolVoiceKeyConfirmation(reason);
}

void OnboardingController::resetExternalToolGlobalVoiceConfirmation(std::string_view reason) {
  assembly_->roles().toolConfirmations.resetExternalToolGlobalVoiceConfirmation(reason);
}

void OnboardingController::resetExternalToolMicrophoneConfirmation(std::string_view reason) {
  assembly_->roles().toolConfirmations.resetExternalToolMicrophoneConfirmation(reason);
}

bool OnboardingController::transcriptionAppeared() const {
  return assembly_->roles().voiceTest.transcriptionAppeared();
}

void OnboardingController::finishVoiceAttempt(FirstUseVoiceAttemptResult result) {
  assembly_->roles().voiceTest.finishVoiceAttempt(result);
}

void OnboardingController::recordFailureTransition(std::optional<FirstUseFailureReason> reason) {
  assembly_->roles().failureRecord.recordFailureTransition(reason);
}

void OnboardingController::performRecovery(FirstUseFailureReason reason) {
  assembly_->roles().recovery.performRecovery(reason);
}

FirstUseDiagnosticSnapshot OnboardingController::diagnosticSnapshot(
    std::string_view localeIdentifier) const {
  return assembly_->roles().recovery.diagnosticSnapshot(localeIdentifier);
}

void OnboardingController::copyDiagnosticSummary(std::string_view localeIdentifier) {
  assembly_->roles().recovery.copyDiagnosticSummary(localeIdentifier);
}

}  // namespace kestrune
