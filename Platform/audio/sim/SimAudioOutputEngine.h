#pragma once

// Deterministic audio engines for tests and machines without sound. An engine binds to a device
// that the audio hardware lists with an output side, and its player consumes scheduled buffers
// on the clock of a given queue, one after the other (n samples take n / 16000 s), keeping what
// it played per device; played-back callbacks then run on the player's callback queue, which the
// composition root (or a test) gives the factory. Each stage can be made to fail, and
// configuration changes and lost devices can be caused, on demand. Any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/audio/AudioOutputEngine.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro

namespace lumaro::platform {

class SimAudioOutputEngineFactory final : public AudioOutputEngineFactory {
 public:
  // The status an engine gives for a device the hardware does not list with an output side.
  static constexpr std::int32_t kUnknownDeviceStatus = statusCode(AudioHardwareError::badObject);

  // The label of the players' callback queue the composition root makes.
  static constexpr std::string_view kCallbackQueueLabel = "Lumaro.sim.audioPlayer";

  // Each outlives the factory and its engines. `clock` times playback; its work runs on the
  // thread that drives it and hands the played-back callbacks over to `callbacks`, in the order
  // their buffers ended.
  SimAudioOutputEngineFactory(AudioHardware& hardware, MainQueue& clock, WorkQueue& callbacks);
  SimAudioOutputEngineFactory(const SimAudioOutputEngineFactory&) = delete;
  SimAudioOutputEngineFactory& operator=(const SimAudioOutputEngineFactory&) = delete;

  std::unique_ptr<AudioOutputEngine> makeEngine() override;

  // Faults, each until told otherwise. Engines made while set have no output unit.
  void removeOutputUnit(bool removed);
  // Binding any device gives the status.
  void refuseDeviceSelection(std::optional<std::int32_t> status);
  void failEngineStart(std::optional<SystemError> error);
  // Starting a player raises AudioPlayerStartRefused.
  void refusePlayerStart(bool refused);
  // Output units report (and play to) this device whatever they were bound to.
  void playToOtherDevice(std::optional<AudioObjectId> device);
  // Reading an output unit's device gives the status.
  void failCurrentDeviceRead(std::optional<std::int32_t> status);
  // Players keep their buffers but play nothing, as over a device that stopped taking audio.
  void stallPlayback(bool stalled);

  // Events. Every engine tells its observers that its configuration changed, on this thread.
  void changeConfiguration();
  // Every running engine stops, as when its device goes away, and tells its observers.
  void interruptEngines();

  // The samples played into the device so far, in the order played.
  std::vector<float> played(AudioObjectId device) const;
  void clearPlayed();
  std::size_t enginesMade() const;
  // Engines not yet destroyed.
  std::size_t liveEngines() const;
  // Buffers scheduled on live players that have neither played nor been discarded.
  std::size_t scheduledBuffers() const;

 private:
  std::shared_ptr<struct SimAudioOutputWorld> world_;
};

}  // namespace lumaro::platform
