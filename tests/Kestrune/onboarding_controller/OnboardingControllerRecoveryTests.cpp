// Recovery and the diagnostic report: each failure reason's repair as the coordinator sees it,
// with one retry event per press; the step the complete page falls back to; and the report
// copied to the pasteboard and logged. The report that a real logger wrote into its encrypted
// segment is rebuilt by a Python script over the reference reader
// (diagnostic_report_from_log.py) and compared with what the pasteboard holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"
#include "tests/support/onboarding_controller/OnboardingLogGrammar.h"

// Named apart from the other controller tests it is compiled with.
namespace kestrune::recovery_tests {
namespace {

using lumaro::platform::BluetoothAuthorization;
using Window = test::OnboardingControllerFixture;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Reason = FirstUseFailureReason;
using Calls = std::vector<std::string>;

const AudioDeviceInfo kBlackHole{7, "BlackHole2ch_UID", "BlackHole 2ch"};

void grantPermissions(Window& window, bool bluetooth, bool inputMonitoring, bool accessibility) {
  window.arrange([&](OnboardingControllerState& state) {
    state.bluetoothAuthorization =
        bluetooth ? BluetoothAuthorization::allowedAlways : BluetoothAuthorization::denied;
    state.inputMonitoringGranted = inputMonitoring;
    state.accessibilityGranted = accessibility;
  });
}

// The retry events recorded so far, as "<step> <reason>".
Calls retries(const AppSettings& settings) {
  Calls events;
  for (const FirstUseEvent& event : settings.onboarding().firstUseEvents()) {
    if (event.kind == FirstUseEventKind::retry) {
      events.push_back(std::string(lumaro::toRaw(event.step)) + " " +
                       std::string(event.failureReason ? lumaro::toRaw(*event.failureReason)
                                                       : std::string_view("none")));
    }
  }
  return events;
}

// ---- What each reason repairs ----

struct RecoveryCase {
  const char* name;
  Reason reason;
  Step step;
  Source source;
  bool withProbe;
  // The coordinator's calls in order; "resetVoiceTestForRetry" marks the voice test's reset.
  Calls calls;
};

class OnboardingRecoveryTable : public testing::TestWithParam<RecoveryCase> {};

TEST_P(OnboardingRecoveryTable, theReasonsRepairReachesTheCoordinatorAfterOneRetryEvent) {
  const RecoveryCase& row = GetParam();
  OnboardingController::Options options;
  if (row.withProbe) {
    options.interactionProbe = std::make_shared<OnboardingInteractionProbe>();
  }
  Window window(std::move(options));
  window.settings->onboarding().setOnboardingControlSource(row.source);
  window.settings->onboarding().setOnboardingStep(row.step);
  // The reset asks the transcript editor for focus once, which marks where it came.
  std::int64_t focusRequests = window.controller->state().transcriptFocusRequest;
  const lumaro::Subscription marks = window.controller->stateChanged().connect([&] {
    const std::int64_t now = window.controller->state().transcriptFocusRequest;
    if (now != focusRequests) {
      focusRequests = now;
      window.coordinator.record("resetVoiceTestForRetry");
    }
  });
  window.coordinator.calls.clear();

  window.controller->performRecovery(row.reason);

  EXPECT_EQ(window.coordinator.calls, row.calls);
  EXPECT_EQ(retries(*window.settings), Calls{std::string(lumaro::toRaw(row.step)) + " " +
                                             std::string(lumaro::toRaw(row.reason))});
}

const std::string kHID = "applyHIDSettings(true, true)";
const std::string kReset = "resetVoiceTestForRetry";
const std::string kSiriOn = "enableSiriRemoteForOnboarding";
const std::string kVoiceRetry = "applyAudioSettings(onboarding_voice_retry)";

INSTANTIATE_TEST_SUITE_P(
    Reasons, OnboardingRecoveryTable,
    testing::Values(
        // Bluetooth's request: the remote's reconnect while access is not decided yet.
        RecoveryCase{"bluetooth",
                     Reason::bluetoothPermissionDenied,
                     Step::permissions,
                     Source::xiaomiRemote,
                     false,
                     {"reconnect"}},
        RecoveryCase{"inputMonitoring",
                     Reason::inputMonitoringPermissionDenied,
                     Step::permissions,
                     Source::xiaomiRemote,
                     false,
                     {"setAutomaticHIDPermissionRequestsDeferred(false)",
                      "requestInputMonitoringPermission"}},
        RecoveryCase{"inputMonitoringWithProbe",
                     Reason::inputMonitoringPermissionDenied,
                     Step::permissions,
                     Source::xiaomiRemote,
                     true,
                     {}},
        RecoveryCase{"accessibility",
                     Reason::accessibilityPermissionDenied,
                     Step::permissions,
                     Source::xiaomiRemote,
                     false,
                     {"requestAccessibilityPermission"}},
        RecoveryCase{"accessibilityWithProbe",
                     Reason::accessibilityPermissionDenied,
                     Step::permissions,
                     Source::xiaomiRemote,
                     true,
                     {}},
        RecoveryCase{"remoteNotFoundXiaomi",
                     Reason::remoteNotFound,
                     Step::remote,
                     Source::xiaomiRemote,
                     false,
                     {kHID}},
        RecoveryCase{"remoteNotFoundSiri",
                     Reason::remoteNotFound,
                     Step::remote,
                     Source::siriRemote,
                     false,
                     {kSiriOn, kHID}},
        RecoveryCase{"remoteNotFoundWeb",
                     Reason::remoteNotFound,
                     Step::remote,
                     Source::webRemote,
                     false,
                     {"disableWebRemoteConnection", "setWebRemoteState"}},
        RecoveryCase{"buttonNotReadyPhysical",
                     Reason::remoteButtonNotReady,
                     Step::remote,
                     Source::chromecastRemote,
                     false,
                     {kHID}},
        RecoveryCase{"controlsNotConfirmedPhone",
                     Reason::controlsNotConfirmed,
                     Step::controls,
                     Source::appleCompanion,
                     false,
                     {"setPhoneRemoteState(unavailable)"}},
        RecoveryCase{"noOutputDevice",
                     Reason::audioNoOutputDevice,
                     Step::audio,
                     Source::xiaomiRemote,
                     false,
                     {"refreshAudioDevices"}},
        RecoveryCase{"selectedDeviceMissing",
                     Reason::audioSelectedDeviceMissing,
                     Step::audio,
                     Source::xiaomiRemote,
                     false,
                     {"refreshAudioDevices"}},
        RecoveryCase{"outputNotReady",
                     Reason::audioOutputNotReady,
                     Step::audio,
                     Source::xiaomiRemote,
                     false,
                     {"applyAudioSettings(onboarding_recovery)"}},
        RecoveryCase{"componentMissing",
                     Reason::voiceComponentMissing,
                     Step::voiceTest,
                     Source::siriRemote,
                     false,
                     {"installSiriRemoteComponent(onboarding)", kReset}},
        RecoveryCase{"noSamplesSiri",
                     Reason::voiceNoSamples,
                     Step::voiceTest,
                     Source::siriRemote,
                     false,
                     {kSiriOn, kVoiceRetry, kReset}},
        RecoveryCase{"deliveryFailedXiaomi",
                     Reason::voiceAudioDeliveryFailed,
                     Step::voiceTest,
                     Source::xiaomiRemote,
                     false,
                     {kVoiceRetry, kReset}},
        RecoveryCase{"notStartedSiri",
                     Reason::voiceSessionNotStarted,
                     Step::voiceTest,
                     Source::siriRemote,
                     false,
                     {kSiriOn, kReset}},
        RecoveryCase{"authorizationSiri",
                     Reason::voiceAuthorizationRequired,
                     Step::voiceTest,
                     Source::siriRemote,
                     false,
                     {kSiriOn, kReset}},
        // Not one of the four that switch the Siri Remote on first.
        RecoveryCase{"notEndedSiri",
                     Reason::voiceSessionNotEnded,
                     Step::voiceTest,
                     Source::siriRemote,
                     false,
                     {kReset}},
        RecoveryCase{"manualInput",
                     Reason::voiceManualInput,
                     Step::voiceTest,
                     Source::xiaomiRemote,
                     false,
                     {kReset}},
        RecoveryCase{"noTranscript",
                     Reason::voiceNoTranscript,
                     Step::voiceTest,
                     Source::xiaomiRemote,
                     false,
                     {kReset}},
        RecoveryCase{"targetNotReady",
                     Reason::voiceInputTargetNotReady,
                     Step::voiceTest,
                     Source::xiaomiRemote,
                     false,
                     {kReset}},
        RecoveryCase{"focusLost",
                     Reason::voiceInputTargetFocusLost,
                     Step::voiceTest,
                     Source::xiaomiRemote,
                     false,
                     {kReset}},
        RecoveryCase{"noCommit",
                     Reason::voiceExternalToolNoCommit,
                     Step::voiceTest,
                     Source::webRemote,
                     false,
                     {kReset}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnboardingRecovery, theComponentsInstallBeginsTheSiriRemotesTrialFirst) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::siriRemote);
  window.settings->onboarding().setOnboardingStep(Step::voiceTest);
  ASSERT_EQ(window.settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), std::nullopt);
  window.controller->performRecovery(Reason::voiceComponentMissing);
  EXPECT_NE(window.settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), std::nullopt);
}

