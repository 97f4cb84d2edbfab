#include "Kestrune/voice_session/VoiceFnTapSessionController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/Kestrune/voice_session/TimelineLogSink.h"
#include "tests/support/VirtualTimeline.h"

namespace kestrune {
namespace {

using Cancellation = VoiceInputDestinationCancellation;
using Phase = VoiceFnTapSessionController::Phase;
using Samples = std::vector<std::int16_t>;
using Timeline = std::vector<std::string>;
// The request the scripted destination names in its waiting answers.
constexpr std::uint64_t kScriptedWaitRequest = 41;

std::string drainLine(int operationID, const std::string& rest) {
  return "VOICE FN TAP drain operation_id=" + std::to_string(operationID) + " " + rest;
}

// A batch of `count` samples, each holding `value`, so that a delivered batch tells by its first
// and last values which batches it came from.
Samples batch(std::size_t count, std::int16_t value) {
  return Samples(count, value);
}

// A controller on the virtual main queue whose operations write what they are asked to do, with
// the log lines, into one timeline. The destination, the key posts and the drain answer as each
// test scripts them.
class TapSessionFixture : public ::testing::Test {
 protected:
  enum class Destination { immediate, waiting, cancelled };

  // What the controller does through its owner, written into the timeline; the destination, the
  // key posts and the drain answer as each test scripts them.
  class ScriptedOperations final : public VoiceFnTapOperations {
   public:
    explicit ScriptedOperations(TapSessionFixture& test) : test_(test) {}

    VoiceInputDestinationWait destinationReadiness(WaitCompletion done) override {
      test_.timeline.record("destination asked");
      switch (test_.destination) {
        case Destination::immediate:
          return VoiceInputDestinationWait::immediate();
        case Destination::cancelled:
          return VoiceInputDestinationWait::cancelled(Cancellation::targetChanged);
        case Destination::waiting:
          break;
      }
      test_.waiter = std::move(done);
      return VoiceInputDestinationWait::waiting(kScriptedWaitRequest);
    }
    // Like the real wait: giving up an unanswered wait answers it with `superseded`; once
    // answered, giving up does nothing.
    void giveUpDestinationWait(std::uint64_t requestID) override {
      EXPECT_EQ(requestID, kScriptedWaitRequest);
      if (test_.waiter) {
        test_.timeline.record("destination wait cancelled");
        test_.answerDestination(
            VoiceInputDestinationWaitResult::cancelled(Cancellation::superseded));
      }
    }
    bool setFunctionKeyPressed(bool pressed) override {
      const bool fails = pressed ? test_.failKeyDown : test_.failKeyUp;
      test_.timeline.record(std::string(pressed ? "key down" : "key up") +
                            (fails ? " failed" : ""));
      return !fails;
    }
    void enqueueTapSessionAudio(Samples samples) override {
      test_.timeline.record("enqueue " + std::to_string(samples.size()) + " " +
                            std::to_string(samples.front()) + ".." +
                            std::to_string(samples.back()));
    }
    void drainTapSessionAudio(std::uint64_t operationID, std::function<void()> done) override {
      test_.timeline.record("drain " + std::to_string(operationID));
      test_.drainAnswers.push_back(std::move(done));
    }
    void tapSessionFailed(VoiceFnTapFailure failure) override {
      test_.timeline.record("failure " + std::string(lumaro::toRaw(failure)));
    }

   private:
    TapSessionFixture& test_;
  };

  TapSessionFixture() {
    controller = std::make_unique<VoiceFnTapSessionController>(operations, queue, queue.clock());
    controller->setEnabled(true);
  }

  void answerDestination(const VoiceInputDestinationWaitResult& result) {
    if (auto done = std::exchange(waiter, nullptr)) {
      done(result);
    }
  }

  void answerDrain(std::size_t index = 0) { drainAnswers.at(index)(); }

  std::function<void()> completion(const std::string& name) {
    return [this, name] { timeline.record("completion " + name); };
  }

  // One session from the start to the drain request: start at 0, the tool listens at 270, the
  // remote stops at 400.
  void runUntilDraining() {
    ASSERT_TRUE(controller->startVoice());
    timeline.at(400);
    ASSERT_TRUE(controller->stopVoice(completion("first")));
    ASSERT_EQ(controller->phase(), Phase{Phase::Draining{1}});
  }

