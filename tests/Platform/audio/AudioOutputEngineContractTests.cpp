// One contract for every audio output engine: the simulated engines over simulated hardware,
// and the PulseAudio engines over the run's private server (skipped without one). An engine
// binds to the virtual device and reads the binding back, refuses a device that does not exist,
// starts its player only while it runs, calls back each scheduled buffer once it has played,
// in order, and calls back what a stop discards. The simulated engines play and call back on
// virtual time; the PulseAudio ones on the server's clock, waited for with a bound.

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

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/audio/AudioOutputEngine.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

class SimEngines {
 public:
  SimEngines() {
    SimAudioDeviceSide side;
    side.streams = {2};
    hardware_.addDevice({.uid = std::string(kDunsaloDeviceUID),
                         .name = std::string(kDunsaloDeviceName),
                         .transportType = AudioTransportType::virtualDevice,
                         .input = side,
                         .output = side});
  }
  std::string skipReason() const { return {}; }
  void changeConfiguration() { engines_.changeConfiguration(); }
  AudioHardware& hardware() { return hardware_; }
  AudioOutputEngineFactory& engines() { return engines_; }
  // Lets virtual time pass in steps, running the players' callbacks, until `done` holds, for at
  // most `bound`.
  bool waitUntil(const std::function<bool()>& done, Duration bound) {
    for (Duration waited{}; waited <= bound; waited += 10ms) {
      VirtualWorkQueue::settle(queue_, {&callbacks_});
      if (done()) {
        return true;
      }
      VirtualWorkQueue::advanceAll(queue_, {&callbacks_}, 10ms);
    }
    return false;
  }

 private:
  VirtualMainQueue queue_;
  VirtualWorkQueue callbacks_{queue_.virtualClock()};
  SimAudioHardware hardware_;
  SimAudioOutputEngineFactory engines_{hardware_, queue_, callbacks_};
};

class PulseAudioEngines {
 public:
  PulseAudioEngines() {
    if (const char* server = std::getenv("LUMARO_TEST_PULSE_SERVER")) {
      hardware_ = std::make_unique<PulseAudioHardware>(
          PulseAudioHardware::Options{.server = server, .timeout = 5s});
      engines_ = std::make_unique<PulseAudioOutputEngineFactory>(
          PulseAudioOutputEngineFactory::Options{.server = server, .timeout = 5s});
    }
  }
  std::string skipReason() const {
    return hardware_ ? std::string()
                     : "no private PulseAudio server: LUMARO_TEST_PULSE_SERVER is not set "
                       "(scripts/test.sh starts one with scripts/pulseaudio-server.sh)";
  }
  AudioHardware& hardware() { return *hardware_; }
  AudioOutputEngineFactory& engines() { return *engines_; }
  // Suspends and resumes the sink the script's server plays the virtual device through.
  void changeConfiguration() {
    const std::string pactl =
        "pactl --server=" + std::string(std::getenv("LUMARO_TEST_PULSE_SERVER"));
    EXPECT_EQ(std::system((pactl + " suspend-sink lumaro_dunsalo_2ch 1").c_str()), 0);
    EXPECT_EQ(std::system((pactl + " suspend-sink lumaro_dunsalo_2ch 0").c_str()), 0);
  }
  // Real audio takes real time.
  bool waitUntil(const std::function<bool()>& done, Duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

 private:
  std::unique_ptr<PulseAudioHardware> hardware_;
  std::unique_ptr<PulseAudioOutputEngineFactory> engines_;
};

template <class Backend>
class AudioOutputEngineContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = backend.skipReason(); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
    const auto devices = backend.hardware().devices();
    ASSERT_TRUE(devices.has_value());
    for (AudioObjectId device : *devices) {
      if (backend.hardware().deviceUID(device) == kDunsaloDeviceUID) {
        dunsalo = device;
      }
    }
    ASSERT_NE(dunsalo, 0U);
    engine = backend.engines().makeEngine();
  }

  // Binds the engine to the virtual device and starts it and its player.
  void startOnDunsalo() {
    ASSERT_TRUE(engine->hasOutputUnit());
    ASSERT_EQ(engine->setCurrentDevice(dunsalo), 0);
    engine->prepare();
    ASSERT_TRUE(engine->start().has_value());
    engine->player().play();
  }

  // Schedules `samples` of a quiet tone; its callback records `name`.
  void schedule(std::size_t samples, int name) {
    engine->player().scheduleBuffer(std::vector<float>(samples, 0.1F), [this, name] {
      std::lock_guard lock(mutex);
      ended.push_back(name);
    });
  }
  std::vector<int> endedSoFar() {
    std::lock_guard lock(mutex);
    return ended;
  }

  Backend backend;
  AudioObjectId dunsalo = 0;
  std::unique_ptr<AudioOutputEngine> engine;
  std::mutex mutex;
  std::vector<int> ended;
};

