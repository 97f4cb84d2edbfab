// Voice delivery through the virtual audio output: accepting and rejecting batches, counting
// them in total and per delivery generation, playback timing, the ways a drain ends (with the
// watchdog of drains without a deadline and the cancelling of one request alone), and pruning.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/Kestrune/audio/VirtualAudioOutputFixture.h"

namespace kestrune {
namespace {

using Outcome = VirtualAudioDrainOutcome;
using lumaro::fromSeconds;

class VirtualAudioOutputDeliveryTest : public test::VirtualAudioOutputFixture {
 public:
  // One drain request and what became of it.
  struct Drain {
    VirtualAudioDrainHandle handle;
    std::vector<Outcome> outcomes;
    bool completedOnMainQueue = false;
  };

  std::shared_ptr<Drain> drain(std::string source, std::optional<std::uint64_t> operationID,
                               std::optional<double> maximumDelay) {
    auto result = std::make_shared<Drain>();
    result->handle = output->endSessionAfterDraining(std::move(source), operationID, maximumDelay,
                                                     [this, result](Outcome outcome) {
                                                       result->outcomes.push_back(outcome);
                                                       result->completedOnMainQueue = onMainQueue();
                                                     });
    return result;
  }

  // The tail of the one "AUDIO DRAIN" completion line of an operation, from " reason=".
  std::string ending(std::uint64_t operationID) {
    const std::string prefix = "AUDIO DRAIN operation_id=" + std::to_string(operationID) + " ";
    std::string found;
    for (const std::string& line : loggerLines(prefix)) {
      if (line.find(" phase=completed ") != std::string::npos ||
          line.find(" phase=cancelled ") != std::string::npos) {
        EXPECT_TRUE(found.empty()) << "a second ending: " << line;
        found = line.substr(line.find(" result="));
      }
    }
    return found;
  }

