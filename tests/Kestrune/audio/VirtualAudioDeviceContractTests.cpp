// What the application needs of the virtual audio device, run against every audio hardware
// backend: the device is listed on both sides under its identity, its level can be read and
// repaired (and the device itself, asked by other means, confirms the repair), the default
// input follows a write, and listeners hear changes on the caller's queue, from where reads
// work. The PulseAudio case plays against the private server that scripts/test.sh starts
// (scripts/pulseaudio-server.sh) and skips where there is none.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/SerialQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/text/NumericCollator.h"
#include "tests/Kestrune/audio/AudioDeviceFixtures.h"

namespace kestrune {
namespace {

using lumaro::platform::AudioDefaultDevice;
using lumaro::platform::AudioHardware;
using lumaro::platform::AudioHardwareError;
using lumaro::platform::AudioHardwareListener;
using lumaro::platform::AudioHardwareProperty;
using lumaro::platform::AudioObjectId;
using lumaro::platform::AudioScope;
using Snapshot = VirtualAudioDeviceAudibilitySnapshot;

constexpr const char* kExtraDeviceUID = "lumaro_contract_extra";

// The level of one side as the device itself reports it, read around the backend.
struct ObservedLevel {
  bool muted = false;
  double volume = 0;
};

class SimBackend {
 public:
  SimBackend() {
    dunsalo_ = sim_.addDevice(test::dunsaloDevice());
    sim_.setDefaultDevice(AudioDefaultDevice::input, dunsalo_);
    sim_.setDefaultDevice(AudioDefaultDevice::output, dunsalo_);
  }
  std::string skipReason() const { return {}; }
  AudioHardware& hardware() { return sim_; }

  ObservedLevel observed(AudioScope scope) const {
    const auto device = sim_.device(dunsalo_);
    const auto& side = scope == AudioScope::output ? device.output : device.input;
    return {side.muted.value_or(false), side.volumeScalar.value_or(-1)};
  }

  // Another device with both sides appears, as a second loopback device would.
  void plugInExtraDevice() {
    auto device = test::blackHoleDevice();
    device.uid = kExtraDeviceUID;
    device.name = "Contract-Extra";
    extra_ = sim_.addDevice(device);
  }
  void unplugExtraDevice() { sim_.removeDevice(extra_); }

 private:
  lumaro::platform::SimAudioHardware sim_;
  AudioObjectId dunsalo_ = 0;
  AudioObjectId extra_ = 0;
};

class PulseAudioBackend {
 public:
  PulseAudioBackend() {
    if (const char* server = std::getenv("LUMARO_TEST_PULSE_SERVER")) {
      server_ = server;
      hardware_ = std::make_unique<lumaro::platform::PulseAudioHardware>(
          lumaro::platform::PulseAudioHardware::Options{.server = server_,
                                                        .timeout = lumaro::fromSeconds(5)});
    }
  }
  ~PulseAudioBackend() { unplugExtraDevice(); }

  std::string skipReason() const {
    if (!hardware_) {
      return "no private PulseAudio server: LUMARO_TEST_PULSE_SERVER is not set (scripts/test.sh "
             "starts one with scripts/pulseaudio-server.sh)";
    }
    return {};
  }
  AudioHardware& hardware() { return *hardware_; }

  ObservedLevel observed(AudioScope scope) const {
    // The sink and its monitor as scripts/pulseaudio-server.sh names them.
    const bool output = scope == AudioScope::output;
    const std::string object = output ? "lumaro_dunsalo_2ch" : "lumaro_dunsalo_2ch.monitor";
    const std::string kind = output ? "sink" : "source";
    ObservedLevel level;
    level.muted = pactl("get-" + kind + "-mute " + object).find("Mute: yes") != std::string::npos;
    const std::string volume = pactl("get-" + kind + "-volume " + object);
    const auto left = volume.find("front-left: ");
    level.volume =
        left == std::string::npos ? -1 : std::strtod(volume.c_str() + left + 12, nullptr) / 65536;
    return level;
  }