TEST(OnboardingRecovery, theVoiceRetryClearsTheVoiceTestAndKeepsCountingAttempts) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.settings->onboarding().setOnboardingStep(Step::voiceTest);
  window.arrange([](OnboardingControllerState& state) {
    state.voiceSessionStarted = true;
    state.voiceAttempt.attemptID = 4;
    state.voiceAttempt.phase = FirstUseVoiceAttemptPhase::failed;
  });
  window.controller->performRecovery(Reason::voiceNoSamples);
  EXPECT_FALSE(window.controller->state().voiceSessionStarted);
  EXPECT_EQ(window.controller->state().voiceAttempt.phase, FirstUseVoiceAttemptPhase::idle);
  EXPECT_EQ(window.controller->state().voiceAttempt.attemptID, 4);
}

// ---- The step the complete page falls back to ----

struct RederivationCase {
  const char* name;
  Source source;
  bool bluetooth, inputMonitoring, accessibility, connected, audioReady;
  Step expected;
};

class OnboardingRederivation : public testing::TestWithParam<RederivationCase> {};

TEST_P(OnboardingRederivation, theRegressedReadinessMovesTheStepBack) {
  const RederivationCase& row = GetParam();
  Window window;
  window.settings->onboarding().setOnboardingControlSource(row.source);
  window.settings->onboarding().setOnboardingStep(Step::complete);
  grantPermissions(window, row.bluetooth, row.inputMonitoring, row.accessibility);
  if (row.connected) {
    window.coordinator.connectedSources.insert(row.source);
  }
  window.coordinator.devices = std::vector{kBlackHole};
  window.settings->voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
  window.coordinator.audioReady = row.audioReady;

  window.controller->performRecovery(Reason::completeRuntimeRegressed);

  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), row.expected);
  EXPECT_EQ(retries(*window.settings), Calls{"complete complete.runtime_regressed"});
  EXPECT_TRUE(window.coordinator.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnboardingRederivation,
    testing::Values(RederivationCase{"outputNotReady", Source::xiaomiRemote, true, true, true, true,
                                     false, Step::audio},
                    RederivationCase{"permissionMissing", Source::xiaomiRemote, true, false, true,
                                     true, false, Step::permissions},
                    RederivationCase{"notConnected", Source::xiaomiRemote, true, true, true, false,
                                     true, Step::remote},
                    RederivationCase{"nothingRegressed", Source::xiaomiRemote, true, true, true,
                                     true, true, Step::complete},
                    // The web remote's output starts when a voice session needs it.
                    RederivationCase{"onDemandOutput", Source::webRemote, true, true, true, true,
                                     false, Step::complete}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnboardingRederivation, anInvalidSelectionGoesBackToWhereTheUserChoosesAgain) {
  // No remote and no method chosen: the method's step, which the store keeps as remote
  // availability; a remote with the phone's method: remote availability.
  const std::pair<OnboardingRemoteAvailability, OnboardingControlMethod> selections[] = {
      {OnboardingRemoteAvailability::noRemote, OnboardingControlMethod::unselected},
      {OnboardingRemoteAvailability::hasRemote, OnboardingControlMethod::iPhoneApp}};
  for (const auto& [availability, method] : selections) {
    SCOPED_TRACE(std::string(lumaro::toRaw(availability)));
    Window window;
    window.settings->onboarding().onboardingRemoteAvailability = availability;
    window.settings->onboarding().onboardingControlMethod = method;
    window.settings->onboarding().setOnboardingStep(Step::complete);
    window.controller->performRecovery(Reason::completeRuntimeRegressed);
    EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::remoteAvailability);
  }
}

