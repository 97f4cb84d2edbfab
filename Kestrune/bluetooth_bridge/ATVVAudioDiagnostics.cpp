#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"

#include "Foundation/Log.h"

// Recording: the operations the bridge and the coordinator call, the probes and the windows.
// The summary and its texts are in ATVVAudioDiagnosticsSummary.cpp.

#include <algorithm>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnosticsText.h"

namespace kestrune {

namespace {

constexpr lumaro::Duration kMainProbeInterval = std::chrono::milliseconds(100);
constexpr lumaro::Duration kSilenceProbeInterval = std::chrono::seconds(2);
constexpr lumaro::Duration kStartCheckDelay = std::chrono::seconds(10);
constexpr lumaro::Duration kSummaryDelay = std::chrono::milliseconds(350);
constexpr lumaro::Duration kProgressInterval = std::chrono::seconds(10);
// A timeline window closes once it is this long (or when the stream stops).
constexpr lumaro::Duration kTimelineWindow = std::chrono::seconds(1);
constexpr std::int64_t kMaximumProgressLines = 12;
constexpr std::int64_t kSilenceThresholdMilliseconds = 2000;
constexpr std::size_t kFirstWindows = 3;
constexpr std::size_t kTailWindows = 8;
constexpr std::size_t kLowCoverageWindows = 3;
constexpr std::size_t kControlTail = 8;

}  // namespace

namespace diag = atvv_diagnostics;

std::shared_ptr<ATVVAudioDiagnostics> ATVVAudioDiagnostics::make(std::uint64_t operationID,
                                                                 lumaro::MainQueue& queue) {
  return std::shared_ptr<ATVVAudioDiagnostics>(new ATVVAudioDiagnostics(operationID, queue));
}

ATVVAudioDiagnostics::ATVVAudioDiagnostics(std::uint64_t operationID, lumaro::MainQueue& queue)
    : operationID_(operationID),
      queue_(queue),
      createdAt_(queue.clock().uptime()),
      lastProgressAt_(createdAt_) {}

std::optional<ATVVAudioDiagnostics::Playback> ATVVAudioDiagnostics::playback() const {
  const std::shared_ptr<const Readings> readings = inputs_.readings.lock();
  return readings ? readings->playback(*this) : std::nullopt;
}

ATVVAudioDiagnostics::KeyObservation ATVVAudioDiagnostics::voiceKeyEdges() const {
  const std::shared_ptr<const Readings> readings = inputs_.readings.lock();
  return readings ? readings->voiceKeyEdges() : KeyObservation{};
}

lumaro::MonotonicTime ATVVAudioDiagnostics::now() const {
  return queue_.clock().uptime();
}

std::string ATVVAudioDiagnostics::prefix() const {
  return "ATVV AUDIO diagnostic operation_id=" + std::to_string(operationID_);
}

std::string ATVVAudioDiagnostics::Window::encoded() const {
  std::string text;
  for (const std::int64_t value :
       {index, start, end, rx, accepted, pcm, routed, dropped, partial, mainLag, gap}) {
    text += diag::number(value) + ",";
  }
  const auto known = [](std::optional<std::int64_t> value) {
    return value ? diag::number(*value) : std::string("unknown");
  };
  return text + known(scheduled) + "," + known(played);
}

// ---- Recording ----

void ATVVAudioDiagnostics::start(std::int64_t frameSamples, ATVVStreamOrigin origin) {
  if (startedAt_) {
    ++duplicateStarts_;
    return;
  }
  startedAt_ = now();
  lastProgressAt_ = *startedAt_;
  streamOrigin_ = origin;
  windowStartAt_ = startedAt_;
  scheduleMainProbe();
  lumaro::writeLog(prefix() +
                   " phase=started callback_queue=main callback_wait_ms=unknown "
                   "transport_arrival=unknown stream_origin=" +
                   std::string(lumaro::toRaw(streamOrigin_)) +
                   " frame_samples=" + diag::number(frameSamples));
  scheduleSilenceProbe();
}

void ATVVAudioDiagnostics::receive(std::int64_t bytes, std::int64_t frameSize,
                                   lumaro::MonotonicTime at) {
  if (!firstCallbackAt_) {
    firstCallbackAt_ = at;
  }
  if (hasStopped()) {
    ++callbacksAfterStop_;
    bytesAfterStop_ += bytes;
    if (!firstPostStopCallbackAt_) {
      firstPostStopCallbackAt_ = at;
    }
  }
  ++callbacks_;
  lastReceivedBytes_ = bytes;
  callbackBytes_ += bytes;
  minNotificationBytes_ = std::min(minNotificationBytes_.value_or(bytes), bytes);
  maxNotificationBytes_ = std::max(maxNotificationBytes_, bytes);
  if (frameSize > 0 && bytes > 0 && bytes % frameSize != 0) {
    ++nonFrameMultipleNotifications_;
  }
  if (lastCallbackAt_) {
    const std::int64_t gap = std::max<std::int64_t>(0, diag::ms(*lastCallbackAt_, at));
    windowCallbackGap_ = std::max(windowCallbackGap_, gap);
    if (gap > maxGapMilliseconds_) {
      maxGapMilliseconds_ = gap;
      maxGapAtMilliseconds_ =
          std::max<std::int64_t>(0, diag::ms(startedAt_.value_or(createdAt_), at));
    }
    for (std::size_t i = 0; i < diag::kGapThresholds.size(); ++i) {
      if (gap >= diag::kGapThresholds[i]) {
        ++gapBuckets_[i];
      }
    }
  }
  lastCallbackAt_ = at;
  if (silenceActive_ && !hasStopped()) {
    silenceActive_ = false;
    if (!recoveryLogged_) {
      recoveryLogged_ = true;
      lumaro::writeLog(prefix() +
                       " phase=receive_resumed result=callback_observed silence_episodes=" +
                       diag::number(silenceEpisodes_) + " transport_arrival=unknown");
    }
  }
  if (callbacks_ == 1) {
    // Not held in a slot: it keeps the object alive until it has run, and a slot of the object
    // would keep it alive for ever.
    queue_.postAfter(kStartCheckDelay, [self = shared_from_this()] {
      if (!self->startedAt_ && !self->hasStopped()) {
        self->stop(ATVVStopReason::noStreamStart);
      }
    });
  }
}

void ATVVAudioDiagnostics::handlerFinished(lumaro::MonotonicTime since) {
  maxHandlerMilliseconds_ =
      std::max({maxHandlerMilliseconds_, diag::ms(since, now()), std::int64_t{0}});
  if (hasStopped()) {
    return;
  }
  checkpoint(now(), false);
  if (hasStopped() || now() - lastProgressAt_ < kProgressInterval ||
      progressLines_ >= kMaximumProgressLines) {
    return;
  }
  const lumaro::MonotonicTime at = now();
  const std::int64_t delta = decodedSamples_ - previousSamples_;
  const std::int64_t span = diag::ms(lastProgressAt_, at);
  previousSamples_ = decodedSamples_;
  lastProgressAt_ = at;
  ++progressLines_;
  lumaro::writeLog(prefix() + " phase=progress " + counts() + " interval_coverage_pct=" +
                   diag::oneDecimal(diag::coveragePercent(delta, span)) +
                   " interval_basis=main_callback_processing");
}

void ATVVAudioDiagnostics::decoded(std::int64_t bytes, std::int64_t samples) {
  ++frames_;
  decodedBytes_ += bytes;
  decodedSamples_ += samples;
  lastPCMAt_ = now();
  if (firstPCMAt_) {
    return;
  }
  firstPCMAt_ = lastPCMAt_;
  observedFnDownAt_ = voiceKeyEdges().down;
  lumaro::writeLog(prefix() + " phase=first_pcm stream_start_to_first_pcm_ms=" +
                   diag::number(std::max<std::int64_t>(
                       0, diag::ms(startedAt_.value_or(createdAt_), *firstPCMAt_))) +
                   " trigger_down_to_first_pcm_ms=unknown trigger_identity=unobserved");
}

void ATVVAudioDiagnostics::reject(Drop kind, std::int64_t samples,
                                  std::optional<std::string> errorFields) {
  ++drops_[kind];
  if (kind == Drop::identifier) {
    droppedSamples_ += samples;
  } else {
    droppedBytes_ += lastReceivedBytes_;
  }
  if (errorFields && firstErrorFields_ == "error_domain=none error_code=0") {
    firstErrorFields_ = std::move(*errorFields);
  }
}

void ATVVAudioDiagnostics::bufferLost(std::int64_t samples, ATVVBufferStage stage,
                                      ATVVBufferLossReason reason,
                                      std::optional<std::string> cause) {
  if (samples <= 0) {
    return;
  }
  bufferLosses_[{stage, reason}] += samples;
  droppedSamples_ += samples;
  lastBufferLossReason_ = reason;
  lastBufferLossCause_ = cause ? std::move(*cause) : std::string(lumaro::toRaw(reason));
}

void ATVVAudioDiagnostics::control(Control kind, lumaro::MonotonicTime at) {
  ++controlEventCount_;
  if (controlEvents_.size() >= kControlTail) {
    controlEvents_.pop_front();
  }
  const std::int64_t offset =
      std::max<std::int64_t>(0, diag::ms(startedAt_.value_or(createdAt_), at));
  controlEvents_.push_back(std::string(lumaro::toRaw(kind)) + ":" + diag::number(offset) + ":" +
                           diag::number(callbacks_) + ":" + diag::number(decodedSamples_));
}

void ATVVAudioDiagnostics::softwareKey(ATVVKeyEdge edge, std::string_view mode,
                                       ATVVSoftwareKeyResult result) {
  using Result = ATVVSoftwareKeyResult;
  if (isFinalized_) {
    return;
  }
  softwareKeyMode_ = mode;
  if (result == Result::eventSubmitFailed) {
    ++softwareSubmitFailures_;
  }
  const bool down = edge == ATVVKeyEdge::down;
  std::optional<lumaro::MonotonicTime>& time = down ? softwareDownAt_ : softwareUpAt_;
  Result& edgeResult = down ? softwareDownResult_ : softwareUpResult_;
  const bool firstReport = edgeResult == Result::unobserved;
  if (!time || result == Result::eventSubmitted) {
    edgeResult = result;
  }
  if (result == Result::eventSubmitted && !time) {
    time = now();
  }
  if (firstReport) {
    lumaro::writeLog(prefix() + " phase=software_trigger edge=" + std::string(lumaro::toRaw(edge)) +
                     " mode=" + std::string(mode) +
                     " result=" + std::string(lumaro::toRaw(result)) +
                     " target_response=unknown physical_trigger=unobserved");
  }
}

void ATVVAudioDiagnostics::stop(ATVVStopReason reason) {
  if (hasStopped()) {
    return;
  }
  stoppedAt_ = now();
  mainProbe_.cancel();
  silenceProbe_.cancel();
  lastCallbackAtStop_ = lastCallbackAt_;
  lastPCMAtStop_ = lastPCMAt_;
  checkpoint(*stoppedAt_, true);
  fnDownAtStop_ = voiceKeyEdges().down;
  stopReason_ = reason;
  lumaro::writeLog(prefix() + " phase=stopping reason=" + std::string(lumaro::toRaw(reason)) +
                   " audio_generation=" + diag::number(inputs_.audioGeneration) +
                   " terminal_result=pending");
  // Not held in a slot, as the start check.
  queue_.postAfter(kSummaryDelay, [self = shared_from_this()] { self->finishIfObserved(); });
}

// ---- Probes and windows ----

// The probes live in the object's own slots, which end them with the object: they capture `this`.
void ATVVAudioDiagnostics::scheduleMainProbe() {
  const lumaro::MonotonicTime expected = now() + kMainProbeInterval;
  mainProbe_.replace(
      queue_.postAfter(kMainProbeInterval, [this, expected] { observeMainQueue(expected); }));
}

void ATVVAudioDiagnostics::scheduleSilenceProbe() {
  const lumaro::MonotonicTime expected = now() + kSilenceProbeInterval;
  silenceProbe_.replace(
      queue_.postAfter(kSilenceProbeInterval, [this, expected] { observeSilence(expected); }));
}

void ATVVAudioDiagnostics::observeMainQueue(lumaro::MonotonicTime expected) {
  if (hasStopped()) {
    return;
  }
  const std::int64_t lag = std::max<std::int64_t>(0, diag::ms(expected, now()));
  mainProbeMaxLag_ = std::max(mainProbeMaxLag_, lag);
  windowMainLag_ = std::max(windowMainLag_, lag);
  checkpoint(now(), false);
  scheduleMainProbe();
}

void ATVVAudioDiagnostics::observeSilence(lumaro::MonotonicTime expected) {
  if (hasStopped()) {
    return;
  }
  const lumaro::MonotonicTime at = now();
  maxObservationLagMilliseconds_ =
      std::max({maxObservationLagMilliseconds_, diag::ms(expected, at), std::int64_t{0}});
  const lumaro::MonotonicTime reference = lastCallbackAt_.value_or(startedAt_.value_or(createdAt_));
  const std::int64_t age = diag::ms(reference, at);
  maxSilenceMilliseconds_ = std::max({maxSilenceMilliseconds_, age, std::int64_t{0}});
  if (age >= kSilenceThresholdMilliseconds && !silenceActive_) {
    silenceActive_ = true;
    ++silenceEpisodes_;
    if (!silenceLogged_) {
      silenceLogged_ = true;
      lumaro::writeLog(
          prefix() +
          " phase=receive_stalled result=observation_only reason=no_audio_callback "
          "callback_age_ms=" +
          diag::number(std::max<std::int64_t>(0, age)) +
          " threshold_ms=2000 observation_lag_ms=" + diag::number(maxObservationLagMilliseconds_) +
          " decoded_samples=" + diag::number(decodedSamples_) +
          " business_action=none terminal_result=pending transport_arrival=unknown");
    }
  }
  scheduleSilenceProbe();
}

ATVVAudioDiagnostics::Counters ATVVAudioDiagnostics::currentCounters() const {
  return {callbackBytes_,        inputs_.acceptedBytes, decodedSamples_,
          inputs_.routedSamples, droppedBytes_,         inputs_.partialDiscardedBytes};
}

void ATVVAudioDiagnostics::checkpoint(lumaro::MonotonicTime at, bool force) {
  if (!windowStartAt_ || !startedAt_ || at <= *windowStartAt_ ||
      (!force && at - *windowStartAt_ < kTimelineWindow)) {
    return;
  }
  const Counters current = currentCounters();
  Counters delta{};
  for (std::size_t i = 0; i < current.size(); ++i) {
    delta[i] = current[i] - windowBaseline_[i];
  }
  Window window{.index = windowCount_,
                .start = std::max<std::int64_t>(0, diag::ms(*startedAt_, *windowStartAt_)),
                .end = std::max<std::int64_t>(0, diag::ms(*startedAt_, at)),
                .rx = delta[0],
                .accepted = delta[1],
                .pcm = delta[2],
                .routed = delta[3],
                .dropped = delta[4],
                .partial = delta[5],
                .mainLag = windowMainLag_,
                .gap = windowCallbackGap_,
                .scheduled = std::nullopt,
                .played = std::nullopt};
  if (const auto playback = this->playback(); playback && playback->sessionIsolated) {
    const auto& counters = playback->output.counters;
    window.scheduled = std::max<std::int64_t>(
        0, counters.scheduledSamples - inputs_.countersAtStart.scheduledSamples);
    window.played =
        std::max<std::int64_t>(0, counters.playedSamples - inputs_.countersAtStart.playedSamples);
  }
  ++windowCount_;
  if (firstWindows_.size() < kFirstWindows) {
    firstWindows_.push_back(window);
  }
  if (tailWindows_.size() >= kTailWindows) {
    tailWindows_.pop_front();
  }
  tailWindows_.push_back(window);
  if (window.end - window.start > 499) {
    lowCoverageWindows_.push_back(window);
    const auto density = [](const Window& w) {
      return static_cast<double>(w.pcm) /
             static_cast<double>(std::max<std::int64_t>(w.end - w.start, 1));
    };
    std::sort(lowCoverageWindows_.begin(), lowCoverageWindows_.end(),
              [&](const Window& a, const Window& b) {
                const double da = density(a);
                const double db = density(b);
                return da != db ? da < db : a.index < b.index;
              });
    if (lowCoverageWindows_.size() > kLowCoverageWindows) {
      lowCoverageWindows_.pop_back();
    }
  }
  windowBaseline_ = current;
  windowStartAt_ = at;
  windowMainLag_ = 0;
  windowCallbackGap_ = 0;
}

}  // namespace kestrune