  void plugInExtraDevice() {
    module_ = pactl("load-module module-null-sink sink_name=" + std::string(kExtraDeviceUID) +
                    " sink_properties=device.description=Contract-Extra");
    while (!module_.empty() && (module_.back() == '\n' || module_.back() == ' ')) {
      module_.pop_back();
    }
  }
  void unplugExtraDevice() {
    if (!module_.empty()) {
      pactl("unload-module " + module_);
      module_.clear();
    }
  }

 private:
  // Runs pactl against the private server; its standard output.
  std::string pactl(const std::string& arguments) const {
    const std::string command = "pactl --server=" + server_ + " " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
      }
      pclose(pipe);
    }
    return output;
  }

  std::string server_;
  std::string module_;
  std::unique_ptr<lumaro::platform::PulseAudioHardware> hardware_;
};

// Records the calls of a listener on its own serial queue.
class ListenerProbe {
 public:
  lumaro::platform::AudioHardwareListenerCallback callback(std::function<void()> alsoRun = {}) {
    return [this, alsoRun](const std::vector<AudioHardwareProperty>& changed) {
      const bool onQueue = queue.isCurrent();
      if (alsoRun) {
        alsoRun();
      }
      std::lock_guard lock(mutex_);
      for (AudioHardwareProperty property : changed) {
        heard_.push_back(property);
      }
      allOnQueue_ = allOnQueue_ && onQueue;
      changedCondition_.notify_all();
    };
  }
  // Waits (at most ten seconds) until `count` changes were heard in all.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changedCondition_.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return heard_.size() >= count; });
  }
  std::size_t count() {
    queue.sync([] {});
    std::lock_guard lock(mutex_);
    return heard_.size();
  }
  bool allOnQueue() {
    std::lock_guard lock(mutex_);
    return allOnQueue_;
  }

  lumaro::SerialQueue queue{"Lumaro.test.audioListener"};

 private:
  std::mutex mutex_;
  std::condition_variable changedCondition_;
  std::vector<AudioHardwareProperty> heard_;
  bool allOnQueue_ = true;
};

template <class Backend>
class VirtualAudioDeviceContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = backend.skipReason(); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
    catalog = std::make_unique<CoreAudioDeviceCatalog>(backend.hardware(), collator);
    for (const AudioDeviceInfo& device : catalog->devices(AudioScope::output)) {
      if (device.uid == "Dunsalo2ch_UID") {
        dunsalo = device;
      }
    }
    ASSERT_NE(dunsalo.id, 0u) << "the virtual device is not listed";
  }

  // Leaves the device audible and the default input on it, for the next case.
  void TearDown() override {
    if (!catalog) {
      return;
    }
    AudioHardware& hardware = backend.hardware();
    for (AudioScope scope : CoreAudioDeviceCatalog::virtualAudioScopes) {
      EXPECT_TRUE(hardware.setMuted(dunsalo.id, scope, false));
      EXPECT_TRUE(hardware.setVolumeScalar(dunsalo.id, scope, 1.0F));
    }
    EXPECT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::input, dunsalo.id));
    backend.unplugExtraDevice();
  }

  std::optional<AudioDeviceInfo> inputNamed(std::string_view uid) {
    for (const AudioDeviceInfo& device : catalog->devices(AudioScope::input)) {
      if (device.uid == uid) {
        return device;
      }
    }
    return std::nullopt;
  }

  Backend backend;
  lumaro::platform::text::NumericCollator collator;
  std::unique_ptr<CoreAudioDeviceCatalog> catalog;
  AudioDeviceInfo dunsalo;
};

using Backends = ::testing::Types<SimBackend, PulseAudioBackend>;
TYPED_TEST_SUITE(VirtualAudioDeviceContractTest, Backends);

