#pragma once

// The diagnostics of one ATVV voice stream, from its first audio notification until the virtual
// audio output has played (or failed to play) its decoded audio. It only counts, time-stamps and
// writes a few one-line messages, ending with one summary line; it never changes the voice road.
// The bridge feeds it every notification, frame and control message; the coordinator reports
// what became of the samples and hands it the readings of the playback and the voice key.
//
// Shared: the bridge holds the current object and the coordinator reads it, while the 10 s start
// check, the summary and its retries hold it until they have run, so that a stream the bridge has
// let go of is still summarised. The probes are the object's own timers: they end when the stream
// stops or the object goes. Made only through make(). Main queue only: every operation, every
// scheduled closure.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnosticsStates.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

struct ATVVSummaryFacts;
struct ATVVSummaryVerdict;

// Numbers the voice streams of all the bridges of one owner: 1, 2, 3, ... Main queue only.
class ATVVStreamCounter {
 public:
  std::uint64_t next() { return ++last_; }

 private:
  std::uint64_t last_ = 0;
};

class ATVVAudioDiagnostics final : public std::enable_shared_from_this<ATVVAudioDiagnostics> {
 public:
  // Why a notification (or, for `identifier`, a decoded batch) was rejected.
  enum class Drop {
    stopped,
    stalePeripheral,
    staleGeneration,
    callbackError,
    missingValue,
    lifecycle,
    notReady,
    cancelledOpen,
    afterStop,
    identifier,
  };
  // The remote's control messages.
  enum class Control { start, stop, sync };

  // The output's delivery state for this stream's audio generation.
  struct Playback {
    VirtualAudioOutputDiagnosticSnapshot output;
    // The generation belongs to this stream alone.
    bool sessionIsolated = false;
    std::optional<lumaro::MonotonicTime> firstPlayedAt;
    std::optional<lumaro::MonotonicTime> lastPlayedAt;
    std::int64_t maxQueueWaitMilliseconds = 0;
  };
  // The last hardware voice-key edges.
  struct KeyObservation {
    std::optional<lumaro::MonotonicTime> down;
    std::optional<lumaro::MonotonicTime> up;
  };
  // What the stream reads of the voice road when it needs it: the output's delivery state for
  // the stream's audio generation, and the last hardware voice-key edges. The road keeps the
  // object and the stream holds it weakly, so a stream summarised after the road has gone reads
  // nothing (no playback, no edges).
  class Readings {
   public:
    virtual std::optional<Playback> playback(const ATVVAudioDiagnostics& stream) const = 0;
    virtual KeyObservation voiceKeyEdges() const = 0;

   protected:
    Readings() = default;
    Readings(const Readings&) = default;
    Readings& operator=(const Readings&) = default;
    ~Readings() = default;
  };
  // Fields the bridge and the coordinator write directly. The texts are theirs, written as given:
  // the stream's configuration fields, where the voice-key observation reads from and the
  // voice-key context fields.
  struct Inputs {
    std::string streamConfiguration =
        "ble_generation=unknown protocol_version=unknown codec=unknown frame_bytes=unknown "
        "sample_rate=unknown";
    std::optional<std::uint64_t> precedingOperationID;
    std::optional<lumaro::MonotonicTime> precedingStopAt;
    std::int64_t closeRequests = 0;
    std::int64_t closeWriteFailures = 0;
    std::optional<lumaro::MonotonicTime> firstCloseAt;
    ATVVStartRejection startRejectionReason = ATVVStartRejection::none;
    std::int64_t acceptedNotifications = 0;
    std::int64_t acceptedBytes = 0;
    std::int64_t partialDiscardedBytes = 0;
    std::int64_t routedSamples = 0;
    std::int64_t bufferedSamples = 0;
    std::int64_t enqueueFailures = 0;
    // None until the coordinator hands its readings over.
    std::weak_ptr<const Readings> readings;
    std::string fnObservationSource = "unknown";
    std::string voiceKeyContextFields = "voice_key_context=unobserved";
    std::int64_t audioGeneration = 0;
    // The output held nothing of that generation when the stream started.
    bool outputIdleAtStart = false;
    VirtualAudioPlaybackCounters countersAtStart;
  };

  // Times the stream on the queue's clock and runs its probes and summary on the queue, which
  // outlives the object. Every message goes to the log.
  static std::shared_ptr<ATVVAudioDiagnostics> make(std::uint64_t operationID,
                                                    lumaro::MainQueue& queue);

  ATVVAudioDiagnostics(const ATVVAudioDiagnostics&) = delete;
  ATVVAudioDiagnostics& operator=(const ATVVAudioDiagnostics&) = delete;

