// Companion and Mac-microphone voice as the coordinator starts and ends it on the simulated host
// and virtual time: the admission and the start with their refusals, the wait for the output
// with the audio held meanwhile, the restart of a source that asked again while draining, the
// silent watch, the release of the output around a start; and the session's bookkeeping: the
// transcript archive's update, the internal actions and the input-source session kept for a
// held modifier key.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/VoiceKeySessionPreservationPolicy.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using lumaro_mac_remote_core::RemoteVoiceStartResult;
using Lines = std::vector<std::string>;
using Source = MobileVoiceSource;

class BridgeAppModelMobileVoiceTest : public ::testing::Test {
 protected:
  BridgeAppModelMobileVoiceTest() {
    bed.makeModel();
    bed.accessibility().setTrusted(true);
    bed.settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    // Started as far as the output's configuration asks, without the start-up's own one.
    bed.peer().markStarted();
  }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  VoiceRoad& voiceRoad() { return bed.roles().voiceRoad; }
  MobileVoiceLifecycleState& lifecycle() { return peer().companion().mobileVoiceLifecycle; }
  void settle() {
    for (int round = 0; round < 6; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  void configureOutput() {
    bool ready = false;
    bed.roles().audioPath.configureVirtualAudioOutput("test",
                                                      [&](bool configured) { ready = configured; });
    settle();
    ASSERT_TRUE(ready);
  }
  // Keeps the output's drains waiting on a batch the player holds, until virtual time runs out
  // their limit.
  void holdTheDrains() {
    bed.audioOutputEngines().stallPlayback(true);
    ASSERT_TRUE(bed.roles().audioPath.output().enqueue(std::vector<std::int16_t>(320, 1), 0));
  }
  Lines publicEvents() { return bed.publicEvents("voice"); }
  static bool hasFields(const std::string& event, std::initializer_list<const char*> fields) {
    for (const char* field : fields) {
      if (event.find(field) == std::string::npos) {
        return false;
      }
    }
    return true;
  }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelMobileVoiceTest, theWatchIsBusyWhileThePhoneStreams) {
  configureOutput();
  std::vector<bool> answers;
  voiceRoad().requestPhoneVoiceStart(Source::nearbyPhone,
                                     [&](bool started) { answers.push_back(started); });
  ASSERT_EQ(answers, std::vector{true});
  EXPECT_EQ(lifecycle().activeSource, Source::nearbyPhone);
  EXPECT_EQ(peer().companion().activeMobileVoiceOperationID, "mobile_voice_1");
  EXPECT_TRUE(peer().model().published().isStreaming.get());

  voiceRoad().requestPhoneVoiceStart(Source::nearbyWatch,
                                     [&](bool started) { answers.push_back(started); });
  EXPECT_EQ(voiceRoad().startPhoneVoice(Source::nearbyWatch), RemoteVoiceStartResult::busy);

  EXPECT_EQ(answers, (std::vector{true, false}));
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE started source=iphone",
                   "MOBILE VOICE start_rejected reason=busy requested=watch active=iphone "
                   "stopping=none",
                   "MOBILE VOICE start_rejected reason=busy requested=watch active=iphone"}));
  const Lines events = publicEvents();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_TRUE(hasFields(
      events[0], {"phase=started", "result=accepted", "reason=voice_start", "source=iphone"}))
      << events[0];
  EXPECT_TRUE(hasFields(events[1], {"operation_id=mobile_voice_2", "phase=rejected", "result=busy",
                                    "reason=busy", "source=watch"}))
      << events[1];
}

TEST_F(BridgeAppModelMobileVoiceTest, aWebStartWhileTheMacMicrophonePreparesIsRefusedSilently) {
  bed.roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::preparing(), false);
  std::vector<bool> answers;
  voiceRoad().requestPhoneVoiceStart(Source::web,
                                     [&](bool started) { answers.push_back(started); });
  EXPECT_EQ(answers, std::vector{false});
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(BridgeAppModelMobileVoiceTest, aKeyThatCannotBePressedAnswersUnavailableAndReleases) {
  bed.accessibility().setTrusted(false);
  EXPECT_EQ(voiceRoad().startPhoneVoice(Source::web), RemoteVoiceStartResult::unavailable);
  EXPECT_FALSE(voiceRoad().mobileVoiceActive());
  EXPECT_FALSE(peer().model().published().isStreaming.get());
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            Lines{"MOBILE VOICE start_rejected reason=function_key requested=web"});
  const Lines events = publicEvents();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_TRUE(hasFields(
      events[0], {"phase=failed", "result=failed", "reason=voice_key_press_failed", "source=web"}))
      << events[0];
  EXPECT_FALSE(peer().model().published().isAudioOutputReady.get())
      << "released with mobile_voice_function_key_failed";

  // The Mac microphone presses no key, so it starts without trust.
  EXPECT_EQ(voiceRoad().startPhoneVoice(Source::macMicrophone), RemoteVoiceStartResult::started);
  EXPECT_TRUE(bed.inputEvents().posts().empty());
}