  lumaro::VirtualMainQueue queue;
  lumaro::test::VirtualTimeline timeline{queue};
  test::TimelineLogSink log{timeline};
  Destination destination = Destination::immediate;
  VoiceFnTapSessionController::WaitCompletion waiter;
  bool failKeyDown = false;
  bool failKeyUp = false;
  std::vector<std::function<void()>> drainAnswers;
  ScriptedOperations operations{*this};
  std::unique_ptr<VoiceFnTapSessionController> controller;
};

TEST_F(TapSessionFixture, ImmediateDestinationTapsAfterTheStartDelayAndDeliversTheNewestPreRoll) {
  ASSERT_TRUE(controller->startVoice());
  for (std::int16_t n = 1; n <= 10; ++n) {  // 100 000 samples while starting
    timeline.at(10 * n);
    EXPECT_TRUE(controller->receive(batch(10000, n)));
  }
  timeline.at(300);
  EXPECT_TRUE(controller->receive(batch(320, 11)));
  timeline.at(400);
  EXPECT_TRUE(controller->stopVoice(completion("stop")));
  timeline.at(600);
  answerDrain();
  timeline.at(2000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 destination asked",
                "150 key down",
                "270 key up",
                "270 enqueue 80000 3..10",  // the newest 80 000, one batch, in order
                "300 enqueue 320 11..11",
                "400 " + drainLine(1, "phase=requested result=pending timeout_ms=2000"),
                "400 drain 1",
                "600 " + drainLine(1, "phase=resolved result=answered elapsed_ms=200"),
                "600 key down",
                "720 key up",
                "720 " + drainLine(1,
                                   "phase=completed result=session_closed "
                                   "reason=stop_tap_completed elapsed_ms=320"),
                "720 completion stop",
            }));
  EXPECT_EQ(controller->phase(), Phase{Phase::Idle{}});
  EXPECT_FALSE(controller->functionKeyIsPressed());
  EXPECT_FALSE(controller->receive(batch(10, 12)));  // idle: the caller delivers
}

TEST_F(TapSessionFixture, AStopWhileStartingLetsTheStartTapFinishThenDrainsAndTapsOff) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(20);
  EXPECT_TRUE(controller->receive(batch(160, 1)));
  timeline.at(50);
  EXPECT_TRUE(controller->stopVoice());
  EXPECT_TRUE(controller->remoteEnded());
  timeline.at(300);
  answerDrain();
  timeline.at(2000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "0 destination asked",
                "150 key down",
                "270 key up",
                "270 enqueue 160 1..1",
                "270 " + drainLine(1, "phase=requested result=pending timeout_ms=2000"),
                "270 drain 1",
                "300 " + drainLine(1, "phase=resolved result=answered elapsed_ms=30"),
                "300 key down",
                "420 key up",
                "420 " + drainLine(1,
                                   "phase=completed result=session_closed "
                                   "reason=stop_tap_completed elapsed_ms=150"),
            }));
}

TEST_F(TapSessionFixture, AStartDuringTheDrainIsBufferedAndBegunRightAfterTheStopTap) {
  runUntilDraining();
  timeline.at(500);
  EXPECT_TRUE(controller->startVoice());
  EXPECT_TRUE(controller->receive(batch(60000, 1)));
  EXPECT_TRUE(controller->receive(batch(30000, 2)));  // more than fits: the oldest go
  EXPECT_TRUE(controller->stopVoice(completion("second")));
  ASSERT_TRUE(controller->pendingVoice());
  EXPECT_TRUE(controller->pendingVoice()->ended);
  timeline.at(600);
  timeline.lines.clear();
  answerDrain();
  timeline.at(2000);
  answerDrain(1);
  timeline.at(3000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "600 " + drainLine(1, "phase=resolved result=answered elapsed_ms=200"),
                "600 key down",
                "720 key up",
                "720 " + drainLine(1,
                                   "phase=completed result=session_closed "
                                   "reason=stop_tap_completed elapsed_ms=320"),
                "720 completion first",
                "720 completion second",
                // The buffered stream, already ended: the tool listens, takes it and is
                // tapped off again.
                "720 destination asked",
                "870 key down",
                "990 key up",
                "990 enqueue 80000 1..2",
                "990 " + drainLine(2, "phase=requested result=pending timeout_ms=2000"),
                "990 drain 2",
                "2000 " + drainLine(2, "phase=resolved result=answered elapsed_ms=1010"),
                "2000 key down",
                "2120 key up",
                "2120 " + drainLine(2,
                                    "phase=completed result=session_closed "
                                    "reason=stop_tap_completed elapsed_ms=1130"),
            }));
}

