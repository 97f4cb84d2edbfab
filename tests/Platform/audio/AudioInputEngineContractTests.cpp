// One contract for every audio input engine, run on each backend (today the simulated engines
// over simulated hardware): an engine binds to an input device and reads the binding back,
// refuses a device without input, gives the bound device's format, delivers its input to the
// tap in buffers of the tap's size on a thread of its own while it runs, stops delivering once
// the tap is removed, and tells its observers of configuration changes.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/audio/AudioInputEngine.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"

namespace lumaro::platform {
namespace {

class SimInputEngines {
 public:
  SimInputEngines() {
    SimAudioDeviceSide input;
    input.streams = {2};
    microphone_ = hardware_.addDevice({.uid = "BuiltInMicrophoneDevice",
                                       .name = "MacBook Pro Microphone",
                                       .transportType = AudioTransportType::builtIn,
                                       .input = input,
                                       .output = {}});
    SimAudioDeviceSide output;
    output.streams = {2};
    speakers_ = hardware_.addDevice({.uid = "BuiltInSpeakerDevice",
                                     .name = "MacBook Pro Speakers",
                                     .transportType = AudioTransportType::builtIn,
                                     .input = {},
                                     .output = output});
  }
  AudioInputEngineFactory& engines() { return engines_; }
  AudioObjectId microphone() const { return microphone_; }
  AudioObjectId outputOnlyDevice() const { return speakers_; }
  // Makes the device capture `frames` frames of silence, as it would while the engine runs.
  void capture(std::uint32_t frames) {
    engines_.simulateInput(std::vector<float>(static_cast<std::size_t>(frames) * 2, 0.25F));
  }
  void changeConfiguration() { engines_.changeConfiguration(); }
  void settle() { engines_.waitForTaps(); }

 private:
  SimAudioHardware hardware_;
  SimAudioInputEngineFactory engines_{hardware_};
  AudioObjectId microphone_ = 0;
  AudioObjectId speakers_ = 0;
};

template <class Backend>
class AudioInputEngineContractTest : public ::testing::Test {
 protected:
  Backend backend;
};

using AudioInputEngineBackends = ::testing::Types<SimInputEngines>;
TYPED_TEST_SUITE(AudioInputEngineContractTest, AudioInputEngineBackends);

TYPED_TEST(AudioInputEngineContractTest, BindsAnInputDeviceAndRefusesOneWithoutInput) {
  auto engine = this->backend.engines().makeEngine();
  ASSERT_TRUE(engine->hasInputUnit());
  EXPECT_NE(engine->setCurrentDevice(this->backend.outputOnlyDevice()), 0);
  EXPECT_EQ(engine->inputFormat(0).channelCount, 0U);
  ASSERT_EQ(engine->setCurrentDevice(this->backend.microphone()), 0);
  EXPECT_EQ(engine->currentDevice(), this->backend.microphone());
  const AudioFormat format = engine->inputFormat(0);
  EXPECT_GT(format.sampleRate, 0);
  EXPECT_EQ(format.channelCount, 2U);
}

TYPED_TEST(AudioInputEngineContractTest, TapGetsBuffersOfItsSizeOnItsOwnThreadWhileRunning) {
  auto engine = this->backend.engines().makeEngine();
  ASSERT_EQ(engine->setCurrentDevice(this->backend.microphone()), 0);
  const AudioFormat format = engine->inputFormat(0);
  std::mutex mutex;
  std::vector<std::uint32_t> lengths;
  bool onCallerThread = false;
  const auto caller = std::this_thread::get_id();
  engine->installTap(0, 512, format, [&](const AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex);
    lengths.push_back(buffer.frameLength());
    onCallerThread = onCallerThread || std::this_thread::get_id() == caller;
    EXPECT_EQ(buffer.format(), format);
  });
  this->backend.capture(512);  // not running yet: nothing arrives
  this->backend.settle();
  engine->prepare();
  ASSERT_TRUE(engine->start().has_value());
  EXPECT_TRUE(engine->isRunning());
  this->backend.capture(1024);
  this->backend.settle();
  engine->removeTap(0);
  this->backend.capture(512);
  this->backend.settle();
  engine->stop();
  EXPECT_FALSE(engine->isRunning());
  std::lock_guard lock(mutex);
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{512, 512}));
  EXPECT_FALSE(onCallerThread);
}

TYPED_TEST(AudioInputEngineContractTest, TellsObserversOfConfigurationChangesUntilTheyEnd) {
  auto engine = this->backend.engines().makeEngine();
  std::atomic<int> changes{0};
  Subscription subscription = engine->observeConfigurationChanges([&] { ++changes; });
  this->backend.changeConfiguration();
  subscription.reset();
  this->backend.changeConfiguration();
  EXPECT_EQ(changes.load(), 1);
}

}  // namespace
}  // namespace lumaro::platform
