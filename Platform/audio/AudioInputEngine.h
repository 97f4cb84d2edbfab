#pragma once

// An audio engine that captures one input device, as the application drives it: the engine's
// input node with its input unit (or none), each stage of bringing it up a call of its own that
// fails on its own (binding the unit to a device gives a status code, installing the tap raises,
// starting gives an error with domain and code), the input format the node delivers for the
// bound device, a tap that hands buffers of the input on the engine's own tap thread, reading
// back the device the unit really captures from, starting the device's hardware, and notices of
// configuration changes. Numbers keep the audio system's own numbering.
// Backends: SimAudioInputEngineFactory. An engine is driven from one thread at a time (the
// caller's capture queue); tap buffers and configuration notices arrive on the engine's threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include "Foundation/Expected.h"
#include "Foundation/Signal.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/AudioOutputEngine.h"
#include "Platform/audio/AudioPCMBuffer.h"

namespace lumaro::platform {

// Runs on the engine's tap thread with one buffer of input; the buffer is the engine's and is
// reused after the call returns.
using AudioInputTapBlock = std::function<void(const AudioPCMBuffer& buffer)>;

// What AudioInputEngine::installTap() raises when the audio system refuses the tap. The audio
// system reports that failure only by raising, so callers install a tap through a guard.
class AudioInputTapRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioInputEngine {
 public:
  virtual ~AudioInputEngine() = default;

  // Whether the input node has an input unit; without one it cannot be bound or read.
  virtual bool hasInputUnit() = 0;
  // Binds the input unit to the device: 0, or the audio system's status code.
  virtual std::int32_t setCurrentDevice(AudioObjectId device) = 0;
  // The device the input unit captures from now (0: none), or the status of a failed read.
  virtual Expected<AudioObjectId, std::int32_t> currentDevice() = 0;
  // The format the input node delivers on `bus`: the bound device's, or zero rate and no
  // channels when it has none.
  virtual AudioFormat inputFormat(std::uint32_t bus) = 0;
  // Installs the one tap of `bus`, delivering buffers of `bufferSize` frames in `format`. Raises
  // AudioInputTapRefused (or another exception) when the audio system refuses.
  virtual void installTap(std::uint32_t bus, std::uint32_t bufferSize, const AudioFormat& format,
                          AudioInputTapBlock block) = 0;
  // Removes the tap of `bus`; a call under way may still finish, none starts afterwards.
  virtual void removeTap(std::uint32_t bus) = 0;
  virtual void prepare() = 0;
  // Starts the engine; a refusal is the audio system's error.
  virtual Expected<void, SystemError> start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() = 0;
  // Starts the device's hardware without an input-output procedure: 0 or the status code.
  virtual std::int32_t startDeviceHardware(AudioObjectId device) = 0;

  // Calls `observer` each time the engine's configuration changes, on the thread that noticed,
  // until the returned subscription ends.
  [[nodiscard]] virtual Subscription observeConfigurationChanges(
      std::function<void()> observer) = 0;
};

// Makes input engines. Any thread.
class AudioInputEngineFactory {
 public:
  virtual ~AudioInputEngineFactory() = default;
  virtual std::unique_ptr<AudioInputEngine> makeEngine() = 0;
};

}  // namespace lumaro::platform
