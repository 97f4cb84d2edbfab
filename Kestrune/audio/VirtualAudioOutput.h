#pragma once

// The one audio output that plays voice into the selected virtual audio device, so that the
// voice-input tool recording from that device hears it. It configures an engine for the device
// in stages (stop the previous engine, find the device, repair its audibility, build the graph,
// bind the output unit, start, verify the binding), keeps the state the coordinator reads,
// accepts batches of 16 kHz voice at the output level, counts every buffer as scheduled, played,
// interrupted or pending (in total and per delivery generation), and ends voice sessions by
// draining: a drain completes once the audio queued so far has played, or is forced by its
// deadline, a flush or a stop.
//
// Owned by the coordinator for the application's life. Threads: the public operations are made
// on the main queue (stop(), the accessors and setOutputLevelPercent() from any thread); engine
// work runs on the engine queue, which the composition root makes; played-back notices arrive
// on the player's callback thread. Work handed to those queues holds the output weakly: what
// runs after its end does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Kestrune/localization/LocalizedMessage.h"

namespace lumaro {
class Clock;
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class AudioOutputEngineFactory;
}

namespace kestrune {

class CoreAudioDeviceCatalog;

class VirtualAudioOutput final {
 public:
  // Each outlives the output.
  struct Services {
    CoreAudioDeviceCatalog& catalog;
    lumaro::platform::AudioOutputEngineFactory& engines;
    // Where every engine operation runs, one at a time (kEngineQueueLabel).
    lumaro::WorkQueue& engineQueue;
    // Where drain deadlines fire and the completions of drains requested there run.
    lumaro::MainQueue& mainQueue;
    // Uptime for elapsed times and deadlines, wall time for the rejection log's pace.
    const lumaro::Clock& clock;
  };

  // The label of the engine queue the composition root makes for the output.
  static constexpr std::string_view kEngineQueueLabel = "Kestrune.audioOutput.engine";

  // The source the coordinator's release of the output drains under; cancelPendingDrain()
  // without a handle calls off only its requests.
  static constexpr std::string_view kReleaseDrainSource = "audio_release";

  explicit VirtualAudioOutput(Services services);
  // Tears the engine down on the engine queue without logging; open drains never complete.
  ~VirtualAudioOutput();
  VirtualAudioOutput(const VirtualAudioOutput&) = delete;
  VirtualAudioOutput& operator=(const VirtualAudioOutput&) = delete;

  // Configures the output for the device with this UID (empty: none selected) on the engine
  // queue, and calls `completion` there with whether it ended ready. Returns at once.
  void configureAsync(std::string deviceUID, std::function<void(bool ready)> completion);
  // Stops the engine and discards queued voice; open drains complete as forced. Any thread: on
  // the main queue the state reads not ready at once and the stop follows on the engine queue;
  // elsewhere it waits for the stop.
  void stop();
  // The stop of the coordinator, after which nothing configures: calls off the configurations
  // requested before it that have not begun on the engine queue (each is logged as cancelled and
  // answers its completion, on the engine queue, that it did not end ready), then stops as
  // stop() does and waits for the stop, behind a configuration already under way, at most
  // `timeout`. True when the stop has run by then; otherwise it still runs, later. Any thread;
  // on the engine queue it runs inline.
  bool stopCallingOffConfigurations(lumaro::Duration timeout);
  // Calls `observer` on the engine queue after an engine configuration change was observed, and
  // after a failed player restart, until the subscription ends. Any thread; an observer may
  // still be called while its subscription ends on another thread (a hop to the owner's queue
  // is safe there).
  [[nodiscard]] lumaro::Subscription observeConfigurationChanges(std::function<void()> observer);

  // Percent of the voice's level, 0 … 1000 (100 as it is); NaN and infinities count as 100.
  // Buffers built afterwards use it. Any thread.
  void setOutputLevelPercent(double percent);
  double outputLevelPercent() const;
  // The factor the samples are scaled by: the percent / 100.
  float outputLevelScale() const;

  // Any thread.
  bool isReady() const;
  LocalizedMessage status() const;
  std::optional<AudioDeviceInfo> selectedDevice() const;
  std::int64_t pendingVoiceBuffers() const;
  // "engine_running=… player_playing=… selected={…} actual_output={…} bound_to_selected=…
  // default_input={…} default_output={…} default_system_output={…}".
  std::string diagnosticState() const;

  // Voice delivery, main queue. Accepts the batch for playback (true) or rejects it: empty,
  // output not ready, or too large for one buffer. Rejections are logged at most once a second.
  bool enqueue(std::span<const std::int16_t> samples, std::int64_t deliveryGeneration);
  // Completes once the voice queued so far has played (`normal`), or as `forced` when
  // `maximumDelay` seconds pass first, the player is flushed or the output stops; with nothing
  // queued, at once. A request without a maximum delay is forced by a watchdog once the queued
  // audio has had ample time to play. A request joining an open drain ends with it. Completions
  // of requests made on the main queue run there; the handle names the request.
  VirtualAudioDrainHandle endSessionAfterDraining(
      std::string source, std::optional<std::uint64_t> operationID,
      std::optional<double> maximumDelay, std::function<void(VirtualAudioDrainOutcome)> completion);
  // Calls off the request without calling its completion; the queued audio keeps playing.
  // False when it is not open any more.
  bool cancelPendingDrain(VirtualAudioDrainHandle request);
  // Calls off the open requests of the output's release (kReleaseDrainSource).
  void cancelPendingDrain();
  // Discards every queued voice buffer now; open drains complete as forced.
  void flushPlayer();
  // Logs "AUDIO PLAYBACK drained <context> pending_buffers=0" once the voice queued so far has
  // played, or "AUDIO PLAYBACK interrupted <context>" when it is discarded first.
  void logWhenPendingVoiceAudioDrains(std::string context);
  // The totals, or one delivery generation's (which also prunes old generations' entries).
  VirtualAudioOutputDiagnosticSnapshot diagnosticSnapshot(
      std::optional<std::int64_t> deliveryGeneration);
  // Any thread. Absent when the generation has no entry.
  std::optional<ATVVPlaybackTiming> atvvPlaybackTiming(std::int64_t deliveryGeneration) const;

  // Shared with the work handed to the engine queue, the player's callback thread and the main
  // queue, which may run after the output is gone and then find nothing to do.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The longest a drain without a deadline waits for its audio: the queued audio's playing time
// plus this margin, and never less than the minimum.
inline constexpr double kDrainWatchdogMarginSeconds = 5.0;
inline constexpr double kDrainWatchdogMinimumSeconds = 10.0;

}  // namespace kestrune