TEST_F(BridgeAppModelMobileVoiceTest, audioWaitingForTheOutputPlaysAsOneBatchBeforeTheStop) {
  bed.audioOutputEngines().stallPlayback(true);
  std::vector<RemoteVoiceStartResult> answers;
  voiceRoad().requestPhoneVoiceStart(Source::web,
                                     [&](RemoteVoiceStartResult r) { answers.push_back(r); });
  ASSERT_EQ(answers, std::vector{RemoteVoiceStartResult::started});
  EXPECT_TRUE(peer().preroll().waitsFor(VoicePreroll::Road::companion, Source::web));
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>(100, 3), Source::web);
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>(60, -3), Source::web);
  voiceRoad().stopPhoneVoice(Source::web, "voice_stop");
  settle();
  // The player holds the batch until the drain's limit passes.
  bed.mainQueue().advance(std::chrono::seconds(1));
  settle();

  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::companion));
  EXPECT_FALSE(voiceRoad().mobileVoiceActive());
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE started source=web",
                   "MOBILE VOICE audio buffered_during_configuration source=web samples=100 "
                   "total=100",
                   "MOBILE VOICE audio buffered_during_configuration source=web samples=60 "
                   "total=160",
                   "MOBILE VOICE stop_deferred_until_audio_ready source=web",
                   "MOBILE VOICE flush_after_configuration source=web samples=160",
                   "MOBILE VOICE audio source=web batches=1 samples=160 nonzero=160 peak=3 rms=3 "
                   "accepted=true enqueue_failures=0 pending_buffers=1",
                   "MOBILE VOICE audio_summary source=web reason=voice_stop batches=1 "
                   "samples=160 nonzero=160 peak=3 rms=3 enqueue_failures=0 source_mismatches=0 "
                   "pending_buffers=1",
                   "MOBILE VOICE playback_stop phase=completed source=web completion=forced",
                   "MOBILE VOICE stopped source=web"}));
  EXPECT_EQ(log.linesStartingWith("SYSTEM AUDIO voice_start_recovery"),
            Lines{"SYSTEM AUDIO voice_start_recovery configured=pending suspended=false "
                  "reasons=none"});
}

TEST_F(BridgeAppModelMobileVoiceTest, aLateConfigurationOfAnEarlierStartChangesNothing) {
  peer().preroll().arm(VoicePreroll::Road::companion, Source::nearbyPhone);
  peer().finishMobileVoiceConfiguration(Source::nearbyWatch, true);
  EXPECT_TRUE(peer().preroll().waitsFor(VoicePreroll::Road::companion, Source::nearbyPhone));
}

TEST_F(BridgeAppModelMobileVoiceTest, theWatchStartsAgainOnceItsDrainEnds) {
  configureOutput();
  ASSERT_EQ(voiceRoad().startPhoneVoice(Source::nearbyWatch), RemoteVoiceStartResult::started);
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>(160, 2), Source::nearbyWatch);
  holdTheDrains();
  voiceRoad().stopPhoneVoice(Source::nearbyWatch, "voice_stop");
  std::vector<bool> restart;
  voiceRoad().requestPhoneVoiceStart(Source::nearbyWatch,
                                     [&](bool started) { restart.push_back(started); });
  std::vector<bool> further;
  voiceRoad().requestPhoneVoiceStart(Source::nearbyWatch,
                                     [&](bool started) { further.push_back(started); });
  EXPECT_EQ(further, std::vector{false});
  EXPECT_TRUE(restart.empty());
  log.clear();

  // The drain's limit passes: a forced drain, then the waiting start.
  bed.mainQueue().advance(std::chrono::seconds(1));
  settle();

  EXPECT_EQ(restart, std::vector{true});
  EXPECT_EQ(lifecycle().activeSource, Source::nearbyWatch);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE playback_stop phase=completed source=watch completion=forced",
                   "MOBILE VOICE stopped source=watch", "MOBILE VOICE started source=watch",
                   "MOBILE VOICE restart_completed source=watch result=started"}));
}

TEST_F(BridgeAppModelMobileVoiceTest, aFurtherRequestDuringARestartNamesBothSources) {
  configureOutput();
  ASSERT_EQ(voiceRoad().startPhoneVoice(Source::nearbyWatch), RemoteVoiceStartResult::started);
  holdTheDrains();
  voiceRoad().stopPhoneVoice(Source::nearbyWatch, "voice_stop");
  voiceRoad().requestPhoneVoiceStart(Source::nearbyWatch, [](bool) {});
  voiceRoad().requestPhoneVoiceStart(Source::nearbyWatch, [](bool) {});
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE re").front(),
            "MOBILE VOICE restart_deferred source=watch");
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE start_rejected"),
            Lines{"MOBILE VOICE start_rejected reason=busy requested=watch active=watch "
                  "stopping=watch"});
}

