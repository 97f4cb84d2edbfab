#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/siri_remote/AppleRemoteAudioClient.h"
#include "tests/support/ScopedLogForwarding.h"
#include "tests/support/siri_remote/AppleRemoteAudioClientTestPeer.h"

namespace kestrune {
namespace {

// The client goes on the main thread while its forced completion runs on a real packet queue:
// the completion finishes on the state it holds, never on the client, and the waiting caller is
// still called once, on the main queue.
TEST(AppleRemoteAudioClientThreads, ReleasedWhileItsPacketBlockRuns) {
  lumaro::VirtualClock clock;
  lumaro::VirtualMainQueue main{clock};
  std::mutex mutex;
  std::condition_variable changed;
  bool blockRunning = false;
  bool released = false;
  std::vector<std::string> lines;  // written on the packet queue, read after it drained

  {
    lumaro::SerialQueue queue("com.pw271x.Kestrune.appleRemote.audio.packets");
    lumaro::SerialWorkQueue packetQueue(queue);
    const lumaro::test::ScopedLogForwarding log{[&](std::string line) {
      std::unique_lock lock(mutex);
      lines.push_back(std::move(line));
      blockRunning = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }};
    auto client = std::make_unique<AppleRemoteAudioClient>([] { return std::nullopt; }, packetQueue,
                                                           main, clock);
    AppleRemoteAudioClientTestPeer peer(*client);
    int completions = 0;
    packetQueue.sync([&] {
      peer.packetState().packetCapturing = true;
      peer.packetState().captureStopCompletions.add([&completions] { ++completions; });
    });

    client->stop();
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return blockRunning; });
    }
    client.reset();
    {
      const std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
    packetQueue.sync([] {});
    main.runDue();
    EXPECT_EQ(completions, 1);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("APPLE REMOTE AUDIO capture_stop phase=completed", 0), 0u);
}

}  // namespace
}  // namespace kestrune
