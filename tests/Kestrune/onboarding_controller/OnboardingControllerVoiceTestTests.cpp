// The voice test on a simulated Mac and virtual time: an attempt from the press to its verdict,
// the transcript editor's focus over it, the wait for the voice tool's text, what is recorded of
// the verdict, the voice tool's confirmations and the first-use events of a changing failure.
// Every attempt, verdict and focus line the tests write is checked against the lines' grammar.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"
#include "tests/support/onboarding_controller/OnboardingLogGrammar.h"

namespace kestrune {
namespace {

using Result = FirstUseVoiceAttemptResult;
using Phase = FirstUseVoiceAttemptPhase;
using Focus = OnboardingTranscriptFocusSnapshot;

constexpr Focus kReady{.editorMounted = true, .windowKey = true, .firstResponder = true};
constexpr Focus kWindowNotKey{.editorMounted = true, .windowKey = false, .firstResponder = true};
constexpr Focus kNotFirstResponder{
    .editorMounted = true, .windowKey = false, .firstResponder = false};

lumaro::Duration ms(std::int64_t milliseconds) {
  return lumaro::fromMilliseconds(milliseconds);
}

// A virtual output playing to the selected Dunsalo device, after an earlier session's 1000
// samples.
VirtualAudioOutputDiagnosticSnapshot readyOutput() {
  VirtualAudioOutputDiagnosticSnapshot output;
  output.selectedDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch;
  output.actualDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch;
  output.engineRunning = true;
  output.playerPlaying = true;
  output.boundToSelectedDevice = true;
  output.counters.scheduledSamples = 1000;
  output.counters.playedSamples = 1000;
  return output;
}

std::string grammarVerdict(const std::vector<std::string>& lines) {
  return test::onboardingLogGrammarVerdict(lines);
}

class VoiceTest : public ::testing::Test {
 protected:
  VoiceTest() {
    window.settings->onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
    window.settings->onboarding().setOnboardingStep(OnboardingStep::voiceTest);
    window.coordinator.voiceSource = UsageEventSource::bluetoothRemote;
    window.coordinator.physicalVoiceSource = OnboardingControlSource::xiaomiRemote;
    controller().updateTranscriptFocus(kReady);
    play(16000, 16000, 0);
    log.clear();
  }

  void TearDown() override { expectEveryVoiceTestLineMatchesItsGrammar(); }

  OnboardingController& controller() { return *window.controller; }
  const OnboardingControllerState& state() { return window.controller->state(); }
  const FirstUseVoiceAttemptDiagnostic& attempt() { return state().voiceAttempt; }

  // The coordinator's delivery record of session 7 with `received` samples, and the output now
  // with `played` of them played and `pending` still to play.
  void play(std::int64_t received, std::int64_t played, std::int64_t pending) {
    VoiceAudioDeliveryDiagnostic delivery;
    delivery.generation = 7;
    delivery.source = "bluetooth_remote";
    delivery.route = VoiceAudioDeliveryRoute::virtualAudioDirect;
    delivery.sessionEnded = true;
    delivery.receivedBatches = received / 1600;
    delivery.receivedSamples = received;
    delivery.outputAtStart = readyOutput();
    delivery.countersAtStart = readyOutput().counters;
    window.coordinator.delivery = delivery;
    VirtualAudioOutputDiagnosticSnapshot now = readyOutput();
    now.counters.scheduledSamples += played + pending;
    now.counters.playedSamples += played;
    now.pendingSamples = pending;
    window.coordinator.outputSnapshot = now;
  }

  void press() { window.roles().voiceTest.beginVoiceAttempt("bluetooth_remote"); }
  void samples() {
    window.coordinator.samplesReceived = true;
    window.roles().voiceTest.voiceSamplesReceivedChanged(true);
  }
  void release() { window.roles().voiceTest.endVoiceAttempt(); }
  // Text the voice tool inserts, and text typed on the keyboard.
  void toolTypes(const std::string& text) {
    window.hardwareKeyDown = false;
    controller().setTranscript(text);
  }
  void userTypes(const std::string& text) {
    window.hardwareKeyDown = true;
    controller().setTranscript(text);
    window.hardwareKeyDown = false;
  }
  void advance(std::int64_t milliseconds) { window.queue.advance(ms(milliseconds)); }

