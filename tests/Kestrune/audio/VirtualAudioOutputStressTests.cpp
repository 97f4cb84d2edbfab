// The virtual audio output on real threads, as the application runs it: the engine queue and the
// simulated players' callback queue are threads of their own, while the test's thread is the
// main queue accepting voice, flushing, draining and reconfiguring with the player playing on
// virtual time, and another thread reads the counters, changes the level and stops the output.
// Every buffer stays counted once: scheduled = played + interrupted + pending whenever the
// counters are read, in total and summed over the delivery generations. Waits for the other
// threads are bounded far above what they take. Built and run under ThreadSanitizer by the tsan
// preset as well.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/text/NumericCollator.h"
#include "tests/Kestrune/audio/AudioDeviceFixtures.h"

namespace kestrune {
namespace {

using lumaro::fromSeconds;

void expectBalanced(const VirtualAudioOutputDiagnosticSnapshot& snapshot) {
  const VirtualAudioPlaybackCounters& c = snapshot.counters;
  EXPECT_EQ(c.scheduledBuffers, c.playedBuffers + c.interruptedBuffers + snapshot.pendingBuffers);
  EXPECT_EQ(c.scheduledSamples, c.playedSamples + c.interruptedSamples + snapshot.pendingSamples);
}

// The output with the queues the composition root makes for it and for the simulated players;
// the test's thread drives the main queue.
class VirtualAudioOutputStressTest : public ::testing::Test {
 protected:
  VirtualAudioOutputStressTest() { hardware.addDevice(test::dunsaloDevice()); }

  // Configures for the virtual device and waits for the completion on the engine queue.
  bool configure() {
    auto ready = std::make_shared<std::promise<bool>>();
    std::future<bool> result = ready->get_future();
    output->configureAsync("Dunsalo2ch_UID", [ready](bool done) { ready->set_value(done); });
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the configuration did not complete on the engine queue";
      return false;
    }
    return result.get();
  }

  // Hands the engine queue and the players' callbacks what was queued so far, then runs the
  // main-queue work they posted, until a round posts nothing more.
  void settle() {
    do {
      engineQueue.sync([] {});
      playerCallbacks.sync([] {});
    } while (mainQueue.runDue() > 0);
  }

  std::vector<std::int16_t> batch(std::size_t count) {
    return std::vector<std::int16_t>(count, 1000);
  }

