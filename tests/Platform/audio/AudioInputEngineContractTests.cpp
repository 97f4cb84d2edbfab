// One contract for every audio input engine: the simulated engines over simulated hardware, and
// the PulseAudio engines over the run's private server (skipped without one). An engine binds to
// an input device and reads the binding back, refuses a device without input, gives the bound
// device's format, delivers its input to the tap in buffers of the tap's size on a thread of its
// own while it runs, stops delivering once the tap is removed, and tells its observers of
// configuration changes. The simulated engines capture what the test hands them; the PulseAudio
// ones capture the server's virtual device in real time, waited for with a bound.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/audio/AudioInputEngine.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"
#include "tests/support/PulseAudioTestServer.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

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
  std::string skipReason() const { return {}; }
  AudioInputEngineFactory& engines() { return engines_; }
  AudioObjectId microphone() const { return microphone_; }
  AudioObjectId outputOnlyDevice() const { return speakers_; }
  // Makes the device capture `frames` frames, as it would while the engine runs.
  void capture(std::uint32_t frames) {
    engines_.simulateInput(std::vector<float>(static_cast<std::size_t>(frames) * 2, 0.25F));
  }
  void changeConfiguration() { engines_.changeConfiguration(); }
  void settle() { engines_.waitForTaps(); }
  bool waitUntil(const std::function<bool()>& done) {
    settle();
    return done();
  }

 private:
  SimAudioHardware hardware_;
  SimAudioInputEngineFactory engines_{hardware_};
  AudioObjectId microphone_ = 0;
  AudioObjectId speakers_ = 0;
};

// The microphone is the virtual device's input side (its null sink's monitor, two channels);
// the device without input is a combined sink loaded for the test.
class PulseAudioInputEngines {
 public:
  PulseAudioInputEngines() {
    if (!server_.available()) {
      return;
    }
    hardware_ = std::make_unique<PulseAudioHardware>(
        PulseAudioHardware::Options{.server = server_.address(), .timeout = 5s});
    engines_ = std::make_unique<PulseAudioInputEngineFactory>(
        PulseAudioInputEngineFactory::Options{.server = server_.address(), .timeout = 5s});
    speakersModule_ = server_.loadModule(
        "module-combine-sink sink_name=lumaro_contract_speakers slaves=lumaro_dunsalo_2ch");
    const auto devices = hardware_->devices();
    for (AudioObjectId device : devices.value_or(std::vector<AudioObjectId>{})) {
      const auto uid = hardware_->deviceUID(device);
      if (uid == kDunsaloDeviceUID) {
        microphone_ = device;
      } else if (uid == "lumaro_contract_speakers") {
        speakers_ = device;
      }
    }
  }
  ~PulseAudioInputEngines() { server_.unloadModule(speakersModule_); }
  std::string skipReason() const { return server_.skipReason(); }
  AudioInputEngineFactory& engines() { return *engines_; }
  AudioObjectId microphone() const { return microphone_; }
  AudioObjectId outputOnlyDevice() const { return speakers_; }
  // The device captures on its own, in real time.
  void capture(std::uint32_t) {}
  // Suspends and resumes the sink whose monitor the engine records.
  void changeConfiguration() {
    EXPECT_TRUE(server_.pactl("suspend-sink lumaro_dunsalo_2ch 1"));
    EXPECT_TRUE(server_.pactl("suspend-sink lumaro_dunsalo_2ch 0"));
  }
  bool waitUntil(const std::function<bool()>& done) {
    return test::PulseAudioTestServer::eventually(done, 10s);
  }

 private:
  test::PulseAudioTestServer server_;
  std::unique_ptr<PulseAudioHardware> hardware_;
  std::unique_ptr<PulseAudioInputEngineFactory> engines_;
  std::optional<std::uint32_t> speakersModule_;
  AudioObjectId microphone_ = 0;
  AudioObjectId speakers_ = 0;
};

template <class Backend>
class AudioInputEngineContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = backend.skipReason(); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
    ASSERT_NE(backend.microphone(), 0U);
    ASSERT_NE(backend.outputOnlyDevice(), 0U);
  }

  Backend backend;
};