  std::vector<std::string> terminalLines() const {
    return log.linesStartingWith("ONBOARDING VOICE_ATTEMPT terminal");
  }
  // The first-use events other than the steps entered, as "kind|step|failure|attempt|result".
  std::vector<std::string> recordedEvents() const {
    std::vector<std::string> signatures;
    for (const FirstUseEvent& event : window.settings->onboarding().firstUseEvents()) {
      if (event.kind != FirstUseEventKind::entered) {
        signatures.push_back(event.deduplicationSignature());
      }
    }
    return signatures;
  }
  std::vector<PublicDiagnosticEvent::Fields> voiceTestEvents() const {
    std::vector<PublicDiagnosticEvent::Fields> events;
    for (const PublicDiagnosticEvent& event : window.domain.events.events) {
      if (event.fields().action == "voice_test") {
        events.push_back(event.fields());
      }
    }
    return events;
  }

  // The started, terminal and TRANSCRIPT_TARGET lines against their templates.
  void expectEveryVoiceTestLineMatchesItsGrammar() const {
    std::vector<std::string> checked;
    for (const std::string& line : log.lines()) {
      if (line.starts_with("ONBOARDING VOICE_ATTEMPT") ||
          line.starts_with("ONBOARDING TRANSCRIPT_TARGET")) {
        checked.push_back(line);
      }
    }
    EXPECT_EQ(grammarVerdict(checked), "matched " + std::to_string(checked.size()) + "\n");
  }

  test::OnboardingControllerFixture window;
  lumaro::ScopedLogCapture log;
};

TEST_F(VoiceTest, aPressStartsAnAttemptFromWhatItFinds) {
  window.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  controller().setExternalToolMicrophoneConfirmed(true);
  controller().setExternalToolGlobalVoiceConfirmed(true);
  userTypes("left over");
  press();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOICE_ATTEMPT started"),
            std::vector<std::string>{
                "ONBOARDING VOICE_ATTEMPT started attempt=1 trigger_path=bluetooth_remote "
                "trigger_ready=true editor_mounted=true window_key=true first_responder=true "
                "external_microphone_observable=false external_microphone_user_confirmed=true "
                "audio_generation=7 audio_selected=dunsalo_2ch audio_actual=dunsalo_2ch "
                "audio_bound=true"});
  EXPECT_EQ(attempt().phase, Phase::recording);
  EXPECT_TRUE(attempt().externalToolGlobalVoiceApplicable);
  EXPECT_TRUE(attempt().externalToolGlobalVoiceUserConfirmed);
  EXPECT_FALSE(attempt().externalToolVoiceKeyUserConfirmed);
  EXPECT_EQ(state().transcript, "") << "the editor starts empty";
  EXPECT_TRUE(state().voiceSessionStarted);
  EXPECT_FALSE(state().manualTranscriptInputObserved);