// ---- The diagnostic report ----

// The value of `key` on the report's line "<key>=<value>", or none.
std::optional<std::string> reportValue(const std::string& report, std::string_view key) {
  const std::string prefix = "\n" + std::string(key) + "=";
  const auto at = report.find(prefix);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const auto start = at + prefix.size();
  return report.substr(start, report.find('\n', start) - start);
}

VoiceToolUserBinding binding(VoiceGestureMode gesture, VoiceToolBindingValidationState state) {
  return VoiceToolUserBinding{.tool = OnboardingVoiceTool::doubao,
                              .shortcut = VoiceKeyMode::function,
                              .gestureMode = gesture,
                              .source = VoiceToolBindingSource::documentedDefault,
                              .validationState = state,
                              .verifiedToolVersion = std::nullopt,
                              .verifiedAt = std::nullopt};
}

// The voice test failed for want of samples, on the Xiaomi remote.
void failVoiceTestWithoutSamples(Window& window) {
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.settings->onboarding().setOnboardingStep(Step::voiceTest);
  window.arrange([](OnboardingControllerState& state) {
    state.voiceAttempt.attemptID = 2;
    state.voiceAttempt.phase = FirstUseVoiceAttemptPhase::failed;
    state.voiceAttempt.result = FirstUseVoiceAttemptResult::noSamples;
  });
}