  void SetUp() override { ASSERT_TRUE(configure()); }
};

TEST_F(VirtualAudioOutputDeliveryTest, rejectionsAreLoggedOnceASecondAndTheResumptionCountsThem) {
  output->stop();
  settle();
  clearLines();
  EXPECT_FALSE(output->enqueue({}, 1));
  EXPECT_FALSE(output->enqueue(batch(320), 1));
  EXPECT_FALSE(output->enqueue(batch(320), 1));
  EXPECT_EQ(processLog.linesStartingWith("AUDIO WRITE"),
            std::vector<std::string>{
                "AUDIO WRITE rejected count=1 reason=empty_samples state={engine_running=false "
                "player_playing=false selected={none} actual_output={none} "
                "bound_to_selected=unknown default_input={none} default_output={none} "
                "default_system_output={none}}"});
  mainQueue.advance(fromSeconds(1));
  EXPECT_FALSE(output->enqueue(batch(320), 1));
  EXPECT_TRUE(processLog.linesStartingWith("AUDIO WRITE")
                  .back()
                  .starts_with("AUDIO WRITE rejected count=4 reason=playback_not_ready state={"));

  ASSERT_TRUE(configure());
  EXPECT_TRUE(output->enqueue(batch(320), 1));
  EXPECT_EQ(processLog.linesStartingWith("AUDIO WRITE").back(),
            "AUDIO WRITE resumed rejected_count=4 state={engine_running=true player_playing=true "
            "selected={name=Dunsalo_2ch id=2}}");
  EXPECT_TRUE(output->enqueue(batch(320), 1));
  EXPECT_EQ(processLog.linesStartingWith("AUDIO WRITE").size(), 3U);
  // Rejected batches are not counted.
  EXPECT_EQ(totals().scheduledBuffers, 2);
}

TEST_F(VirtualAudioOutputDeliveryTest, anAcceptedBatchIsCountedUntilItHasPlayed) {
  ASSERT_TRUE(output->enqueue(batch(320), 5));
  VirtualAudioOutputDiagnosticSnapshot queued = output->diagnosticSnapshot(5);
  EXPECT_EQ(queued.pendingBuffers, 1);
  EXPECT_EQ(queued.pendingSamples, 320);
  EXPECT_EQ(queued.counters.scheduledBuffers, 1);
  EXPECT_EQ(queued.counters.scheduledSamples, 320);
  EXPECT_EQ(output->diagnosticSnapshot(std::nullopt).pendingSamples, 320);
  EXPECT_EQ(output->pendingVoiceBuffers(), 1);

  // 320 samples play for 20 ms.
  play(0.019);
  EXPECT_EQ(output->pendingVoiceBuffers(), 1);
  play(0.001);
  const VirtualAudioOutputDiagnosticSnapshot played = output->diagnosticSnapshot(5);
  EXPECT_EQ(played.pendingBuffers, 0);
  EXPECT_EQ(played.counters, (VirtualAudioPlaybackCounters{1, 320, 1, 320, 0, 0}));
  EXPECT_EQ(played.selectedDeviceKind, VirtualAudioDeviceDiagnosticKind::dunsalo2ch);
  EXPECT_EQ(played.actualDeviceKind, VirtualAudioDeviceDiagnosticKind::dunsalo2ch);
  EXPECT_EQ(played.boundToSelectedDevice, true);
  EXPECT_TRUE(played.engineRunning && played.playerPlaying);
  EXPECT_EQ(engines.played(dunsalo).size(), 320U);
  // Another generation has nothing.
  EXPECT_EQ(output->diagnosticSnapshot(6).counters, VirtualAudioPlaybackCounters{});
}

TEST_F(VirtualAudioOutputDeliveryTest, playbackTimingFollowsTheGenerationsBuffers) {
  const lumaro::MonotonicTime start = mainQueue.clock().uptime();
  ASSERT_TRUE(output->enqueue(batch(320), 9));
  // The batch waits 250 ms for the engine queue, which does not run meanwhile.
  mainQueue.advance(fromSeconds(0.25));
  ASSERT_TRUE(output->enqueue(batch(160), 9));
  play(0.02);
  play(0.01);
  EXPECT_EQ(output->atvvPlaybackTiming(9),
            (ATVVPlaybackTiming{start + lumaro::fromMilliseconds(270),
                                start + lumaro::fromMilliseconds(280), 250}));
  EXPECT_EQ(output->atvvPlaybackTiming(10), std::nullopt);
}

TEST_F(VirtualAudioOutputDeliveryTest, aDrainEndsInOneOfItsWays) {
  struct Case {
    std::string name;
    std::optional<double> maximumDelay;
    std::function<void(VirtualAudioOutputDeliveryTest&)> end;
    std::optional<Outcome> outcome;
    std::string line;
  };
  const std::vector<Case> cases{
      {"buffers drained", std::nullopt, [](auto& test) { test.play(0.04); }, Outcome::normal,
       " result=normal reason=buffers_drained elapsed_ms=40 pending_buffers=0 pending_samples=0 "
       "interrupted_buffers=0 interrupted_samples=0"},
      {"deadline reached", 0.75,
       [](auto& test) {
         test.engines.stallPlayback(true);
         test.play(0.749);
         EXPECT_EQ(test.engines.scheduledBuffers(), 2U);
         test.play(0.001);
       },
       Outcome::forced,
       " result=forced reason=deadline elapsed_ms=750 pending_buffers=0 pending_samples=0 "
       "interrupted_buffers=2 interrupted_samples=640"},
      {"player flushed", std::nullopt,
       [](auto& test) {
         test.play(0.02);
         test.output->flushPlayer();
         test.settle();
       },
       Outcome::forced,
       " result=forced reason=player_flush elapsed_ms=20 pending_buffers=0 pending_samples=0 "
       "interrupted_buffers=1 interrupted_samples=320"},
      {"output stopped", 0.75,
       [](auto& test) {
         test.output->stop();
         test.settle();
       },
       Outcome::forced,
       " result=forced reason=output_stop elapsed_ms=0 pending_buffers=0 pending_samples=0 "
       "interrupted_buffers=2 interrupted_samples=640"},
      {"cancelled", 0.75,
       [](auto& test) {
         test.play(0.02);
         EXPECT_TRUE(test.output->cancelPendingDrain(VirtualAudioDrainHandle{1}));
         // The audio keeps playing, and the deadline passes without effect.
         test.play(1.0);
         EXPECT_EQ(test.engines.played(test.dunsalo).size(), 640U);
       },
       std::nullopt,
       " result=cancelled reason=explicit_cancel elapsed_ms=20 pending_buffers=1 "
       "pending_samples=320 interrupted_buffers=0 interrupted_samples=0"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(configure());
    clearLines();
    engines.clearPlayed();
    engines.stallPlayback(false);
    ASSERT_TRUE(output->enqueue(batch(320), 1));
    ASSERT_TRUE(output->enqueue(batch(320), 1));
    settle();
    auto request = drain("voice_fn_tap", 77, test.maximumDelay);
    EXPECT_EQ(request->handle, VirtualAudioDrainHandle{1});
    EXPECT_TRUE(request->outcomes.empty());
    test.end(*this);
    EXPECT_EQ(request->outcomes,
              test.outcome ? std::vector<Outcome>{*test.outcome} : std::vector<Outcome>{});
    EXPECT_EQ(ending(77), test.line);
    EXPECT_TRUE(request->outcomes.empty() || request->completedOnMainQueue);
    // A fresh output for the next case, so that handles start again at 1.
    output.reset();
    output = makeOutput();
  }
}

TEST_F(VirtualAudioOutputDeliveryTest, aDrainWithNothingPendingCompletesBeforeItReturns) {
  auto request = drain("audio_release", std::nullopt, 0.75);
  EXPECT_EQ(request->outcomes, std::vector<Outcome>{Outcome::normal});
  EXPECT_TRUE(request->completedOnMainQueue);
  EXPECT_EQ(loggerLines("AUDIO DRAIN"),
            (std::vector<std::string>{
                "AUDIO DRAIN operation_id=1 source=audio_release phase=requested result=pending "
                "pending_buffers=0 pending_samples=0 timeout_ms=750 joined_existing=false",
                "AUDIO DRAIN operation_id=1 source=audio_release phase=completed result=normal "
                "reason=no_pending elapsed_ms=0 pending_buffers=0 pending_samples=0 "
                "interrupted_buffers=0 interrupted_samples=0"}));
  // Operation numbers of requests without one go on counting.
  drain("audio_release", std::nullopt, std::nullopt);
  EXPECT_EQ(ending(2), ending(1).substr(0, ending(1).find(" elapsed_ms")) +
                           ending(2).substr(ending(2).find(" elapsed_ms")));
}

TEST_F(VirtualAudioOutputDeliveryTest, aJoiningRequestCompletesWithTheOpenDrainInRequestOrder) {
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  settle();
  std::vector<std::string> order;
  output->endSessionAfterDraining("first", 1, std::nullopt,
                                  [&](Outcome) { order.push_back("first"); });
  output->endSessionAfterDraining("second", 2, 5.0, [&](Outcome) { order.push_back("second"); });
  EXPECT_TRUE(loggerLines("AUDIO DRAIN operation_id=2 source=second phase=requested")[0].ends_with(
      "pending_buffers=1 pending_samples=320 timeout_ms=5000 joined_existing=true"));
  play(0.02);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ending(1), ending(2));
}

TEST_F(VirtualAudioOutputDeliveryTest,
       completionsOfMainQueueRequestsRunThereAndOthersWhereTheyEnd) {
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  settle();
  auto fromMain = drain("main", 1, std::nullopt);
  bool otherCompletedOnEngineQueue = false;
  std::thread([&] {
    output->endSessionAfterDraining("other", 2, std::nullopt, [&](Outcome) {
      otherCompletedOnEngineQueue = engineQueue.isCurrent();
    });
  }).join();
  // A configuration stops the output on the engine queue, which forces both.
  output->configureAsync("Dunsalo2ch_UID", {});
  engineQueue.runDue();
  EXPECT_TRUE(otherCompletedOnEngineQueue);
  EXPECT_TRUE(fromMain->outcomes.empty());
  mainQueue.runDue();
  EXPECT_EQ(fromMain->outcomes, std::vector<Outcome>{Outcome::forced});
  EXPECT_TRUE(fromMain->completedOnMainQueue);
  EXPECT_TRUE(output->isReady());
}

// A drain without a deadline whose audio never plays ends by its watchdog: the queued audio's
// playing time and a margin, at least ten seconds.
TEST_F(VirtualAudioOutputDeliveryTest, aDrainWithoutDeadlineEndsByItsWatchdog) {
  struct Case {
    std::size_t samples;
    double watchdog;
  };
  for (const Case& test : {Case{16000, 10.0}, Case{8 * 16000, 13.0}}) {
    SCOPED_TRACE(test.samples);
    ASSERT_TRUE(configure());
    clearLines();
    engines.stallPlayback(true);
    ASSERT_TRUE(output->enqueue(batch(test.samples), 1));
    settle();
    auto request = drain("bluetooth_voice_stop", 3, std::nullopt);
    play(test.watchdog - 0.001);
    EXPECT_TRUE(request->outcomes.empty());
    play(0.001);
    EXPECT_EQ(request->outcomes, std::vector<Outcome>{Outcome::forced});
    EXPECT_EQ(ending(3), " result=forced reason=watchdog elapsed_ms=" +
                             std::to_string(static_cast<int>(test.watchdog * 1000)) +
                             " pending_buffers=0 pending_samples=0 interrupted_buffers=1 "
                             "interrupted_samples=" +
                             std::to_string(test.samples));
    EXPECT_EQ(engines.scheduledBuffers(), 0U);
    engines.stallPlayback(false);
  }
}

// Each road cancels its own request: the release's cancel leaves a stop drain open, and the
// requests left keep their deadlines.
TEST_F(VirtualAudioOutputDeliveryTest, aCancelEndsOnlyItsOwnRequest) {
  engines.stallPlayback(true);
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  settle();
  auto stopDrain = drain("bluetooth_voice_stop", 1, std::nullopt);
  auto release = drain(std::string(VirtualAudioOutput::kReleaseDrainSource), 2, 0.75);
  auto chromecast = drain("chromecast", 3, std::nullopt);

  output->cancelPendingDrain();
  EXPECT_EQ(ending(2).substr(0, 38), " result=cancelled reason=explicit_canc");
  EXPECT_TRUE(ending(1).empty());
  EXPECT_TRUE(output->cancelPendingDrain(chromecast->handle));
  EXPECT_FALSE(output->cancelPendingDrain(chromecast->handle));
  EXPECT_FALSE(output->cancelPendingDrain(release->handle));

  // The release's deadline went with it; the stop drain still ends, when its audio plays.
  play(1.0);
  EXPECT_TRUE(stopDrain->outcomes.empty());
  engines.stallPlayback(false);
  play(0.02);
  EXPECT_EQ(stopDrain->outcomes, std::vector<Outcome>{Outcome::normal});
  EXPECT_TRUE(release->outcomes.empty());
  EXPECT_TRUE(chromecast->outcomes.empty());
}

TEST_F(VirtualAudioOutputDeliveryTest, aDeadlineOfARequestLeftOpenStillFiresAfterACancel) {
  engines.stallPlayback(true);
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  settle();
  auto chromecast = drain("chromecast", 1, std::nullopt);
  auto tap = drain("voice_fn_tap", 2, 0.75);
  EXPECT_TRUE(output->cancelPendingDrain(chromecast->handle));
  play(0.75);
  EXPECT_EQ(tap->outcomes, std::vector<Outcome>{Outcome::forced});
  EXPECT_EQ(ending(2).substr(0, 31), " result=forced reason=deadline ");
  EXPECT_TRUE(chromecast->outcomes.empty());
}

TEST_F(VirtualAudioOutputDeliveryTest, pendingAudioIsLoggedAsDrainedOrInterrupted) {
  output->logWhenPendingVoiceAudioDrains("stop=1");
  EXPECT_EQ(processLog.linesStartingWith("AUDIO PLAYBACK"),
            std::vector<std::string>{"AUDIO PLAYBACK drained stop=1 pending_buffers=0"});
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  output->logWhenPendingVoiceAudioDrains("stop=2");
  play(0.02);
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  output->logWhenPendingVoiceAudioDrains("stop=3");
  output->flushPlayer();
  settle();
  EXPECT_EQ(processLog.linesStartingWith("AUDIO PLAYBACK"),
            (std::vector<std::string>{"AUDIO PLAYBACK drained stop=1 pending_buffers=0",
                                      "AUDIO PLAYBACK drained stop=2 pending_buffers=0",
                                      "AUDIO PLAYBACK interrupted stop=3"}));
}

TEST_F(VirtualAudioOutputDeliveryTest, aBatchDiscardedBeforeItReachesThePlayerCountsOnce) {
  // The engine's own queue stops the output between acceptance and scheduling.
  ASSERT_TRUE(output->enqueue(batch(320), 4));
  engineQueue.post([this] { output->stop(); });
  settle();
  // The other order: a flush on the main queue before the scheduling step.
  ASSERT_TRUE(configure());
  ASSERT_TRUE(output->enqueue(batch(160), 4));
  output->flushPlayer();
  play(1);
  EXPECT_EQ(output->diagnosticSnapshot(4).counters,
            (VirtualAudioPlaybackCounters{2, 480, 0, 0, 2, 480}));
  EXPECT_EQ(totals(), (VirtualAudioPlaybackCounters{2, 480, 0, 0, 2, 480}));
  EXPECT_TRUE(engines.played(dunsalo).empty());
}

TEST_F(VirtualAudioOutputDeliveryTest, snapshotsPruneOldGenerationsPastThirtyTwo) {
  for (std::int64_t generation = 1; generation <= 40; ++generation) {
    if (generation != 3) {
      ASSERT_TRUE(output->enqueue(batch(16), generation));
    }
  }
  play(1);
  // Generation 3 stays pending: the player stalls before its one buffer.
  engines.stallPlayback(true);
  ASSERT_TRUE(output->enqueue(batch(16), 3));
  settle();
  auto recorded = [&] {
    std::vector<std::int64_t> generations;
    for (std::int64_t generation = 1; generation <= 40; ++generation) {
      if (output->atvvPlaybackTiming(generation)) {
        generations.push_back(generation);
      }
    }
    return generations;
  };
  ASSERT_EQ(recorded().size(), 40U);

  output->diagnosticSnapshot(40);
  std::vector<std::int64_t> kept{3};
  for (std::int64_t generation = 24; generation <= 40; ++generation) {
    kept.push_back(generation);
  }
  EXPECT_EQ(recorded(), kept);
  EXPECT_EQ(output->diagnosticSnapshot(23).counters, VirtualAudioPlaybackCounters{});
  EXPECT_EQ(output->diagnosticSnapshot(3).counters.scheduledBuffers, 1);
}

TEST_F(VirtualAudioOutputDeliveryTest, thirtyTwoGenerationsAreNotPruned) {
  for (std::int64_t generation = 1; generation <= 32; ++generation) {
    ASSERT_TRUE(output->enqueue(batch(16), generation));
  }
  play(1);
  output->diagnosticSnapshot(32);
  EXPECT_TRUE(output->atvvPlaybackTiming(1).has_value());
  EXPECT_EQ(output->diagnosticSnapshot(1).counters.playedBuffers, 1);
}

}  // namespace
}  // namespace kestrune
