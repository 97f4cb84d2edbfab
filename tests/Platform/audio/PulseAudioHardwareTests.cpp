// The PulseAudio backend against a server of the test's own, started and stopped with
// scripts/pulseaudio-server.sh at an address known beforehand: the backend waits out a missing
// server, connects when one appears, tells its listeners, survives the server going away, and
// refuses calls made on libpulse's own thread instead of waiting on itself. Skips where the test
// run has no PulseAudio server (scripts/test.sh starts one and sets LUMARO_TEST_PULSE_SERVER).

#include "Platform/audio/linux/PulseAudioHardware.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Foundation/Log.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

// Polls every 20 ms for at most ten seconds.
template <class Condition>
bool eventually(const Condition& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int serverScript(const std::string& arguments) {
  const std::string command = (test::sourceRoot() / "scripts" / "pulseaudio-server.sh").string() +
                              " " + arguments + " >/dev/null";
  return std::system(command.c_str());
}

class PulseAudioHardwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("LUMARO_TEST_PULSE_SERVER") == nullptr) {
      GTEST_SKIP() << "no PulseAudio server in this test run: LUMARO_TEST_PULSE_SERVER is not "
                      "set (scripts/test.sh starts one with scripts/pulseaudio-server.sh)";
    }
  }
  void TearDown() override { serverScript("stop " + folder.path().string()); }

  std::string address() const { return "unix:" + (folder / "runtime/pulse/native").string(); }

  test::TemporaryFolder folder;
};

TEST_F(PulseAudioHardwareTest, ConnectsWhenTheServerAppearsAndSurvivesItsGoingAway) {
  ScopedLogCapture log;
  PulseAudioHardware hardware(PulseAudioHardware::Options{
      .server = address(), .timeout = fromSeconds(5), .reconnectDelay = fromMilliseconds(100)});
  EXPECT_FALSE(hardware.isConnected());
  EXPECT_EQ(hardware.devices().error(), AudioHardwareError::notRunning);
  EXPECT_EQ(hardware.setDefaultDevice(AudioDefaultDevice::input, 3).error(),
            AudioHardwareError::notRunning);

  // Told on libpulse's own thread: every call made there is refused rather than left waiting.
  std::mutex mutex;
  std::condition_variable told;
  std::optional<AudioHardwareError> readOnLibraryThread;
  auto listener = hardware.addListener(
      AudioHardwareProperty::devices, [](std::function<void()> call) { call(); },
      [&](const std::vector<AudioHardwareProperty>&) {
        auto devices = hardware.devices();
        std::lock_guard lock(mutex);
        readOnLibraryThread = devices ? std::nullopt : std::optional(devices.error());
        told.notify_all();
      });
  ASSERT_TRUE(listener);

  ASSERT_EQ(serverScript("start " + folder.path().string()), 0);
  ASSERT_TRUE(eventually([&] { return hardware.isConnected(); }));
  {
    // Reconnecting tells the listeners that everything may have changed.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(10),
                              [&] { return readOnLibraryThread.has_value(); }));
    EXPECT_EQ(readOnLibraryThread, AudioHardwareError::illegalOperation);
  }
  auto devices = hardware.devices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ(hardware.deviceUID(devices->front()), "Dunsalo2ch_UID");

  ASSERT_EQ(serverScript("stop " + folder.path().string()), 0);
  ASSERT_TRUE(eventually([&] { return !hardware.isConnected(); }));
  EXPECT_EQ(hardware.devices().error(), AudioHardwareError::notRunning);

  EXPECT_EQ(log.linesStartingWith("AUDIO HARDWARE backend=pulseaudio phase=connect_failed").size(),
            1u);
  EXPECT_EQ(log.linesStartingWith("AUDIO HARDWARE backend=pulseaudio phase=connected").size(), 1u);
  EXPECT_EQ(log.linesStartingWith("AUDIO HARDWARE backend=pulseaudio phase=disconnected").size(),
            1u);
}

}  // namespace
}  // namespace lumaro::platform
