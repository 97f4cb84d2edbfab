#pragma once

// Audio engines over a PulseAudio server (or PipeWire's Pulse server): each engine keeps its own
// connection on libpulse's thread and plays through one playback stream on the sink of the device
// it is bound to (devices numbered as PulseAudioDevices.h numbers them). The engine has an output
// unit while its connection is up; it starts by opening the stream; a buffer has played back once
// the stream's playback time has passed its last sample; the bound device is the sink the stream
// plays to now; a stream moved to another sink, suspended or resumed, or lost is a configuration
// change. Played-back callbacks and configuration-change notices run on libpulse's thread, which
// must not call the engine back inline. Any other thread drives the engine, one at a time.

#include <memory>

#include "Platform/audio/AudioOutputEngine.h"
#include "Platform/audio/linux/PulseServerOptions.h"

namespace lumaro::platform {

class PulseAudioOutputEngineFactory final : public AudioOutputEngineFactory {
 public:
  using Options = PulseServerOptions;

  explicit PulseAudioOutputEngineFactory(Options options);

  // Connects before it returns (waiting at most the time-out); without a connection the engine
  // has no output unit.
  std::unique_ptr<AudioOutputEngine> makeEngine() override;

 private:
  Options options_;
};

}  // namespace lumaro::platform
