#include "Platform/audio/sim/SimAudioCaptureSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro::platform {

namespace detail_sim_capture {

struct SimCaptureOutputState {
  AudioSampleBufferDelegate delegate;
  WorkQueue* queue = nullptr;
  std::uint64_t generation = 0;
};

struct SimCaptureSessionState {
  bool running = false;
  bool hasInput = false;
  std::vector<std::shared_ptr<SimCaptureOutputState>> outputs;
};

}  // namespace detail_sim_capture

using detail_sim_capture::SimCaptureOutputState;
using detail_sim_capture::SimCaptureSessionState;

struct SimAudioCaptureWorld {
  mutable std::mutex mutex;
  std::vector<AudioCaptureDevice> devices;
  std::map<std::uint64_t, std::shared_ptr<SimCaptureSessionState>> sessions;
  std::uint64_t nextSession = 0;
  std::optional<SystemError> inputError;
  bool inputsRefused = false;
  bool outputsRefused = false;
  bool runFails = false;
  std::optional<AudioDataOutputSettings> lastSettings;
  std::function<void()> startObserver;
};

namespace {

class SimCaptureDeviceInput final : public AudioCaptureDeviceInput {
 public:
  explicit SimCaptureDeviceInput(AudioCaptureDevice device) : device_(std::move(device)) {}
  const AudioCaptureDevice& device() const override { return device_; }

 private:
  AudioCaptureDevice device_;
};

class SimDataOutput final : public AudioDataOutput {
 public:
  SimDataOutput(std::shared_ptr<SimAudioCaptureWorld> world, AudioDataOutputSettings settings)
      : world_(std::move(world)),
        settings_(settings),
        state_(std::make_shared<SimCaptureOutputState>()) {}
  const AudioDataOutputSettings& settings() const override { return settings_; }
  void setSampleBufferDelegate(AudioSampleBufferDelegate delegate, WorkQueue* queue) override {
    std::lock_guard lock(world_->mutex);
    state_->delegate = queue ? std::move(delegate) : AudioSampleBufferDelegate();
    state_->queue = state_->delegate ? queue : nullptr;
    ++state_->generation;
  }
  const std::shared_ptr<SimCaptureOutputState>& state() const { return state_; }

 private:
  std::shared_ptr<SimAudioCaptureWorld> world_;
  AudioDataOutputSettings settings_;
  std::shared_ptr<SimCaptureOutputState> state_;
};

class SimCaptureSession final : public AudioCaptureSession {
 public:
  SimCaptureSession(std::shared_ptr<SimAudioCaptureWorld> world, std::uint64_t id,
                    std::shared_ptr<SimCaptureSessionState> state)
      : world_(std::move(world)), id_(id), state_(std::move(state)) {}
  ~SimCaptureSession() override {
    std::lock_guard lock(world_->mutex);
    state_->running = false;
    for (auto& output : state_->outputs) {
      output->delegate = nullptr;
      ++output->generation;
    }
    world_->sessions.erase(id_);
  }

  void beginConfiguration() override {}
  void commitConfiguration() override {}
  Expected<std::unique_ptr<AudioCaptureDeviceInput>, SystemError> makeDeviceInput(
      const AudioCaptureDevice& device) override {
    std::lock_guard lock(world_->mutex);
    if (world_->inputError) {
      return unexpected(*world_->inputError);
    }
    return std::unique_ptr<AudioCaptureDeviceInput>(
        std::make_unique<SimCaptureDeviceInput>(device));
  }
  bool canAddInput(const AudioCaptureDeviceInput& /*input*/) override {
    std::lock_guard lock(world_->mutex);
    return !world_->inputsRefused && !state_->hasInput;
  }
  void addInput(std::unique_ptr<AudioCaptureDeviceInput> input) override {
    std::lock_guard lock(world_->mutex);
    state_->hasInput = true;
    inputs_.push_back(std::move(input));
  }
  std::unique_ptr<AudioDataOutput> makeAudioDataOutput(
      const AudioDataOutputSettings& settings) override {
    std::lock_guard lock(world_->mutex);
    world_->lastSettings = settings;
    return std::make_unique<SimDataOutput>(world_, settings);
  }
  bool canAddOutput(const AudioDataOutput& /*output*/) override {
    std::lock_guard lock(world_->mutex);
    return !world_->outputsRefused;
  }
  AudioDataOutput& addOutput(std::unique_ptr<AudioDataOutput> output) override {
    auto& added = *output;
    std::lock_guard lock(world_->mutex);
    state_->outputs.push_back(static_cast<SimDataOutput&>(added).state());
    outputs_.push_back(std::move(output));
    return added;
  }
  void startRunning() override {
    std::function<void()> observer;
    {
      std::lock_guard lock(world_->mutex);
      observer = world_->startObserver;
    }
    if (observer) {
      observer();
    }
    std::lock_guard lock(world_->mutex);
    state_->running = state_->hasInput && !world_->runFails;
  }
  bool isRunning() override {
    std::lock_guard lock(world_->mutex);
    return state_->running;
  }
  void stopRunning() override {
    std::lock_guard lock(world_->mutex);
    state_->running = false;
  }

