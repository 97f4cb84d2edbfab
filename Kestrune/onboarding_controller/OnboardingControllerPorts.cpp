// The adapters between the onboarding controller's roles: each port's calls forwarded to the
// role that answers them.

#include "Kestrune/onboarding_controller/OnboardingControllerPorts.h"

#include "Kestrune/onboarding_controller/audio_step/OnboardingAudioStep.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelp.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecord.h"
#include "Kestrune/onboarding_controller/navigation/OnboardingNavigation.h"
#include "Kestrune/onboarding_controller/permissions/OnboardingPermissions.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputs.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmations.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolBinding.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPage.h"

namespace kestrune {

void OnboardingControllerAssembly::ControlSourcesPortAdapter::observeTheRemoteAfresh() {
  assembly_.remoteInputs_->observeAfresh();
  assembly_.buttonCheckHelp_->clearSecureInputWatch();
}

void OnboardingControllerAssembly::RemoteInputsPortAdapter::selectControlSource(
    OnboardingControlSource source) {
  assembly_.controlSources_->selectControlSource(source);
}

bool OnboardingControllerAssembly::RemoteInputsPortAdapter::voiceSessionStarted() const {
  return assembly_.state_.voiceSessionStarted;
}

void OnboardingControllerAssembly::RemoteInputsPortAdapter::beginVoiceAttempt(
    std::string_view triggerPath) {
  assembly_.voiceTest_->beginVoiceAttempt(triggerPath);
}

void OnboardingControllerAssembly::RemoteInputsPortAdapter::endVoiceAttempt() {
  assembly_.voiceTest_->endVoiceAttempt();
}

const std::set<RemoteButton>&
OnboardingControllerAssembly::ButtonCheckHelpPortAdapter::stepButtons() const {
  return assembly_.remoteInputs_->stepButtons();
}

bool OnboardingControllerAssembly::ButtonCheckHelpPortAdapter::selectedControlConnected() const {
  return assembly_.remoteInputs_->selectedControlConnected();
}

void OnboardingControllerAssembly::ButtonCheckHelpPortAdapter::prepareSelectedControlConnection() {
  assembly_.remoteInputs_->prepareSelectedControlConnection();
}

OnboardingCapabilities OnboardingControllerAssembly::ButtonCheckHelpPortAdapter::capabilities()
    const {
  return assembly_.navigation_->capabilities();
}

void OnboardingControllerAssembly::VoiceToolPagePortAdapter::refreshSelectedInputMethodStatus() {
  assembly_.voiceTool_->refreshSelectedInputMethodStatus();
}

void OnboardingControllerAssembly::VoiceToolPagePortAdapter::refreshSystemFunctionKeyUsage() {
  assembly_.voiceTool_->refreshSystemFunctionKeyUsage();
}

std::optional<OnboardingVoicePairingPlan>
OnboardingControllerAssembly::VoiceToolPagePortAdapter::proposedPairingPlan() const {
  return assembly_.voiceTool_->proposedPairingPlan();
}

std::string OnboardingControllerAssembly::VoiceTestPortAdapter::externalToolExpectedVoiceKey()
    const {
  return assembly_.voiceTool_->externalToolExpectedVoiceKeyDiagnosticValue();
}

bool OnboardingControllerAssembly::VoiceTestPortAdapter::selectedControlAcceptsVoice(
    std::optional<UsageEventSource> source) const {
  return assembly_.remoteInputs_->selectedControlAcceptsVoice(source);
}

const OnboardingToolConfirmationState&
OnboardingControllerAssembly::VoiceTestPortAdapter::toolConfirmations() const {
  return assembly_.state_;
}

bool OnboardingControllerAssembly::VoiceTestPortAdapter::deliveringHardwareKeyDown() const {
  return assembly_.dependencies_.deliveringHardwareKeyDown();
}

void OnboardingControllerAssembly::VoiceTestPortAdapter::forgetRecordedFailure() {
  assembly_.failureRecord_->forgetRecordedFailure();
}

void OnboardingControllerAssembly::VoiceTestPortAdapter::failureRecorded(
    std::optional<FirstUseFailureReason> reason) {
  assembly_.failureRecord_->failureRecorded(reason);
}

std::string
OnboardingControllerAssembly::ToolConfirmationsPortAdapter::externalToolExpectedVoiceKey() const {
  return assembly_.voiceTool_->externalToolExpectedVoiceKeyDiagnosticValue();
}

std::vector<AudioDeviceInfo>
OnboardingControllerAssembly::ToolConfirmationsPortAdapter::supportedAudioDevices() const {
  return assembly_.audioStep_->supportedAudioDevices();
}

void OnboardingControllerAssembly::ToolConfirmationsPortAdapter::
    refreshSelectedVoiceToolRuntimeState() {
  assembly_.voiceTool_->refreshSelectedVoiceToolRuntimeState();
}

std::optional<FirstUseFailureReason>
OnboardingControllerAssembly::FailureRecordPortAdapter::failureReason() const {
  return assembly_.navigation_->failureReason();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::selectedControlConnected() const {
  return assembly_.remoteInputs_->selectedControlConnected();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::audioOutputSelected() const {
  return assembly_.audioStep_->audioOutputSelected();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::onboardingAudioReady() const {
  return assembly_.audioStep_->onboardingAudioReady();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::systemFunctionKeyAvailable() const {
  return assembly_.voiceTool_->systemFunctionKeyAvailable();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::voiceToolSelectionIsValid() const {
  return assembly_.voiceTool_->voiceToolSelectionIsValid();
}

std::optional<OnboardingVoicePairingPlan>
OnboardingControllerAssembly::NavigationPortAdapter::proposedPairingPlan() const {
  return assembly_.voiceTool_->proposedPairingPlan();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::inputMethodGuideStepsCompleted() const {
  return assembly_.voiceToolPage_->inputMethodGuideStepsCompleted();
}

bool OnboardingControllerAssembly::NavigationPortAdapter::selectedVoiceToolRuntimeReady() const {
  return assembly_.voiceTool_->selectedVoiceToolRuntimeReady();
}

void OnboardingControllerAssembly::NavigationPortAdapter::
    stageCurrentDocumentedPairingPlanIfPossible() {
  assembly_.voiceTool_->stageCurrentDocumentedPairingPlanIfPossible();
}

void OnboardingControllerAssembly::RecoveryPortAdapter::requestBluetoothPermission() {
  assembly_.permissions_->requestBluetoothPermission();
}

void OnboardingControllerAssembly::RecoveryPortAdapter::requestInputMonitoringPermission() {
  assembly_.permissions_->requestInputMonitoringPermission();
}

void OnboardingControllerAssembly::RecoveryPortAdapter::requestAccessibilityPermission() {
  assembly_.permissions_->requestAccessibilityPermission();
}

void OnboardingControllerAssembly::RecoveryPortAdapter::prepareSelectedControlConnection() {
  assembly_.remoteInputs_->prepareSelectedControlConnection();
}

void OnboardingControllerAssembly::RecoveryPortAdapter::restartSelectedControlConnection() {
  assembly_.remoteInputs_->restartSelectedControlConnection();
}

void OnboardingControllerAssembly::RecoveryPortAdapter::repairAudioOutput(std::string_view reason) {
  assembly_.audioStep_->repairAudioOutput(reason);
}

void OnboardingControllerAssembly::RecoveryPortAdapter::resetVoiceTestForRetry() {
  assembly_.voiceTest_->resetVoiceTestForRetry();
}

OnboardingCapabilities OnboardingControllerAssembly::RecoveryPortAdapter::capabilities() const {
  return assembly_.navigation_->capabilities();
}

FirstUseDiagnosticContext OnboardingControllerAssembly::RecoveryPortAdapter::diagnosticContext()
    const {
  return assembly_.navigation_->diagnosticContext();
}

std::optional<FirstUseFailureReason>
OnboardingControllerAssembly::RecoveryPortAdapter::failureReason() const {
  return assembly_.navigation_->failureReason();
}

const FirstUseVoiceAttemptDiagnostic&
OnboardingControllerAssembly::RecoveryPortAdapter::voiceAttempt() const {
  return assembly_.state_.voiceAttempt;
}

VoiceAudioDeliveryDiagnostic
OnboardingControllerAssembly::RecoveryPortAdapter::currentAudioDelivery() const {
  return assembly_.voiceTest_->currentAudioDelivery();
}

std::vector<OnboardingControlSource>
OnboardingControllerAssembly::EventsPortAdapter::availablePhysicalControlSources() const {
  return assembly_.controlSources_->availablePhysicalControlSources();
}

void OnboardingControllerAssembly::EventsPortAdapter::selectControlSource(
    OnboardingControlSource source) {
  assembly_.controlSources_->selectControlSource(source);
}

void OnboardingControllerAssembly::EventsPortAdapter::routeConnectedPhysicalRemoteIfNeeded() {
  assembly_.remoteInputs_->routeConnectedPhysicalRemoteIfNeeded();
}

void OnboardingControllerAssembly::EventsPortAdapter::prepareSelectedControlConnection() {
  assembly_.remoteInputs_->prepareSelectedControlConnection();
}

void OnboardingControllerAssembly::EventsPortAdapter::beginRemoteStep() {
  assembly_.remoteInputs_->beginRemoteStep();
  assembly_.buttonCheckHelp_->forgetSecureInputWait();
}

void OnboardingControllerAssembly::EventsPortAdapter::beginControlsStep() {
  assembly_.remoteInputs_->beginControlsStep();
  assembly_.buttonCheckHelp_->forgetSecureInputWait();
}

void OnboardingControllerAssembly::EventsPortAdapter::physicalRemoteButtonsObserved(
    const std::set<RemoteButton>& buttons) {
  assembly_.remoteInputs_->physicalRemoteButtonsObserved(buttons);
}

void OnboardingControllerAssembly::EventsPortAdapter::companionRemoteButtonObserved(
    const MobileRemoteButtonObservation& observation) {
  assembly_.remoteInputs_->companionRemoteButtonObserved(observation);
}

void OnboardingControllerAssembly::EventsPortAdapter::voiceStreamingChanged(bool streaming) {
  assembly_.remoteInputs_->voiceStreamingChanged(streaming);
}

void OnboardingControllerAssembly::EventsPortAdapter::refreshSecureInputState() {
  assembly_.buttonCheckHelp_->refreshSecureInputState();
}

void OnboardingControllerAssembly::EventsPortAdapter::clearSecureInputWatch() {
  assembly_.buttonCheckHelp_->clearSecureInputWatch();
}

void OnboardingControllerAssembly::EventsPortAdapter::refreshPermissionStates() {
  assembly_.permissions_->refreshPermissionStates();
}

void OnboardingControllerAssembly::EventsPortAdapter::refreshVoiceToolAvailability() {
  assembly_.voiceTool_->refreshVoiceToolAvailability();
}

void OnboardingControllerAssembly::EventsPortAdapter::refreshSelectedInputMethodStatus() {
  assembly_.voiceTool_->refreshSelectedInputMethodStatus();
}

void OnboardingControllerAssembly::EventsPortAdapter::refreshSystemFunctionKeyUsage() {
  assembly_.voiceTool_->refreshSystemFunctionKeyUsage();
}

void OnboardingControllerAssembly::EventsPortAdapter::refreshSelectedVoiceToolRuntimeState() {
  assembly_.voiceTool_->refreshSelectedVoiceToolRuntimeState();
}

void OnboardingControllerAssembly::EventsPortAdapter::ensureSelectedVoiceToolRunning() {
  assembly_.voiceTool_->ensureSelectedVoiceToolRunning();
}

void OnboardingControllerAssembly::EventsPortAdapter::onboardingVoiceToolChanged() {
  assembly_.toolConfirmations_->onboardingVoiceToolChanged();
}

void OnboardingControllerAssembly::EventsPortAdapter::selectedAudioDeviceChanged() {
  assembly_.toolConfirmations_->selectedAudioDeviceChanged();
}

void OnboardingControllerAssembly::EventsPortAdapter::voiceSamplesReceivedChanged(bool received) {
  assembly_.voiceTest_->voiceSamplesReceivedChanged(received);
}

void OnboardingControllerAssembly::EventsPortAdapter::requestTranscriptFocus() {
  assembly_.voiceTest_->requestTranscriptFocus();
}

void OnboardingControllerAssembly::EventsPortAdapter::resetVoiceTestForRetry() {
  assembly_.voiceTest_->resetVoiceTestForRetry();
}

void OnboardingControllerAssembly::EventsPortAdapter::startFollowingFailureReason() {
  assembly_.failureRecord_->startFollowing();
}

void OnboardingControllerAssembly::EventsPortAdapter::failureReasonInputsChanged() {
  assembly_.failureRecord_->failureReasonInputsChanged();
}

void OnboardingControllerAssembly::EventsPortAdapter::stepEntered() {
  assembly_.failureRecord_->stepEntered();
}

}  // namespace kestrune