using AudioInputEngineBackends = ::testing::Types<SimInputEngines, PulseAudioInputEngines>;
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
  ASSERT_TRUE(engine->start().has_value());
  EXPECT_EQ(engine->currentDevice(), this->backend.microphone());
  engine->stop();
}

TYPED_TEST(AudioInputEngineContractTest, TapGetsBuffersOfItsSizeOnItsOwnThreadWhileRunning) {
  auto engine = this->backend.engines().makeEngine();
  ASSERT_EQ(engine->setCurrentDevice(this->backend.microphone()), 0);
  const AudioFormat format = engine->inputFormat(0);
  std::mutex mutex;
  std::vector<std::uint32_t> lengths;
  bool onCallerThread = false;
  bool otherFormat = false;
  const auto caller = std::this_thread::get_id();
  engine->installTap(0, 512, format, [&](const AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex);
    lengths.push_back(buffer.frameLength());
    onCallerThread = onCallerThread || std::this_thread::get_id() == caller;
    otherFormat = otherFormat || buffer.format() != format;
  });
  auto delivered = [&] {
    std::lock_guard lock(mutex);
    return lengths.size();
  };
  {
    // Not running yet: nothing arrives, while another engine on the device takes its buffers.
    auto witness = this->backend.engines().makeEngine();
    ASSERT_EQ(witness->setCurrentDevice(this->backend.microphone()), 0);
    std::atomic<int> witnessed{0};
    witness->installTap(0, 512, format, [&](const AudioPCMBuffer&) { ++witnessed; });
    witness->prepare();
    ASSERT_TRUE(witness->start().has_value());
    this->backend.capture(1024);
    EXPECT_TRUE(this->backend.waitUntil([&] { return witnessed.load() >= 2; }));
    witness->removeTap(0);
    witness->stop();
  }
  EXPECT_EQ(delivered(), 0U);
  engine->prepare();
  ASSERT_TRUE(engine->start().has_value());
  EXPECT_TRUE(engine->isRunning());
  this->backend.capture(1024);
  EXPECT_TRUE(this->backend.waitUntil([&] { return delivered() >= 2; }));
  engine->removeTap(0);
  const std::size_t atRemoval = delivered();
  // A tap installed afresh takes the next buffers; by then the removed one would have too.
  std::atomic<int> witnessed{0};
  engine->installTap(0, 512, format, [&](const AudioPCMBuffer&) { ++witnessed; });
  this->backend.capture(1024);
  EXPECT_TRUE(this->backend.waitUntil([&] { return witnessed.load() >= 2; }));
  engine->removeTap(0);
  engine->stop();
  EXPECT_FALSE(engine->isRunning());
  std::lock_guard lock(mutex);
  EXPECT_EQ(lengths.size(), atRemoval);
  EXPECT_EQ(lengths, std::vector<std::uint32_t>(lengths.size(), 512));
  EXPECT_FALSE(onCallerThread);
  EXPECT_FALSE(otherFormat);
}

TYPED_TEST(AudioInputEngineContractTest, TellsObserversOfConfigurationChangesUntilTheyEnd) {
  auto engine = this->backend.engines().makeEngine();
  ASSERT_EQ(engine->setCurrentDevice(this->backend.microphone()), 0);
  ASSERT_TRUE(engine->start().has_value());
  std::atomic<int> changes{0};
  std::atomic<int> witnessed{0};
  Subscription subscription = engine->observeConfigurationChanges([&] { ++changes; });
  Subscription witness = engine->observeConfigurationChanges([&] { ++witnessed; });
  this->backend.changeConfiguration();
  EXPECT_TRUE(this->backend.waitUntil([&] { return changes.load() >= 1; }));
  subscription.reset();
  const int atEnd = changes.load();
  const int witnessedBefore = witnessed.load();
  // The observer still subscribed hears the next change; by then the ended one would have too.
  this->backend.changeConfiguration();
  EXPECT_TRUE(this->backend.waitUntil([&] { return witnessed.load() > witnessedBefore; }));
  EXPECT_EQ(changes.load(), atEnd);
  engine->stop();
}

}  // namespace
}  // namespace lumaro::platform