using Backends = ::testing::Types<SimEngines, PulseAudioEngines>;
TYPED_TEST_SUITE(AudioOutputEngineContractTest, Backends);

TYPED_TEST(AudioOutputEngineContractTest, BindsToTheDeviceAndReadsTheBindingBack) {
  this->startOnDunsalo();
  EXPECT_TRUE(this->engine->isRunning());
  EXPECT_TRUE(this->engine->player().isPlaying());
  EXPECT_EQ(this->engine->currentDevice(), this->dunsalo);
  this->engine->stop();
  EXPECT_FALSE(this->engine->isRunning());
  EXPECT_FALSE(this->engine->player().isPlaying());
}

TYPED_TEST(AudioOutputEngineContractTest, RefusesADeviceThatDoesNotExist) {
  ASSERT_TRUE(this->engine->hasOutputUnit());
  EXPECT_NE(this->engine->setCurrentDevice(9999), 0);
  EXPECT_NE(this->engine->setCurrentDevice(0), 0);
}

TYPED_TEST(AudioOutputEngineContractTest, StartsItsPlayerOnlyWhileItRuns) {
  ASSERT_EQ(this->engine->setCurrentDevice(this->dunsalo), 0);
  EXPECT_THROW(this->engine->player().play(), AudioPlayerStartRefused);
  ASSERT_TRUE(this->engine->start().has_value());
  EXPECT_NO_THROW(this->engine->player().play());
  EXPECT_TRUE(this->engine->player().isPlaying());
}

TYPED_TEST(AudioOutputEngineContractTest, CallsBackEachBufferOnceItHasPlayedInOrder) {
  this->startOnDunsalo();
  this->schedule(1600, 1);
  this->schedule(320, 2);
  this->schedule(3200, 3);
  EXPECT_TRUE(this->backend.waitUntil([this] { return this->endedSoFar().size() == 3; }, 5s));
  EXPECT_EQ(this->endedSoFar(), (std::vector<int>{1, 2, 3}));
}

TYPED_TEST(AudioOutputEngineContractTest, CallsBackWhatAStopDiscards) {
  this->startOnDunsalo();
  // Ten seconds each: neither can have played when the player stops.
  this->schedule(160000, 1);
  this->schedule(160000, 2);
  this->engine->player().stop();
  EXPECT_FALSE(this->engine->player().isPlaying());
  EXPECT_TRUE(this->backend.waitUntil([this] { return this->endedSoFar().size() == 2; }, 2s));
  EXPECT_EQ(this->endedSoFar(), (std::vector<int>{1, 2}));
}

TYPED_TEST(AudioOutputEngineContractTest, TellsItsObserversOfAChangedConfiguration) {
  this->startOnDunsalo();
  std::atomic<int> changes = 0;
  Subscription observing = this->engine->observeConfigurationChanges([&changes] { ++changes; });
  this->backend.changeConfiguration();
  EXPECT_TRUE(this->backend.waitUntil([&changes] { return changes > 0; }, 5s));
  // No notice reaches an observer that has stopped observing.
  observing.reset();
  const int heard = changes;
  this->backend.changeConfiguration();
  this->backend.waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(changes, heard);
}

}  // namespace
}  // namespace lumaro::platform