  window.queue.advance(ms(120));
  samples();
  window.queue.advance(ms(300));
  samples();
  EXPECT_EQ(attempt().firstSampleLatencyMilliseconds, 120) << "the first samples only";
}

TEST_F(VoiceTest, aReleaseWithoutSamplesFailsAtOnceAndIsRecordedOnce) {
  press();
  advance(640);
  release();

  EXPECT_EQ(attempt().phase, Phase::failed);
  EXPECT_EQ(attempt().result, Result::noSamples);
  EXPECT_EQ(window.queue.pendingCount(), 0u) << "no transcript is awaited";
  ASSERT_EQ(terminalLines().size(), 1u);
  const std::string line = terminalLines().front();
  EXPECT_TRUE(line.starts_with(
      "ONBOARDING VOICE_ATTEMPT terminal attempt=1 result=no_samples "
      "observed_failure=audio_samples_not_received probable_cause=no_samples "
      "probable_cause_confirmed=true boundary=lumaro_observable_state audio_generation="))
      << line;
  EXPECT_TRUE(
      line.ends_with("first_sample_latency_ms=unavailable session_duration_ms=640 "
                     "session_under_1s=true transcript_wait_ms=0"))
      << line;
  EXPECT_EQ(recordedEvents(),
            std::vector<std::string>{"blocked|voiceTest|voice.no_samples|1|no_samples"});
  EXPECT_EQ(state().lastRecordedFailure, FirstUseFailureReason::voiceNoSamples);
  ASSERT_EQ(voiceTestEvents().size(), 1u);
  const PublicDiagnosticEvent::Fields event = voiceTestEvents().front();
  EXPECT_EQ(event.operationID, "onboarding_voice_1");
  EXPECT_EQ(event.component, "onboarding");
  EXPECT_EQ(event.phase, "completed");
  EXPECT_EQ(event.result, "failed");
  EXPECT_EQ(event.reason, "no_samples");
  EXPECT_EQ(event.elapsedMS, 640);
  EXPECT_EQ(event.source, "onboarding");
  EXPECT_EQ(event.voiceTool, "unselected");

  // The transcript appearing just as a late check fires finds the attempt judged.
  window.roles().voiceTest.finishVoiceAttempt(Result::passed);
  toolTypes("late");
  advance(5000);
  EXPECT_EQ(attempt().result, Result::noSamples);
  EXPECT_EQ(terminalLines().size(), 1u);
  EXPECT_EQ(recordedEvents().size(), 1u);
  EXPECT_EQ(voiceTestEvents().size(), 1u);
}

TEST_F(VoiceTest, aKeyTypedByHandEndsTheAttemptAsManualInput) {
  // During the recording the release judges it, whatever else arrived.
  press();
  samples();
  toolTypes("hello");
  userTypes("hello!");
  EXPECT_EQ(log.linesStartingWith("ONBOARDING TRANSCRIPT manual_keyboard_input=true").size(), 1u);
  EXPECT_EQ(attempt().phase, Phase::recording);
  release();
  EXPECT_EQ(attempt().result, Result::manualInput);

  // While the transcript is awaited it ends the attempt at once.
  press();
  samples();
  release();
  ASSERT_EQ(attempt().phase, Phase::awaitingTranscript);
  userTypes("x");
  EXPECT_EQ(attempt().phase, Phase::failed);
  EXPECT_EQ(attempt().result, Result::manualInput);
  EXPECT_EQ(recordedEvents(),
            (std::vector<std::string>{"blocked|voiceTest|voice.manual_input|1|manual_input",
                                      "blocked|voiceTest|voice.manual_input|2|manual_input"}));
}

TEST_F(VoiceTest, textTheToolPostsIsNeverTypedByHand) {
  press();
  samples();
  release();
  toolTypes("hello");
  EXPECT_FALSE(state().manualTranscriptInputObserved);
  EXPECT_EQ(attempt().result, Result::passed);
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING TRANSCRIPT manual_keyboard_input").empty());
}

TEST_F(VoiceTest, anEditorNotReadyAtThePressIsFocusedAndJudgedNotReadyAtTheDeadline) {
  controller().updateTranscriptFocus(kWindowNotKey);
  const std::int64_t requestsBefore = state().transcriptFocusRequest;
  press();
  EXPECT_EQ(state().transcriptFocusRequest, requestsBefore + 1);
  EXPECT_FALSE(attempt().triggerReady);
  controller().updateTranscriptFocus(kReady);
  samples();
  toolTypes("hello");
  release();
  advance(2999);
  EXPECT_EQ(attempt().phase, Phase::awaitingTranscript) << "delivered text waits all the same";
  advance(1);
  EXPECT_EQ(attempt().result, Result::inputTargetNotReady);
  EXPECT_EQ(attempt().transcriptWaitMilliseconds, 3000);
}

TEST_F(VoiceTest, theWindowLosingKeyStatusIsOneLossUntilItReturns) {
  press();
  advance(100);
  controller().updateTranscriptFocus(kWindowNotKey);
  controller().updateTranscriptFocus(kWindowNotKey);
  advance(400);
  controller().updateTranscriptFocus(kNotFirstResponder);
  EXPECT_TRUE(attempt().focusLost);
  EXPECT_TRUE(attempt().focusWindowNotKey);
  EXPECT_TRUE(attempt().focusFirstResponderChanged);
  EXPECT_FALSE(attempt().focusEditorUnmounted);
  EXPECT_EQ(attempt().focusLossCount, 1) << "a second not-ready snapshot is the same loss";
  EXPECT_EQ(attempt().firstFocusLossLatencyMilliseconds, 100);
  EXPECT_FALSE(attempt().focusRecovered);

  advance(834);
  controller().updateTranscriptFocus(kReady);
  EXPECT_EQ(attempt().totalFocusLossMilliseconds, 1234);
  EXPECT_TRUE(attempt().focusRecovered);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING TRANSCRIPT_TARGET"),
            (std::vector<std::string>{
                "ONBOARDING TRANSCRIPT_TARGET attempt=1 phase=recording mounted=true "
                "window_key=false first_responder=true ready=false loss_count=1",
                "ONBOARDING TRANSCRIPT_TARGET attempt=1 phase=recording mounted=true "
                "window_key=false first_responder=false ready=false loss_count=1",
                "ONBOARDING TRANSCRIPT_TARGET attempt=1 phase=recording mounted=true "
                "window_key=true first_responder=true ready=true loss_count=1"}))
      << "the repeated snapshot writes no line";
}

