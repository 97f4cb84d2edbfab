#pragma once

// Captures the Mac's own microphone (or another input device the user picked) and hands its
// owner batches of 16 kHz mono signed 16-bit samples. Two roads: Bluetooth inputs are captured
// by a capture session asked for that format directly; every other input by an input engine
// bound to the device, whose tap buffers are converted. While capturing it watches for a first
// batch (2.0 s) and, on the engine road, for configuration changes that move the engine off the
// chosen device. It reports through the three callbacks given at start.
//
// The coordinator owns one for the process's life. Threads: start() and stop() are called on
// the main queue and only mark whether buffers are accepted before queueing their step; every
// step runs on the capture queue; tap buffers arrive on the engine's tap thread; completions,
// batches and failures reach the owner on the main queue, in the order they were queued.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"

namespace lumaro {
class Clock;
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class AudioCaptureSystem;
class AudioInputEngineFactory;
}  // namespace lumaro::platform

namespace kestrune {

class CoreAudioDeviceCatalog;

class MacMicrophoneCapture final {
 public:
  using Samples = std::vector<std::int16_t>;

  // Each outlives the capture.
  struct Services {
    CoreAudioDeviceCatalog& catalog;
    lumaro::platform::AudioInputEngineFactory& engines;
    lumaro::platform::AudioCaptureSystem& captureSystem;
    // Where every step runs: a serial queue labelled kQueueLabel.
    lumaro::WorkQueue& queue;
    lumaro::MainQueue& mainQueue;
    // Uptime for elapsed times.
    const lumaro::Clock& clock;
  };

  static constexpr std::string_view kQueueLabel = "Lumaro.macMicrophone.capture";
  static constexpr lumaro::Duration kFirstPCMWatchdogDelay = std::chrono::seconds(2);

  explicit MacMicrophoneCapture(Services services);
  // Releases what is held on the capture queue without logging. No batch or failure reaches the
  // owner afterwards, also none queued before; completions already asked for still run once.
  ~MacMicrophoneCapture();
  MacMicrophoneCapture(const MacMicrophoneCapture&) = delete;
  MacMicrophoneCapture& operator=(const MacMicrophoneCapture&) = delete;

  // Starts capturing `input` for the operation. `completion` runs once with nothing when
  // capture runs, else with the failure; after that `onSamples` gets each batch in capture
  // order and `onFailure` each failure found while running. Returns at once. The owner stops
  // an operation before it starts the next one.
  void start(AudioDeviceInfo input, std::uint64_t operationID,
             std::function<void(const Samples&)> onSamples,
             std::function<void(MacMicrophoneFailure)> onFailure,
             std::function<void(std::optional<MacMicrophoneFailure>)> completion);
  // Stops the operation. `completion` runs once, after everything is released: batches flushed
  // at stop reach the owner before it, nothing of the stopped operation after it.
  void stop(std::function<void()> completion);

  // Whole milliseconds from `since` to `now`, truncated; never negative.
  static std::int64_t ms(lumaro::MonotonicTime since, lumaro::MonotonicTime now);

  // Shared with the work handed to the capture queue, the tap thread and the main queue, which
  // may run after the capture is gone and then find nothing to do.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrune
