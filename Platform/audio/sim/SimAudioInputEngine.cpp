#include "Platform/audio/sim/SimAudioInputEngine.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <utility>

#include "Foundation/dispatch/SerialQueue.h"

namespace lumaro::platform {

namespace detail_sim_input {

struct SimInputTap {
  std::uint64_t generation = 0;
  std::uint32_t bufferSize = 0;
  AudioFormat format;
  AudioInputTapBlock block;
};

struct SimInputEngineState {
  bool hasUnit = true;
  AudioObjectId bound = 0;
  bool running = false;
  std::optional<SimInputTap> tap;
  AudioConfigurationObservers observers;
};

// Fills a buffer in `format` with `frames` frames of the interleaved float input from `offset`.
std::unique_ptr<AudioPCMBuffer> simBufferFrom(const AudioFormat& format,
                                              const std::vector<float>& interleaved,
                                              std::uint32_t inputChannels, std::size_t offset,
                                              std::uint32_t frames) {
  auto buffer = AudioPCMBuffer::make(format, std::max<std::uint32_t>(frames, 1));
  if (!buffer) {
    return nullptr;
  }
  buffer->setFrameLength(frames);
  auto& list = buffer->bufferList();
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    for (std::uint32_t channel = 0; channel < format.channelCount; ++channel) {
      const std::uint32_t source = std::min(channel, inputChannels - 1);
      const float sample = interleaved[(offset + frame) * inputChannels + source];
      const std::uint32_t listIndex = format.interleaved ? 0 : channel;
      const std::size_t index = format.interleaved ? frame * format.channelCount + channel : frame;
      if (format.sampleType == AudioSampleType::float32) {
        std::memcpy(list[listIndex].data + index * 4, &sample, 4);
      } else {
        const auto value = static_cast<std::int16_t>(std::clamp(sample, -1.0F, 1.0F) * 32767.0F);
        std::memcpy(list[listIndex].data + index * 2, &value, 2);
      }
    }
  }
  return buffer;
}

}  // namespace detail_sim_input

using detail_sim_input::SimInputEngineState;
using detail_sim_input::SimInputTap;

struct SimAudioInputWorld {
  explicit SimAudioInputWorld(AudioHardware& hardware) : hardware(hardware) {}

  AudioHardware& hardware;
  mutable std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<SimInputEngineState>> engines;
  std::uint64_t nextEngine = 0;
  std::uint64_t nextTap = 0;
  std::size_t made = 0;
  bool unitRemoved = false;
  std::optional<std::int32_t> refusedSelection;
  std::optional<AudioFormat> formatOverride;
  SimAudioInputEngineFactory::TapFault tapFault = SimAudioInputEngineFactory::TapFault::none;
  std::optional<SystemError> startError;
  std::optional<AudioObjectId> otherDevice;
  std::optional<std::int32_t> currentDeviceReadStatus;
  std::optional<std::int32_t> hardwareStartStatus;
  double sampleRate = SimAudioInputEngineFactory::kDefaultSampleRate;
  std::vector<AudioObjectId> started;
  std::function<void(SimAudioInputEngineFactory::Stage)> stageObserver;

  void enterStage(SimAudioInputEngineFactory::Stage stage) {
    std::function<void(SimAudioInputEngineFactory::Stage)> observer;
    {
      std::lock_guard lock(mutex);
      observer = stageObserver;
    }
    if (observer) {
      observer(stage);
    }
  }
  // Declared last: joined first, while the rest is still there.
  SerialQueue tapThread{"SimAudioInputTap"};

  std::uint32_t inputChannels(AudioObjectId device) {
    auto devices = hardware.devices();
    if (!devices || std::find(devices->begin(), devices->end(), device) == devices->end()) {
      return 0;
    }
    auto streams = hardware.streamChannelCounts(device, AudioScope::input);
    if (!streams) {
      return 0;
    }
    std::uint32_t total = 0;
    for (auto count : *streams) {
      total += count;
    }
    return total;
  }