TEST_F(TapSessionFixture, AStartDuringTheStopTapBeginsAStreamThatGoesOn) {
  runUntilDraining();
  timeline.at(600);
  answerDrain();
  timeline.at(650);  // the stop tap's key is down
  ASSERT_EQ(controller->phase(), Phase{Phase::Stopping{1}});
  EXPECT_TRUE(controller->startVoice());
  EXPECT_TRUE(controller->receive(batch(100, 7)));
  timeline.lines.clear();
  timeline.at(1000);
  EXPECT_TRUE(controller->receive(batch(50, 8)));
  EXPECT_EQ(timeline.lines, (Timeline{
                                "720 key up",
                                "720 " + drainLine(1,
                                                   "phase=completed result=session_closed "
                                                   "reason=stop_tap_completed elapsed_ms=320"),
                                "720 completion first",
                                "720 destination asked",
                                "870 key down",
                                "990 key up",
                                "990 enqueue 100 7..7",
                                "1000 enqueue 50 8..8",
                            }));
  EXPECT_EQ(controller->phase(), Phase{Phase::Active{2}});
}

TEST_F(TapSessionFixture, ADrainThatNeverAnswersTimesOutAndItsLateAnswerIsStale) {
  runUntilDraining();
  timeline.lines.clear();
  timeline.at(5000);
  answerDrain();
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "2400 " + drainLine(1, "phase=resolved result=timed_out elapsed_ms=2000"),
                "2400 key down",
                "2520 key up",
                "2520 " + drainLine(1,
                                    "phase=completed result=session_closed "
                                    "reason=stop_tap_completed elapsed_ms=2120"),
                "2520 completion first",
                "5000 " + drainLine(1, "phase=ignored result=stale trigger=answered"),
            }));
}

// The drain's upper bound and the stop tap's key up are timers of their own: the bound lapsing
// while the key is down is logged as stale and leaves the tap to finish.
TEST_F(TapSessionFixture, ADrainBoundLapsingDuringTheStopTapIsStaleAndTheTapFinishes) {
  runUntilDraining();
  timeline.at(2350);
  timeline.lines.clear();
  answerDrain();
  timeline.at(3000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "2350 " + drainLine(1, "phase=resolved result=answered elapsed_ms=1950"),
                "2350 key down",
                "2400 " + drainLine(1, "phase=ignored result=stale trigger=timed_out"),
                "2470 key up",
                "2470 " + drainLine(1,
                                    "phase=completed result=session_closed "
                                    "reason=stop_tap_completed elapsed_ms=2070"),
                "2470 completion first",
            }));
}

TEST_F(TapSessionFixture, AFailedStopTapFailsTheSessionDisablesAndDropsThePendingVoice) {
  runUntilDraining();
  timeline.at(500);
  EXPECT_TRUE(controller->startVoice());
  EXPECT_TRUE(controller->receive(batch(100, 1)));
  failKeyDown = true;
  timeline.lines.clear();
  timeline.at(600);
  answerDrain();
  timeline.at(3000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "600 " + drainLine(1, "phase=resolved result=answered elapsed_ms=200"),
                "600 key down failed",
                "600 " + drainLine(1,
                                   "phase=completed result=failed "
                                   "reason=stop_tap_failed elapsed_ms=200"),
                "600 failure stop_tap_failed",
                "600 completion first",
            }));
  EXPECT_FALSE(controller->isEnabled());
  EXPECT_FALSE(controller->pendingVoice());
  EXPECT_FALSE(controller->startVoice());
}

TEST_F(TapSessionFixture, AStopTapWhoseKeyUpFailsFailsAndTriesTheKeyUpAgain) {
  runUntilDraining();
  timeline.at(600);
  answerDrain();
  failKeyUp = true;
  timeline.lines.clear();
  timeline.at(3000);
  EXPECT_EQ(timeline.lines, (Timeline{
                                "720 key up failed",  // the tap's own key up
                                "720 key up failed",  // the failure releasing the held key
                                "720 " + drainLine(1,
                                                   "phase=completed result=failed "
                                                   "reason=stop_tap_failed elapsed_ms=320"),
                                "720 key up failed",  // the reset releasing it once more
                                "720 failure stop_tap_failed",
                                "720 completion first",
                            }));
  EXPECT_TRUE(controller->functionKeyIsPressed());
}