  Inputs& inputs() { return inputs_; }
  const Inputs& inputs() const { return inputs_; }
  std::uint64_t operationID() const { return operationID_; }
  std::optional<lumaro::MonotonicTime> stoppedAt() const { return stoppedAt_; }
  bool isFinalized() const { return isFinalized_; }
  // The voice road's readings now: none, and no edges, without them or once the road has gone.
  std::optional<Playback> playback() const;
  KeyObservation voiceKeyEdges() const;

  // Recording operations.
  // The stream started (once; later calls count as duplicates).
  void start(std::int64_t frameSamples, ATVVStreamOrigin origin);
  // An audio notification of `bytes` arrived at `at`, before it is handled.
  void receive(std::int64_t bytes, std::int64_t frameSize, lumaro::MonotonicTime at);
  // The notification whose handling began at `since` is handled.
  void handlerFinished(lumaro::MonotonicTime since);
  void decoded(std::int64_t bytes, std::int64_t samples);
  void reject(Drop kind, std::int64_t samples, std::optional<std::string> errorFields);
  // Samples waiting in a pre-roll buffer were thrown away; the cause is the caller's word, the
  // reason's text when there is none.
  void bufferLost(std::int64_t samples, ATVVBufferStage stage, ATVVBufferLossReason reason,
                  std::optional<std::string> cause);
  void control(Control kind, lumaro::MonotonicTime at);
  // A software voice-key edge and its result. The mode is the caller's name for its voice key,
  // written as given.
  void softwareKey(ATVVKeyEdge edge, std::string_view mode, ATVVSoftwareKeyResult result);
  // The first stop wins.
  void stop(ATVVStopReason reason);
  // Writes a line of the stream's owner where the stream's own messages go.
  void log(std::string line) const { lumaro::writeLog(std::move(line)); }

 private:
  struct Window {
    std::int64_t index = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t rx = 0;
    std::int64_t accepted = 0;
    std::int64_t pcm = 0;
    std::int64_t routed = 0;
    std::int64_t dropped = 0;
    std::int64_t partial = 0;
    std::int64_t mainLag = 0;
    std::int64_t gap = 0;
    std::optional<std::int64_t> scheduled;
    std::optional<std::int64_t> played;

    std::string encoded() const;
  };
  using Counters = std::array<std::int64_t, 6>;

  ATVVAudioDiagnostics(std::uint64_t operationID, lumaro::MainQueue& queue);

  lumaro::MonotonicTime now() const;
  bool hasStopped() const { return stoppedAt_.has_value(); }
  std::string prefix() const;
  Counters currentCounters() const;
  void scheduleMainProbe();
  void scheduleSilenceProbe();
  void observeMainQueue(lumaro::MonotonicTime expected);
  void observeSilence(lumaro::MonotonicTime expected);
  void checkpoint(lumaro::MonotonicTime at, bool force);
  std::string counts() const;
  std::string timelineFields() const;
  // Writes the summary once the stream is over and its audio is accounted for: the verdict
  // (ATVVSummaryVerdict.h) waits for the output or concludes, and the line is written.
  void finishIfObserved();
  ATVVSummaryFacts summaryFacts(const std::optional<Playback>& playback,
                                lumaro::MonotonicTime at) const;
  // The voice key's release observed since the stop, read now.
  std::optional<lumaro::MonotonicTime> observedFnUp() const;
  std::string summaryLine(const ATVVSummaryVerdict& verdict, const std::optional<Playback>& p,
                          std::optional<lumaro::MonotonicTime> fnUp,
                          lumaro::MonotonicTime at) const;

  const std::uint64_t operationID_;
  lumaro::MainQueue& queue_;
  const lumaro::MonotonicTime createdAt_;
  Inputs inputs_;

  std::optional<lumaro::MonotonicTime> windowStartAt_;
  Counters windowBaseline_{};
  std::int64_t windowCount_ = 0;
  std::vector<Window> firstWindows_;
  std::deque<Window> tailWindows_;
  std::vector<Window> lowCoverageWindows_;
  std::int64_t windowMainLag_ = 0;
  std::int64_t windowCallbackGap_ = 0;
  std::int64_t mainProbeMaxLag_ = 0;

  std::optional<lumaro::MonotonicTime> firstCallbackAt_;
  std::optional<lumaro::MonotonicTime> firstPostStopCallbackAt_;
  std::optional<lumaro::MonotonicTime> lastCallbackAtStop_;
  std::optional<lumaro::MonotonicTime> lastPCMAtStop_;
  std::int64_t callbacksAfterStop_ = 0;
  std::int64_t bytesAfterStop_ = 0;
  std::deque<std::string> controlEvents_;
  std::int64_t controlEventCount_ = 0;