  // Hands `make(tap)`'s buffer to each running engine's tap on the tap thread.
  void deliver(const std::function<std::vector<std::unique_ptr<AudioPCMBuffer>>(
                   const SimInputTap&, AudioObjectId device)>& make) {
    std::lock_guard lock(mutex);
    for (auto& [id, engine] : engines) {
      if (!engine->running || !engine->tap) {
        continue;
      }
      const AudioObjectId device = otherDevice.value_or(engine->bound);
      auto buffers = make(*engine->tap, device);
      const std::uint64_t generation = engine->tap->generation;
      for (auto& buffer : buffers) {
        tapThread.async([this, engine = engine, generation,
                         buffer = std::shared_ptr<AudioPCMBuffer>(std::move(buffer))] {
          AudioInputTapBlock block;
          {
            std::lock_guard inner(mutex);
            if (!engine->running || !engine->tap || engine->tap->generation != generation) {
              return;
            }
            block = engine->tap->block;
          }
          block(*buffer);
        });
      }
    }
  }
};

namespace {

class SimAudioInputEngine final : public AudioInputEngine {
 public:
  SimAudioInputEngine(std::shared_ptr<SimAudioInputWorld> world, std::uint64_t id,
                      std::shared_ptr<SimInputEngineState> state)
      : world_(std::move(world)), id_(id), state_(std::move(state)) {}
  ~SimAudioInputEngine() override {
    std::lock_guard lock(world_->mutex);
    state_->running = false;
    state_->tap.reset();
    world_->engines.erase(id_);
  }

  bool hasInputUnit() override {
    std::lock_guard lock(world_->mutex);
    return state_->hasUnit;
  }
  std::int32_t setCurrentDevice(AudioObjectId device) override {
    world_->enterStage(SimAudioInputEngineFactory::Stage::setCurrentDevice);
    std::lock_guard lock(world_->mutex);
    if (!state_->hasUnit) {
      return statusCode(AudioHardwareError::badObject);
    }
    if (world_->refusedSelection) {
      return *world_->refusedSelection;
    }
    if (world_->inputChannels(device) == 0) {
      return SimAudioInputEngineFactory::kUnknownDeviceStatus;
    }
    state_->bound = device;
    return 0;
  }
  Expected<AudioObjectId, std::int32_t> currentDevice() override {
    std::lock_guard lock(world_->mutex);
    if (!state_->hasUnit) {
      return unexpected(statusCode(AudioHardwareError::badObject));
    }
    if (world_->currentDeviceReadStatus) {
      return unexpected(*world_->currentDeviceReadStatus);
    }
    return world_->otherDevice.value_or(state_->bound);
  }
  AudioFormat inputFormat(std::uint32_t /*bus*/) override {
    std::lock_guard lock(world_->mutex);
    if (world_->formatOverride) {
      return *world_->formatOverride;
    }
    const std::uint32_t channels = state_->bound ? world_->inputChannels(state_->bound) : 0;
    if (channels == 0) {
      return AudioFormat{};
    }
    return AudioFormat{.sampleRate = world_->sampleRate,
                       .channelCount = channels,
                       .sampleType = AudioSampleType::float32,
                       .interleaved = false};
  }
  void installTap(std::uint32_t /*bus*/, std::uint32_t bufferSize, const AudioFormat& format,
                  AudioInputTapBlock block) override {
    world_->enterStage(SimAudioInputEngineFactory::Stage::installTap);
    std::lock_guard lock(world_->mutex);
    switch (world_->tapFault) {
      case SimAudioInputEngineFactory::TapFault::refuse:
        throw AudioInputTapRefused("the input node refused the tap");
      case SimAudioInputEngineFactory::TapFault::raiseForeign:
        throw 42;  // NOLINT: a foreign runtime's exception is no std::exception
      case SimAudioInputEngineFactory::TapFault::none:
        break;
    }
    if (state_->tap) {
      throw AudioInputTapRefused("the bus already has a tap");
    }
    state_->tap = SimInputTap{.generation = ++world_->nextTap,
                              .bufferSize = std::max<std::uint32_t>(bufferSize, 1),
                              .format = format,
                              .block = std::move(block)};
  }
  void removeTap(std::uint32_t /*bus*/) override {
    std::lock_guard lock(world_->mutex);
    state_->tap.reset();
  }
  void prepare() override { world_->enterStage(SimAudioInputEngineFactory::Stage::prepare); }
  Expected<void, SystemError> start() override {
    world_->enterStage(SimAudioInputEngineFactory::Stage::start);
    std::lock_guard lock(world_->mutex);
    if (world_->startError) {
      return unexpected(*world_->startError);
    }
    state_->running = true;
    return {};
  }
  void stop() override {
    std::lock_guard lock(world_->mutex);
    state_->running = false;
  }
  bool isRunning() override {
    std::lock_guard lock(world_->mutex);
    return state_->running;
  }
  std::int32_t startDeviceHardware(AudioObjectId device) override {
    world_->enterStage(SimAudioInputEngineFactory::Stage::startDeviceHardware);
    std::lock_guard lock(world_->mutex);
    if (world_->hardwareStartStatus) {
      return *world_->hardwareStartStatus;
    }
    world_->started.push_back(device);
    return 0;
  }
  Subscription observeConfigurationChanges(std::function<void()> observer) override {
    return state_->observers.add(std::move(observer));
  }