  lumaro::ScopedLogCapture processLog;
  lumaro::VirtualMainQueue mainQueue;
  lumaro::ThreadWorkQueue engineQueue{std::string(VirtualAudioOutput::kEngineQueueLabel)};
  lumaro::ThreadWorkQueue playerCallbacks{
      std::string(lumaro::platform::SimAudioOutputEngineFactory::kCallbackQueueLabel)};
  lumaro::platform::SimAudioHardware hardware;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{hardware, collator};
  lumaro::platform::SimAudioOutputEngineFactory engines{hardware, mainQueue, playerCallbacks};
  std::unique_ptr<VirtualAudioOutput> output = std::make_unique<VirtualAudioOutput>(
      VirtualAudioOutput::Services{catalog, engines, engineQueue, mainQueue, mainQueue.clock()});
};

// A configuration under way on the engine queue when the coordinator stops: the stop waits behind
// it no longer than it is allowed, and still runs once the configuration is done.
TEST_F(VirtualAudioOutputStressTest, aStopBehindAConfigurationUnderWayWaitsNoLongerThanAllowed) {
  std::latch underWay(1);
  std::latch release(1);
  output->configureAsync("Dunsalo2ch_UID", [&](bool) {
    underWay.count_down();
    release.wait();  // the configuration holds the engine queue
  });
  underWay.wait();

  EXPECT_FALSE(output->stopCallingOffConfigurations(std::chrono::milliseconds(30)));
  EXPECT_FALSE(output->isReady());
  EXPECT_EQ(engines.liveEngines(), 1U);
  release.count_down();
  engineQueue.sync([] {});
  EXPECT_EQ(engines.liveEngines(), 0U);
  // Under way, it was not called off.
  EXPECT_EQ(processLog.linesStartingWith("AUDIO CONFIGURE operation_id=1 phase=completed").size(),
            1U);
  EXPECT_TRUE(
      processLog.linesStartingWith("AUDIO CONFIGURE operation_id=1 phase=cancelled").empty());
}

TEST_F(VirtualAudioOutputStressTest, everyBufferIsCountedOnceWhateverTheThreadsDo) {
  ASSERT_TRUE(configure());
  std::atomic<bool> done = false;
  std::atomic<int> reads = 0;
  // The owner's progress: the reader stops the output at most once every 200 of its steps, so
  // that however the threads are scheduled the owner has time to play between stops.
  std::atomic<int> steps = 0;
  std::thread reader([&] {
    std::minstd_rand random(7);
    int stoppedAtStep = -200;
    while (!done) {
      expectBalanced(output->diagnosticSnapshot(std::nullopt));
      output->atvvPlaybackTiming(static_cast<std::int64_t>(random() % 20));
      output->setOutputLevelPercent(static_cast<double>(random() % 300));
      (void)output->diagnosticState();
      (void)output->isReady();
      if (random() % 5000 == 0 && steps - stoppedAtStep >= 200) {
        // From a thread other than the main queue the stop waits for the engine queue.
        stoppedAtStep = steps;
        output->stop();
      }
      ++reads;
    }
  });

  std::minstd_rand random(11);
  std::int64_t generation = 1;
  int drainsCompleted = 0;
  int drainsRequested = 0;
  for (int step = 0; step < 3000; ++step) {
    const auto samples = static_cast<std::size_t>(16 + random() % 480);
    output->enqueue(batch(samples), generation);
    const auto roll = random() % 300;
    if (roll == 0) {
      output->flushPlayer();
    } else if (roll <= 8) {
      ++generation;
    } else if (roll <= 10) {
      ++drainsRequested;
      output->endSessionAfterDraining("stress", std::nullopt, 0.5,
                                      [&](VirtualAudioDrainOutcome) { ++drainsCompleted; });
    } else if (roll == 15) {
      output->configureAsync("Dunsalo2ch_UID", {});
    } else if (roll <= 40 && !output->isReady()) {
      // After the other thread's stop, the owner configures again.
      output->configureAsync("Dunsalo2ch_UID", {});
    }
    mainQueue.advance(fromSeconds(static_cast<double>(random() % 40) / 1000.0));
    mainQueue.runDue();
    ++steps;
  }
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);

  // Let everything settle: the last configuration, the drains' deadlines, then a final stop.
  settle();
  mainQueue.advance(fromSeconds(1));
  output->stop();
  settle();
  mainQueue.advance(fromSeconds(1));
  settle();
  EXPECT_EQ(drainsCompleted, drainsRequested);

  const VirtualAudioOutputDiagnosticSnapshot total = output->diagnosticSnapshot(std::nullopt);
  expectBalanced(total);
  EXPECT_EQ(total.pendingBuffers, 0);
  EXPECT_GT(total.counters.playedBuffers, 0);
  EXPECT_GT(total.counters.interruptedBuffers, 0);
  // The generations' counters add up to the totals. Read from the oldest up: a snapshot of one
  // generation prunes only generations well below it, which have been read by then.
  VirtualAudioPlaybackCounters sum;
  for (std::int64_t each = 1; each <= generation; ++each) {
    const VirtualAudioPlaybackCounters c = output->diagnosticSnapshot(each).counters;
    sum.scheduledBuffers += c.scheduledBuffers;
    sum.scheduledSamples += c.scheduledSamples;
    sum.playedBuffers += c.playedBuffers;
    sum.playedSamples += c.playedSamples;
    sum.interruptedBuffers += c.interruptedBuffers;
    sum.interruptedSamples += c.interruptedSamples;
  }
  EXPECT_EQ(sum, total.counters);
  std::printf("stress: %d reads; scheduled %lld, played %lld, interrupted %lld buffers\n",
              reads.load(), static_cast<long long>(total.counters.scheduledBuffers),
              static_cast<long long>(total.counters.playedBuffers),
              static_cast<long long>(total.counters.interruptedBuffers));
}

}  // namespace
}  // namespace kestrune
