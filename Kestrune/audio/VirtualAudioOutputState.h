#pragma once

// The virtual audio output's state and the steps that run on its queues, shared by its two
// sources (configuration and stopping; delivery and draining). Private to the output.
//
// Locks: playbackLock guards the playback and drain fields, outputLevelLock the level,
// outputStateLock the bound state, observersLock the configuration-change observers. None is held
// while another is taken, nor while logging, calling a completion or the engine, nor while the
// catalogue's property lock is taken.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Platform/audio/AudioOutputEngine.h"

namespace kestrune {

struct VirtualAudioOutput::State : std::enable_shared_from_this<State> {
  // What the coordinator reads of the output.
  struct OutputState {
    // Plays to the selected device and accepts voice.
    bool ready = false;
    bool engineRunning = false;
    bool playerPlaying = false;
    // The device the last started graph was bound to.
    std::optional<AudioDeviceInfo> selectedDevice;
    // The device the output unit reported at the last refresh.
    std::optional<AudioDeviceInfo> actualDevice;
    LocalizedMessage status{"audio.output.none_selected", {}};
    std::string route =
        "default_input={unknown} default_output={unknown} default_system_output={unknown}";
  };

  // An open drain request. Its completion is the caller's, handed back once when it ends.
  struct DrainRequest {
    DrainRequest(VirtualAudioDrainHandle handle, std::string source, std::uint64_t operationID,
                 lumaro::MonotonicTime startedAtUptime, bool requestedOnMainThread,
                 std::function<void(VirtualAudioDrainOutcome)> completion)
        : handle(handle),
          source(std::move(source)),
          operationID(operationID),
          startedAtUptime(startedAtUptime),
          requestedOnMainThread(requestedOnMainThread),
          completion_(std::move(completion)) {}

    // The completion, the first time; none afterwards, nor when the caller gave none.
    std::function<void(VirtualAudioDrainOutcome)> takeCompletion() {
      return std::exchange(completion_, nullptr);
    }

    VirtualAudioDrainHandle handle;
    std::string source;
    std::uint64_t operationID = 0;
    lumaro::MonotonicTime startedAtUptime{};
    bool requestedOnMainThread = false;
    // Its deadline or watchdog, if it has one.
    lumaro::WorkItem timer;

   private:
    std::function<void(VirtualAudioDrainOutcome)> completion_;
  };

  struct PendingDeliveryCounters {
    std::int64_t buffers = 0;
    std::int64_t samples = 0;
  };

  struct DrainEnding {
    VirtualAudioDrainOutcome outcome = VirtualAudioDrainOutcome::normal;
    std::string_view result;
    std::string_view reason;
    std::int64_t pendingBuffers = 0;
    std::int64_t pendingSamples = 0;
    std::int64_t interruptedBuffers = 0;
    std::int64_t interruptedSamples = 0;
  };

  explicit State(Services services);

  // Services.
  CoreAudioDeviceCatalog& catalog;
  lumaro::platform::AudioOutputEngineFactory& engines;
  lumaro::WorkQueue& engineQueue;
  lumaro::MainQueue& mainQueue;
  const lumaro::Clock& clock;

  // Engine queue only.
  std::unique_ptr<lumaro::platform::AudioOutputEngine> engine;
  // Counts the engines stored, so that a notice names the engine it came from.
  std::uint64_t engineSerial = 0;
  lumaro::Subscription engineConfigurationObserver;
  // Moves on every registration and removal of the observer; older notices are ignored.
  std::uint64_t engineConfigurationGeneration = 0;

  // Main queue only.
  std::int64_t rejectedWriteCount = 0;
  lumaro::Date lastRejectedWriteLogDate{-63114076800.0};

