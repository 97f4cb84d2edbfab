// The Chromecast remote's voice on the simulated host and virtual time, driven through the
// facade's callbacks: the refused, resumed and waiting starts, the stops that come before the
// output is ready, the half-second pre-roll, the voice key held or tapped for the voice tool,
// the session kept open through the drain, the output kept through the idle release and a sleep
// and let go after the session, and the link's reports mid-session.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Platform/bluetooth/sim/ImaAdpcmEncoder.h"
#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;
using Reason = ChromecastVoiceEndReason;
using namespace std::chrono_literals;

// One edge of the software voice key and the virtual milliseconds since the fixture began.
struct KeyEdge {
  std::int64_t atMilliseconds;
  bool pressed;
  friend bool operator==(const KeyEdge&, const KeyEdge&) = default;
};

class BridgeAppModelChromecastVoiceTest : public ::testing::Test {
 protected:
  BridgeAppModelChromecastVoiceTest() {
    bed.makeModel();
    bed.accessibility().setTrusted(true);
    bed.settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    bed.peer().markStarted();
    origin = bed.mainQueue().virtualClock().uptime();
    bed.inputEvents().whenPosted([this](const lumaro::platform::InputEvent& event) {
      if (event.integerValue(lumaro::platform::EventField::keyboardKeycode) == 63) {
        keyEdges.push_back({elapsedMilliseconds(), event.flags != 0});
      }
    });
  }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  VoiceRoad& voiceRoad() { return bed.roles().voiceRoad; }
  ChromecastVoiceState& remote() { return peer().chromecast(); }
  std::int64_t elapsedMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               bed.mainQueue().virtualClock().uptime() - origin)
        .count();
  }
  void settle() {
    for (int round = 0; round < 6; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  void advance(lumaro::Duration by) {
    bed.mainQueue().advance(by);
    settle();
  }
  void configureOutput() {
    bool ready = false;
    bed.roles().audioPath.configureVirtualAudioOutput("test",
                                                      [&](bool configured) { ready = configured; });
    settle();
    ASSERT_TRUE(ready);
  }
  // A Xiaomi remote whose bridge has reported ready, and reports nothing further: the bridge is
  // stopped first, so none of its own timers is left to report.
  void keepAXiaomiRemoteReady() {
    const lumaro::Uuid peripheral = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000C7");
    bed.model().connectBluetoothIdentifier(peripheral, false);
    XiaomiBluetoothBridge& bridge = *bed.roles().bluetoothRemotes.bluetoothBridge(peripheral);
    bridge.stop();
    bed.roles().bluetoothRemotes.bluetoothBridgeDidChangeState(
        bridge, BluetoothBridgeState::Ready{"Xiaomi"});
    settle();
  }
  // Drains wait until playback resumes: the player keeps its buffers.
  void stallPlayback() { bed.audioOutputEngines().stallPlayback(true); }
  void resumePlayback() {
    bed.audioOutputEngines().stallPlayback(false);
    // However the output plays, a drain ends by its watchdog at the latest.
    advance(11s);
  }
  void start() { bed.chromecast().voiceStarted().emit(); }
  void stop(const Reason& reason) { bed.chromecast().voiceStopped().emit(reason); }
  void send(std::size_t count, std::int16_t value = 100) {
    const std::vector<std::int16_t> samples(count, value);
    bed.chromecast().samplesDecoded().emit(samples, 1);
  }
  Lines voiceLines() { return log.linesStartingWith("CHROMECAST VOICE"); }
  Lines audioLines() { return log.linesStartingWith("CHROMECAST AUDIO"); }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
  lumaro::MonotonicTime origin{};
  std::vector<KeyEdge> keyEdges;
};

TEST_F(BridgeAppModelChromecastVoiceTest, aBusyMacMicrophoneRefusesTheStart) {
  configureOutput();
  for (const MacMicrophoneSessionState& state :
       {MacMicrophoneSessionState::preparing(), MacMicrophoneSessionState::recording(),
        MacMicrophoneSessionState::stopping()}) {
    bed.roles().macMicrophoneFront.showScreenshotState(state, false);
    start();
  }
  EXPECT_EQ(voiceLines(), Lines(3, "CHROMECAST VOICE phase=rejected reason=mac_microphone_busy"));
  EXPECT_FALSE(voiceRoad().voiceActivity().chromecastVoiceActive);
  EXPECT_EQ(remote().chromecastVoiceOperationCounter, 0U);
  EXPECT_TRUE(keyEdges.empty());
}

TEST_F(BridgeAppModelChromecastVoiceTest, aPressWhileDrainingContinuesTheSession) {
  configureOutput();
  start();
  advance(600ms);
  send(1600);
  stallPlayback();
  send(1600);
  stop(Reason::HoldRelease{});
  ASSERT_TRUE(voiceRoad().voiceActivity().chromecastVoiceStopping);
  const std::uint64_t stopOperation = remote().chromecastVoiceStopOperation;
  log.clear();

  start();
  EXPECT_EQ(voiceLines(),
            Lines{"CHROMECAST VOICE phase=resumed result=continued_session reason=rapid_repress"});
  EXPECT_TRUE(voiceRoad().voiceActivity().chromecastVoiceActive);
  EXPECT_FALSE(voiceRoad().voiceActivity().chromecastVoiceStopping);
  EXPECT_TRUE(peer().model().published().isChromecastVoiceActive.get());
  EXPECT_EQ(remote().activeChromecastVoiceOperationID, "chromecast_voice_1");
  EXPECT_EQ(remote().chromecastVoiceStopOperation, stopOperation + 1);
  const Lines events = bed.publicEvents("voice");
  ASSERT_FALSE(events.empty());
  EXPECT_NE(events.back().find("operation_id=chromecast_voice_1"), std::string::npos)
      << events.back();
  EXPECT_NE(events.back().find("result=resumed"), std::string::npos) << events.back();

  // The called-off drain never completes, not even once its audio plays or its watchdog would
  // have run; the key was pressed once for the whole session.
  resumePlayback();
  advance(60s);
  EXPECT_TRUE(voiceRoad().voiceActivity().chromecastVoiceActive);
  EXPECT_TRUE(voiceLines().size() == 1);
  EXPECT_EQ(keyEdges, (std::vector<KeyEdge>{{0, true}}));
}

TEST_F(BridgeAppModelChromecastVoiceTest, stopsBeforeTheOutputIsReadyAreCarriedOutAfterIt) {
  start();
  ASSERT_TRUE(voiceRoad().voiceActivity().pendingChromecastVoiceStart);
  send(320);
  stop(Reason::HoldRelease{});
  stop(Reason::Cancelled{"link_unavailable"});
  EXPECT_EQ(voiceLines(),
            (Lines{"CHROMECAST VOICE phase=started result=triggered "
                   "audio_source=chromecast_microphone route=Dunsalo_2ch mode=hold",
                   "CHROMECAST VOICE phase=deferred result=pending_tail reason=hold_release",
                   "CHROMECAST VOICE phase=completed result=cancelled_before_audio_ready "
                   "reason=cancelled.link_unavailable"}));
  log.clear();

  settle();
  EXPECT_FALSE(voiceRoad().voiceActivity().pendingChromecastVoiceStart);
  // The buffered audio goes first, then the last stop that came.
  EXPECT_EQ(audioLines().front(), "CHROMECAST AUDIO flush_after_configuration samples=320");
  const Lines voice = voiceLines();
  ASSERT_FALSE(voice.empty());
  EXPECT_EQ(voice.front(),
            "CHROMECAST VOICE playback_stop phase=waiting_for_drain "
            "reason=cancelled.link_unavailable completion=forced pending_buffers=1 "
            "pending_samples=320");
  // However the output plays, the drain ends by its watchdog at the latest.
  advance(11s);
  EXPECT_EQ(voiceLines().back(),
            "CHROMECAST VOICE phase=completed result=stopped reason=cancelled.link_unavailable "
            "audio_batches=1 audio_samples=320 enqueue_failures=0 route=Dunsalo_2ch");
}

TEST_F(BridgeAppModelChromecastVoiceTest, theFirstHalfSecondReachesTheOutputFirstInOrder) {
  configureOutput();
  start();
  send(160);
  advance(200ms);
  send(320);
  EXPECT_EQ(remote().chromecastAudioPrerollBatches.size(), 2U);
  EXPECT_EQ(bed.roles().audioPath.output().pendingVoiceBuffers(), 0);
  EXPECT_TRUE(audioLines().empty());

  // The first later batch lets the held ones go ahead of it, the first held batch first.
  advance(400ms);
  send(480);
  EXPECT_EQ(audioLines(),
            (Lines{"CHROMECAST AUDIO routed source=chromecast_microphone route=virtual_audio "
                   "device=Dunsalo_2ch accepted=true first_batch_samples=160",
                   "CHROMECAST AUDIO preroll flushed batches=2 samples=480 failures=0"}));
  EXPECT_TRUE(remote().chromecastAudioPrerollBatches.empty());
  EXPECT_EQ(bed.roles().audioPath.output().pendingVoiceBuffers(), 3);
  EXPECT_EQ(remote().chromecastAudioBatchCount, 3);
  EXPECT_EQ(remote().chromecastAudioSampleCount, 960);
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic().receivedBatches, 3);
}

