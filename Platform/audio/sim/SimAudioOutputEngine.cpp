#include "Platform/audio/sim/SimAudioOutputEngine.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro::platform {

namespace {

Duration playingTime(std::size_t samples) {
  return fromSeconds(static_cast<double>(samples) / kAudioOutputSampleRate);
}

}  // namespace

// Everything the factory and its engines share, under one lock. Work on the callback queue never
// holds the world, so the world is never destroyed there.
struct SimAudioOutputWorld : std::enable_shared_from_this<SimAudioOutputWorld> {
  SimAudioOutputWorld(AudioHardware& hardware, MainQueue& clock, WorkQueue& callbacks)
      : hardware(hardware), clock(clock), callbacks(callbacks) {}

  // A buffer waiting its turn, and what to call once it has played.
  struct ScheduledBuffer {
    std::vector<float> samples;
    std::function<void()> playedBack;
  };

  // The state of one engine; held by its engine and, while they run, by its timers.
  struct EngineState {
    bool hasOutputUnit = true;
    AudioObjectId device = 0;
    bool running = false;
    bool playing = false;
    std::deque<ScheduledBuffer> buffers;
    // Fires when the first buffer has played.
    WorkItem headTimer;
    AudioConfigurationObservers observers;
  };

  AudioHardware& hardware;
  MainQueue& clock;
  // The players' callback queue.
  WorkQueue& callbacks;

  mutable std::mutex mutex;
  bool outputUnitRemoved = false;
  std::optional<std::int32_t> selectionStatus;
  std::optional<SystemError> startError;
  bool playerStartRefused = false;
  std::optional<AudioObjectId> otherDevice;
  std::optional<std::int32_t> currentDeviceReadStatus;
  bool stalled = false;
  std::map<AudioObjectId, std::vector<float>> played;
  std::size_t enginesMade = 0;
  std::vector<std::weak_ptr<EngineState>> engines;

  // Lock held. The device the engine plays into.
  AudioObjectId actualDevice(const EngineState& engine) const {
    return otherDevice.value_or(engine.device);
  }

  // Lock held. Starts the timer of the first buffer when the player can play it.
  void playHead(const std::shared_ptr<EngineState>& engine) {
    if (!engine->running || !engine->playing || stalled || engine->buffers.empty() ||
        engine->headTimer.isPending()) {
      return;
    }
    engine->headTimer = clock.postAfter(
        playingTime(engine->buffers.front().samples.size()),
        [weakWorld = weak_from_this(), weakEngine = std::weak_ptr<EngineState>(engine)] {
          auto world = weakWorld.lock();
          auto alive = weakEngine.lock();
          if (world && alive) {
            world->headPlayed(alive);
          }
        });
  }

  void headPlayed(const std::shared_ptr<EngineState>& engine) {
    std::lock_guard lock(mutex);
    if (engine->buffers.empty()) {
      return;
    }
    ScheduledBuffer head = std::move(engine->buffers.front());
    engine->buffers.pop_front();
    auto& into = played[actualDevice(*engine)];
    into.insert(into.end(), head.samples.begin(), head.samples.end());
    handOver(std::move(head.playedBack));
    engine->headTimer = WorkItem();
    playHead(engine);
  }

  // Lock held. Discards the engine's buffers and hands their callbacks over.
  void discard(EngineState& engine) {
    engine.headTimer.cancel();
    engine.headTimer = WorkItem();
    for (ScheduledBuffer& buffer : engine.buffers) {
      handOver(std::move(buffer.playedBack));
    }
    engine.buffers.clear();
  }

  // Lock held, so callbacks run in the order their buffers ended. The callback queue runs its
  // work without holding its own lock, so it never waits for this one while holding that.
  void handOver(std::function<void()> callback) {
    if (callback) {
      callbacks.post(std::move(callback));
    }
  }

  std::vector<std::shared_ptr<EngineState>> liveEngines() {
    std::vector<std::shared_ptr<EngineState>> live;
    std::erase_if(engines, [&](const std::weak_ptr<EngineState>& weak) {
      auto engine = weak.lock();
      if (!engine) {
        return true;
      }
      live.push_back(std::move(engine));
      return false;
    });
    return live;
  }
};