TEST_F(VoiceTest, aLossOutsideAnAttemptIsNoLoss) {
  controller().updateTranscriptFocus(kWindowNotKey);
  EXPECT_FALSE(state().transcriptWindowKey);
  EXPECT_FALSE(attempt().focusLost);
  EXPECT_EQ(attempt().focusLossCount, 0);
}

TEST_F(VoiceTest, aRunningLossIsCountedUpToTheVerdict) {
  press();
  samples();
  release();
  advance(1000);
  controller().updateTranscriptFocus(kWindowNotKey);
  advance(2000);
  EXPECT_EQ(attempt().result, Result::inputTargetFocusLost);
  EXPECT_EQ(attempt().focusReadyAtDeadline, false);
  EXPECT_EQ(attempt().totalFocusLossMilliseconds, 2000);
  EXPECT_TRUE(attempt().focusReadyAtEnd) << "as it was at the release";
}

TEST_F(VoiceTest, aToolThatClearsTheEditorAtReleaseGetsItsTextBack) {
  press();
  samples();
  toolTypes("hello");
  release();
  toolTypes("");
  advance(49);
  EXPECT_EQ(state().transcript, "");
  advance(1);
  EXPECT_EQ(state().transcript, "hello");
  EXPECT_EQ(log.linesStartingWith("ONBOARDING TRANSCRIPT restored"),
            std::vector<std::string>{
                "ONBOARDING TRANSCRIPT restored_after_voice_release=true source=voice_candidate"});
  EXPECT_EQ(attempt().result, Result::passed) << "delivered: passed at once";
  EXPECT_EQ(attempt().transcriptWaitMilliseconds, 50);
  advance(3000);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING TRANSCRIPT restored").size(), 1u);
}

TEST_F(VoiceTest, textAfterTheReleaseWaitsForTheVoiceToFinishPlaying) {
  struct PlayingCase {
    const char* name;
    // When the last samples have played, after the text appeared; none: never.
    std::optional<std::int64_t> playedAfter;
    Result result;
    std::int64_t judgedAt;
  };
  const PlayingCase cases[] = {
      {"played before the second re-check", 150, Result::passed, 200},
      {"played before the third re-check", 499, Result::passed, 500},
      {"still playing at the deadline", std::nullopt, Result::audioDeliveryFailed, 3000},
  };
  for (const PlayingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t verdictsBefore = terminalLines().size();
    press();
    samples();
    play(16000, 12800, 3200);
    release();
    toolTypes("hello");
    ASSERT_EQ(attempt().phase, Phase::awaitingTranscript);
    std::int64_t elapsed = 0;
    if (c.playedAfter) {
      advance(*c.playedAfter);
      elapsed = *c.playedAfter;
      play(16000, 16000, 0);
    }
    advance(c.judgedAt - 1 - elapsed);
    EXPECT_EQ(attempt().phase, Phase::awaitingTranscript);
    advance(1);
    EXPECT_EQ(attempt().result, c.result);
    advance(3000);
    EXPECT_EQ(terminalLines().size(), verdictsBefore + 1);
    play(16000, 16000, 0);
  }
}

