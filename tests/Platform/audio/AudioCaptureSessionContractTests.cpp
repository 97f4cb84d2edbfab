// One contract for every capture system: the simulated one, and the PulseAudio one over the
// run's private server (skipped without one). It lists its capture devices, makes a device input
// that a session takes once, makes an audio data output with the settings asked for, runs once
// started with an input, and hands sample buffers in those settings to the output's delegate on
// the delegate's queue until the delegate is removed. The simulated system captures what the
// test hands it; the PulseAudio one captures the server's virtual device in real time, waited
// for with a bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/audio/AudioCaptureSession.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioCaptureSystem.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "tests/support/PulseAudioTestServer.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

const AudioCaptureDevice kCaptureContractHeadset{"AA-BB-CC-DD-EE-FF:input", "Voice Headset"};

class SimCaptureSystem {
 public:
  SimCaptureSystem() { system_.addDevice(kCaptureContractHeadset); }
  std::string skipReason() const { return {}; }
  AudioCaptureSystem& system() { return system_; }
  AudioCaptureDevice device() const { return kCaptureContractHeadset; }
  // Lets the device capture 160 samples, as it would while the session runs.
  void capture() {
    system_.simulateSampleBuffer(SimAudioCaptureSystem::pcm16(std::vector<std::int16_t>(160, 7)));
  }
  bool waitUntil(const std::function<bool()>& done) { return done(); }

 private:
  SimAudioCaptureSystem system_;
};

// The device is the server's virtual device, captured from its null sink's monitor.
class PulseAudioCaptureSystems {
 public:
  PulseAudioCaptureSystems() {
    if (server_.available()) {
      hardware_ = std::make_unique<PulseAudioHardware>(
          PulseAudioHardware::Options{.server = server_.address(), .timeout = 5s});
      system_ = std::make_unique<PulseAudioCaptureSystem>(
          *hardware_, PulseAudioCaptureSystem::Options{.server = server_.address(), .timeout = 5s});
    }
  }
  std::string skipReason() const { return server_.skipReason(); }
  AudioCaptureSystem& system() { return *system_; }
  AudioCaptureDevice device() const {
    return {std::string(kDunsaloDeviceUID), std::string(kDunsaloDeviceName)};
  }
  // The device captures on its own, in real time.
  void capture() {}
  bool waitUntil(const std::function<bool()>& done) {
    return test::PulseAudioTestServer::eventually(done, 10s);
  }

 private:
  test::PulseAudioTestServer server_;
  std::unique_ptr<PulseAudioHardware> hardware_;
  std::unique_ptr<PulseAudioCaptureSystem> system_;
};

template <class Backend>
class AudioCaptureSessionContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = backend.skipReason(); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
  }

  Backend backend;
  VirtualMainQueue main;
  VirtualWorkQueue queue{main.virtualClock()};
};

using AudioCaptureSessionBackends = ::testing::Types<SimCaptureSystem, PulseAudioCaptureSystems>;
TYPED_TEST_SUITE(AudioCaptureSessionContractTest, AudioCaptureSessionBackends);

TYPED_TEST(AudioCaptureSessionContractTest, RunsWithAnInputAndDeliversOnTheDelegateQueue) {
  const auto devices = this->backend.system().audioCaptureDevices();
  const AudioCaptureDevice device = this->backend.device();
  ASSERT_NE(std::find(devices.begin(), devices.end(), device), devices.end());
  auto session = this->backend.system().makeSession();
  session->beginConfiguration();
  auto input = session->makeDeviceInput(device);
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ((*input)->device(), device);
  ASSERT_TRUE(session->canAddInput(**input));
  session->addInput(std::move(*input));
  auto second = session->makeDeviceInput(device);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(session->canAddInput(**second));
  const AudioDataOutputSettings settings{.sampleRate = 16000, .channels = 1, .bitDepth = 16};
  auto made = session->makeAudioDataOutput(settings);
  ASSERT_TRUE(session->canAddOutput(*made));
  AudioDataOutput& output = session->addOutput(std::move(made));
  EXPECT_EQ(output.settings(), settings);
  std::vector<AudioSampleBuffer> buffers;
  output.setSampleBufferDelegate(
      [&](const AudioSampleBuffer& buffer) {
        EXPECT_TRUE(this->queue.isCurrent());
        buffers.push_back(buffer);
      },
      &this->queue);
  session->commitConfiguration();
  session->startRunning();
  ASSERT_TRUE(session->isRunning());

  this->backend.capture();
  EXPECT_TRUE(buffers.empty());
  EXPECT_TRUE(this->backend.waitUntil([&] {
    this->queue.runDue();
    return !buffers.empty();
  }));
  const AudioStreamDescription asked{
      .linearPCM = true, .channelsPerFrame = 1, .bitsPerChannel = 16, .isFloat = false};
  for (const AudioSampleBuffer& buffer : buffers) {
    EXPECT_GT(buffer.sampleCount, 0);
    EXPECT_EQ(buffer.formatDescription, asked);
    ASSERT_TRUE(buffer.bufferList.has_value());
    ASSERT_EQ(buffer.bufferList->size(), 1U);
    ASSERT_TRUE(buffer.bufferList->front().bytes.has_value());
    EXPECT_EQ(buffer.bufferList->front().bytes->size(),
              static_cast<std::size_t>(buffer.sampleCount) * 2);
  }

  // A buffer on its way to the delegate when it goes is dropped.
  this->backend.capture();
  EXPECT_TRUE(this->backend.waitUntil([&] { return this->queue.pendingCount() > 0; }));
  const std::size_t atRemoval = buffers.size();
  output.setSampleBufferDelegate(nullptr, nullptr);
  this->queue.runDue();
  session->stopRunning();
  EXPECT_FALSE(session->isRunning());
  EXPECT_EQ(buffers.size(), atRemoval);
}

TYPED_TEST(AudioCaptureSessionContractTest, DoesNotRunWithoutAnInput) {
  auto session = this->backend.system().makeSession();
  session->startRunning();
  EXPECT_FALSE(session->isRunning());
}

}  // namespace
}  // namespace lumaro::platform