TYPED_TEST(VirtualAudioDeviceContractTest, ListedOnBothSidesUnderItsIdentity) {
  const AudioDeviceInfo& dunsalo = this->dunsalo;
  EXPECT_EQ(dunsalo.name, "Dunsalo 2ch");
  EXPECT_EQ(classify(dunsalo), VirtualAudioDeviceDiagnosticKind::dunsalo2ch);
  int listed = 0;
  for (const AudioDeviceInfo& device : this->catalog->devices(AudioScope::output)) {
    listed += device.uid == "Dunsalo2ch_UID" ? 1 : 0;
  }
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(this->inputNamed("Dunsalo2ch_UID"), dunsalo);

  AudioHardware& hardware = this->backend.hardware();
  for (AudioScope scope : CoreAudioDeviceCatalog::virtualAudioScopes) {
    auto streams = hardware.streamChannelCounts(dunsalo.id, scope);
    ASSERT_TRUE(streams);
    EXPECT_EQ(*streams, std::vector<std::uint32_t>{2});
  }
  EXPECT_EQ(hardware.transportType(dunsalo.id),
            lumaro::platform::AudioTransportType::virtualDevice);
}

TYPED_TEST(VirtualAudioDeviceContractTest, RepairMakesBothSidesAudibleAsTheDeviceConfirms) {
  AudioHardware& hardware = this->backend.hardware();
  const AudioDeviceInfo& dunsalo = this->dunsalo;
  for (AudioScope scope : CoreAudioDeviceCatalog::virtualAudioScopes) {
    EXPECT_EQ(hardware.isLevelControlSettable(dunsalo.id, lumaro::platform::AudioLevelControl::mute,
                                              scope),
              true);
    ASSERT_TRUE(hardware.setMuted(dunsalo.id, scope, true));
  }
  ASSERT_TRUE(hardware.setVolumeScalar(dunsalo.id, AudioScope::output, 0.5F));
  ASSERT_TRUE(hardware.setVolumeScalar(dunsalo.id, AudioScope::input, 0.25F));
  EXPECT_EQ(this->catalog->virtualAudioAudibilitySnapshot(dunsalo),
            (Snapshot{true, 0.5F, true, 0.25F}));
  EXPECT_TRUE(this->backend.observed(AudioScope::output).muted);
  EXPECT_DOUBLE_EQ(this->backend.observed(AudioScope::input).volume, 0.25);

  const auto result = this->catalog->applyVirtualAudioDeviceLevel(dunsalo, 1.0F);
  EXPECT_TRUE(result.unmuteAttempted);
  EXPECT_TRUE(result.volumeAdjustmentAttempted);
  EXPECT_FALSE(result.writeFailed);
  EXPECT_EQ(result.after, (Snapshot{false, 1.0F, false, 1.0F}));
  EXPECT_TRUE(result.isReady());
  for (AudioScope scope : CoreAudioDeviceCatalog::virtualAudioScopes) {
    const ObservedLevel level = this->backend.observed(scope);
    EXPECT_FALSE(level.muted);
    EXPECT_DOUBLE_EQ(level.volume, 1.0);
  }
}

TYPED_TEST(VirtualAudioDeviceContractTest, VolumeWithinTheToleranceIsLeftAlone) {
  AudioHardware& hardware = this->backend.hardware();
  const AudioDeviceInfo& dunsalo = this->dunsalo;
  ASSERT_TRUE(hardware.setVolumeScalar(dunsalo.id, AudioScope::output, 0.999F));
  ASSERT_TRUE(hardware.setVolumeScalar(dunsalo.id, AudioScope::input, 0.999F));
  auto result = this->catalog->applyVirtualAudioDeviceLevel(dunsalo, 1.0F);
  EXPECT_FALSE(result.volumeAdjustmentAttempted);
  EXPECT_TRUE(result.isReady());
  EXPECT_NEAR(this->backend.observed(AudioScope::output).volume, 0.999, 1e-4);

  ASSERT_TRUE(hardware.setVolumeScalar(dunsalo.id, AudioScope::input, 0.997F));
  result = this->catalog->applyVirtualAudioDeviceLevel(dunsalo, 1.0F);
  EXPECT_TRUE(result.volumeAdjustmentAttempted);
  EXPECT_TRUE(result.isReady());
  EXPECT_DOUBLE_EQ(this->backend.observed(AudioScope::input).volume, 1.0);
  EXPECT_NEAR(this->backend.observed(AudioScope::output).volume, 0.999, 1e-4);
}

