#pragma once

// Input engines over a PulseAudio server (or PipeWire's Pulse server): each engine keeps its own
// connection on libpulse's thread and captures through one record stream on the source of the
// device it is bound to (devices numbered as PulseAudioDevices.h numbers them; a loopback sink's
// device captures from its monitor). The stream takes the source's own rate, channel count and
// channel map, as float samples, so the caller's converter does the rest. The engine has an input
// unit while its connection is up; binding connects the stream, corked, to the source (and gives
// a status); starting uncorks it; stopping ends it, so no stream of ours stays on the server. The
// bound device read back is the source the stream records from now; starting the device's
// hardware resumes a suspended source; a stream moved to another source, suspended or resumed,
// or lost is a configuration change. Tap buffers (non-interleaved float, of the tap's size) and
// configuration notices run on libpulse's thread, which must not call the engine back inline.
// Any other thread drives the engine, one at a time.

#include <memory>

#include "Platform/audio/AudioInputEngine.h"
#include "Platform/audio/linux/PulseServerOptions.h"

namespace lumaro::platform {

class PulseAudioInputEngineFactory final : public AudioInputEngineFactory {
 public:
  using Options = PulseServerOptions;

  explicit PulseAudioInputEngineFactory(Options options);

  // Connects before it returns (waiting at most the time-out); without a connection the engine
  // has no input unit.
  std::unique_ptr<AudioInputEngine> makeEngine() override;

 private:
  Options options_;
};

}  // namespace lumaro::platform