TEST_F(BridgeAppModelChromecastVoiceTest, aStopWithinTheHalfSecondFlushesTheHeldAudioFirst) {
  configureOutput();
  start();
  send(160);
  send(0);
  stop(Reason::ToggleSecondTap{});
  const Lines lines = log.linesStartingWith("CHROMECAST");
  const auto flushed = std::find(lines.begin(), lines.end(),
                                 "CHROMECAST AUDIO preroll flushed batches=1 samples=160 "
                                 "failures=0");
  ASSERT_NE(flushed, lines.end());
  ASSERT_NE(flushed + 1, lines.end());
  EXPECT_TRUE(
      (flushed + 1)
          ->starts_with(
              "CHROMECAST VOICE playback_stop phase=waiting_for_drain reason=toggle_second_tap "
              "completion=normal pending_buffers=1"))
      << *(flushed + 1);
}

TEST_F(BridgeAppModelChromecastVoiceTest, theSessionStaysOpenWhileTheVoiceDrains) {
  bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = true;
  configureOutput();
  start();
  advance(600ms);
  stallPlayback();
  send(3200);
  stop(Reason::HoldRelease{});
  settle();
  EXPECT_TRUE(peer().model().published().isStreaming.get());
  EXPECT_TRUE(peer().voiceKey().voiceSessionID.has_value());
  EXPECT_TRUE(log.linesStartingWith("RECORDING ASSET saved").empty());

  resumePlayback();
  EXPECT_FALSE(peer().model().published().isStreaming.get());
  EXPECT_FALSE(voiceRoad().voiceActivity().chromecastVoiceStopping);
  EXPECT_FALSE(remote().activeChromecastVoiceOperationID.has_value());
  bool ended = false;
  for (const std::string& line : log.linesStartingWith("RECORDING ASSET")) {
    ended = ended || line.find("reason=session_end") != std::string::npos;
  }
  EXPECT_TRUE(ended) << ::testing::PrintToString(log.linesStartingWith("RECORDING ASSET"));
  EXPECT_EQ(voiceLines().back(),
            "CHROMECAST VOICE phase=completed result=stopped reason=hold_release "
            "audio_batches=1 audio_samples=3200 enqueue_failures=0 route=Dunsalo_2ch");
}

