// Recovery from a failure the first-use diagnostics name, and the diagnostic report the user
// copies: each reason's repair, the step the complete page falls back to, and the report put on
// the pasteboard and into the log.

#include "Kestrune/onboarding_controller/recovery/OnboardingRecovery.h"

#include <optional>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/DiagnosticSummarySink.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/recovery/OnboardingRecoveryPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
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

OnboardingRecovery::OnboardingRecovery(Services services, OnboardingRecoveryPort& port)
    : mainQueue_(services.mainQueue),
      onboarding_(services.onboarding),
      voiceAudio_(services.voiceAudio),
      coordinator_(services.coordinator),
      pasteboard_(services.pasteboard),
      summaries_(services.summaries),
      systemFacts_(services.systemFacts),
      probe_(services.probe),
      port_(port) {}

void OnboardingRecovery::performRecovery(FirstUseFailureReason reason) {
  onboarding_.recordFirstUseEvent(FirstUseEventKind::retry, onboarding_.onboardingStep.get(),
                                  reason, std::nullopt, std::nullopt, mainQueue_.clock().now());
  if (onboarding_.onboardingControlSource.get() == OnboardingControlSource::siriRemote &&
      needsSiriRemoteEnabled(reason)) {
    coordinator_.enableSiriRemoteForOnboarding();
  }
  repair(reason);
}

void OnboardingRecovery::repair(FirstUseFailureReason reason) {
  switch (reason) {
    case FirstUseFailureReason::bluetoothPermissionDenied:
      port_.requestBluetoothPermission();
      return;
    case FirstUseFailureReason::inputMonitoringPermissionDenied:
      port_.requestInputMonitoringPermission();
      return;
    case FirstUseFailureReason::accessibilityPermissionDenied:
      port_.requestAccessibilityPermission();
      return;
    case FirstUseFailureReason::remoteNotFound:
      port_.restartSelectedControlConnection();
      return;
    case FirstUseFailureReason::remoteButtonNotReady:
    case FirstUseFailureReason::controlsNotConfirmed:
      if (onboarding_.onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote) {
        coordinator_.applyHIDSettings(true, true);
      } else {
        port_.prepareSelectedControlConnection();
      }
      return;
    case FirstUseFailureReason::audioNoOutputDevice:
    case FirstUseFailureReason::audioSelectedDeviceMissing:
      coordinator_.refreshAudioDevices();
      return;
    case FirstUseFailureReason::audioOutputNotReady:
      port_.repairAudioOutput("onboarding_recovery");
      return;
    case FirstUseFailureReason::voiceComponentMissing:
      onboarding_.beginOnboardingSiriRemoteTrial();
      coordinator_.installSiriRemoteComponent("onboarding");
      port_.resetVoiceTestForRetry();
      return;
    case FirstUseFailureReason::voiceNoSamples:
    case FirstUseFailureReason::voiceAudioDeliveryFailed:
      port_.repairAudioOutput("onboarding_voice_retry");
      port_.resetVoiceTestForRetry();
      return;
    case FirstUseFailureReason::voiceSessionNotStarted:
    case FirstUseFailureReason::voiceAuthorizationRequired:
    case FirstUseFailureReason::voiceSessionNotEnded:
    case FirstUseFailureReason::voiceManualInput:
    case FirstUseFailureReason::voiceNoTranscript:
    case FirstUseFailureReason::voiceInputTargetNotReady:
    case FirstUseFailureReason::voiceInputTargetFocusLost:
    case FirstUseFailureReason::voiceExternalToolNoCommit:
      port_.resetVoiceTestForRetry();
      return;
    case FirstUseFailureReason::completeRuntimeRegressed:
      rederiveRegressedStep();
      return;
  }
}