TEST_F(BridgeAppModelMobileVoiceTest, aSilentWatchIsStoppedAfterFiveSeconds) {
  configureOutput();
  ASSERT_EQ(voiceRoad().startPhoneVoice(Source::nearbyWatch), RemoteVoiceStartResult::started);
  bed.mainQueue().advance(std::chrono::milliseconds(4999));
  EXPECT_EQ(lifecycle().activeSource, Source::nearbyWatch);
  bed.mainQueue().advance(std::chrono::milliseconds(1));
  settle();
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE recovery"),
            Lines{"MOBILE VOICE recovery reason=watch_no_audio timeout_s=5"});
  EXPECT_FALSE(voiceRoad().mobileVoiceActive());

  // A watch that sends audio, and a phone, are never stopped by the timer.
  ASSERT_EQ(voiceRoad().startPhoneVoice(Source::nearbyWatch), RemoteVoiceStartResult::started);
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>(16, 1), Source::nearbyWatch);
  bed.mainQueue().advance(std::chrono::seconds(6));
  EXPECT_EQ(lifecycle().activeSource, Source::nearbyWatch);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE recovery").size(), 1U);
}

TEST_F(BridgeAppModelMobileVoiceTest, aPhoneStartCallsOffAReleaseAndTheIdleReleaseWaits) {
  configureOutput();
  holdTheDrains();
  bed.roles().audioPath.releaseVirtualAudioOutputIfUnused("test_release", false);
  ASSERT_TRUE(bed.roles().audioPath.pendingVirtualAudioRelease());

  ASSERT_EQ(voiceRoad().startPhoneVoice(Source::nearbyPhone), RemoteVoiceStartResult::started);
  const Lines cancelled = log.linesStartingWith("AUDIO RELEASE cancelled");
  ASSERT_EQ(cancelled.size(), 1U);
  EXPECT_NE(cancelled[0].find(" cause=required_again trigger=mobile_voice_start_iphone"),
            std::string::npos)
      << cancelled[0];

  log.clear();
  bed.mainQueue().advance(std::chrono::seconds(700));
  settle();
  EXPECT_TRUE(log.linesStartingWith("AUDIO IDLE").empty());
  EXPECT_EQ(lifecycle().activeSource, Source::nearbyPhone);
}

TEST(MobileVoiceSessionFailureCountTest, aForcedDrainCountsOnceExceptForARestart) {
  EXPECT_EQ(mobileVoiceSessionFailureCount(2, 1, false, false), 3);
  EXPECT_EQ(mobileVoiceSessionFailureCount(2, 1, true, false), 4);
  EXPECT_EQ(mobileVoiceSessionFailureCount(2, 1, true, true), 3);
}

TEST_F(BridgeAppModelMobileVoiceTest, internalActionsReportWhetherTheyRan) {
  bed.settings().voiceAudio().experimentalContinuousRecordingEnabled = false;
  EXPECT_FALSE(
      bed.roles().buttonRoad.performInternalAction(ButtonAction::toggleLongRecording, "hid"));
  EXPECT_EQ(log.linesStartingWith("LONG RECORDING"),
            Lines{"LONG RECORDING ignored feature_enabled=false"});
  EXPECT_FALSE(
      bed.roles().buttonRoad.performInternalAction(ButtonAction::openCommonPhrases, "hid"));
}

TEST_F(BridgeAppModelMobileVoiceTest, aHeldModifierKeyKeepsItsInputSourceWhenTheMonitorStops) {
  auto& sources =
      static_cast<lumaro::platform::SimInputSources&>(*bed.application().host().inputSources);
  sources.makeCurrent(sources.install("com.apple.keylayout.ABC"));
  sources.install("com.bytedance.inputmethod.doubaoime.pinyin");
  bed.settings().onboarding().onboardingVoiceTool = OnboardingVoiceTool::doubao;
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  ASSERT_TRUE(peer().updateVoiceKeyState(true, false, VoiceFunctionKeyLatch::Owner::mobile));
  const auto& session = voiceRoad().preferredInputSourceMonitor().managedInputSourceSession();
  ASSERT_TRUE(session);

  // Without Input Monitoring the monitor stops; the held Command key keeps its session.
  bed.hidManagers().setListenAccess(false);
  bed.model().applyHIDSettings(false, false);
  EXPECT_TRUE(session);

  // The Fn key never keeps one.
  peer().voiceKey().heldVoiceKeyMode = VoiceKeyMode::function;
  bed.model().applyHIDSettings(false, false);
  EXPECT_FALSE(session);
}

TEST(VoiceKeySessionPreservationPolicyTest, onlyAModifierKeyKeepsTheInputSourceSession) {
  using P = VoiceKeySessionPreservationPolicy;
  EXPECT_TRUE(P::shouldPreserveInputSourceSession(true, VoiceKeyMode::leftCommand, std::nullopt));
  EXPECT_FALSE(P::shouldPreserveInputSourceSession(false, VoiceKeyMode::leftCommand, std::nullopt));
  EXPECT_FALSE(P::shouldPreserveInputSourceSession(true, VoiceKeyMode::function, std::nullopt));
  EXPECT_TRUE(P::shouldPreserveInputSourceSession(false, std::nullopt, VoiceKeyMode::rightOption));
  EXPECT_FALSE(P::shouldPreserveInputSourceSession(true, std::nullopt, VoiceKeyMode::function));
}

}  // namespace
}  // namespace kestrune