struct DriveCase {
  OnboardingVoiceTool tool;
  std::vector<KeyEdge> edges;
  Lines driveLines;
};

TEST_F(BridgeAppModelChromecastVoiceTest, theVoiceKeyIsTappedForTypelessAndHeldForTheRest) {
  // Stops at 1 s; nothing is queued, so the drain completes at once.
  const DriveCase cases[] = {
      {OnboardingVoiceTool::typeless,
       {{0, true}, {120, false}, {1000, true}, {1000, false}},
       {"CHROMECAST VOICE fn_drive=taps phase=start_tap release_after_ms=120",
        "CHROMECAST VOICE fn_drive=taps phase=start_released",
        "CHROMECAST VOICE fn_drive=taps phase=stop_tap pressed=true"}},
      {OnboardingVoiceTool::doubao, {{0, true}, {1000, false}}, {}},
  };
  for (const DriveCase& row : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(row.tool)));
    bed.settings().onboarding().onboardingVoiceTool = row.tool;
    configureOutput();
    keyEdges.clear();
    log.clear();
    origin = bed.mainQueue().virtualClock().uptime();
    start();
    advance(1s);
    stop(Reason::HoldRelease{});
    settle();
    EXPECT_EQ(keyEdges, row.edges);
    EXPECT_EQ(log.linesStartingWith("CHROMECAST VOICE fn_drive"), row.driveLines);
    EXPECT_FALSE(voiceRoad().voiceActivity().chromecastVoiceStopping);
  }
}