 private:
  std::shared_ptr<SimAudioInputWorld> world_;
  std::uint64_t id_;
  std::shared_ptr<SimInputEngineState> state_;
};

}  // namespace

SimAudioInputEngineFactory::SimAudioInputEngineFactory(AudioHardware& hardware)
    : world_(std::make_shared<SimAudioInputWorld>(hardware)) {}

SimAudioInputEngineFactory::~SimAudioInputEngineFactory() {
  waitForTaps();
}

std::unique_ptr<AudioInputEngine> SimAudioInputEngineFactory::makeEngine() {
  world_->enterStage(Stage::makeEngine);
  std::lock_guard lock(world_->mutex);
  auto state = std::make_shared<SimInputEngineState>();
  state->hasUnit = !world_->unitRemoved;
  const std::uint64_t id = ++world_->nextEngine;
  world_->engines.emplace(id, state);
  ++world_->made;
  return std::make_unique<SimAudioInputEngine>(world_, id, std::move(state));
}

void SimAudioInputEngineFactory::removeInputUnit(bool removed) {
  std::lock_guard lock(world_->mutex);
  world_->unitRemoved = removed;
}

void SimAudioInputEngineFactory::refuseDeviceSelection(std::optional<std::int32_t> status) {
  std::lock_guard lock(world_->mutex);
  world_->refusedSelection = status;
}

void SimAudioInputEngineFactory::overrideInputFormat(std::optional<AudioFormat> format) {
  std::lock_guard lock(world_->mutex);
  world_->formatOverride = format;
}

void SimAudioInputEngineFactory::failTapInstallation(TapFault fault) {
  std::lock_guard lock(world_->mutex);
  world_->tapFault = fault;
}

void SimAudioInputEngineFactory::failEngineStart(std::optional<SystemError> error) {
  std::lock_guard lock(world_->mutex);
  world_->startError = std::move(error);
}

void SimAudioInputEngineFactory::captureFromOtherDevice(std::optional<AudioObjectId> device) {
  std::lock_guard lock(world_->mutex);
  world_->otherDevice = device;
}

void SimAudioInputEngineFactory::failCurrentDeviceRead(std::optional<std::int32_t> status) {
  std::lock_guard lock(world_->mutex);
  world_->currentDeviceReadStatus = status;
}

void SimAudioInputEngineFactory::failDeviceHardwareStart(std::optional<std::int32_t> status) {
  std::lock_guard lock(world_->mutex);
  world_->hardwareStartStatus = status;
}

void SimAudioInputEngineFactory::setSampleRate(double rate) {
  std::lock_guard lock(world_->mutex);
  world_->sampleRate = rate;
}