void OnboardingRecovery::rederiveRegressedStep() {
  const OnboardingCapabilities facts = port_.capabilities();
  const FirstUseDiagnosticContext context{
      .step = OnboardingStep::complete,
      .remoteAvailability = onboarding_.onboardingRemoteAvailability.get(),
      .controlMethod = onboarding_.onboardingControlMethod.get(),
      .controlSource = onboarding_.onboardingControlSource.get(),
      .capabilities = facts,
      .hasSelectedAudioUID = !voiceAudio_.selectedAudioDeviceUID.get().empty(),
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
      onboarding_.setOnboardingStep(OnboardingStep::permissions);
    } else if (facts.remoteConnected) {
      onboarding_.setOnboardingStep(OnboardingStep::audio);
    } else {
      onboarding_.setOnboardingStep(OnboardingStep::remote);
    }
    return;
  }
  // The store keeps the control-method step as remote availability, where the user chooses
  // again.
  onboarding_.setOnboardingStep(context.remoteAvailability == OnboardingRemoteAvailability::noRemote
                                    ? OnboardingStep::controlMethod
                                    : OnboardingStep::remoteAvailability);
}

FirstUseDiagnosticSnapshot OnboardingRecovery::diagnosticSnapshot(
    std::string_view localeIdentifier) const {
  const FirstUseSystemFacts& system = systemFacts_;
  const lumaro::platform::BundleInformation bundle(system.bundleInfo);

  FirstUseDiagnosticSnapshot snapshot;
  snapshot.appVersion = bundle.shortVersion().value_or("unknown");
  snapshot.appBuild = bundle.build().value_or("unknown");
  snapshot.systemMajorVersion =
      lumaro::platform::operatingSystemVersionFromRelease(system.systemVersion).major;
  // The architecture the program was built for, as the report's process line gives it.
  snapshot.architecture = system.processArchitecture;
  snapshot.voiceTool = onboarding_.onboardingVoiceTool.get();
  snapshot.voiceKeyMode = voiceAudio_.voiceKeyMode.get();
  snapshot.voiceFnTapModeEnabled = voiceAudio_.voiceFnTapModeEnabled.get();
  snapshot.context = port_.diagnosticContext();
  snapshot.voiceAttempt = port_.voiceAttempt();
  snapshot.voiceAttempt.audioDelivery = port_.currentAudioDelivery();
  // The keys of the coordinator's messages, never their texts: no device name reaches the
  // report.
  snapshot.bluetoothStatus = coordinator_.connectionStatus().get().key;
  snapshot.buttonStatus = coordinator_.hidStatus().get().key;
  snapshot.audioStatus = coordinator_.audioStatus().get().key;
  snapshot.events = onboarding_.firstUseEvents();
  snapshot.appLanguage = std::string(localeIdentifier);
  snapshot.controlSource = onboarding_.onboardingControlSource.get();
  snapshot.siriRemoteComponent = coordinator_.siriRemoteComponentDiagnosticState();
  snapshot.voiceBinding = onboarding_.stagedVoiceToolBinding.get();
  if (!snapshot.voiceBinding) {
    snapshot.voiceBinding = onboarding_.verifiedVoiceToolBinding.get();
  }
  snapshot.generatedAt = mainQueue_.clock().now();
  snapshot.system = system;
  return snapshot;
}

void OnboardingRecovery::copyDiagnosticSummary(std::string_view localeIdentifier) {
  if (probe_ != nullptr) {
    return;
  }
  const FirstUseDiagnosticSnapshot snapshot = diagnosticSnapshot(localeIdentifier);
  const std::string report = snapshot.redactedText();
  pasteboard_.clear();
  const bool copied = pasteboard_.putPlainText(report);
  const std::optional<FirstUseFailureReason> failure = port_.failureReason();
  lumaro::writeLog(std::string(kDiagnosticsEvent) + (copied ? " copied" : " copy_failed") +
                   " step=" + std::string(lumaro::toRaw(onboarding_.onboardingStep.get())) +
                   " failure=" + std::string(failure ? lumaro::toRaw(*failure) : "none") +
                   " siri_remote_component_installed=" +
                   (snapshot.siriRemoteComponent.componentInstalled() ? "true" : "false"));
  summaries_.writeDiagnosticSummary(report, kDiagnosticsEvent);
}

}  // namespace kestrune