  mutable std::mutex playbackLock;
  std::int64_t pendingVoiceBufferCount = 0;
  std::int64_t pendingVoiceSampleCount = 0;
  // Moves whenever queued buffers are discarded; callbacks of an older one count nothing.
  std::uint64_t playbackGeneration = 0;
  VirtualAudioPlaybackCounters playbackCounters;
  std::map<std::int64_t, ATVVPlaybackTiming> atvvPlaybackTimings;
  std::map<std::int64_t, VirtualAudioPlaybackCounters> playbackCountersByDeliveryGeneration;
  std::map<std::int64_t, PendingDeliveryCounters> pendingByDeliveryGeneration;
  std::vector<std::string> pendingDrainLogContexts;
  std::vector<DrainRequest> drainRequests;
  // Moves when a drain begins and when no request is left open; older checks do nothing.
  std::uint64_t drainGeneration = 0;
  std::uint64_t nextDrainOperationID = 0;
  std::uint64_t nextDrainHandle = 0;
  std::uint64_t nextConfigurationOperationID = 0;
  // The configurations requested and not yet begun on the engine queue, with the times they were
  // requested; a stop that calls them off takes them.
  std::map<std::uint64_t, lumaro::MonotonicTime> configurationsNotBegun;

  mutable std::mutex outputLevelLock;
  double outputLevelPercent = 100.0;
  float outputLevelScale = 1.0F;

  mutable std::mutex outputStateLock;
  OutputState outputState;

  OutputState outputStateCopy() const;
  void setStatus(LocalizedMessage status);
  // Marks the output not ready and not running at once, ahead of its stop on the engine queue.
  void markStopping();
  std::string diagnosticState() const;
  std::string basicDiagnosticState() const;
  // Any thread. The observers of configuration changes, each named by its key.
  std::uint64_t addConfigurationObserver(std::function<void()> observer);
  void removeConfigurationObserver(std::uint64_t key);
  // Engine queue. Calls every observer.
  void callOnConfigurationChange();
  // True while the calling thread runs the main queue's own work: the engine queue's work is
  // never the main queue's, even where one thread runs both.
  bool onMainQueue() const;

  // Engine queue. False when the configuration was called off before it began.
  bool beginConfiguration(std::uint64_t operationID);
  bool configureOnEngineQueue(const std::string& deviceUID, std::uint64_t operationID);
  void refreshOutputStateOnEngineQueue();
  std::optional<AudioDeviceInfo> currentOutputDevice();
  void stopOnEngineQueue();
  void observeConfigurationChanges();
  void removeEngineConfigurationObserver();
  void restartPlayerOnEngineQueue();
  void scheduleOnEngineQueue(std::vector<float> buffer, std::uint64_t playbackGeneration,
                             std::int64_t deliveryGeneration, lumaro::MonotonicTime acceptedAt);

  // Player callback thread.
  void scheduledVoiceBufferDidFinish(std::int64_t sampleCount, std::uint64_t generation,
                                     std::int64_t deliveryGeneration);

  // Main queue.
  void logRejectedWrite(std::string_view reason);
  void finishDrainIfNeeded(std::uint64_t generation, std::string_view reason);
  void finishDrainedSessionIfNeeded(std::uint64_t generation);
  void flushPlayer();
  // Calls off the requests that `matches` picks; false when none was open.
  bool cancelDrainRequests(const std::function<bool(const DrainRequest&)>& matches);

  // playbackLock held.
  void recordPendingDeliveriesAsInterrupted();
  void pruneDeliveryDiagnostics(std::int64_t keeping);
  // What discarding the queued voice took away.
  struct Discarded {
    std::vector<DrainRequest> requests;
    std::int64_t buffers = 0;
    std::int64_t samples = 0;
  };
  // No lock held: moves pending voice into the interrupted counters, advances the playback
  // generation, takes every open drain request, and logs the contexts waiting for the voice as
  // interrupted.
  Discarded discardPending();

  // No lock held. One "AUDIO DRAIN" line per request.
  void logDrainEnd(const DrainRequest& request, std::string_view phase, const DrainEnding& ending,
                   lumaro::MonotonicTime now) const;
  void completeDrainRequests(std::vector<DrainRequest> requests, const DrainEnding& ending);

 private:
  mutable std::mutex observersLock;
  std::map<std::uint64_t, std::function<void()>> configurationObservers;
  std::uint64_t nextConfigurationObserver = 0;
};

// Whole milliseconds from `from` to `to`, truncated toward zero and never below 0.
std::int64_t elapsedMilliseconds(lumaro::MonotonicTime from, lumaro::MonotonicTime to);

}  // namespace kestrune
