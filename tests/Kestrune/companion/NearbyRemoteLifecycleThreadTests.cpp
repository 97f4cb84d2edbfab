// The nearby remote lifecycle gate under real threads: server threads deliver callbacks and read
// the generation while the main queue starts, stops and restarts the servers. Every callback is
// answered exactly once, on the main queue, in the order each thread delivered it. Also built and
// run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"

namespace kestrune {
namespace {

constexpr int kServerThreads = 3;
constexpr int kCallbacksPerThread = 400;

TEST(NearbyRemoteLifecycleThreads, AnswersEveryCallbackOnceInDeliverOrder) {
  lumaro::VirtualMainQueue queue;
  // The gate's lines.
  lumaro::ScopedLogCapture log;
  auto gate = std::make_unique<NearbyRemoteLifecycle>(
      queue, [] {}, [] {});
  const std::thread::id mainThread = std::this_thread::get_id();

  // Main queue only: what each thread's callbacks answered, by sequence number.
  std::vector<std::vector<int>> answered(kServerThreads);
  std::atomic<bool> offMain{false};
  std::atomic<bool> generationWentBack{false};
  std::vector<std::thread> servers;
  for (int server = 0; server < kServerThreads; ++server) {
    servers.emplace_back([&, server] {
      std::uint64_t lastSeen = 0;
      for (int sequence = 0; sequence < kCallbacksPerThread; ++sequence) {
        const std::uint64_t seen = gate->snapshotGeneration();
        if (seen < lastSeen) {
          generationWentBack = true;
        }
        lastSeen = seen;
        auto answer = [&, server, sequence] {
          if (std::this_thread::get_id() != mainThread) {
            offMain = true;
          }
          answered[server].push_back(sequence);
        };
        gate->deliver(answer, answer);
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    gate->update(round % 3 != 2, false, "phone_connection_changed");
    if (round % 50 == 25) {
      gate->systemWillSleep();
      gate->update(true, true, "system_will_sleep");
      gate->systemDidWake();
      gate->update(true, true, "system_did_wake");
    }
    queue.runDue();
  }
  for (std::thread& server : servers) {
    server.join();
  }
  // Callbacks still queued when the gate goes are answered through their fallbacks.
  gate->deliver([] {}, [] {});
  gate.reset();
  queue.runDue();

  EXPECT_FALSE(offMain);
  EXPECT_FALSE(generationWentBack);
  EXPECT_FALSE(log.linesStartingWith("NEARBY REMOTE").empty());
  for (int server = 0; server < kServerThreads; ++server) {
    SCOPED_TRACE(server);
    ASSERT_EQ(answered[server].size(), static_cast<std::size_t>(kCallbacksPerThread));
    for (int sequence = 0; sequence < kCallbacksPerThread; ++sequence) {
      EXPECT_EQ(answered[server][sequence], sequence);
    }
  }
}

}  // namespace
}  // namespace kestrune
