// Recovery from a failure the first-use diagnostics name, and the diagnostic report the user
// copies: each reason's repair through the coordinator, the settings or the permission
// requests, the step the complete page falls back to, and the report put on the pasteboard and
// into the log.

#include <optional>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/DiagnosticSummarySink.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/pasteboard/Pasteboard.h"

namespace kestrune {

namespace {

// The voice failures after which the Siri Remote is switched on for onboarding first, when it
// is the chosen source.
bool needsSiriRemoteEnabled(FirstUseFailureReason reason) {
  switch (reason) {
    case FirstUseFailureReason::voiceSessionNotStarted:
    case FirstUseFailureReason::voiceAuthorizationRequired:
    case FirstUseFailureReason::voiceNoSamples:
    case FirstUseFailureReason::voiceAudioDeliveryFailed:
      return true;
    default:
      return false;
  }
}

constexpr std::string_view kDiagnosticsEvent = "ONBOARDING DIAGNOSTICS";

}  // namespace

void OnboardingController::performRecovery(FirstUseFailureReason reason) {
  AppSettings& settings = dependencies_.settings;
  OnboardingCoordinator& coordinator = dependencies_.coordinator;
  settings.recordFirstUseEvent(FirstUseEventKind::retry, settings.onboardingStep.get(), reason,
                               std::nullopt, std::nullopt, dependencies_.mainQueue.clock().now());
  if (settings.onboardingControlSource.get() == OnboardingControlSource::siriRemote &&
      needsSiriRemoteEnabled(reason)) {
    coordinator.enableSiriRemoteForOnboarding();
  }
  switch (reason) {
    case FirstUseFailureReason::bluetoothPermissionDenied:
      requestBluetoothPermission();
      return;
    case FirstUseFailureReason::inputMonitoringPermissionDenied:
      requestInputMonitoringPermission();
      return;
    case FirstUseFailureReason::accessibilityPermissionDenied:
      requestAccessibilityPermission();
      return;
    case FirstUseFailureReason::remoteNotFound:
      restartSelectedControlConnection();
      return;
    case FirstUseFailureReason::remoteButtonNotReady:
    case FirstUseFailureReason::controlsNotConfirmed:
      if (settings.onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote) {
        coordinator.applyHIDSettings(true, true);
      } else {
        prepareSelectedControlConnection();
      }
      return;
    case FirstUseFailureReason::audioNoOutputDevice:
    case FirstUseFailureReason::audioSelectedDeviceMissing:
      coordinator.refreshAudioDevices();
      return;
    case FirstUseFailureReason::audioOutputNotReady:
      repairAudioOutput("onboarding_recovery");
      return;
    case FirstUseFailureReason::voiceComponentMissing:
      settings.beginOnboardingSiriRemoteTrial();
      coordinator.installSiriRemoteComponent("onboarding");
      resetVoiceTestForRetry();
      return;
    case FirstUseFailureReason::voiceNoSamples:
    case FirstUseFailureReason::voiceAudioDeliveryFailed:
      repairAudioOutput("onboarding_voice_retry");
      resetVoiceTestForRetry();
      return;
    case FirstUseFailureReason::voiceSessionNotStarted:
    case FirstUseFailureReason::voiceAuthorizationRequired:
    case FirstUseFailureReason::voiceSessionNotEnded:
    case FirstUseFailureReason::voiceManualInput:
    case FirstUseFailureReason::voiceNoTranscript:
    case FirstUseFailureReason::voiceInputTargetNotReady:
    case FirstUseFailureReason::voiceInputTargetFocusLost:
    case FirstUseFailureReason::voiceExternalToolNoCommit:
      resetVoiceTestForRetry();
      return;
    case FirstUseFailureReason::completeRuntimeRegressed:
      rederiveRegressedStep();
      return;
  }
}

void OnboardingController::repairAudioOutput(std::string_view reason) {
  dependencies_.coordinator.applyAudioSettings(reason);
}

void OnboardingController::rederiveRegressedStep() {
  AppSettings& settings = dependencies_.settings;
  const OnboardingCapabilities facts = capabilities();
  const FirstUseDiagnosticContext context{
      .step = OnboardingStep::complete,
      .remoteAvailability = settings.onboardingRemoteAvailability.get(),
      .controlMethod = settings.onboardingControlMethod.get(),
      .controlSource = settings.onboardingControlSource.get(),
      .capabilities = facts,
      .hasSelectedAudioUID = !settings.selectedAudioDeviceUID.get().empty(),
      .voiceAttempt = std::nullopt,
      .remoteInput = {},
      .voiceComponentMissing = false,
      .voiceAuthorizationRequired = false,
  };
  if (context.failureReason() != FirstUseFailureReason::completeRuntimeRegressed) {
    return;
  }
  if (OnboardingFlowPolicy::isControlSelectionValid(context.remoteAvailability,
                                                    context.controlMethod)) {
    if (!facts.bluetoothGranted || !facts.inputMonitoringGranted || !facts.accessibilityGranted) {
      settings.setOnboardingStep(OnboardingStep::permissions);
    } else if (facts.remoteConnected) {
      settings.setOnboardingStep(OnboardingStep::audio);
    } else {
      settings.setOnboardingStep(OnboardingStep::remote);
    }
    return;
  }
  // The store keeps the control-method step as remote availability, where the user chooses
  // again.
  settings.setOnboardingStep(context.remoteAvailability == OnboardingRemoteAvailability::noRemote
                                 ? OnboardingStep::controlMethod
                                 : OnboardingStep::remoteAvailability);
}

FirstUseDiagnosticSnapshot OnboardingController::diagnosticSnapshot(
    std::string_view localeIdentifier) const {
  const AppSettings& settings = dependencies_.settings;
  const OnboardingCoordinator& coordinator = dependencies_.coordinator;
  const FirstUseSystemFacts& system = dependencies_.systemFacts;
  const lumaro::platform::BundleInformation bundle(system.bundleInfo);

  FirstUseDiagnosticSnapshot snapshot;
  snapshot.appVersion = bundle.shortVersion().value_or("unknown");
  snapshot.appBuild = bundle.build().value_or("unknown");
  snapshot.systemMajorVersion =
      lumaro::platform::operatingSystemVersionFromRelease(system.systemVersion).major;
  // The architecture the program was built for, as the report's process line gives it.
  snapshot.architecture = system.processArchitecture;
  snapshot.voiceTool = settings.onboardingVoiceTool.get();
  snapshot.voiceKeyMode = settings.voiceKeyMode.get();
  snapshot.voiceFnTapModeEnabled = settings.voiceFnTapModeEnabled.get();
  snapshot.context = diagnosticContext();
  snapshot.voiceAttempt = state_.voiceAttempt;
  snapshot.voiceAttempt.audioDelivery = currentAudioDelivery();
  // The keys of the coordinator's messages, never their texts: no device name reaches the
  // report.
  snapshot.bluetoothStatus = coordinator.connectionStatus().get().key;
  snapshot.buttonStatus = coordinator.hidStatus().get().key;
  snapshot.audioStatus = coordinator.audioStatus().get().key;
  snapshot.events = settings.firstUseEvents();
  snapshot.appLanguage = std::string(localeIdentifier);
  snapshot.controlSource = settings.onboardingControlSource.get();
  snapshot.siriRemoteComponent = coordinator.siriRemoteComponentDiagnosticState();
  snapshot.voiceBinding = settings.stagedVoiceToolBinding.get();
  if (!snapshot.voiceBinding) {
    snapshot.voiceBinding = settings.verifiedVoiceToolBinding.get();
  }
  snapshot.generatedAt = dependencies_.mainQueue.clock().now();
  snapshot.system = system;
  return snapshot;
}

void OnboardingController::copyDiagnosticSummary(std::string_view localeIdentifier) {
  if (interactionProbe() != nullptr) {
    return;
  }
  const FirstUseDiagnosticSnapshot snapshot = diagnosticSnapshot(localeIdentifier);
  const std::string report = snapshot.redactedText();
  lumaro::platform::Pasteboard& pasteboard = dependencies_.pasteboard;
  pasteboard.clear();
  const bool copied = pasteboard.putPlainText(report);
  const std::optional<FirstUseFailureReason> failure = failureReason();
  lumaro::writeLog(
      std::string(kDiagnosticsEvent) + (copied ? " copied" : " copy_failed") +
      " step=" + std::string(lumaro::toRaw(dependencies_.settings.onboardingStep.get())) +
      " failure=" + std::string(failure ? lumaro::toRaw(*failure) : "none") +
      " siri_remote_component_installed=" +
      (snapshot.siriRemoteComponent.componentInstalled() ? "true" : "false"));
  dependencies_.summaries.writeDiagnosticSummary(report, kDiagnosticsEvent);
}

}  // namespace kestrune