TEST_F(VoiceTest, textPresentAtTheReleaseIsJudgedAtTheDeadline) {
  press();
  samples();
  toolTypes("hello");
  release();
  advance(2999);
  EXPECT_EQ(attempt().phase, Phase::awaitingTranscript);
  advance(1);
  EXPECT_EQ(attempt().result, Result::passed);
}

TEST_F(VoiceTest, theDeadlineJudgesWhatItFinds) {
  struct DeadlineCase {
    const char* name;
    std::string text;
    std::int64_t pending;
    Focus focus;
    Result result;
    const char* probableCause;
  };
  const DeadlineCase cases[] = {
      {"text, voice still playing", "hello", 3200, kReady, Result::audioDeliveryFailed,
       "audio_playback_pending"},
      {"no text, delivered, ready", "", 0, kReady, Result::externalToolNoCommit,
       "external_tool_voice_key_not_confirmed"},
      {"no text, delivered, not ready", "", 0, kWindowNotKey, Result::inputTargetFocusLost,
       "input_target_focus_lost"},
  };
  for (const DeadlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t verdictsBefore = terminalLines().size();
    controller().updateTranscriptFocus(kReady);
    press();
    samples();
    toolTypes(c.text);
    play(16000, 16000 - c.pending, c.pending);
    release();
    controller().updateTranscriptFocus(c.focus);
    advance(3000);
    EXPECT_EQ(attempt().result, c.result);
    EXPECT_EQ(attempt().probableCause(), c.probableCause);
    EXPECT_EQ(attempt().focusReadyAtDeadline, c.focus.ready());
    ASSERT_EQ(terminalLines().size(), verdictsBefore + 1);
    EXPECT_NE(terminalLines().back().find(std::string(" probable_cause=") + c.probableCause),
              std::string::npos);
    play(16000, 16000, 0);
  }
}

TEST_F(VoiceTest, aSecondPressLeavesTheFirstDeadlineIdle) {
  press();
  samples();
  release();
  advance(2000);
  press();
  advance(1000);
  EXPECT_EQ(attempt().attemptID, 2);
  EXPECT_EQ(attempt().phase, Phase::recording);
  EXPECT_TRUE(terminalLines().empty()) << "the first attempt is abandoned without a verdict";
  samples();
  release();
  advance(3000);
  EXPECT_EQ(terminalLines().size(), 1u);
  EXPECT_EQ(attempt().result, Result::externalToolNoCommit);
}

TEST_F(VoiceTest, checksStillPendingWhenTheWindowClosesDoNothing) {
  press();
  samples();
  toolTypes("hello");
  play(16000, 12800, 3200);
  release();
  toolTypes("");
  ASSERT_GT(window.queue.pendingCount(), 0u);
  window.controller.reset();
  advance(5000);
  EXPECT_TRUE(terminalLines().empty());
}

TEST_F(VoiceTest, aResetKeepsCountingAttempts) {
  press();
  release();
  press();
  samples();
  toolTypes("hello");
  window.roles().voiceTest.resetVoiceTestForRetry();
  EXPECT_EQ(attempt().phase, Phase::idle);
  EXPECT_EQ(attempt().triggerPath, "none");
  EXPECT_EQ(attempt().externalToolExpectedVoiceKey, "fn_hold");
  EXPECT_EQ(state().transcript, "");
  EXPECT_FALSE(state().voiceSessionStarted);
  EXPECT_FALSE(state().lastRecordedFailure);
  press();
  EXPECT_EQ(attempt().attemptID, 3);
}