TEST_F(BridgeAppModelChromecastVoiceTest, aStopBeforeTheTapReleaseCancelsIt) {
  bed.settings().onboarding().onboardingVoiceTool = OnboardingVoiceTool::typeless;
  configureOutput();
  start();
  advance(50ms);
  stop(Reason::HoldRelease{});
  settle();
  advance(1s);
  // The stop tap finds the key still held from the start: its press posts nothing.
  EXPECT_EQ(keyEdges, (std::vector<KeyEdge>{{0, true}, {50, false}}));
  EXPECT_TRUE(log.linesStartingWith("CHROMECAST VOICE fn_drive=taps phase=start_released").empty());
}

TEST_F(BridgeAppModelChromecastVoiceTest, anOlderDrainCompletionChangesNothing) {
  configureOutput();
  stallPlayback();
  start();
  advance(600ms);
  send(1600);
  stop(Reason::HoldRelease{});
  const std::uint64_t operation = remote().chromecastVoiceStopOperation;
  log.clear();

  peer().completeChromecastVoiceStop(operation - 1, 1, Reason::HoldRelease{},
                                     VirtualAudioDrainOutcome::normal);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(voiceRoad().voiceActivity().chromecastVoiceStopping);
  EXPECT_EQ(remote().activeChromecastVoiceOperationID, "chromecast_voice_1");
}

// ---- The output around a session ----

class ChromecastVoiceKeepActiveTest : public BridgeAppModelChromecastVoiceTest,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(ChromecastVoiceKeepActiveTest, theOutputOutlastsTheIdleReleaseAndASleep) {
  if (GetParam()) {
    keepAXiaomiRemoteReady();
  }
  configureOutput();
  start();
  advance(700s);
  EXPECT_TRUE(bed.roles().audioPath.output().isReady());
  bed.model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
  settle();
  advance(700s);
  EXPECT_TRUE(bed.roles().audioPath.output().isReady());
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE completed").empty());

  // Stopped while asleep: the output is let go of once the voice drained.
  stop(Reason::HoldRelease{});
  settle();
  EXPECT_FALSE(bed.roles().audioPath.output().isReady());
  const Lines released = log.linesStartingWith("AUDIO RELEASE completed");
  ASSERT_EQ(released.size(), 1U);
  EXPECT_TRUE(released[0].starts_with(
      "AUDIO RELEASE completed reason=system_suspended_after_chromecast_voice"))
      << released[0];
}

