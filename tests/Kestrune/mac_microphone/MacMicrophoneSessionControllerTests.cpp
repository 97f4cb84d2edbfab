// The Mac microphone session's state machine on the virtual main queue: every operation it asks
// for and every line it logs go into one timeline; the test completes the operations by hand.

#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/support/LogIntoTimeline.h"

namespace kestrune {

// States print as their status keys in failure messages.
void PrintTo(const MacMicrophoneSessionState& state, std::ostream* out) {
  *out << state.statusKey();
}

namespace {

using namespace std::chrono_literals;
using SessionFailure = MacMicrophoneFailure;
using SessionState = MacMicrophoneSessionState;
using SessionTimeline = std::vector<std::string>;

class MacMicrophoneSessionBench : public ::testing::Test, public MacMicrophoneSessionOperations {
 public:
  bool isBusy() override { return busy; }
  void prepare(FailureCompletion completion) override {
    timeline.push_back("prepare");
    pendingPrepare = std::move(completion);
  }
  void startCapture(FailureCompletion completion) override {
    timeline.push_back("startCapture");
    pendingCapture = std::move(completion);
  }
  void stopCapture(std::function<void()> completion) override {
    timeline.push_back("stopCapture");
    pendingStopCapture = std::move(completion);
  }
  void drain(std::function<void(bool)> completion) override {
    timeline.push_back("drain");
    pendingDrain = std::move(completion);
  }
  void finish() override { timeline.push_back("finish"); }
  void stateChanged(const SessionState& state) override { states.push_back(state); }

  lumaro::MonotonicTime now() const { return queue.clock().uptime(); }

  // Takes a pending completion and runs it, as the coordinator would on a later turn.
  template <class Completion, class... Args>
  static void complete(std::function<Completion>& pending, Args... args) {
    ASSERT_TRUE(pending) << "nothing pending";
    auto completion = std::move(pending);
    pending = nullptr;
    completion(args...);
  }
  void prepared(std::optional<SessionFailure> failure = std::nullopt) {
    complete(pendingPrepare, failure);
  }
  void captured(std::optional<SessionFailure> failure = std::nullopt) {
    complete(pendingCapture, failure);
  }
  void captureStopped() { complete(pendingStopCapture); }
  void drained(bool normally = true) { complete(pendingDrain, normally); }

  void press(VoiceGestureMode gesture = VoiceGestureMode::hold) {
    controller->handleVoiceKey(true, gesture, now());
  }
  void release(VoiceGestureMode gesture = VoiceGestureMode::hold) {
    controller->handleVoiceKey(false, gesture, now());
  }

  // Switches the mode on and completes the selection-only preparation: armed.
  void arm() {
    controller->toggle(MacMicrophoneEntry::connectionPage);
    prepared();
    ASSERT_EQ(controller->state(), SessionState::armed());
    timeline.clear();
    states.clear();
  }
  // From armed, a hold press that starts recording.
  void record() {
    press();
    prepared();
    captured();
    ASSERT_EQ(controller->state(), SessionState::recording());
  }