TEST_F(VoiceTest, aPassRecordsAPassedEventAndClearsTheFailure) {
  press();
  release();
  ASSERT_EQ(state().lastRecordedFailure, FirstUseFailureReason::voiceNoSamples);
  press();
  samples();
  advance(1500);
  release();
  advance(300);
  toolTypes("hello");
  EXPECT_EQ(attempt().phase, Phase::passed);
  EXPECT_FALSE(state().lastRecordedFailure);
  EXPECT_EQ(recordedEvents().back(), "passed|voiceTest|none|2|passed");
  const PublicDiagnosticEvent::Fields event = voiceTestEvents().back();
  EXPECT_EQ(event.operationID, "onboarding_voice_2");
  EXPECT_EQ(event.result, "passed");
  EXPECT_EQ(event.reason, "passed");
  EXPECT_EQ(event.elapsedMS, 1800);
  EXPECT_EQ(event.receivedSamples, 16000);
  EXPECT_EQ(event.playedSamples, 16000) << "counted since the session's start";
  EXPECT_TRUE(controller().canContinue());
}

TEST_F(VoiceTest, aMelraAttemptIsRecordedWithoutAPublicEvent) {
  window.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::melra);
  press();
  release();
  EXPECT_EQ(recordedEvents(),
            std::vector<std::string>{"blocked|voiceTest|voice.no_samples|1|no_samples"});
  EXPECT_EQ(terminalLines().size(), 1u);
  EXPECT_TRUE(voiceTestEvents().empty());
}

TEST_F(VoiceTest, onlyVoiceOfTheChosenControlCountsAsSamples) {
  press();
  window.coordinator.voiceSource = UsageEventSource::webRemote;
  samples();
  EXPECT_FALSE(state().voiceSamplesReceived);
  window.coordinator.voiceSource = UsageEventSource::bluetoothRemote;
  window.settings->onboarding().setOnboardingStep(OnboardingStep::controls);
  samples();
  EXPECT_FALSE(state().voiceSamplesReceived) << "only on the voice-test step";
}

TEST(OnboardingVoiceTestLogGrammar, refusesLinesOffTheirTemplates) {
  const std::string target =
      "ONBOARDING TRANSCRIPT_TARGET attempt=1 phase=recording mounted=true window_key=true "
      "first_responder=true ready=true loss_count=0";
  EXPECT_EQ(grammarVerdict({target}), "matched 1\n");
  const std::vector<std::string> planted = {
      target + " ",
      "ONBOARDING TRANSCRIPT_TARGET attempt=1 phase=recording mounted=true window_key=false "
      "first_responder=true ready=true loss_count=0",
      "ONBOARDING VOICE_ATTEMPT started attempt=1 trigger_path=bluetooth_remote",
      "ONBOARDING VOICE_ATTEMPT ended attempt=1",
  };
  for (const std::string& line : planted) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(grammarVerdict({line}).starts_with("matched"));
  }
}

TEST(OnboardingVoiceSource, theChosenControlAcceptsItsOwnVoice) {
  using Source = OnboardingControlSource;
  using Voice = UsageEventSource;
  struct AcceptCase {
    Source chosen;
    std::optional<Voice> voice;
    std::optional<Source> activePhysical;
    XiaomiRemoteModel selectedModel;
    bool accepted;
  };
  const AcceptCase cases[] = {
      {Source::xiaomiRemote, std::nullopt, Source::xiaomiRemote, XiaomiRemoteModel::rc001, false},
      {Source::xiaomiRemote, Voice::bluetoothRemote, Source::xiaomiRemote,
       XiaomiRemoteModel::chromecastVoiceRemote, true},
      {Source::xiaomiRemote, Voice::bluetoothRemote, std::nullopt, XiaomiRemoteModel::rc003, true},
      {Source::xiaomiRemote, Voice::bluetoothRemote, Source::chromecastRemote,
       XiaomiRemoteModel::chromecastVoiceRemote, false},
      {Source::xiaomiRemote, Voice::webRemote, Source::xiaomiRemote, XiaomiRemoteModel::rc001,
       false},
      {Source::chromecastRemote, Voice::bluetoothRemote, std::nullopt,
       XiaomiRemoteModel::chromecastVoiceRemote, true},
      {Source::siriRemote, Voice::bluetoothRemote, std::nullopt, XiaomiRemoteModel::rc001, false},
      {Source::appleCompanion, Voice::nearbyPhone, std::nullopt, XiaomiRemoteModel::rc001, true},
      {Source::appleCompanion, Voice::webRemote, std::nullopt, XiaomiRemoteModel::rc001, false},
      {Source::webRemote, Voice::webRemote, std::nullopt, XiaomiRemoteModel::rc001, true},
      {Source::unselected, Voice::bluetoothRemote, Source::xiaomiRemote, XiaomiRemoteModel::rc001,
       false},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.chosen)) + " " +
                 (c.voice ? std::string(lumaro::toRaw(*c.voice)) : "no voice"));
    test::OnboardingControllerFixture window;
    window.settings->profiles().remoteDeviceProfiles =
        std::vector{test::remoteProfile(1, c.selectedModel)};
    window.settings->profiles().selectedRemoteProfileID = test::profileUuid(1);
    window.settings->onboarding().setOnboardingControlSource(c.chosen);
    window.coordinator.physicalVoiceSource = c.activePhysical;
    EXPECT_EQ(window.roles().remoteInputs.selectedControlAcceptsVoice(c.voice), c.accepted);
  }
}