TEST_F(TapSessionFixture, AFailedStartTapDisablesTheController) {
  failKeyDown = true;
  ASSERT_TRUE(controller->startVoice());
  EXPECT_TRUE(controller->receive(batch(100, 1)));
  timeline.at(1000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 destination asked", "150 key down failed",
                                      "150 failure start_tap_failed"}));
  EXPECT_FALSE(controller->isEnabled());
  failKeyDown = false;
  EXPECT_FALSE(controller->startVoice());
  EXPECT_FALSE(controller->receive(batch(100, 2)));
}

TEST_F(TapSessionFixture, AWaitedDestinationTapsAtOnceWhenReady) {
  destination = Destination::waiting;
  ASSERT_TRUE(controller->startVoice());
  timeline.at(1000);
  answerDestination(VoiceInputDestinationWaitResult::ready());
  timeline.at(2000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 destination asked", "1000 key down", "1120 key up"}));
  EXPECT_EQ(controller->phase(), Phase{Phase::Active{1}});
}

TEST_F(TapSessionFixture, ACancelledDestinationSwallowsTheStreamUntilItsStop) {
  destination = Destination::waiting;
  ASSERT_TRUE(controller->startVoice());
  EXPECT_TRUE(controller->receive(batch(100, 1)));
  timeline.at(300);
  answerDestination(VoiceInputDestinationWaitResult::cancelled(Cancellation::targetChanged));
  EXPECT_EQ(controller->phase(), Phase{Phase::Idle{}});
  EXPECT_TRUE(controller->suppressAudioUntilRemoteStop());
  EXPECT_TRUE(controller->receive(batch(100, 2)));
  EXPECT_TRUE(controller->receive({}));
  // The coordinator ends the (already abandoned) session: its completion waits for the stop.
  controller->terminateCurrentSession(false, true, completion("terminated"));
  timeline.at(500);
  EXPECT_FALSE(controller->stopVoice(completion("stop")));
  EXPECT_FALSE(controller->receive(batch(100, 3)));
  EXPECT_EQ(timeline.lines,
            (Timeline{"0 destination asked", "500 completion terminated", "500 completion stop"}));
}

TEST_F(TapSessionFixture, ADestinationCancelledAtOnceAbandonsTheStartWithoutAKey) {
  destination = Destination::cancelled;
  ASSERT_TRUE(controller->startVoice());
  EXPECT_EQ(controller->phase(), Phase{Phase::Idle{}});
  EXPECT_EQ(controller->generation(), 2u);  // the abandoned session's callbacks are stale
  EXPECT_TRUE(controller->receive(batch(100, 1)));
  EXPECT_FALSE(controller->stopVoice(completion("stop")));
  timeline.at(1000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 destination asked", "0 completion stop"}));
}

TEST_F(TapSessionFixture, StopWhileIdleReturnsFalseAndRunsItsCompletion) {
  EXPECT_FALSE(controller->stopVoice(completion("idle")));
  controller->setEnabled(false);
  EXPECT_FALSE(controller->startVoice());
  controller->setEnabled(true);
  controller->setSuspended(true);
  EXPECT_FALSE(controller->startVoice());
  EXPECT_FALSE(controller->receive(batch(100, 1)));
  EXPECT_FALSE(controller->receive({}));
  EXPECT_EQ(timeline.lines, (Timeline{"0 completion idle"}));
}

TEST_F(TapSessionFixture, TerminatingWhileTheStartKeyIsDownReleasesItAndTapsOnceMore) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(200);
  ASSERT_TRUE(controller->functionKeyIsPressed());
  controller->terminateCurrentSession(false, false, completion("terminated"));
  timeline.at(1000);
  EXPECT_EQ(timeline.lines, (Timeline{"0 destination asked", "150 key down", "200 key up",
                                      "200 key down", "200 key up", "200 completion terminated"}));
  EXPECT_EQ(controller->phase(), Phase{Phase::Idle{}});
  EXPECT_TRUE(controller->isEnabled());
}

TEST_F(TapSessionFixture, TerminatingBeforeTheStartTapPressesNothing) {
  destination = Destination::waiting;
  ASSERT_TRUE(controller->startVoice());
  timeline.at(100);
  controller->terminateCurrentSession(false, false, completion("terminated"));
  timeline.at(1000);
  // The wait's late answer to its cancellation belongs to a finished session.
  EXPECT_EQ(timeline.lines, (Timeline{"0 destination asked", "100 destination wait cancelled",
                                      "100 completion terminated"}));
}

TEST_F(TapSessionFixture, TerminatingWhileActiveDrainsAndTapsOff) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(400);
  controller->terminateCurrentSession(true, false, completion("terminated"));
  EXPECT_EQ(controller->phase(), Phase{Phase::Draining{1}});
  EXPECT_TRUE(controller->remoteEnded());
  timeline.at(500);
  answerDrain();
  timeline.at(1000);
  EXPECT_EQ(timeline.lines.back(), "620 completion terminated");
}