TEST(OnboardingDiagnosticReport, withAProbeNothingIsCopiedOrLogged) {
  OnboardingController::Options options;
  options.interactionProbe = std::make_shared<OnboardingInteractionProbe>();
  Window window(std::move(options));
  failVoiceTestWithoutSamples(window);
  lumaro::ScopedLogCapture log;
  window.controller->copyDiagnosticSummary("en");
  EXPECT_EQ(window.pasteboard.changeCount(), 0);
  EXPECT_TRUE(window.summaries.summaries.empty());
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING DIAGNOSTICS").empty());
}

TEST(OnboardingDiagnosticReport, theReportGoesToThePasteboardAndTheLog) {
  Window window;
  failVoiceTestWithoutSamples(window);
  window.coordinator.siriComponentState.helperPresent = true;
  lumaro::ScopedLogCapture log;
  window.controller->copyDiagnosticSummary("zh-Hans");

  const std::string report = window.roles().recovery.diagnosticSnapshot("zh-Hans").redactedText();
  EXPECT_EQ(window.pasteboard.plainText(), report);
  // Cleared, then given the report.
  EXPECT_EQ(window.pasteboard.changeCount(), 2);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING DIAGNOSTICS"),
            Calls{"ONBOARDING DIAGNOSTICS copied step=voiceTest failure=voice.no_samples "
                  "siri_remote_component_installed=false"});
  test::expectEveryLineFitsTheGrammar(log.lines(), "ONBOARDING DIAGNOSTICS");
  EXPECT_EQ(window.summaries.summaries,
            (std::vector<test::RecordingSummarySink::Summary>{{report, "ONBOARDING DIAGNOSTICS"}}));
  EXPECT_EQ(reportValue(report, "app_language"), "zh-Hans");
  EXPECT_EQ(reportValue(report, "failure"), "voice.no_samples");
}