  std::optional<lumaro::MonotonicTime> startedAt_;
  std::optional<lumaro::MonotonicTime> stoppedAt_;
  // Set with stoppedAt_.
  std::optional<ATVVStopReason> stopReason_;
  ATVVStreamOrigin streamOrigin_ = ATVVStreamOrigin::unknown;
  std::optional<lumaro::MonotonicTime> lastCallbackAt_;
  std::optional<lumaro::MonotonicTime> firstPCMAt_;
  std::optional<lumaro::MonotonicTime> lastPCMAt_;
  lumaro::MonotonicTime lastProgressAt_;
  std::int64_t previousSamples_ = 0;
  std::int64_t progressLines_ = 0;
  std::int64_t maxGapMilliseconds_ = 0;
  // Callback gaps of at least 20, 50, 100 and 250 ms.
  std::array<std::int64_t, 4> gapBuckets_{};
  std::int64_t maxGapAtMilliseconds_ = 0;
  std::int64_t maxHandlerMilliseconds_ = 0;
  std::optional<std::int64_t> minNotificationBytes_;
  std::int64_t maxNotificationBytes_ = 0;
  std::int64_t nonFrameMultipleNotifications_ = 0;
  std::int64_t duplicateStarts_ = 0;
  std::int64_t callbacks_ = 0;
  std::int64_t callbackBytes_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t decodedBytes_ = 0;
  std::int64_t decodedSamples_ = 0;
  std::map<Drop, std::int64_t> drops_;
  std::int64_t droppedBytes_ = 0;
  std::int64_t droppedSamples_ = 0;
  std::string firstErrorFields_ = "error_domain=none error_code=0";
  std::map<std::pair<ATVVBufferStage, ATVVBufferLossReason>, std::int64_t> bufferLosses_;
  ATVVBufferLossReason lastBufferLossReason_ = ATVVBufferLossReason::none;
  // The caller's cause, or the reason's text.
  std::string lastBufferLossCause_ = "none";
  std::optional<lumaro::MonotonicTime> softwareDownAt_;
  std::optional<lumaro::MonotonicTime> softwareUpAt_;
  std::string softwareKeyMode_ = "unknown";
  ATVVSoftwareKeyResult softwareDownResult_ = ATVVSoftwareKeyResult::unobserved;
  ATVVSoftwareKeyResult softwareUpResult_ = ATVVSoftwareKeyResult::unobserved;
  std::int64_t softwareSubmitFailures_ = 0;
  std::int64_t silenceEpisodes_ = 0;
  bool silenceActive_ = false;
  bool silenceLogged_ = false;
  bool recoveryLogged_ = false;
  std::int64_t maxSilenceMilliseconds_ = 0;
  std::int64_t maxObservationLagMilliseconds_ = 0;
  std::int64_t lastReceivedBytes_ = 0;
  std::optional<lumaro::MonotonicTime> observedFnDownAt_;
  std::optional<lumaro::MonotonicTime> fnDownAtStop_;
  bool isFinalized_ = false;

  // The probes; cancelled when the stream stops, and first of all when the object goes.
  lumaro::TimerSlot mainProbe_;
  lumaro::TimerSlot silenceProbe_;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ATVVAudioDiagnostics::Drop> {
  using D = kestrune::ATVVAudioDiagnostics::Drop;
  static constexpr std::array entries{
      std::pair{D::stopped, std::string_view("stopped")},
      std::pair{D::stalePeripheral, std::string_view("stale_peripheral")},
      std::pair{D::staleGeneration, std::string_view("stale_generation")},
      std::pair{D::callbackError, std::string_view("callback_error")},
      std::pair{D::missingValue, std::string_view("missing_value")},
      std::pair{D::lifecycle, std::string_view("lifecycle")},
      std::pair{D::notReady, std::string_view("not_ready")},
      std::pair{D::cancelledOpen, std::string_view("cancelled_open")},
      std::pair{D::afterStop, std::string_view("after_stop")},
      std::pair{D::identifier, std::string_view("identifier")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::ATVVAudioDiagnostics::Control> {
  using C = kestrune::ATVVAudioDiagnostics::Control;
  static constexpr std::array entries{
      std::pair{C::start, std::string_view("start")},
      std::pair{C::stop, std::string_view("stop")},
      std::pair{C::sync, std::string_view("sync")},
  };
};
