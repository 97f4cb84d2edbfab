// The PulseAudio backends destroyed in the middle of their work, round after round: an output
// engine while it plays, with buffers playing back, its playback checks running and its streams
// opened afresh by the player; the audio hardware just after it connected, with its subscription
// and its first requests under way, and while it keeps connecting again to a server that is not
// there. Nothing is called back once an engine is gone and no stream of it stays on the server;
// under the sanitizers a teardown out of order shows as a use after free. The rounds on the run's
// private server skip without one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

// How often each buffer of one round was called back.
struct PlaybackCalls {
  std::mutex mutex;
  std::vector<int> counts;
};

TEST(PulseAudioTeardown, anOutputEngineDestroyedWhilePlayingCallsNothingBackAndLeavesNoStream) {
  const test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  PulseAudioHardware hardware({.server = server.address(), .timeout = 5s});
  AudioObjectId dunsalo = 0;
  for (AudioObjectId device : hardware.devices().value_or(std::vector<AudioObjectId>{})) {
    if (hardware.deviceUID(device) == kDunsaloDeviceUID) {
      dunsalo = device;
    }
  }
  ASSERT_NE(dunsalo, 0U);
  PulseAudioOutputEngineFactory engines({.server = server.address(), .timeout = 5s});

  std::minstd_rand random(23);
  int playedBack = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    auto calls = std::make_unique<PlaybackCalls>();
    auto engine = engines.makeEngine();
    ASSERT_EQ(engine->setCurrentDevice(dunsalo), 0);
    ASSERT_TRUE(engine->start().has_value());
    engine->player().play();
    for (int step = 0; step < 12; ++step) {
      const auto roll = random() % 10;
      if (roll == 0) {
        engine->player().reset();
      } else if (roll == 1) {
        engine->player().stop();
        engine->player().play();
      } else {
        std::size_t index = 0;
        {
          std::lock_guard lock(calls->mutex);
          index = calls->counts.size();
          calls->counts.push_back(0);
        }
        // 1 to 30 ms of a quiet tone: some of it plays back while the engine goes.
        engine->player().scheduleBuffer(std::vector<float>(16 + random() % 464, 0.1F),
                                        [state = calls.get(), index] {
                                          std::lock_guard lock(state->mutex);
                                          ++state->counts[index];
                                        });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 4));
    }
    engine.reset();
    {
      std::lock_guard lock(calls->mutex);
      for (std::size_t index = 0; index < calls->counts.size(); ++index) {
        EXPECT_LE(calls->counts[index], 1) << "buffer " << index;
        playedBack += calls->counts[index];
      }
    }
    // A callback from here on would reach freed memory.
    calls.reset();
    EXPECT_TRUE(test::PulseAudioTestServer::eventually(
        [&] { return server.pactlOutput("list short sink-inputs") == ""; }, 10s));
  }
  EXPECT_GT(playedBack, 0);
}

TEST(PulseAudioTeardown, theHardwareDestroyedWhileConnectingOrConnectedStopsCleanly) {
  const test::PulseAudioTestServer server;
  const test::TemporaryFolder folder;
  struct Case {
    const char* name;
    std::optional<std::string> address;
    // The lines it logs: one for the outage, however often it connected again.
    std::size_t connectedLines;
    std::size_t failedLines;
  };
  const Case cases[] = {
      {"connected to the run's server",
       server.available() ? std::optional(server.address()) : std::nullopt, 1, 0},
      // Refused at once, so it connects again every millisecond while it is destroyed.
      {"connecting again to no server", "unix:" + (folder / "native").string(), 0, 1},
  };
  std::minstd_rand random(29);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    if (!each.address) {
      continue;
    }
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(round);
      ScopedLogCapture log;
      {
        PulseAudioHardware hardware(
            {.server = *each.address, .timeout = 5s, .reconnectDelay = 1ms});
        auto listener = hardware.addListener(
            AudioHardwareProperty::devices, [](std::function<void()> call) { call(); },
            [](const std::vector<AudioHardwareProperty>&) {});
        ASSERT_TRUE(listener);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      }
      EXPECT_EQ(log.linesStartingWith("AUDIO HARDWARE backend=pulseaudio phase=connected").size(),
                each.connectedLines);
      EXPECT_EQ(
          log.linesStartingWith("AUDIO HARDWARE backend=pulseaudio phase=connect_failed").size(),
          each.failedLines);
    }
  }
}

}  // namespace
}  // namespace lumaro::platform
