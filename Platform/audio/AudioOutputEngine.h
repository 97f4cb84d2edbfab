#pragma once

// An audio engine that plays voice into one output device, as the application drives it: an
// output unit (or none) bound to a device, a player node connected to the engine's mixer in the
// voice format, each stage of bringing it up a call of its own that fails on its own (binding
// gives a status code, starting an error with domain, code and description, starting the player
// raises), reading back the device the unit really plays to, buffers scheduled with a
// played-back callback, and notices of configuration changes. Numbers (device identifiers,
// status codes) keep the audio system's own numbering.
// Backends: SimAudioOutputEngineFactory, PulseAudioOutputEngineFactory. An engine and its player
// are driven from one thread at a time (the caller's engine queue); played-back callbacks and
// configuration-change notices arrive on the engine's own threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Signal.h"
#include "Foundation/SystemError.h"
#include "Platform/audio/AudioHardware.h"

namespace lumaro::platform {

// The one format every engine plays: mono 32-bit float samples at 16 kHz, -1.0 … 1.0.
inline constexpr double kAudioOutputSampleRate = 16000.0;

// What AudioPlayerNode::play() raises when the audio system refuses to start the player. The
// audio system reports that failure only by raising, so callers start a player through a guard
// that turns whatever is raised into a result.
class AudioPlayerStartRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine's player node: plays scheduled buffers one after the other while it plays.
class AudioPlayerNode {
 public:
  virtual ~AudioPlayerNode() = default;

  // Starts playing what is scheduled and what will be. Raises AudioPlayerStartRefused (or
  // another exception) when the audio system refuses.
  virtual void play() = 0;
  // Stops playing and discards every scheduled buffer; their callbacks run.
  virtual void stop() = 0;
  // Discards every scheduled buffer (their callbacks run) and forgets the play position.
  virtual void reset() = 0;
  virtual bool isPlaying() = 0;
  // Queues `samples` after what is already scheduled. `playedBack` runs exactly once, on the
  // player's callback thread: when the samples have been played into the device, or when a stop,
  // a reset or the engine's end discards them.
  virtual void scheduleBuffer(std::vector<float> samples, std::function<void()> playedBack) = 0;
};

// One engine with its player connected. Destroying it stops it; no callback starts afterwards.
class AudioOutputEngine {
 public:
  virtual ~AudioOutputEngine() = default;

  // Whether the engine's output node has an output unit; without one it cannot be bound.
  virtual bool hasOutputUnit() = 0;
  // Binds the output unit to the device: 0, or the audio system's status code.
  virtual std::int32_t setCurrentDevice(AudioObjectId device) = 0;
  // The device the output unit plays to now (0: none), or the status code of a failed read.
  virtual Expected<AudioObjectId, std::int32_t> currentDevice() = 0;
  // Takes what starting needs ahead of time.
  virtual void prepare() = 0;
  // Starts the engine; a refusal is the audio system's error, its text the system's own sentence
  // for the user.
  virtual Expected<void, SystemError> start() = 0;
  // Whether the engine runs now; it stops by itself when its device goes away.
  virtual bool isRunning() = 0;
  // Stops the engine and its player; scheduled buffers are discarded (their callbacks run).
  virtual void stop() = 0;

  virtual AudioPlayerNode& player() = 0;

  // Calls `observer` each time the engine's configuration changes (the device it plays to went
  // away, moved, or was suspended or resumed), on the thread that noticed, until the returned
  // subscription ends. A call under way when it ends may still finish; none starts afterwards.
  [[nodiscard]] virtual Subscription observeConfigurationChanges(
      std::function<void()> observer) = 0;
};

// Makes engines. Any thread.
class AudioOutputEngineFactory {
 public:
  virtual ~AudioOutputEngineFactory() = default;
  // A new engine with its player attached and connected to its mixer in the voice format.
  virtual std::unique_ptr<AudioOutputEngine> makeEngine() = 0;
};

}  // namespace lumaro::platform

namespace lumaro::platform {

// The configuration-change observers of one engine, for backends: adds them and tells each one,
// outside its lock. Any thread; subscriptions may outlive it.
class AudioConfigurationObservers final {
 public:
  AudioConfigurationObservers();
  AudioConfigurationObservers(const AudioConfigurationObservers&) = delete;
  AudioConfigurationObservers& operator=(const AudioConfigurationObservers&) = delete;

  [[nodiscard]] Subscription add(std::function<void()> observer);
  void notify() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