TEST(OnboardingVoiceSource, aSiriRemoteMustBeOfTheStoredGeneration) {
  using Generation = OnboardingAppleRemoteGeneration;
  struct GenerationCase {
    std::optional<Generation> stored;
    XiaomiRemoteModel model;
    bool matches;
  };
  const GenerationCase cases[] = {
      {std::nullopt, XiaomiRemoteModel::appleSiriRemoteA2540, true},
      {std::nullopt, XiaomiRemoteModel::appleSiriRemoteA2854, true},
      {Generation::generation6, XiaomiRemoteModel::appleSiriRemoteA2540, true},
      {Generation::generation6, XiaomiRemoteModel::appleSiriRemoteA2854, false},
      {Generation::generation7, XiaomiRemoteModel::appleSiriRemoteA2854, true},
      {Generation::generation7, XiaomiRemoteModel::rc001, false},
  };
  for (const GenerationCase& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.model));
    test::OnboardingControllerFixture window;
    window.settings->profiles().remoteDeviceProfiles = std::vector{test::remoteProfile(1, c.model)};
    window.settings->profiles().selectedRemoteProfileID = test::profileUuid(1);
    window.settings->onboarding().setOnboardingControlSource(OnboardingControlSource::siriRemote);
    window.settings->onboarding().onboardingAppleRemoteGeneration = c.stored;
    EXPECT_EQ(window.roles().remoteInputs.selectedPhysicalRemoteProfileMatchesSource(), c.matches);
  }
  test::OnboardingControllerFixture window;
  window.settings->onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  window.settings->profiles().selectedRemoteProfileID = std::nullopt;
  EXPECT_FALSE(window.roles().remoteInputs.selectedPhysicalRemoteProfileMatchesSource())
      << "no selected remote";
}

TEST_F(VoiceTest, changingTheToolVoidsEveryConfirmation) {
  window.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  window.roles().toolConfirmations.onboardingVoiceToolChanged();
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING EXTERNAL_").empty()) << "none was given";

  controller().setExternalToolVoiceKeyConfirmed(true);
  controller().setExternalToolGlobalVoiceConfirmed(true);
  controller().setExternalToolMicrophoneConfirmed(true);
  controller().setExternalToolMicrophoneConfirmed(true);
  log.clear();
  window.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::typeless);
  window.roles().toolConfirmations.onboardingVoiceToolChanged();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING EXTERNAL_"),
            (std::vector<std::string>{
                "ONBOARDING EXTERNAL_VOICE_KEY_CONFIRMATION reset reason=voice_tool_changed",
                "ONBOARDING EXTERNAL_VOICE_KEY_CONFIRMATION source=user confirmed=false "
                "tool=typeless expected=fn_toggle",
                "ONBOARDING EXTERNAL_GLOBAL_VOICE_CONFIRMATION reset reason=voice_tool_changed",
                "ONBOARDING EXTERNAL_GLOBAL_VOICE_CONFIRMATION source=user confirmed=false "
                "tool=typeless applicable=false",
                "ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION reset reason=voice_tool_changed",
                "ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION source=user confirmed=false "
                "tool=typeless expected_device=unavailable"}));
  EXPECT_FALSE(state().externalToolVoiceKeyConfirmed || state().externalToolGlobalVoiceConfirmed ||
               state().externalToolMicrophoneConfirmed);
}