namespace {

class SimPlayer final : public AudioPlayerNode {
 public:
  SimPlayer(std::shared_ptr<SimAudioOutputWorld> world,
            std::shared_ptr<SimAudioOutputWorld::EngineState> state)
      : world_(std::move(world)), state_(std::move(state)) {}

  void play() override {
    std::lock_guard lock(world_->mutex);
    if (world_->playerStartRefused) {
      throw AudioPlayerStartRefused("the simulated player refuses to start");
    }
    if (!state_->running) {
      throw AudioPlayerStartRefused("the player was started while its engine is not running");
    }
    state_->playing = true;
    world_->playHead(state_);
  }

  void stop() override { discard(false); }
  void reset() override { discard(true); }

  bool isPlaying() override {
    std::lock_guard lock(world_->mutex);
    return state_->playing;
  }

  void scheduleBuffer(std::vector<float> samples, std::function<void()> playedBack) override {
    std::lock_guard lock(world_->mutex);
    state_->buffers.push_back({std::move(samples), std::move(playedBack)});
    world_->playHead(state_);
  }

 private:
  void discard(bool keepPlaying) {
    std::lock_guard lock(world_->mutex);
    state_->playing = state_->playing && keepPlaying;
    world_->discard(*state_);
  }

  std::shared_ptr<SimAudioOutputWorld> world_;
  std::shared_ptr<SimAudioOutputWorld::EngineState> state_;
};

class SimEngine final : public AudioOutputEngine {
 public:
  SimEngine(std::shared_ptr<SimAudioOutputWorld> world,
            std::shared_ptr<SimAudioOutputWorld::EngineState> state)
      : world_(world), state_(state), player_(std::move(world), std::move(state)) {}
  ~SimEngine() override { stop(); }

  bool hasOutputUnit() override {
    std::lock_guard lock(world_->mutex);
    return state_->hasOutputUnit;
  }

  std::int32_t setCurrentDevice(AudioObjectId device) override {
    auto streams = world_->hardware.streamChannelCounts(device, AudioScope::output);
    const bool listed = streams.has_value() && !streams->empty();
    std::lock_guard lock(world_->mutex);
    if (world_->selectionStatus) {
      return *world_->selectionStatus;
    }
    if (!state_->hasOutputUnit || !listed) {
      return SimAudioOutputEngineFactory::kUnknownDeviceStatus;
    }
    state_->device = device;
    return 0;
  }

  Expected<AudioObjectId, std::int32_t> currentDevice() override {
    std::lock_guard lock(world_->mutex);
    if (world_->currentDeviceReadStatus) {
      return unexpected(*world_->currentDeviceReadStatus);
    }
    if (!state_->hasOutputUnit) {
      return unexpected(SimAudioOutputEngineFactory::kUnknownDeviceStatus);
    }
    return world_->actualDevice(*state_);
  }

  void prepare() override {}

  Expected<void, SystemError> start() override {
    std::lock_guard lock(world_->mutex);
    if (world_->startError) {
      return unexpected(*world_->startError);
    }
    if (!state_->hasOutputUnit) {
      return unexpected(SystemError{"lumaro.sim.audio_engine",
                                    statusCode(AudioHardwareError::notRunning),
                                    "The engine has no output unit."});
    }
    state_->running = true;
    world_->playHead(state_);
    return {};
  }

  bool isRunning() override {
    std::lock_guard lock(world_->mutex);
    return state_->running;
  }

  void stop() override {
    std::lock_guard lock(world_->mutex);
    state_->running = false;
    state_->playing = false;
    world_->discard(*state_);
  }

  AudioPlayerNode& player() override { return player_; }

  Subscription observeConfigurationChanges(std::function<void()> observer) override {
    return state_->observers.add(std::move(observer));
  }

 private:
  std::shared_ptr<SimAudioOutputWorld> world_;
  std::shared_ptr<SimAudioOutputWorld::EngineState> state_;
  SimPlayer player_;
};

}  // namespace

