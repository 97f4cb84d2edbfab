// The failure reason of a diagnostic context: each step's rules in order, the first that fires.

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/Kestrune/onboarding/FirstUseFixtures.h"

namespace kestrune {
namespace {

// A Xiaomi remote at hand, every permission granted, the remote connected and tried, the output
// chosen, present and ready, and a voice test that produced a transcript.
FirstUseDiagnosticContext everythingInPlace(OnboardingStep step) {
  FirstUseDiagnosticContext context;
  context.step = step;
  context.remoteAvailability = OnboardingRemoteAvailability::hasRemote;
  context.controlMethod = OnboardingControlMethod::physicalRemote;
  context.controlSource = OnboardingControlSource::xiaomiRemote;
  context.capabilities = test::everyFactObserved();
  context.hasSelectedAudioUID = true;
  return context;
}

FirstUseVoiceAttemptDiagnostic attempt(FirstUseVoiceAttemptPhase phase,
                                       FirstUseVoiceAttemptResult result) {
  FirstUseVoiceAttemptDiagnostic diagnostic;
  diagnostic.attemptID = 2;
  diagnostic.phase = phase;
  diagnostic.result = result;
  return diagnostic;
}

void useIPhoneApp(FirstUseDiagnosticContext& c) {
  c.remoteAvailability = OnboardingRemoteAvailability::noRemote;
  c.controlMethod = OnboardingControlMethod::iPhoneApp;
  c.controlSource = OnboardingControlSource::appleCompanion;
}

TEST(FirstUseDiagnosticContext, FailureReasonFollowsTheStepsRules) {
  using Reason = FirstUseFailureReason;
  using Step = OnboardingStep;
  using Phase = FirstUseVoiceAttemptPhase;
  using AttemptResult = FirstUseVoiceAttemptResult;
  using Change = std::function<void(FirstUseDiagnosticContext&)>;
  struct Case {
    const char* name;
    Step step;
    Change change;
    std::optional<Reason> expected;
  };
  const Case cases[] = {
      {"the first steps never block", Step::controlMethod, [](auto& c) { c.capabilities = {}; },
       std::nullopt},
      // Permissions: Bluetooth and input monitoring only once a control method is chosen.
      {"no method: Bluetooth denied, accessibility granted", Step::permissions,
       [](auto& c) {
         c.controlMethod = OnboardingControlMethod::unselected;
         c.capabilities.bluetoothGranted = false;
         c.capabilities.inputMonitoringGranted = false;
       },
       std::nullopt},
      {"no method: accessibility denied", Step::permissions,
       [](auto& c) {
         c.controlMethod = OnboardingControlMethod::unselected;
         c.capabilities.accessibilityGranted = false;
       },
       Reason::accessibilityPermissionDenied},
      {"Bluetooth before input monitoring", Step::permissions,
       [](auto& c) {
         c.capabilities.bluetoothGranted = false;
         c.capabilities.inputMonitoringGranted = false;
         c.capabilities.accessibilityGranted = false;
       },
       Reason::bluetoothPermissionDenied},
      {"input monitoring before accessibility", Step::permissions,
       [](auto& c) {
         c.capabilities.inputMonitoringGranted = false;
         c.capabilities.accessibilityGranted = false;
       },
       Reason::inputMonitoringPermissionDenied},
      {"all permissions granted", Step::permissions, [](auto&) {}, std::nullopt},
      // Remote.
      {"remote not connected", Step::remote,
       [](auto& c) {
         c.capabilities.remoteConnected = false;
         c.capabilities.remoteButtonObserved = false;
       },
       Reason::remoteNotFound},
      {"remote connected, no button seen", Step::remote,
       [](auto& c) { c.capabilities.remoteButtonObserved = false; }, Reason::remoteButtonNotReady},
      // Audio.
      {"no output chosen", Step::audio,
       [](auto& c) {
         c.hasSelectedAudioUID = false;
         c.capabilities.audioOutputSelected = false;
       },
       Reason::audioNoOutputDevice},
      {"chosen output missing, even on demand", Step::audio,
       [](auto& c) {
         useIPhoneApp(c);
         c.capabilities.audioOutputSelected = false;
       },
       Reason::audioSelectedDeviceMissing},
      {"iPhone app: present, not ready", Step::audio,
       [](auto& c) {
         useIPhoneApp(c);
         c.capabilities.audioReady = false;
       },
       std::nullopt},
      {"Xiaomi remote: present, not ready", Step::audio,
       [](auto& c) { c.capabilities.audioReady = false; }, Reason::audioOutputNotReady},
      {"Siri Remote: present, not ready", Step::audio,
       [](auto& c) {
         c.controlSource = OnboardingControlSource::siriRemote;
         c.capabilities.audioReady = false;
       },
       std::nullopt},
      // Voice test: the component and the authorization come first, then an attempt alone.
      {"component missing outranks a failed attempt", Step::voiceTest,
       [](auto& c) {
         c.voiceComponentMissing = true;
         c.voiceAuthorizationRequired = true;
         c.voiceAttempt = attempt(Phase::failed, AttemptResult::noSamples);
       },
       Reason::voiceComponentMissing},
      {"authorization required", Step::voiceTest,
       [](auto& c) { c.voiceAuthorizationRequired = true; }, Reason::voiceAuthorizationRequired},
      {"recording attempt, no samples: the facts are not consulted", Step::voiceTest,
       [](auto& c) {
         c.capabilities.voiceSamplesReceived = false;
         c.voiceAttempt = attempt(Phase::recording, AttemptResult::none);
       },
       std::nullopt},
      {"failed attempt with no samples", Step::voiceTest,
       [](auto& c) { c.voiceAttempt = attempt(Phase::failed, AttemptResult::noSamples); },
       Reason::voiceNoSamples},
      {"failed attempt with no result", Step::voiceTest,
       [](auto& c) { c.voiceAttempt = attempt(Phase::failed, AttemptResult::none); }, std::nullopt},
      {"a result outside the failed phase counts for nothing", Step::voiceTest,
       [](auto& c) {
         c.voiceAttempt = attempt(Phase::awaitingTranscript, AttemptResult::externalToolNoCommit);
       },
       std::nullopt},
      {"no attempt, no session", Step::voiceTest,
       [](auto& c) {
         c.capabilities.voiceSessionStarted = false;
         c.capabilities.voiceSamplesReceived = false;
       },
       Reason::voiceSessionNotStarted},
      {"no attempt, started, no samples", Step::voiceTest,
       [](auto& c) { c.capabilities.voiceSamplesReceived = false; }, Reason::voiceNoSamples},
      {"no attempt, samples, not ended", Step::voiceTest,
       [](auto& c) { c.capabilities.voiceSessionEnded = false; }, Reason::voiceSessionNotEnded},
      {"no attempt, ended, typed by hand over a transcript", Step::voiceTest,
       [](auto& c) { c.capabilities.manualTranscriptInputObserved = true; },
       Reason::voiceManualInput},
      {"no attempt, ended, no text", Step::voiceTest,
       [](auto& c) { c.capabilities.transcriptionAppeared = false; }, Reason::voiceNoTranscript},
      {"no attempt, transcript appeared", Step::voiceTest, [](auto&) {}, std::nullopt},
      // Controls.
      {"two buttons tried", Step::controls,
       [](auto& c) { c.capabilities.testedRemoteButtonCount = 2; }, Reason::controlsNotConfirmed},
      {"three buttons tried", Step::controls, [](auto&) {}, std::nullopt},
      // Complete: the setup's requirements again, not the voice test's or the controls'.
      {"complete with everything in place, voice and controls unproven", Step::complete,
       [](auto& c) {
         c.capabilities.transcriptionAppeared = false;
         c.capabilities.testedRemoteButtonCount = 0;
       },
       std::nullopt},
      {"complete without accessibility", Step::complete,
       [](auto& c) { c.capabilities.accessibilityGranted = false; },
       Reason::completeRuntimeRegressed},
      {"complete with a remote at hand but the iPhone app", Step::complete,
       [](auto& c) { c.controlMethod = OnboardingControlMethod::iPhoneApp; },
       Reason::completeRuntimeRegressed},
      {"complete without input monitoring", Step::complete,
       [](auto& c) { c.capabilities.inputMonitoringGranted = false; },
       Reason::completeRuntimeRegressed},
      {"complete with the output gone", Step::complete,
       [](auto& c) { c.capabilities.audioOutputSelected = false; },
       Reason::completeRuntimeRegressed},
      {"complete, output not ready, Xiaomi remote", Step::complete,
       [](auto& c) { c.capabilities.audioReady = false; }, Reason::completeRuntimeRegressed},
      {"complete, output not ready, iPhone app", Step::complete,
       [](auto& c) {
         useIPhoneApp(c);
         c.capabilities.audioReady = false;
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirstUseDiagnosticContext context = everythingInPlace(c.step);
    c.change(context);
    EXPECT_EQ(context.failureReason(), c.expected);
  }
}

}  // namespace
}  // namespace kestrune