 private:
  std::shared_ptr<SimAudioCaptureWorld> world_;
  std::uint64_t id_;
  std::shared_ptr<SimCaptureSessionState> state_;
  std::vector<std::unique_ptr<AudioCaptureDeviceInput>> inputs_;
  std::vector<std::unique_ptr<AudioDataOutput>> outputs_;
};

}  // namespace

SimAudioCaptureSystem::SimAudioCaptureSystem() : world_(std::make_shared<SimAudioCaptureWorld>()) {}

SimAudioCaptureSystem::~SimAudioCaptureSystem() = default;

std::vector<AudioCaptureDevice> SimAudioCaptureSystem::audioCaptureDevices() {
  std::lock_guard lock(world_->mutex);
  return world_->devices;
}

std::unique_ptr<AudioCaptureSession> SimAudioCaptureSystem::makeSession() {
  std::lock_guard lock(world_->mutex);
  auto state = std::make_shared<SimCaptureSessionState>();
  const std::uint64_t id = ++world_->nextSession;
  world_->sessions.emplace(id, state);
  return std::make_unique<SimCaptureSession>(world_, id, std::move(state));
}

void SimAudioCaptureSystem::addDevice(AudioCaptureDevice device) {
  std::lock_guard lock(world_->mutex);
  world_->devices.push_back(std::move(device));
}

void SimAudioCaptureSystem::failDeviceInputs(std::optional<SystemError> error) {
  std::lock_guard lock(world_->mutex);
  world_->inputError = std::move(error);
}

void SimAudioCaptureSystem::refuseInputs(bool refused) {
  std::lock_guard lock(world_->mutex);
  world_->inputsRefused = refused;
}

void SimAudioCaptureSystem::refuseOutputs(bool refused) {
  std::lock_guard lock(world_->mutex);
  world_->outputsRefused = refused;
}

void SimAudioCaptureSystem::failToRun(bool failing) {
  std::lock_guard lock(world_->mutex);
  world_->runFails = failing;
}

void SimAudioCaptureSystem::setStartObserver(std::function<void()> observer) {
  std::lock_guard lock(world_->mutex);
  world_->startObserver = std::move(observer);
}

void SimAudioCaptureSystem::simulateSampleBuffer(const AudioSampleBuffer& buffer) {
  std::lock_guard lock(world_->mutex);
  for (auto& [id, session] : world_->sessions) {
    if (!session->running) {
      continue;
    }
    for (auto& output : session->outputs) {
      if (!output->delegate || output->queue == nullptr) {
        continue;
      }
      output->queue->post([world = world_, output, generation = output->generation, buffer] {
        AudioSampleBufferDelegate delegate;
        {
          std::lock_guard inner(world->mutex);
          if (output->generation != generation || !output->delegate) {
            return;
          }
          delegate = output->delegate;
        }
        delegate(buffer);
      });
    }
  }
}

AudioSampleBuffer SimAudioCaptureSystem::pcm16(const std::vector<std::int16_t>& interleaved,
                                               std::uint32_t channels) {
  AudioSampleBufferData data;
  data.bytes.emplace(interleaved.size() * 2);
  if (!interleaved.empty()) {
    std::memcpy(data.bytes->data(), interleaved.data(), data.bytes->size());
  }
  return AudioSampleBuffer{
      .sampleCount = static_cast<std::int64_t>(interleaved.size() / std::max(channels, 1U)),
      .formatDescription = AudioStreamDescription{.linearPCM = true,
                                                  .channelsPerFrame = channels,
                                                  .bitsPerChannel = 16,
                                                  .isFloat = false},
      .bufferList = std::vector<AudioSampleBufferData>{std::move(data)}};
}

AudioSampleBuffer SimAudioCaptureSystem::float32(const std::vector<float>& samples) {
  AudioSampleBufferData data;
  data.bytes.emplace(samples.size() * 4);
  if (!samples.empty()) {
    std::memcpy(data.bytes->data(), samples.data(), data.bytes->size());
  }
  return AudioSampleBuffer{
      .sampleCount = static_cast<std::int64_t>(samples.size()),
      .formatDescription =
          AudioStreamDescription{
              .linearPCM = true, .channelsPerFrame = 1, .bitsPerChannel = 32, .isFloat = true},
      .bufferList = std::vector<AudioSampleBufferData>{std::move(data)}};
}

std::size_t SimAudioCaptureSystem::runningSessions() const {
  std::lock_guard lock(world_->mutex);
  return static_cast<std::size_t>(
      std::count_if(world_->sessions.begin(), world_->sessions.end(),
                    [](const auto& entry) { return entry.second->running; }));
}

std::size_t SimAudioCaptureSystem::liveSessions() const {
  std::lock_guard lock(world_->mutex);
  return world_->sessions.size();
}

std::optional<AudioDataOutputSettings> SimAudioCaptureSystem::lastOutputSettings() const {
  std::lock_guard lock(world_->mutex);
  return world_->lastSettings;
}

bool SimAudioCaptureSystem::hasDelegate() const {
  std::lock_guard lock(world_->mutex);
  for (const auto& [id, session] : world_->sessions) {
    for (const auto& output : session->outputs) {
      if (output->delegate) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace lumaro::platform