SimAudioOutputEngineFactory::SimAudioOutputEngineFactory(AudioHardware& hardware, MainQueue& clock,
                                                         WorkQueue& callbacks)
    : world_(std::make_shared<SimAudioOutputWorld>(hardware, clock, callbacks)) {}

std::unique_ptr<AudioOutputEngine> SimAudioOutputEngineFactory::makeEngine() {
  auto state = std::make_shared<SimAudioOutputWorld::EngineState>();
  std::lock_guard lock(world_->mutex);
  state->hasOutputUnit = !world_->outputUnitRemoved;
  ++world_->enginesMade;
  world_->engines.push_back(state);
  return std::make_unique<SimEngine>(world_, std::move(state));
}

void SimAudioOutputEngineFactory::removeOutputUnit(bool removed) {
  std::lock_guard lock(world_->mutex);
  world_->outputUnitRemoved = removed;
}

void SimAudioOutputEngineFactory::refuseDeviceSelection(std::optional<std::int32_t> status) {
  std::lock_guard lock(world_->mutex);
  world_->selectionStatus = status;
}

void SimAudioOutputEngineFactory::failEngineStart(std::optional<SystemError> error) {
  std::lock_guard lock(world_->mutex);
  world_->startError = std::move(error);
}

void SimAudioOutputEngineFactory::refusePlayerStart(bool refused) {
  std::lock_guard lock(world_->mutex);
  world_->playerStartRefused = refused;
}

void SimAudioOutputEngineFactory::playToOtherDevice(std::optional<AudioObjectId> device) {
  std::lock_guard lock(world_->mutex);
  world_->otherDevice = device;
}

void SimAudioOutputEngineFactory::failCurrentDeviceRead(std::optional<std::int32_t> status) {
  std::lock_guard lock(world_->mutex);
  world_->currentDeviceReadStatus = status;
}

void SimAudioOutputEngineFactory::stallPlayback(bool stalled) {
  std::lock_guard lock(world_->mutex);
  world_->stalled = stalled;
  for (const auto& engine : world_->liveEngines()) {
    if (stalled) {
      engine->headTimer.cancel();
      engine->headTimer = WorkItem();
    } else {
      world_->playHead(engine);
    }
  }
}

void SimAudioOutputEngineFactory::changeConfiguration() {
  std::vector<std::shared_ptr<SimAudioOutputWorld::EngineState>> engines;
  {
    std::lock_guard lock(world_->mutex);
    engines = world_->liveEngines();
  }
  for (const auto& engine : engines) {
    engine->observers.notify();
  }
}

void SimAudioOutputEngineFactory::interruptEngines() {
  std::vector<std::shared_ptr<SimAudioOutputWorld::EngineState>> stopped;
  {
    std::lock_guard lock(world_->mutex);
    for (const auto& engine : world_->liveEngines()) {
      if (engine->running) {
        engine->running = false;
        engine->playing = false;
        world_->discard(*engine);
        stopped.push_back(engine);
      }
    }
  }
  for (const auto& engine : stopped) {
    engine->observers.notify();
  }
}

std::vector<float> SimAudioOutputEngineFactory::played(AudioObjectId device) const {
  std::lock_guard lock(world_->mutex);
  auto found = world_->played.find(device);
  return found == world_->played.end() ? std::vector<float>{} : found->second;
}

void SimAudioOutputEngineFactory::clearPlayed() {
  std::lock_guard lock(world_->mutex);
  world_->played.clear();
}

std::size_t SimAudioOutputEngineFactory::enginesMade() const {
  std::lock_guard lock(world_->mutex);
  return world_->enginesMade;
}

std::size_t SimAudioOutputEngineFactory::liveEngines() const {
  std::lock_guard lock(world_->mutex);
  return world_->liveEngines().size();
}

std::size_t SimAudioOutputEngineFactory::scheduledBuffers() const {
  std::lock_guard lock(world_->mutex);
  std::size_t count = 0;
  for (const auto& engine : world_->liveEngines()) {
    count += engine->buffers.size();
  }
  return count;
}

}  // namespace lumaro::platform