TEST_P(ChromecastVoiceKeepActiveTest, anAwakeStopArmsTheIdleReleaseAgain) {
  if (GetParam()) {
    keepAXiaomiRemoteReady();
  }
  configureOutput();
  start();
  advance(700s);
  stop(Reason::HoldRelease{});
  settle();
  EXPECT_TRUE(bed.roles().audioPath.output().isReady());
  EXPECT_TRUE(log.linesStartingWith("AUDIO IDLE release_due").empty());

  advance(599s);
  EXPECT_TRUE(log.linesStartingWith("AUDIO IDLE release_due").empty());
  advance(1s);
  EXPECT_EQ(log.linesStartingWith("AUDIO IDLE release_due").size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAReadyXiaomiBridge, ChromecastVoiceKeepActiveTest,
                         ::testing::Bool());

// ---- The link's reports mid-session ----

TEST_F(BridgeAppModelChromecastVoiceTest, aDisconnectWithTheSwitchOffEndsTheSessionForced) {
  configureOutput();
  start();
  bed.settings().preferences().chromecastEnabled = false;
  bed.roles().chromecastRemote.handleStatusChange(ChromecastLinkStatus::Disconnected{});
  settle();
  const Lines voice = voiceLines();
  ASSERT_GE(voice.size(), 2U);
  EXPECT_TRUE(
      voice[1].starts_with("CHROMECAST VOICE playback_stop phase=waiting_for_drain "
                           "reason=host_stop completion=forced"))
      << voice[1];
  EXPECT_FALSE(voiceRoad().voiceActivity().chromecastVoiceActive);
  EXPECT_FALSE(voiceRoad().voiceActivity().chromecastVoiceStopping);
}

TEST_F(BridgeAppModelChromecastVoiceTest, aLinkReadyWhileTheOutputIsNotConfiguresIt) {
  bed.roles().chromecastRemote.handleStatusChange(ChromecastLinkStatus::Connected{"Remote"});
  const Lines health = log.linesStartingWith("AUDIO HEALTH");
  ASSERT_EQ(health.size(), 1U);
  EXPECT_TRUE(health[0].starts_with("AUDIO HEALTH stale reason=chromecast_link_ready state={"))
      << health[0];
  settle();
  EXPECT_TRUE(bed.roles().audioPath.output().isReady());
}

// ---- With the Chromecast driver ----

TEST(BridgeAppModelChromecastDriverVoiceTest, theRemotesVoiceReachesTheVirtualOutput) {
  test::BridgeAppModelTestbed bed;
  bed.makeModelWithChromecastDriver();
  bed.accessibility().setTrusted(true);
  bed.settings().voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
  BridgeAppModelTestPeer peer = bed.peer();
  peer.markStarted();
  const auto settle = [&bed] {
    for (int round = 0; round < 6; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  };
  bool ready = false;
  bed.roles().audioPath.configureVirtualAudioOutput("test",
                                                    [&](bool configured) { ready = configured; });
  settle();
  ASSERT_TRUE(ready);
  lumaro::platform::SimChromecastVoiceRemote remote(
      bed.bluetooth(), lumaro::platform::SimChromecastVoiceRemote::google(
                           *lumaro::Uuid::parse("7A4C9D1E-2B3F-4A5B-8C6D-0E1F2A3B4C5D")));
  bed.model().syncChromecastRuntimeState();
  bed.mainQueue().advance(1s);
  settle();
  ASSERT_TRUE(std::holds_alternative<ChromecastLinkStatus::Connected>(
      peer.model().published().chromecastStatus->value));

  constexpr std::size_t kSampleCount = 16000;
  std::vector<std::int16_t> tone(kSampleCount);
  for (std::size_t index = 0; index < kSampleCount; ++index) {
    tone[index] = static_cast<std::int16_t>(
        std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 *
                                       static_cast<double>(index) / 16000.0)));
  }
  lumaro::platform::ImaAdpcmEncoder encoder;
  lumaro::ScopedLogCapture log;
  remote.askToOpenMicrophone();
  settle();
  EXPECT_TRUE(peer.chromecast().chromecastVoiceActive);
  remote.streamAudio(encoder.encode(tone));
  remote.finishStream();
  bed.mainQueue().advance(15s);
  settle();

  EXPECT_FALSE(peer.chromecast().chromecastVoiceActive);
  EXPECT_FALSE(peer.chromecast().chromecastVoiceStopping);
  const Lines completed = log.linesStartingWith("CHROMECAST VOICE phase=completed");
  ASSERT_EQ(completed.size(), 1U);
  EXPECT_EQ(completed[0],
            "CHROMECAST VOICE phase=completed result=stopped reason=hold_release audio_batches=" +
                std::to_string(peer.chromecast().chromecastAudioBatchCount) +
                " audio_samples=16000 enqueue_failures=0 route=Dunsalo_2ch");
  const VirtualAudioOutputDiagnosticSnapshot output =
      bed.roles().audioPath.output().diagnosticSnapshot(
          bed.roles().voiceRoad.voiceAudioDeliveryDiagnostic().generation);
  EXPECT_EQ(output.counters.scheduledSamples, static_cast<std::int64_t>(kSampleCount));
}

}  // namespace
}  // namespace kestrune