TEST_F(VoiceTest, changingTheOutputVoidsOnlyTheMicrophoneConfirmation) {
  window.coordinator.devices = std::vector{
      AudioDeviceInfo{.id = 40,
                      .uid = std::string(kBlackHoleDeviceUID),
                      .name = std::string(kBlackHoleDeviceName)},
  };
  window.settings->voiceAudio().selectedAudioDeviceUID = std::string(kBlackHoleDeviceUID);
  controller().setExternalToolVoiceKeyConfirmed(true);
  controller().setExternalToolMicrophoneConfirmed(true);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING EXTERNAL_VOICE_KEY_CONFIRMATION"),
            std::vector<std::string>{"ONBOARDING EXTERNAL_VOICE_KEY_CONFIRMATION source=user "
                                     "confirmed=true tool=unselected expected=unresolved"})
      << "no tool, no plan";
  EXPECT_EQ(log.linesStartingWith("ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION").back(),
            "ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION source=user confirmed=true "
            "tool=unselected expected_device=blackhole_2ch");
  window.roles().toolConfirmations.selectedAudioDeviceChanged();
  EXPECT_TRUE(state().externalToolVoiceKeyConfirmed);
  EXPECT_FALSE(state().externalToolMicrophoneConfirmed);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION reset"),
            std::vector<std::string>{
                "ONBOARDING EXTERNAL_MICROPHONE_CONFIRMATION reset reason=audio_device_changed"});
}

TEST(OnboardingFailureTransitions, aChangingFailureOutsideTheVoiceTestIsRecorded) {
  test::OnboardingControllerFixture window;
  window.settings->onboarding().setOnboardingStep(OnboardingStep::permissions);
  OnboardingController& controller = *window.controller;
  using Reason = FirstUseFailureReason;
  for (const std::optional<Reason> reason :
       {std::optional<Reason>(), std::optional(Reason::bluetoothPermissionDenied),
        std::optional(Reason::bluetoothPermissionDenied),
        std::optional(Reason::inputMonitoringPermissionDenied), std::optional<Reason>()}) {
    window.roles().failureRecord.recordFailureTransition(reason);
  }
  std::vector<std::string> events;
  for (const FirstUseEvent& event : window.settings->onboarding().firstUseEvents()) {
    if (event.kind != FirstUseEventKind::entered) {
      events.push_back(event.deduplicationSignature());
    }
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "blocked|permissions|permission.bluetooth_denied|none|none",
                        "recovered|permissions|permission.bluetooth_denied|none|none",
                        "blocked|permissions|permission.input_monitoring_denied|none|none",
                        "recovered|permissions|permission.input_monitoring_denied|none|none",
                        "passed|permissions|none|none|none",
                    }));
  EXPECT_FALSE(controller.state().lastRecordedFailure);
}

TEST(OnboardingFailureTransitions, theVoiceTestRecordsOnlyWhatBlocksItsAttempts) {
  test::OnboardingControllerFixture window;
  window.settings->onboarding().setOnboardingStep(OnboardingStep::voiceTest);
  OnboardingFailureRecord& failures = window.roles().failureRecord;
  failures.recordFailureTransition(FirstUseFailureReason::voiceNoSamples);
  failures.recordFailureTransition(std::nullopt);
  failures.recordFailureTransition(FirstUseFailureReason::voiceComponentMissing);
  failures.recordFailureTransition(FirstUseFailureReason::voiceComponentMissing);
  std::vector<std::string> events;
  for (const FirstUseEvent& event : window.settings->onboarding().firstUseEvents()) {
    if (event.kind != FirstUseEventKind::entered) {
      events.push_back(event.deduplicationSignature());
    }
  }
  EXPECT_EQ(events,
            std::vector<std::string>{"blocked|voiceTest|voice.component_missing|none|none"});
  EXPECT_EQ(window.coordinator.calls,
            std::vector<std::string>{"logSiriRemoteComponentState(onboarding_voice_test, "
                                     "true)"});
  EXPECT_EQ(window.controller->state().lastRecordedFailure,
            FirstUseFailureReason::voiceComponentMissing);
}

}  // namespace
}  // namespace kestrune