TEST(OnboardingDiagnosticReport, aRefusedPasteboardIsNotReportedAsCopied) {
  Window window;
  failVoiceTestWithoutSamples(window);
  window.pasteboard.refusePuts(true);
  lumaro::ScopedLogCapture log;
  window.controller->copyDiagnosticSummary("en");
  EXPECT_EQ(window.pasteboard.plainText(), std::nullopt);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING DIAGNOSTICS"),
            Calls{"ONBOARDING DIAGNOSTICS copy_failed step=voiceTest failure=voice.no_samples "
                  "siri_remote_component_installed=false"});
  test::expectEveryLineFitsTheGrammar(log.lines(), "ONBOARDING DIAGNOSTICS");
  // The report still reaches the log, where support can read it.
  EXPECT_EQ(window.summaries.summaries.size(), 1U);
}

TEST(OnboardingDiagnosticReport, theSnapshotReadsTheStoresTheCoordinatorAndTheFactsOnly) {
  Window window;
  failVoiceTestWithoutSamples(window);
  window.systemFacts.processArchitecture = "x86_64";
  window.systemFacts.hardwareArchitecture = "arm64";
  window.systemFacts.systemVersion = "6.1.0";
  window.systemFacts.bundleInfo = {{"CFBundleShortVersionString", "1.4.0"},
                                   {"CFBundleVersion", int64_t{140}}};
  window.coordinator.bluetoothStatus =
      LocalizedMessage{"bluetooth.status.connected_named", {"客厅遥控器"}};
  window.coordinator.buttonStatus = LocalizedMessage{"button_mapping.status.enabled", {}};
  window.coordinator.status = LocalizedMessage{"audio.output.device_named", {"BlackHole 2ch"}};
  window.coordinator.siriComponentState = {true, true, true, true};
  window.coordinator.delivery.generation = 3;
  window.coordinator.outputSnapshot.pendingSamples = 160;
  window.settings->onboarding().verifiedVoiceToolBinding =
      binding(VoiceGestureMode::hold, VoiceToolBindingValidationState::verified);
  window.settings->onboarding().stagedVoiceToolBinding =
      binding(VoiceGestureMode::toggle, VoiceToolBindingValidationState::staged);
  window.settings->onboarding().recordFirstUseEvent(FirstUseEventKind::blocked, Step::voiceTest,
                                                    Reason::voiceNoSamples, 2, std::nullopt,
                                                    window.domain.clock.now());

  const FirstUseDiagnosticSnapshot snapshot = window.roles().recovery.diagnosticSnapshot("en");
  EXPECT_EQ(snapshot.appVersion, "1.4.0");
  // A build that is not text reads as unknown.
  EXPECT_EQ(snapshot.appBuild, "unknown");
  EXPECT_EQ(snapshot.systemMajorVersion, 6);
  // The build's own architecture, not the machine's.
  EXPECT_EQ(snapshot.architecture, "x86_64");
  // The keys of the messages, never their texts with the device's name.
  EXPECT_EQ(snapshot.bluetoothStatus, "bluetooth.status.connected_named");
  EXPECT_EQ(snapshot.buttonStatus, "button_mapping.status.enabled");
  EXPECT_EQ(snapshot.audioStatus, "audio.output.device_named");
  EXPECT_EQ(snapshot.events, window.settings->onboarding().firstUseEvents());
  EXPECT_EQ(snapshot.voiceAttempt.attemptID, 2);
  EXPECT_EQ(snapshot.voiceAttempt.audioDelivery.generation, 3);
  EXPECT_EQ(snapshot.voiceAttempt.audioDelivery.outputAtObservation.pendingSamples, 160);
  EXPECT_EQ(snapshot.generatedAt, window.domain.clock.now());
  EXPECT_EQ(snapshot.controlSource, Source::xiaomiRemote);

  const std::string report = snapshot.redactedText();
  EXPECT_EQ(reportValue(report, "architecture"), "x86_64");
  EXPECT_EQ(reportValue(report, "app_version"), "1.4.0");
  EXPECT_EQ(reportValue(report, "macos_major"), "6");
  // The staged binding is reported over the verified one.
  EXPECT_EQ(reportValue(report, "voice_gesture"), "toggle");
  EXPECT_EQ(reportValue(report, "voice_binding_validation"), "staged");
  EXPECT_EQ(reportValue(report, "siri_remote_component_installed"), "true");
  EXPECT_EQ(report.find("客厅"), std::string::npos);
  EXPECT_EQ(report.find("BlackHole 2ch"), std::string::npos);

  // Without a staged one, the verified one.
  window.settings->onboarding().stagedVoiceToolBinding = std::nullopt;
  EXPECT_EQ(reportValue(window.roles().recovery.diagnosticSnapshot("en").redactedText(),
                        "voice_binding_validation"),
            "verified");
}