void SimAudioInputEngineFactory::setStageObserver(std::function<void(Stage)> observer) {
  std::lock_guard lock(world_->mutex);
  world_->stageObserver = std::move(observer);
}

void SimAudioInputEngineFactory::changeConfiguration() {
  std::vector<std::shared_ptr<SimInputEngineState>> engines;
  {
    std::lock_guard lock(world_->mutex);
    for (auto& [id, engine] : world_->engines) {
      engines.push_back(engine);
    }
  }
  for (auto& engine : engines) {
    engine->observers.notify();
  }
}

void SimAudioInputEngineFactory::simulateInput(const std::vector<float>& interleavedFrames) {
  world_->deliver([&](const SimInputTap& tap, AudioObjectId device) {
    std::vector<std::unique_ptr<AudioPCMBuffer>> buffers;
    const std::uint32_t channels = std::max<std::uint32_t>(world_->inputChannels(device), 1);
    const std::size_t frames = interleavedFrames.size() / channels;
    for (std::size_t offset = 0; offset < frames; offset += tap.bufferSize) {
      const auto count =
          static_cast<std::uint32_t>(std::min<std::size_t>(tap.bufferSize, frames - offset));
      if (auto buffer = detail_sim_input::simBufferFrom(tap.format, interleavedFrames, channels,
                                                        offset, count)) {
        buffers.push_back(std::move(buffer));
      }
    }
    return buffers;
  });
}

void SimAudioInputEngineFactory::simulateFaultyBuffer(FaultyBuffer fault) {
  world_->deliver([fault](const SimInputTap& tap, AudioObjectId) {
    std::vector<std::unique_ptr<AudioPCMBuffer>> buffers;
    AudioFormat format = tap.format;
    if (fault == FaultyBuffer::otherFormat) {
      format.channelCount += 1;
    }
    auto buffer = AudioPCMBuffer::make(format, tap.bufferSize);
    if (!buffer) {
      return buffers;
    }
    buffer->setFrameLength(tap.bufferSize);
    if (fault == FaultyBuffer::missingData) {
      buffer->bufferList().front().data = nullptr;
    } else if (fault == FaultyBuffer::extraBuffer) {
      buffer->bufferList().push_back(buffer->bufferList().front());
    }
    buffers.push_back(std::move(buffer));
    return buffers;
  });
}

void SimAudioInputEngineFactory::simulateEmptyBuffer() {
  world_->deliver([](const SimInputTap& tap, AudioObjectId) {
    std::vector<std::unique_ptr<AudioPCMBuffer>> buffers;
    if (auto buffer = AudioPCMBuffer::make(tap.format, tap.bufferSize)) {
      buffers.push_back(std::move(buffer));
    }
    return buffers;
  });
}

void SimAudioInputEngineFactory::waitForTaps() {
  world_->tapThread.sync([] {});
}

std::size_t SimAudioInputEngineFactory::enginesMade() const {
  std::lock_guard lock(world_->mutex);
  return world_->made;
}

std::size_t SimAudioInputEngineFactory::liveEngines() const {
  std::lock_guard lock(world_->mutex);
  return world_->engines.size();
}

std::size_t SimAudioInputEngineFactory::runningEngines() const {
  std::lock_guard lock(world_->mutex);
  return static_cast<std::size_t>(std::count_if(world_->engines.begin(), world_->engines.end(),
                                                [](const auto& e) { return e.second->running; }));
}

std::size_t SimAudioInputEngineFactory::installedTaps() const {
  std::lock_guard lock(world_->mutex);
  return static_cast<std::size_t>(
      std::count_if(world_->engines.begin(), world_->engines.end(),
                    [](const auto& e) { return e.second->tap.has_value(); }));
}

std::vector<AudioObjectId> SimAudioInputEngineFactory::startedDevices() const {
  std::lock_guard lock(world_->mutex);
  return world_->started;
}

}  // namespace lumaro::platform