TYPED_TEST(VirtualAudioDeviceContractTest, DefaultInputFollowsWritesAndTellsItsListener) {
  AudioHardware& hardware = this->backend.hardware();
  ListenerProbe probe;
  auto listener = hardware.addListener(AudioHardwareProperty::defaultInput,
                                       lumaro::platform::deliverOn(probe.queue), probe.callback());
  ASSERT_TRUE(listener);
  this->backend.plugInExtraDevice();
  const auto extra = this->inputNamed(kExtraDeviceUID);
  ASSERT_TRUE(extra);
  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::input, this->dunsalo.id));

  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::input, extra->id));
  EXPECT_EQ(this->catalog->defaultDevice(AudioDefaultDevice::input), extra);
  ASSERT_TRUE(probe.waitFor(1));
  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::input, this->dunsalo.id));
  EXPECT_EQ(this->catalog->defaultDevice(AudioDefaultDevice::input), this->dunsalo);
  ASSERT_TRUE(probe.waitFor(2));
  EXPECT_TRUE(probe.allOnQueue());
}

TYPED_TEST(VirtualAudioDeviceContractTest, DeviceListListenerReadsFromItsCallUntilRemoved) {
  AudioHardware& hardware = this->backend.hardware();
  ListenerProbe probe;
  std::mutex mutex;
  bool extraListed = false;
  auto listener = hardware.addListener(
      AudioHardwareProperty::devices, lumaro::platform::deliverOn(probe.queue), probe.callback([&] {
        // A read made from the listener's call, as the application's recovery does.
        bool listed = false;
        for (const AudioDeviceInfo& device : this->catalog->devices(AudioScope::output)) {
          listed = listed || device.uid == kExtraDeviceUID;
        }
        std::lock_guard lock(mutex);
        extraListed = listed;
      }));
  ASSERT_TRUE(listener);

  this->backend.plugInExtraDevice();
  ASSERT_TRUE(probe.waitFor(1));
  EXPECT_TRUE(probe.allOnQueue());
  // One plug may be told more than once (a loopback device appears as a sink and a monitor);
  // the reads after the last call see the device.
  ASSERT_TRUE(hardware.devices());
  probe.count();
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(extraListed);
  }

  listener->remove();
  const std::size_t heard = probe.count();
  this->backend.unplugExtraDevice();
  ASSERT_TRUE(hardware.devices());
  EXPECT_EQ(probe.count(), heard);
}

TYPED_TEST(VirtualAudioDeviceContractTest, AnUnlistedDeviceIsRefusedAtEveryStage) {
  AudioHardware& hardware = this->backend.hardware();
  constexpr AudioObjectId unlisted = 0x7FFFFFF1;
  const auto bad = lumaro::unexpected(AudioHardwareError::badObject);
  EXPECT_EQ(hardware.streamChannelCounts(unlisted, AudioScope::output).error(), bad.value());
  EXPECT_EQ(hardware.deviceUID(unlisted).error(), bad.value());
  EXPECT_EQ(hardware.deviceName(unlisted).error(), bad.value());
  EXPECT_EQ(hardware.transportType(unlisted).error(), bad.value());
  EXPECT_EQ(hardware.isMuted(unlisted, AudioScope::input).error(), bad.value());
  EXPECT_EQ(hardware.setVolumeScalar(unlisted, AudioScope::input, 1).error(), bad.value());
  EXPECT_EQ(hardware.setDefaultDevice(AudioDefaultDevice::input, unlisted).error(), bad.value());
  EXPECT_FALSE(hardware.hasLevelControl(unlisted, lumaro::platform::AudioLevelControl::mute,
                                        AudioScope::output));
  EXPECT_EQ(this->catalog->deviceInfo(unlisted), std::nullopt);
}

}  // namespace
}  // namespace kestrune