TEST(OnboardingDiagnosticReport, missingVersionsReadUnknown) {
  Window window;
  const FirstUseDiagnosticSnapshot snapshot = window.roles().recovery.diagnosticSnapshot("en");
  EXPECT_EQ(snapshot.appVersion, "unknown");
  EXPECT_EQ(snapshot.appBuild, "unknown");
  EXPECT_EQ(snapshot.systemMajorVersion, 0);
  EXPECT_EQ(snapshot.voiceBinding, std::nullopt);
}

// A real logger in a temporary folder, its segment encrypted for the test's key.
class OnboardingDiagnosticReportLog : public testing::Test, public test::LoggerTest {};

TEST_F(OnboardingDiagnosticReportLog, thePythonReaderRebuildsThePasteboardsTextFromTheSegment) {
  auto logger = makeLogger(/*withKey=*/true);
  Window window;
  window.summarySink = logger.get();
  window.makeController();
  failVoiceTestWithoutSamples(window);
  window.systemFacts.processArchitecture = "x86_64";
  {
    lumaro::ScopedLogSink installed(*logger);
    window.controller->copyDiagnosticSummary("en");
  }
  logger->flush();

  const Calls messages = segmentMessages(firstSegment());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "ONBOARDING DIAGNOSTICS copied step=voiceTest failure=voice.no_samples "
                      "siri_remote_component_installed=false"),
            messages.end());

  lumaro::test::TemporaryFolder keys;
  const auto keyFile = keys / "recipient.key";
  std::ofstream(keyFile) << lumaro::toBase64(recipient_.rawRepresentation()) << "\n";
  const auto script = lumaro::test::sourceRoot() /
                      "tests/Kestrune/onboarding_controller/diagnostic_report_from_log.py";
  const std::string rebuilt =
      lumaro::test::commandOutput("python3 '" + script.string() + "' '" + keyFile.string() + "' '" +
                                  firstSegment().string() + "' 2>&1");
  const std::optional<std::string> copied = window.pasteboard.plainText();
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(rebuilt, *copied);
  EXPECT_EQ(reportValue(rebuilt, "architecture"), "x86_64");
}

}  // namespace
}  // namespace kestrune::recovery_tests
