// What the PulseAudio input backends add to the contracts, on the run's private server (skipped
// without one): a device input for a device that is gone fails with libpulse's error in the
// "pulseaudio" domain, also when no server answers; an engine's stream exists from binding to
// stop and no longer, and an engine starts again after a stop.

#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioCaptureSystem.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

class PulseAudioInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.available()) {
      GTEST_SKIP() << server.skipReason();
    }
    hardware = std::make_unique<PulseAudioHardware>(
        PulseAudioHardware::Options{.server = server.address(), .timeout = 5s});
  }
  void TearDown() override { server.unloadModule(module); }

  AudioObjectId deviceWithUID(const std::string& uid) {
    for (AudioObjectId device : hardware->devices().value_or(std::vector<AudioObjectId>{})) {
      if (hardware->deviceUID(device) == uid) {
        return device;
      }
    }
    return 0;
  }
  std::string sourceOutputs() const {
    return server.pactlOutput("list short source-outputs").value_or("?");
  }

  test::PulseAudioTestServer server;
  std::unique_ptr<PulseAudioHardware> hardware;
  std::optional<std::uint32_t> module;
};

TEST_F(PulseAudioInputTest, deviceInputsOfDevicesThatAreGoneFailWithLibpulsesError) {
  PulseAudioCaptureSystem system(*hardware, {.server = server.address(), .timeout = 5s});
  module = server.loadModule("module-sine-source source_name=lumaro_input_gone");
  ASSERT_TRUE(module.has_value());
  const auto devices = system.audioCaptureDevices();
  const AudioCaptureDevice gone{"lumaro_input_gone", "lumaro_input_gone"};
  auto listed = std::find_if(devices.begin(), devices.end(), [](const auto& device) {
    return device.uniqueID == "lumaro_input_gone";
  });
  ASSERT_NE(listed, devices.end());
  server.unloadModule(std::exchange(module, std::nullopt));

  auto session = system.makeSession();
  auto input = session->makeDeviceInput(*listed);
  ASSERT_FALSE(input.has_value());
  EXPECT_EQ(input.error(), (SystemError{"pulseaudio", PA_ERR_NOENTITY}));

  // No server at that address.
  test::TemporaryFolder folder;
  PulseAudioHardware absent(
      {.server = "unix:" + (folder.path() / "native").string(), .timeout = 1s});
  PulseAudioCaptureSystem unreachable(
      absent, {.server = "unix:" + (folder.path() / "native").string(), .timeout = 1s});
  EXPECT_TRUE(unreachable.audioCaptureDevices().empty());
  auto lost = unreachable.makeSession()->makeDeviceInput(
      {std::string(kDunsaloDeviceUID), std::string(kDunsaloDeviceName)});
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(lost.error(), (SystemError{"pulseaudio", PA_ERR_CONNECTIONREFUSED}));
}

TEST_F(PulseAudioInputTest, anEnginesStreamLastsFromBindingToStopAndStartsAgain) {
  PulseAudioInputEngineFactory engines({.server = server.address(), .timeout = 5s});
  const AudioObjectId dunsalo = deviceWithUID(std::string(kDunsaloDeviceUID));
  ASSERT_NE(dunsalo, 0U);
  auto engine = engines.makeEngine();
  ASSERT_EQ(sourceOutputs(), "");
  ASSERT_EQ(engine->setCurrentDevice(dunsalo), 0);
  EXPECT_NE(sourceOutputs(), "");
  std::mutex mutex;
  std::size_t buffers = 0;
  engine->installTap(0, 512, engine->inputFormat(0), [&](const AudioPCMBuffer&) {
    std::lock_guard lock(mutex);
    ++buffers;
  });
  auto delivered = [&] {
    std::lock_guard lock(mutex);
    return buffers;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::size_t before = delivered();
    ASSERT_TRUE(engine->start().has_value());
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(test::PulseAudioTestServer::eventually([&] { return delivered() > before; }, 10s));
    engine->stop();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(sourceOutputs(), "");
  }

  // A device without an engine's connection: no server at that address.
  test::TemporaryFolder folder;
  PulseAudioInputEngineFactory unreachable(
      {.server = "unix:" + (folder.path() / "native").string(), .timeout = 1s});
  auto lost = unreachable.makeEngine();
  EXPECT_FALSE(lost->hasInputUnit());
  EXPECT_EQ(lost->setCurrentDevice(dunsalo), statusCode(AudioHardwareError::notRunning));
  EXPECT_FALSE(lost->start().has_value());
}

}  // namespace
}  // namespace lumaro::platform