TEST_F(TapSessionFixture, ShutdownWhileActiveTapsOffAtOnceWithoutADrainLine) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(400);
  timeline.lines.clear();
  controller->shutdown();
  timeline.at(3000);
  EXPECT_EQ(timeline.lines, (Timeline{"400 key down", "400 key up"}));
  EXPECT_FALSE(controller->isEnabled());
  EXPECT_TRUE(controller->isSuspended());
  EXPECT_EQ(controller->phase(), Phase{Phase::Idle{}});
}

TEST_F(TapSessionFixture, ShutdownWhileDrainingTapsOffAndLogsTheCancelledDrain) {
  runUntilDraining();
  timeline.at(500);
  timeline.lines.clear();
  controller->shutdown();
  timeline.at(3000);
  answerDrain();
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "500 key down",
                "500 key up",
                "500 " + drainLine(1,
                                   "phase=completed result=cancelled reason=shutdown "
                                   "elapsed_ms=100"),
                "500 completion first",
                "3000 " + drainLine(1, "phase=ignored result=stale trigger=answered"),
            }));
}

TEST_F(TapSessionFixture, ShutdownDuringTheStopTapOnlyReleasesTheKey) {
  runUntilDraining();
  timeline.at(600);
  answerDrain();
  timeline.at(650);
  timeline.lines.clear();
  controller->shutdown();
  timeline.at(3000);
  EXPECT_EQ(timeline.lines,
            (Timeline{
                "650 key up",
                "650 " + drainLine(1,
                                   "phase=completed result=cancelled reason=shutdown "
                                   "elapsed_ms=250"),
                "650 completion first",
            }));
}

TEST_F(TapSessionFixture, ShutdownWhileStartingTapsOnceMoreOnlyWhenTheStartKeyWasDown) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(100);  // before the start tap
  controller->shutdown();
  timeline.at(200);
  EXPECT_EQ(timeline.lines, (Timeline{"0 destination asked"}));

  controller->setSuspended(false);
  controller->setEnabled(true);
  timeline.lines.clear();
  ASSERT_TRUE(controller->startVoice());
  timeline.at(400);  // the start tap's key is down
  controller->shutdown();
  timeline.at(3000);
  EXPECT_EQ(timeline.lines, (Timeline{"200 destination asked", "350 key down", "400 key up",
                                      "400 key down", "400 key up"}));
}

TEST_F(TapSessionFixture, AFailedExtraTapReportsTheStopTapFailure) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(400);
  failKeyDown = true;
  timeline.lines.clear();
  controller->shutdown();
  EXPECT_EQ(timeline.lines, (Timeline{"400 key down failed", "400 failure stop_tap_failed"}));
}

// The owner hands no completion back once the controller is gone; its timers end with it.
TEST_F(TapSessionFixture, TimersOfAControllerThatIsGoneDoNothing) {
  runUntilDraining();
  controller.reset();
  timeline.lines.clear();
  timeline.at(5000);
  EXPECT_TRUE(timeline.lines.empty());
}

TEST_F(TapSessionFixture, DestroyingTheControllerReleasesAHeldKey) {
  ASSERT_TRUE(controller->startVoice());
  timeline.at(200);
  timeline.lines.clear();
  controller.reset();
  timeline.at(1000);
  EXPECT_EQ(timeline.lines, (Timeline{"200 key up"}));
}

}  // namespace
}  // namespace kestrune
