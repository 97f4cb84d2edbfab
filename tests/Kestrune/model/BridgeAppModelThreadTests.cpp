// The coordinator's requests that may come from any thread: audio-recovery requests and the
// hardware listener, called from several threads while the main queue runs, and the listener
// still called while the coordinator goes away; and the audio start-up's work off the main
// queue while events arrive on it. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/audio/AudioHardware.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using lumaro::platform::AudioHardwareProperty;
using test::BridgeAppModelTestbed;

constexpr int kThreads = 4;
constexpr int kRequestsPerThread = 200;

TEST(BridgeAppModelThreadTest, requestsFromAnyThreadAllReachTheMainQueue) {
  BridgeAppModelTestbed bed;
  bed.makeModel();
  bed.mainQueue().runDue();
  const auto listener = bed.roles().audioPath.audioHardwareListener();
  std::atomic<int> finished = 0;
  std::vector<std::thread> threads;
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([&, index] {
      for (int request = 0; request < kRequestsPerThread; ++request) {
        if (index % 2 == 0) {
          bed.roles().audioPath.scheduleAudioRecovery("engine_configuration_change", "");
        } else {
          listener({AudioHardwareProperty::devices});
        }
      }
      finished += 1;
    });
  }
  std::size_t ran = 0;
  while (finished < kThreads) {
    ran += bed.mainQueue().runDue();
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  ran += bed.mainQueue().runDue();
  EXPECT_EQ(ran, static_cast<std::size_t>(kThreads * kRequestsPerThread));
}

TEST(BridgeAppModelThreadTest, theListenerStaysHarmlessWhileTheCoordinatorGoes) {
  BridgeAppModelTestbed bed;
  bed.makeModel();
  bed.mainQueue().runDue();
  const auto listener = bed.roles().audioPath.audioHardwareListener();
  // A bounded number of calls: the main queue runs what they post while more arrive, so an
  // endless caller could keep it from ever running dry on a slow machine.
  constexpr int kCalls = 4000;
  std::atomic<int> called = 0;
  std::thread caller([&] {
    for (int call = 0; call < kCalls; ++call) {
      listener({AudioHardwareProperty::defaultInput});
      called.fetch_add(1);
    }
  });
  while (called < kCalls / 4) {
    std::this_thread::yield();
  }
  bed.mainQueue().runDue();
  bed.destroyModel();
  caller.join();
  // What was posted finds the coordinator gone, and nothing more is posted.
  bed.mainQueue().runDue();
  listener({AudioHardwareProperty::devices});
  EXPECT_EQ(bed.mainQueue().pendingCount(), 0u);
}

TEST(BridgeAppModelThreadTest, theAudioStartUpRunsOffTheMainQueueWhileEventsArrive) {
  BridgeAppModelTestbed bed;
  bed.settings().voiceAudio().selectedAudioDeviceUID = std::string("Dunsalo2ch_UID");
  // No remote: the discovery bridge's first report would let the output go.
  bed.holdBluetoothAnswers();
  BridgeAppModel& model = bed.makeModel();
  lumaro::VirtualWorkQueue* preparation = bed.workQueue("Kestrune.audioPreparation");
  lumaro::VirtualWorkQueue* engine = bed.workQueue("Kestrune.audioOutput.engine");
  ASSERT_NE(preparation, nullptr);
  ASSERT_NE(engine, nullptr);
  model.startIfNeeded();
  // The preparation and engine queues run on a thread of their own, as in the application.
  std::atomic<bool> done = false;
  std::thread worker([&] {
    while (!done) {
      preparation->runDue();
      engine->runDue();
    }
  });
  while (bed.roles().audioPath.isAudioStartupPending()) {
    model.handleSystemAudioLifecycle(SystemAudioLifecycleEvent::screenDidSleep);
    bed.mainQueue().runDue();
  }
  done = true;
  worker.join();
  bed.mainQueue().runDue();
  EXPECT_TRUE(bed.peer().model().published().isAudioOutputReady.get());
}

}  // namespace
}  // namespace kestrune
