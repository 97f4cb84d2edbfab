// One contract for every capture system, run on each backend (today the simulated one): it lists
// its capture devices, makes a device input that a session takes once, makes an audio data
// output with the settings asked for, runs once started with an input, and hands sample buffers
// to the output's delegate on the delegate's queue until the delegate is removed.

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/audio/AudioCaptureSession.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"

namespace lumaro::platform {
namespace {

const AudioCaptureDevice kCaptureContractHeadset{"AA-BB-CC-DD-EE-FF:input", "Voice Headset"};

class SimCaptureSystem {
 public:
  SimCaptureSystem() { system_.addDevice(kCaptureContractHeadset); }
  AudioCaptureSystem& system() { return system_; }
  // Lets the device capture 160 samples, as it would while the session runs.
  void capture() {
    system_.simulateSampleBuffer(SimAudioCaptureSystem::pcm16(std::vector<std::int16_t>(160, 7)));
  }

 private:
  SimAudioCaptureSystem system_;
};

template <class Backend>
class AudioCaptureSessionContractTest : public ::testing::Test {
 protected:
  Backend backend;
  VirtualMainQueue main;
  VirtualWorkQueue queue{main.virtualClock()};
};

using AudioCaptureSessionBackends = ::testing::Types<SimCaptureSystem>;
TYPED_TEST_SUITE(AudioCaptureSessionContractTest, AudioCaptureSessionBackends);

TYPED_TEST(AudioCaptureSessionContractTest, RunsWithAnInputAndDeliversOnTheDelegateQueue) {
  auto devices = this->backend.system().audioCaptureDevices();
  ASSERT_EQ(devices, std::vector{kCaptureContractHeadset});
  auto session = this->backend.system().makeSession();
  session->beginConfiguration();
  auto input = session->makeDeviceInput(devices.front());
  ASSERT_TRUE(input.has_value());
  ASSERT_TRUE(session->canAddInput(**input));
  session->addInput(std::move(*input));
  const AudioDataOutputSettings settings{.sampleRate = 16000, .channels = 1, .bitDepth = 16};
  auto made = session->makeAudioDataOutput(settings);
  ASSERT_TRUE(session->canAddOutput(*made));
  AudioDataOutput& output = session->addOutput(std::move(made));
  EXPECT_EQ(output.settings(), settings);
  std::vector<std::int64_t> counts;
  output.setSampleBufferDelegate(
      [&](const AudioSampleBuffer& buffer) {
        EXPECT_TRUE(this->queue.isCurrent());
        counts.push_back(buffer.sampleCount);
      },
      &this->queue);
  session->commitConfiguration();
  session->startRunning();
  ASSERT_TRUE(session->isRunning());

  this->backend.capture();
  EXPECT_TRUE(counts.empty());
  this->queue.runDue();
  EXPECT_EQ(counts, std::vector<std::int64_t>{160});

  this->backend.capture();
  output.setSampleBufferDelegate(nullptr, nullptr);
  this->queue.runDue();
  session->stopRunning();
  EXPECT_FALSE(session->isRunning());
  EXPECT_EQ(counts.size(), 1U);
}

TYPED_TEST(AudioCaptureSessionContractTest, DoesNotRunWithoutAnInput) {
  auto session = this->backend.system().makeSession();
  session->startRunning();
  EXPECT_FALSE(session->isRunning());
}

}  // namespace
}  // namespace lumaro::platform