  lumaro::VirtualMainQueue queue;
  bool busy = false;
  SessionTimeline timeline;
  lumaro::test::LogIntoTimeline log{timeline};
  std::vector<SessionState> states;
  std::function<void(std::optional<SessionFailure>)> pendingPrepare;
  std::function<void(std::optional<SessionFailure>)> pendingCapture;
  std::function<void()> pendingStopCapture;
  std::function<void(bool)> pendingDrain;
  std::unique_ptr<MacMicrophoneSessionController> controller =
      std::make_unique<MacMicrophoneSessionController>(*this, queue, queue.clock());
};

TEST(MacMicrophoneSessionStateTest, StatusKeysNameThePhaseOrTheFailure) {
  EXPECT_EQ(SessionState::idle().statusKey(), "audio.mac_microphone.idle");
  EXPECT_EQ(SessionState::armed().statusKey(), "audio.mac_microphone.armed");
  EXPECT_EQ(SessionState::preparing().statusKey(), "audio.mac_microphone.preparing");
  EXPECT_EQ(SessionState::recording().statusKey(), "audio.mac_microphone.recording");
  EXPECT_EQ(SessionState::stopping().statusKey(), "audio.mac_microphone.stopping");
  EXPECT_EQ(SessionState::failed(SessionFailure::inputMonitoring).statusKey(),
            "audio.mac_microphone.error.input_monitoring");
  EXPECT_EQ(SessionState::failed(SessionFailure::busy), SessionState::failed(SessionFailure::busy));
  EXPECT_NE(SessionState::failed(SessionFailure::busy),
            SessionState::failed(SessionFailure::timedOut));
  EXPECT_NE(SessionState::failed(SessionFailure::busy), SessionState::idle());
  EXPECT_EQ(SessionState(), SessionState::idle());
}

TEST_F(MacMicrophoneSessionBench, SwitchingOnWhileBusyFailsAndLeavesTheModeOff) {
  busy = true;
  controller->toggle(MacMicrophoneEntry::statusMenu);
  EXPECT_EQ(controller->state(), SessionState::failed(SessionFailure::busy));
  EXPECT_EQ(states, std::vector<SessionState>{SessionState::failed(SessionFailure::busy)});
  EXPECT_FALSE(controller->isEnabled());
  EXPECT_EQ(controller->operationID(), 0U);
  EXPECT_EQ(timeline,
            SessionTimeline{"MAC MICROPHONE phase=rejected reason=busy entry=status_menu"});

  // A failed state is left by switching on again.
  busy = false;
  controller->toggle(MacMicrophoneEntry::shortcut);
  EXPECT_EQ(controller->state(), SessionState::preparing());
  EXPECT_EQ(controller->operationID(), 1U);
}

TEST_F(MacMicrophoneSessionBench, SelectionOnlyPreparationArmsAndWaitsForTheVoiceKey) {
  controller->toggle(MacMicrophoneEntry::connectionPage);
  EXPECT_TRUE(controller->isEnabled());
  EXPECT_EQ(controller->state(), SessionState::preparing());
  prepared();
  EXPECT_EQ(controller->state(), SessionState::armed());
  EXPECT_EQ(timeline, (SessionTimeline{
                          "MAC MICROPHONE operation_id=1 phase=requested entry=connection_page "
                          "selection_only=true",
                          "prepare",
                          "MAC MICROPHONE operation_id=1 phase=armed result=waiting_for_voice_key "
                          "capture_running=false"}));
  // The deadline was cancelled with the arming.
  queue.advance(60s);
  EXPECT_EQ(controller->state(), SessionState::armed());
  // Without a press nothing measures a first-sample latency.
  controller->observePCM(std::vector<std::int16_t>{5, 6}, now());
  EXPECT_EQ(timeline.size(), 3U);
}

TEST_F(MacMicrophoneSessionBench, HoldPressDuringSelectionStartsCaptureAtOnce) {
  controller->toggle(MacMicrophoneEntry::statusMenu);
  queue.advance(250ms);
  press();  // 1000.25 s: the press that asked for recording
  EXPECT_EQ(controller->state(), SessionState::preparing());
  queue.advance(500ms);
  prepared();
  captured();
  EXPECT_EQ(controller->state(), SessionState::recording());
  queue.advance(125ms);
  controller->observePCM(std::vector<std::int16_t>{0, 0, 0}, now());
  controller->observePCM(std::vector<std::int16_t>{0, 7}, now());
  controller->observePCM(std::vector<std::int16_t>{9}, now());
  EXPECT_EQ(
      timeline,
      (SessionTimeline{"MAC MICROPHONE operation_id=1 phase=requested entry=status_menu "
                       "selection_only=true",
                       "prepare",
                       "MAC MICROPHONE operation_id=1 phase=voice_key edge=down gesture=hold "
                       "target_response=unknown",
                       "startCapture",
                       "MAC MICROPHONE operation_id=1 phase=started result=capturing "
                       "mode=physical_voice_key voice_key_injection=none "
                       "key_event_passthrough=true target_activation=none target_response=unknown",
                       "MAC MICROPHONE operation_id=1 phase=first_effective_pcm "
                       "trigger_down_to_first_pcm_ms=625 target_response=unknown"}));
}

TEST_F(MacMicrophoneSessionBench, HoldGestureRecordsWhileHeldAndReturnsToArmed) {
  arm();
  queue.advance(1s);
  press();
  EXPECT_EQ(controller->state(), SessionState::preparing());
  prepared();
  captured();
  queue.advance(1500ms);
  release();
  EXPECT_EQ(controller->state(), SessionState::stopping());
  captureStopped();
  queue.advance(250ms);
  drained(true);
  EXPECT_EQ(controller->state(), SessionState::armed());
  EXPECT_TRUE(controller->isEnabled());
  EXPECT_EQ(
      timeline,
      (SessionTimeline{
          "MAC MICROPHONE operation_id=1 phase=voice_key edge=down gesture=hold "
          "target_response=unknown",
          "MAC MICROPHONE operation_id=2 phase=requested entry=voice_key selection_only=false",
          "prepare", "startCapture",
          "MAC MICROPHONE operation_id=2 phase=started result=capturing mode=physical_voice_key "
          "voice_key_injection=none key_event_passthrough=true target_activation=none "
          "target_response=unknown",
          "MAC MICROPHONE operation_id=2 phase=voice_key edge=up gesture=hold "
          "target_response=unknown",
          "MAC MICROPHONE operation_id=2 phase=stopping reason=user_stop", "stopCapture", "drain",
          "finish",
          "MAC MICROPHONE operation_id=2 phase=completed result=stopped completion=normal "
          "reason=user_stop elapsed_ms=1750 target_response=unknown"}));
  EXPECT_EQ(states, (std::vector<SessionState>{SessionState::preparing(), SessionState::recording(),
                                               SessionState::stopping(), SessionState::armed()}));
}

TEST_F(MacMicrophoneSessionBench, ReleaseDuringPreparationStopsItAndIgnoresItsLateCompletion) {
  arm();
  press();
  release();
  EXPECT_EQ(controller->state(), SessionState::stopping());
  prepared();  // the preparation of the stopped operation answers late
  EXPECT_FALSE(pendingCapture);
  captureStopped();
  drained();
  EXPECT_EQ(controller->state(), SessionState::armed());
}

TEST_F(MacMicrophoneSessionBench, ToggleGestureIgnoresReleasesAndStopsOnTheSecondPress) {
  const auto toggle = VoiceGestureMode::toggle;
  arm();
  press(toggle);
  prepared();
  captured();
  release(toggle);
  EXPECT_EQ(controller->state(), SessionState::recording());
  EXPECT_EQ(timeline.back(),
            "MAC MICROPHONE operation_id=2 phase=voice_key edge=up gesture=toggle "
            "target_response=unknown");
  press(toggle);
  EXPECT_EQ(controller->state(), SessionState::stopping());
  captureStopped();
  drained();
  EXPECT_EQ(controller->state(), SessionState::armed());
  // A repeated edge (press after press) is no edge at all.
  timeline.clear();
  release(toggle);
  release(toggle);
  EXPECT_EQ(timeline.size(), 1U);
}

TEST_F(MacMicrophoneSessionBench, PressWhileStoppingRestartsAfterTheDrain) {
  arm();
  record();
  release();
  captureStopped();
  press();  // remembered: the stop is still under way
  EXPECT_EQ(controller->state(), SessionState::stopping());
  timeline.clear();
  drained();
  EXPECT_EQ(controller->state(), SessionState::preparing());
  EXPECT_EQ(controller->operationID(), 3U);
  EXPECT_EQ(timeline[2],
            "MAC MICROPHONE operation_id=3 phase=requested entry=voice_key_after_drain "
            "selection_only=false");
}

TEST_F(MacMicrophoneSessionBench, PreparationThatNeverCompletesTimesOutAtThirtySeconds) {
  arm();
  press();
  queue.advance(29999ms);
  EXPECT_EQ(controller->state(), SessionState::preparing());
  queue.advance(1ms);
  EXPECT_EQ(controller->state(), SessionState::stopping());
  EXPECT_FALSE(controller->isEnabled());
  EXPECT_EQ(timeline.back(), "stopCapture");
  EXPECT_EQ(timeline[timeline.size() - 2],
            "MAC MICROPHONE operation_id=2 phase=stopping reason=timed_out");
  captureStopped();
  drained(true);
  EXPECT_EQ(controller->state(), SessionState::failed(SessionFailure::timedOut));
  EXPECT_EQ(timeline.back(),
            "MAC MICROPHONE operation_id=2 phase=completed result=failed completion=forced "
            "reason=timed_out elapsed_ms=30000 target_response=unknown");
}

TEST_F(MacMicrophoneSessionBench, SwitchingOffWhileArmedFinishesWithoutADrain) {
  arm();
  controller->toggle(MacMicrophoneEntry::statusMenu);
  EXPECT_EQ(controller->state(), SessionState::idle());
  EXPECT_FALSE(controller->isEnabled());
  EXPECT_EQ(
      timeline,
      (SessionTimeline{"MAC MICROPHONE operation_id=1 phase=disabled result=idle entry=status_menu",
                       "finish"}));
}

TEST_F(MacMicrophoneSessionBench, SwitchingOffWhileRecordingRunsTheFullStopToIdle) {
  arm();
  record();
  controller->toggle(MacMicrophoneEntry::shortcut);
  EXPECT_EQ(controller->state(), SessionState::stopping());
  // A toggle during the stop is refused and changes nothing.
  timeline.clear();
  controller->toggle(MacMicrophoneEntry::connectionPage);
  EXPECT_EQ(timeline,
            SessionTimeline{"MAC MICROPHONE operation_id=2 phase=rejected reason=stopping "
                            "entry=connection_page"});
  EXPECT_FALSE(controller->isEnabled());
  captureStopped();
  drained();
  EXPECT_EQ(controller->state(), SessionState::idle());
  // Edges are ignored while the mode is off.
  press();
  EXPECT_EQ(controller->state(), SessionState::idle());
}

TEST_F(MacMicrophoneSessionBench, TheFirstFailureOfAStopWinsAndAForcedDrainIsAnInterruption) {
  arm();
  record();
  controller->stop(SessionFailure::noAudio);
  controller->stop(SessionFailure::capture);
  captureStopped();
  drained(false);
  EXPECT_EQ(controller->state(), SessionState::failed(SessionFailure::noAudio));

  // A user stop whose drain was forced ends interrupted, with the mode off.
  controller->toggle(MacMicrophoneEntry::statusMenu);
  prepared();
  record();
  release();
  captureStopped();
  drained(false);
  EXPECT_EQ(controller->state(), SessionState::failed(SessionFailure::interrupted));
  EXPECT_FALSE(controller->isEnabled());
}

TEST_F(MacMicrophoneSessionBench, FailuresOfPreparationCaptureAndArmedState) {
  struct Case {
    const char* name;
    std::function<void(MacMicrophoneSessionBench&)> fail;
    SessionState expected;
    bool drains;
  };
  const Case cases[] = {
      {"preparation fails",
       [](MacMicrophoneSessionBench& bench) {
         bench.press();
         bench.prepared(SessionFailure::permission);
       },
       SessionState::failed(SessionFailure::permission), true},
      {"capture start fails",
       [](MacMicrophoneSessionBench& bench) {
         bench.press();
         bench.prepared();
         bench.captured(SessionFailure::inputUnavailable);
       },
       SessionState::failed(SessionFailure::inputUnavailable), true},
      {"armed with a failure",
       [](MacMicrophoneSessionBench& bench) {
         bench.controller->stop(SessionFailure::outputUnavailable);
       },
       SessionState::failed(SessionFailure::outputUnavailable), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    busy = false;
    controller->toggle(MacMicrophoneEntry::connectionPage);
    prepared();
    ASSERT_EQ(controller->state(), SessionState::armed());
    c.fail(*this);
    if (c.drains) {
      EXPECT_EQ(controller->state(), SessionState::stopping());
      captureStopped();
      drained();
    }
    EXPECT_EQ(controller->state(), c.expected);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_EQ(timeline.back().rfind("MAC MICROPHONE operation_id=", 0), 0U);
    EXPECT_NE(timeline.back().find("result=failed"), std::string::npos) << timeline.back();
  }
  EXPECT_EQ(timeline.back(),
            "MAC MICROPHONE operation_id=5 phase=completed result=failed "
            "reason=output_unavailable capture_running=false");
}

TEST_F(MacMicrophoneSessionBench, ShutdownWhileRecordingAbandonsTheOperationWithoutADrain) {
  arm();
  record();
  timeline.clear();
  controller->shutdown();
  EXPECT_EQ(controller->state(), SessionState::failed(SessionFailure::interrupted));
  EXPECT_FALSE(controller->isEnabled());
  EXPECT_EQ(controller->operationID(), 3U);
  EXPECT_EQ(timeline,
            (SessionTimeline{"stopCapture",
                             "MAC MICROPHONE operation_id=2 phase=completed result=failed "
                             "completion=forced reason=app_stop target_response=unknown"}));
  // The capture's late answers change nothing.
  captureStopped();
  EXPECT_FALSE(pendingDrain);
  EXPECT_EQ(controller->state(), SessionState::failed(SessionFailure::interrupted));
  // Nothing to abandon once failed.
  controller->shutdown();
  EXPECT_EQ(timeline.size(), 2U);
}

TEST_F(MacMicrophoneSessionBench,
       FirstSampleLatencyIsZeroForAnEarlyStampAndLoggedOncePerOperation) {
  arm();
  queue.advance(2s);
  press();
  prepared();
  captured();
  timeline.clear();
  controller->observePCM(std::vector<std::int16_t>{}, now());
  controller->observePCM(std::vector<std::int16_t>{3}, now() - 500ms);
  controller->observePCM(std::vector<std::int16_t>{3}, now() + 1s);
  EXPECT_EQ(timeline, SessionTimeline{"MAC MICROPHONE operation_id=2 phase=first_effective_pcm "
                                      "trigger_down_to_first_pcm_ms=0 target_response=unknown"});
  // The next operation logs its own first sample.
  release();
  captureStopped();
  drained();
  timeline.clear();
  press();
  prepared();
  controller->observePCM(std::vector<std::int16_t>{-1}, now() + 250ms);
  EXPECT_EQ(timeline.back(),
            "MAC MICROPHONE operation_id=3 phase=first_effective_pcm "
            "trigger_down_to_first_pcm_ms=250 target_response=unknown");
}

// Both measured spans are whole milliseconds, truncated: 624.999 ms is 624, 1999.999 ms is 1999.
TEST_F(MacMicrophoneSessionBench, LatencyAndElapsedTimeTruncateToWholeMilliseconds) {
  arm();
  press();
  prepared();
  captured();
  timeline.clear();
  controller->observePCM(std::vector<std::int16_t>{4}, now() + 624999us);
  queue.advance(1999999us);
  release();
  captureStopped();
  drained();
  EXPECT_EQ(timeline.front(),
            "MAC MICROPHONE operation_id=2 phase=first_effective_pcm "
            "trigger_down_to_first_pcm_ms=624 target_response=unknown");
  EXPECT_EQ(timeline.back(),
            "MAC MICROPHONE operation_id=2 phase=completed result=stopped completion=normal "
            "reason=user_stop elapsed_ms=1999 target_response=unknown");
}

TEST_F(MacMicrophoneSessionBench, CompletionsAfterTheControllerIsGoneDoNothing) {
  controller->toggle(MacMicrophoneEntry::connectionPage);
  controller.reset();
  prepared();
  EXPECT_EQ(queue.advance(31s), 0U);
  EXPECT_EQ(timeline.back(), "prepare");
}

}  // namespace
}  // namespace kestrune
