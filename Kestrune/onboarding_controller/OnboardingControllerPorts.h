#pragma once

// The adapters through which each role of the onboarding controller reaches the rest of it: one
// per role that needs the others, made and wired once by the controller's assembly, each
// answering or forwarding to the other roles. Main queue only; the assembly outlives them.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/onboarding_controller/OnboardingControllerAssembly.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelpPort.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSourcesPort.h"
#include "Kestrune/onboarding_controller/events/OnboardingEventsPort.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecordPort.h"
#include "Kestrune/onboarding_controller/navigation/OnboardingNavigationPort.h"
#include "Kestrune/onboarding_controller/recovery/OnboardingRecoveryPort.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputsPort.h"
#include "Kestrune/onboarding_controller/tool_confirmations/OnboardingToolConfirmationsPort.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTestPort.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPagePort.h"

namespace kestrune {

class OnboardingControllerAssembly::ControlSourcesPortAdapter final
    : public OnboardingControlSourcesPort {
 public:
  explicit ControlSourcesPortAdapter(OnboardingControllerAssembly& assembly)
      : assembly_(assembly) {}

  void observeTheRemoteAfresh() override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::RemoteInputsPortAdapter final
    : public OnboardingRemoteInputsPort {
 public:
  explicit RemoteInputsPortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  void selectControlSource(OnboardingControlSource source) override;
  bool voiceSessionStarted() const override;
  void beginVoiceAttempt(std::string_view triggerPath) override;
  void endVoiceAttempt() override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::ButtonCheckHelpPortAdapter final
    : public OnboardingButtonCheckHelpPort {
 public:
  explicit ButtonCheckHelpPortAdapter(OnboardingControllerAssembly& assembly)
      : assembly_(assembly) {}

  const std::set<RemoteButton>& stepButtons() const override;
  bool selectedControlConnected() const override;
  void prepareSelectedControlConnection() override;
  OnboardingCapabilities capabilities() const override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::VoiceToolPagePortAdapter final
    : public OnboardingVoiceToolPagePort {
 public:
  explicit VoiceToolPagePortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  void refreshSelectedInputMethodStatus() override;
  void refreshSystemFunctionKeyUsage() override;
  std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::VoiceTestPortAdapter final : public OnboardingVoiceTestPort {
 public:
  explicit VoiceTestPortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  std::string externalToolExpectedVoiceKey() const override;
  bool selectedControlAcceptsVoice(std::optional<UsageEventSource> source) const override;
  const OnboardingToolConfirmationState& toolConfirmations() const override;
  bool deliveringHardwareKeyDown() const override;
  void forgetRecordedFailure() override;
  void failureRecorded(std::optional<FirstUseFailureReason> reason) override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::ToolConfirmationsPortAdapter final
    : public OnboardingToolConfirmationsPort {
 public:
  explicit ToolConfirmationsPortAdapter(OnboardingControllerAssembly& assembly)
      : assembly_(assembly) {}

  std::string externalToolExpectedVoiceKey() const override;
  std::vector<AudioDeviceInfo> supportedAudioDevices() const override;
  void refreshSelectedVoiceToolRuntimeState() override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::FailureRecordPortAdapter final
    : public OnboardingFailureRecordPort {
 public:
  explicit FailureRecordPortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  std::optional<FirstUseFailureReason> failureReason() const override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::NavigationPortAdapter final : public OnboardingNavigationPort {
 public:
  explicit NavigationPortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  bool selectedControlConnected() const override;
  bool audioOutputSelected() const override;
  bool onboardingAudioReady() const override;
  bool systemFunctionKeyAvailable() const override;
  bool voiceToolSelectionIsValid() const override;
  std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const override;
  bool inputMethodGuideStepsCompleted() const override;
  bool selectedVoiceToolRuntimeReady() const override;
  void stageCurrentDocumentedPairingPlanIfPossible() override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::RecoveryPortAdapter final : public OnboardingRecoveryPort {
 public:
  explicit RecoveryPortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  void requestBluetoothPermission() override;
  void requestInputMonitoringPermission() override;
  void requestAccessibilityPermission() override;
  void prepareSelectedControlConnection() override;
  void restartSelectedControlConnection() override;
  void repairAudioOutput(std::string_view reason) override;
  void resetVoiceTestForRetry() override;
  OnboardingCapabilities capabilities() const override;
  FirstUseDiagnosticContext diagnosticContext() const override;
  std::optional<FirstUseFailureReason> failureReason() const override;
  const FirstUseVoiceAttemptDiagnostic& voiceAttempt() const override;
  VoiceAudioDeliveryDiagnostic currentAudioDelivery() const override;

 private:
  OnboardingControllerAssembly& assembly_;
};

class OnboardingControllerAssembly::EventsPortAdapter final : public OnboardingEventsPort {
 public:
  explicit EventsPortAdapter(OnboardingControllerAssembly& assembly) : assembly_(assembly) {}

  std::vector<OnboardingControlSource> availablePhysicalControlSources() const override;
  void selectControlSource(OnboardingControlSource source) override;
  void routeConnectedPhysicalRemoteIfNeeded() override;
  void prepareSelectedControlConnection() override;
  void beginRemoteStep() override;
  void beginControlsStep() override;
  void physicalRemoteButtonsObserved(const std::set<RemoteButton>& buttons) override;
  void companionRemoteButtonObserved(const MobileRemoteButtonObservation& observation) override;
  void voiceStreamingChanged(bool streaming) override;
  void refreshSecureInputState() override;
  void clearSecureInputWatch() override;
  void refreshPermissionStates() override;
  void refreshVoiceToolAvailability() override;
  void refreshSelectedInputMethodStatus() override;
  void refreshSystemFunctionKeyUsage() override;
  void refreshSelectedVoiceToolRuntimeState() override;
  void ensureSelectedVoiceToolRunning() override;
  void onboardingVoiceToolChanged() override;
  void selectedAudioDeviceChanged() override;
  void voiceSamplesReceivedChanged(bool received) override;
  void requestTranscriptFocus() override;
  void resetVoiceTestForRetry() override;
  void startFollowingFailureReason() override;
  void failureReasonInputsChanged() override;
  void stepEntered() override;

 private:
  OnboardingControllerAssembly& assembly_;
};

}  // namespace kestrune
