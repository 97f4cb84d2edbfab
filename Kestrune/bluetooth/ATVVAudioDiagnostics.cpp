#include "Kestrune/bluetooth/ATVVAudioDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

namespace {

constexpr double kMainProbeInterval = 0.1;
constexpr double kSilenceProbeInterval = 2.0;
constexpr double kStartCheckDelay = 10.0;
constexpr double kSummaryDelay = 0.35;
constexpr double kSummaryRetryDelay = 0.5;
constexpr double kPlaybackWaitLimit = 10.0;
constexpr double kProgressInterval = 10.0;
constexpr std::int64_t kMaximumProgressLines = 12;
constexpr std::int64_t kSilenceThresholdMilliseconds = 2000;
constexpr std::array<std::int64_t, 4> kGapThresholds = {20, 50, 100, 250};
constexpr std::size_t kFirstWindows = 3;
constexpr std::size_t kTailWindows = 8;
constexpr std::size_t kLowCoverageWindows = 3;
constexpr std::size_t kControlTail = 8;

// Seconds as whole milliseconds, halves away from zero.
std::int64_t ms(double seconds) {
  return std::llround(seconds * 1000);
}

std::string number(std::int64_t value) {
  return std::to_string(value);
}

// b − a in milliseconds, or "unknown" when either is missing.
std::string interval(const std::optional<double>& a, const std::optional<double>& b) {
  return a && b ? number(ms(*b - *a)) : "unknown";
}

std::string oneDecimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Decoded samples per millisecond over the span, as a percentage of a live 16 kHz stream.
double coveragePercent(std::int64_t samples, std::int64_t spanMilliseconds) {
  return spanMilliseconds >= 1
             ? (static_cast<double>(samples) / 16.0) / static_cast<double>(spanMilliseconds) * 100
             : 0.0;
}

// Appends the piece, after the separator unless the text is empty.
void append(std::string& text, std::string_view piece, char separator) {
  if (!text.empty()) {
    text += separator;
  }
  text += piece;
}

std::string flagText(bool value) {
  return value ? "true" : "false";
}

std::string optionalNumber(std::optional<std::int64_t> value) {
  return value ? number(*value) : "unknown";
}

}  // namespace

ATVVAudioDiagnostics::Services ATVVAudioDiagnostics::Services::on(lumaro::MainQueue& queue) {
  return {
      .uptime = [&queue] { return lumaro::toSeconds(queue.clock().uptime()); },
      .schedule =
          [&queue](double delay, std::function<void()> work) {
            queue.postAfter(lumaro::fromSeconds(delay), std::move(work));
          },
      .log = [](std::string line) { lumaro::writeLog(std::move(line)); },
  };
}

std::shared_ptr<ATVVAudioDiagnostics> ATVVAudioDiagnostics::make(std::uint64_t operationID,
                                                                 Services services) {
  return std::shared_ptr<ATVVAudioDiagnostics>(
      new ATVVAudioDiagnostics(operationID, std::move(services)));
}

ATVVAudioDiagnostics::ATVVAudioDiagnostics(std::uint64_t operationID, Services services)
    : operationID_(operationID),
      services_(std::move(services)),
      createdAt_(services_.uptime()),
      lastProgressAt_(createdAt_) {}

std::string ATVVAudioDiagnostics::prefix() const {
  return "ATVV AUDIO diagnostic operation_id=" + std::to_string(operationID_);
}

std::string ATVVAudioDiagnostics::Window::encoded() const {
  std::string text;
  for (const std::int64_t value :
       {index, start, end, rx, accepted, pcm, routed, dropped, partial, mainLag, gap}) {
    text += number(value) + ",";
  }
  return text + optionalNumber(scheduled) + "," + optionalNumber(played);
}

// ---- Recording ----

void ATVVAudioDiagnostics::start(std::int64_t frameSamples, std::string_view origin) {
  if (startedAt_) {
    ++duplicateStarts_;
    return;
  }
  startedAt_ = services_.uptime();
  lastProgressAt_ = *startedAt_;
  streamOrigin_ = origin;
  windowStartAt_ = startedAt_;
  scheduleMainProbe();
  services_.log(prefix() +
                " phase=started callback_queue=main callback_wait_ms=unknown "
                "transport_arrival=unknown stream_origin=" +
                streamOrigin_ + " frame_samples=" + number(frameSamples));
  scheduleSilenceProbe();
}

void ATVVAudioDiagnostics::receive(std::int64_t bytes, std::int64_t frameSize, double at) {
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
    const std::int64_t gap = std::max<std::int64_t>(0, ms(at - *lastCallbackAt_));
    windowCallbackGap_ = std::max(windowCallbackGap_, gap);
    if (gap > maxGapMilliseconds_) {
      maxGapMilliseconds_ = gap;
      maxGapAtMilliseconds_ = std::max<std::int64_t>(0, ms(at - startedAt_.value_or(createdAt_)));
    }
    for (std::size_t i = 0; i < kGapThresholds.size(); ++i) {
      if (gap >= kGapThresholds[i]) {
        ++gapBuckets_[i];
      }
    }
  }
  lastCallbackAt_ = at;
  if (silenceActive_ && !hasStopped()) {
    silenceActive_ = false;
    if (!recoveryLogged_) {
      recoveryLogged_ = true;
      services_.log(prefix() + " phase=receive_resumed result=callback_observed silence_episodes=" +
                    number(silenceEpisodes_) + " transport_arrival=unknown");
    }
  }
  if (callbacks_ == 1) {
    services_.schedule(kStartCheckDelay, [self = shared_from_this()] {
      if (!self->startedAt_ && !self->hasStopped()) {
        self->stop("no_stream_start");
      }
    });
  }
}

void ATVVAudioDiagnostics::handlerFinished(double since) {
  maxHandlerMilliseconds_ =
      std::max({maxHandlerMilliseconds_, ms(services_.uptime() - since), std::int64_t{0}});
  if (hasStopped()) {
    return;
  }
  checkpoint(services_.uptime(), false);
  if (hasStopped() || services_.uptime() - lastProgressAt_ < kProgressInterval ||
      progressLines_ >= kMaximumProgressLines) {
    return;
  }
  const double now = services_.uptime();
  const std::int64_t delta = decodedSamples_ - previousSamples_;
  const std::int64_t span = ms(now - lastProgressAt_);
  previousSamples_ = decodedSamples_;
  lastProgressAt_ = now;
  ++progressLines_;
  services_.log(prefix() + " phase=progress " + counts() +
                " interval_coverage_pct=" + oneDecimal(coveragePercent(delta, span)) +
                " interval_basis=main_callback_processing");
}

void ATVVAudioDiagnostics::decoded(std::int64_t bytes, std::int64_t samples) {
  ++frames_;
  decodedBytes_ += bytes;
  decodedSamples_ += samples;
  lastPCMAt_ = services_.uptime();
  if (firstPCMAt_) {
    return;
  }
  firstPCMAt_ = lastPCMAt_;
  observedFnDownAt_ = inputs_.fnObservation ? inputs_.fnObservation().down : std::nullopt;
  services_.log(
      prefix() + " phase=first_pcm stream_start_to_first_pcm_ms=" +
      number(std::max<std::int64_t>(0, ms(*firstPCMAt_ - startedAt_.value_or(createdAt_)))) +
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

void ATVVAudioDiagnostics::bufferLost(std::int64_t samples, std::string_view stage,
                                      std::string_view reason, std::optional<std::string> cause) {
  if (samples <= 0) {
    return;
  }
  bufferLosses_[std::string(stage) + "_" + std::string(reason)] += samples;
  droppedSamples_ += samples;
  lastBufferLossReason_ = reason;
  lastBufferLossCause_ = cause ? std::move(*cause) : std::string(reason);
}

void ATVVAudioDiagnostics::control(Control kind, double at) {
  ++controlEventCount_;
  if (controlEvents_.size() >= kControlTail) {
    controlEvents_.pop_front();
  }
  const std::int64_t offset = std::max<std::int64_t>(0, ms(at - startedAt_.value_or(createdAt_)));
  controlEvents_.push_back(std::string(lumaro::toRaw(kind)) + ":" + number(offset) + ":" +
                           number(callbacks_) + ":" + number(decodedSamples_));
}

void ATVVAudioDiagnostics::softwareKey(std::string_view edge, std::string_view mode,
                                       std::string_view result) {
  if (isFinalized_) {
    return;
  }
  softwareKeyMode_ = mode;
  if (result == "event_submit_failed") {
    ++softwareSubmitFailures_;
  }
  const bool down = edge == "down";
  std::optional<double>& time = down ? softwareDownAt_ : softwareUpAt_;
  std::string& edgeResult = down ? softwareDownResult_ : softwareUpResult_;
  const bool firstReport = edgeResult == "unobserved";
  if (!time || result == "event_submitted") {
    edgeResult = result;
  }
  if (result == "event_submitted" && !time) {
    time = services_.uptime();
  }
  if (firstReport) {
    services_.log(prefix() + " phase=software_trigger edge=" + std::string(edge) +
                  " mode=" + std::string(mode) + " result=" + std::string(result) +
                  " target_response=unknown physical_trigger=unobserved");
  }
}

void ATVVAudioDiagnostics::stop(std::string_view reason) {
  if (hasStopped()) {
    return;
  }
  stoppedAt_ = services_.uptime();
  lastCallbackAtStop_ = lastCallbackAt_;
  lastPCMAtStop_ = lastPCMAt_;
  checkpoint(*stoppedAt_, true);
  fnDownAtStop_ = inputs_.fnObservation ? inputs_.fnObservation().down : std::nullopt;
  stopReason_ = reason;
  services_.log(prefix() + " phase=stopping reason=" + stopReason_ + " audio_generation=" +
                number(inputs_.audioGeneration) + " terminal_result=pending");
  services_.schedule(kSummaryDelay, [self = shared_from_this()] { self->finishIfObserved(); });
}

// ---- Probes and windows ----

void ATVVAudioDiagnostics::scheduleMainProbe() {
  const double expected = services_.uptime() + kMainProbeInterval;
  services_.schedule(kMainProbeInterval, [weak = weak_from_this(), expected] {
    if (const auto self = weak.lock()) {
      self->observeMainQueue(expected);
    }
  });
}

void ATVVAudioDiagnostics::scheduleSilenceProbe() {
  const double expected = services_.uptime() + kSilenceProbeInterval;
  services_.schedule(kSilenceProbeInterval, [weak = weak_from_this(), expected] {
    if (const auto self = weak.lock()) {
      self->observeSilence(expected);
    }
  });
}

void ATVVAudioDiagnostics::observeMainQueue(double expected) {
  if (hasStopped()) {
    return;
  }
  const std::int64_t lag = std::max<std::int64_t>(0, ms(services_.uptime() - expected));
  mainProbeMaxLag_ = std::max(mainProbeMaxLag_, lag);
  windowMainLag_ = std::max(windowMainLag_, lag);
  checkpoint(services_.uptime(), false);
  scheduleMainProbe();
}

void ATVVAudioDiagnostics::observeSilence(double expected) {
  if (hasStopped()) {
    return;
  }
  const double now = services_.uptime();
  maxObservationLagMilliseconds_ =
      std::max({maxObservationLagMilliseconds_, ms(now - expected), std::int64_t{0}});
  const double reference = lastCallbackAt_.value_or(startedAt_.value_or(createdAt_));
  const std::int64_t age = ms(now - reference);
  maxSilenceMilliseconds_ = std::max({maxSilenceMilliseconds_, age, std::int64_t{0}});
  if (age >= kSilenceThresholdMilliseconds && !silenceActive_) {
    silenceActive_ = true;
    ++silenceEpisodes_;
    if (!silenceLogged_) {
      silenceLogged_ = true;
      services_.log(
          prefix() +
          " phase=receive_stalled result=observation_only reason=no_audio_callback "
          "callback_age_ms=" +
          number(std::max<std::int64_t>(0, age)) + " threshold_ms=2000 observation_lag_ms=" +
          number(maxObservationLagMilliseconds_) + " decoded_samples=" + number(decodedSamples_) +
          " business_action=none terminal_result=pending transport_arrival=unknown");
    }
  }
  scheduleSilenceProbe();
}

ATVVAudioDiagnostics::Counters ATVVAudioDiagnostics::currentCounters() const {
  return {callbackBytes_,        inputs_.acceptedBytes, decodedSamples_,
          inputs_.routedSamples, droppedBytes_,         inputs_.partialDiscardedBytes};
}

void ATVVAudioDiagnostics::checkpoint(double at, bool force) {
  if (!windowStartAt_ || !startedAt_ || at <= *windowStartAt_ ||
      (!force && at - *windowStartAt_ < 1.0)) {
    return;
  }
  const Counters current = currentCounters();
  Counters delta{};
  for (std::size_t i = 0; i < current.size(); ++i) {
    delta[i] = current[i] - windowBaseline_[i];
  }
  Window window{.index = windowCount_,
                .start = std::max<std::int64_t>(0, ms(*windowStartAt_ - *startedAt_)),
                .end = std::max<std::int64_t>(0, ms(at - *startedAt_)),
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
  if (inputs_.playback) {
    if (const auto playback = inputs_.playback(); playback && playback->sessionIsolated) {
      const auto& counters = playback->output.counters;
      window.scheduled = std::max<std::int64_t>(
          0, counters.scheduledSamples - inputs_.countersAtStart.scheduledSamples);
      window.played =
          std::max<std::int64_t>(0, counters.playedSamples - inputs_.countersAtStart.playedSamples);
    }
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

// ---- Texts ----

std::string ATVVAudioDiagnostics::counts() const {
  std::string text =
      "callbacks=" + number(callbacks_) + " callback_bytes=" + number(callbackBytes_) +
      " accepted_notifications=" + number(inputs_.acceptedNotifications) +
      " accepted_bytes=" + number(inputs_.acceptedBytes) + " frames=" + number(frames_) +
      " decoded_bytes=" + number(decodedBytes_) + " decoded_samples=" + number(decodedSamples_) +
      " routed_samples=" + number(inputs_.routedSamples) +
      " buffered_samples=" + number(inputs_.bufferedSamples) +
      " enqueue_failures=" + number(inputs_.enqueueFailures) +
      " dropped_bytes=" + number(droppedBytes_) + " dropped_samples=" + number(droppedSamples_);
  for (const Drop kind : lumaro::allCases<Drop>()) {
    const auto found = drops_.find(kind);
    text += " drop_" + std::string(lumaro::toRaw(kind)) + "=" +
            number(found == drops_.end() ? 0 : found->second);
  }
  for (const std::string_view stage : {"configuration", "command"}) {
    for (const std::string_view reason : {"overflow", "cancelled", "configuration_failed"}) {
      const std::string key = std::string(stage) + "_" + std::string(reason);
      const auto found = bufferLosses_.find(key);
      text +=
          " buffer_" + key + "_samples=" + number(found == bufferLosses_.end() ? 0 : found->second);
    }
  }
  return text;
}

std::string ATVVAudioDiagnostics::timelineFields() const {
  std::map<std::int64_t, const Window*> kept;
  for (const Window& w : firstWindows_) {
    kept.emplace(w.index, &w);
  }
  for (const Window& w : tailWindows_) {
    kept.emplace(w.index, &w);
  }
  for (const Window& w : lowCoverageWindows_) {
    kept.emplace(w.index, &w);
  }
  std::string windows;
  for (const auto& [index, window] : kept) {
    append(windows, window->encoded(), ';');
  }
  return "timeline_schema=v1 timeline_columns=index,start_ms,end_ms,rx_bytes,accepted_bytes,"
         "pcm_samples,routed_samples,drop_bytes,partial_bytes,main_lag_ms,callback_gap_ms,"
         "scheduled_total,played_total timeline_windows=" +
         number(windowCount_) +
         " timeline_omitted=" + number(windowCount_ - static_cast<std::int64_t>(kept.size())) +
         " timeline_selection=first3_last8_lowest3 timeline_basis=main_observed windows=" +
         (windows.empty() ? "none" : windows);
}

// ---- The summary ----

void ATVVAudioDiagnostics::finishIfObserved() {
  if (isFinalized_ || !hasStopped()) {
    return;
  }
  const std::optional<Playback> p = inputs_.playback ? inputs_.playback() : std::nullopt;
  const double now = services_.uptime();
  std::int64_t scheduled = 0;
  std::int64_t played = 0;
  std::int64_t interrupted = 0;
  std::int64_t pending = 0;
  bool isolated = false;
  if (p) {
    const auto& counters = p->output.counters;
    const auto& base = inputs_.countersAtStart;
    scheduled = std::max<std::int64_t>(0, counters.scheduledSamples - base.scheduledSamples);
    played = std::max<std::int64_t>(0, counters.playedSamples - base.playedSamples);
    interrupted = std::max<std::int64_t>(0, counters.interruptedSamples - base.interruptedSamples);
    pending = p->output.pendingSamples;
    isolated = p->sessionIsolated;
  }
  const bool failure = (p && interrupted > 0) || inputs_.enqueueFailures > 0 ||
                       droppedSamples_ > 0 || inputs_.startRejectionReason != "none" ||
                       softwareUpResult_ == "event_submit_failed";
  const std::int64_t unaccounted = decodedSamples_ - droppedSamples_ - scheduled;
  const bool observed = p && isolated && decodedSamples_ >= 1 &&
                        p->output.boundToSelectedDevice == true &&
                        inputs_.routedSamples == decodedSamples_ && scheduled == decodedSamples_ &&
                        played == decodedSamples_ && pending == 0 && !failure;
  std::string completion;
  if (!startedAt_) {
    completion = "no_session";
  } else {
    if (stopReason_ == "remote_stop" && p && isolated && !failure && !observed &&
        (pending > 0 || unaccounted > 0 || played < scheduled) &&
        now - *stoppedAt_ < kPlaybackWaitLimit) {
      services_.schedule(kSummaryRetryDelay,
                         [self = shared_from_this()] { self->finishIfObserved(); });
      return;
    }
    completion = stopReason_ != "remote_stop" || failure ? "forced"
                 : observed                              ? "normal"
                                                         : "unknown";
  }
  isFinalized_ = true;
  const char* observedResult = decodedSamples_ == 0 ? "no_pcm"
                               : failure            ? "local_delivery_failed"
                               : observed           ? "received_audio_playback_observed"
                                                    : "output_unknown";
  std::optional<double> fnUp;
  if (inputs_.fnObservation) {
    const KeyObservation keys = inputs_.fnObservation();
    if (keys.down == fnDownAtStop_) {
      fnUp = keys.up;
    }
  }
  const std::int64_t duration = ms(*stoppedAt_ - startedAt_.value_or(createdAt_));
  const double coverage = coveragePercent(decodedSamples_, duration);
  const std::optional<double> lastPlayedAt = p ? p->lastPlayedAt : std::nullopt;
  const auto unlessAbsent = [&](const std::string& text) { return p ? text : "unknown"; };

  std::vector<std::string> parts;
  parts.push_back(prefix() + " phase=completed completion=" + completion +
                  " observed_result=" + observedResult);
  parts.push_back("reason=" + stopReason_ + " audio_generation=" + number(inputs_.audioGeneration));
  parts.push_back(counts());
  parts.push_back(inputs_.streamConfiguration);
  parts.push_back(
      "preceding_operation_id=" +
      (inputs_.precedingOperationID ? std::to_string(*inputs_.precedingOperationID) : "none") +
      " previous_stop_to_start_ms=" + interval(inputs_.precedingStopAt, startedAt_) +
      " stream_origin=" + streamOrigin_);
  parts.push_back("stream_start_uptime_ms=" +
                  (startedAt_ ? number(std::max<std::int64_t>(0, ms(*startedAt_))) : "unknown") +
                  " stream_stop_uptime_ms=" + number(std::max<std::int64_t>(0, ms(*stoppedAt_))));
  parts.push_back("first_callback_offset_ms=" + interval(startedAt_, firstCallbackAt_) +
                  " last_callback_to_stop_ms=" + interval(lastCallbackAtStop_, stoppedAt_) +
                  " last_pcm_to_stop_ms=" + interval(lastPCMAtStop_, stoppedAt_));
  parts.push_back("callbacks_after_stop=" + number(callbacksAfterStop_) + " bytes_after_stop=" +
                  number(bytesAfterStop_) + " stop_to_first_late_callback_ms=" +
                  interval(stoppedAt_, firstPostStopCallbackAt_));
  parts.push_back("host_close_requests=" + number(inputs_.closeRequests) +
                  " host_close_write_failures=" + number(inputs_.closeWriteFailures) +
                  " host_close_to_stop_ms=" + interval(inputs_.firstCloseAt, stoppedAt_) +
                  " host_write_basis=submitted_not_remote_ack");
  std::string tail;
  for (const std::string& entry : controlEvents_) {
    append(tail, entry, ';');
  }
  parts.push_back("control_events=" + number(controlEventCount_) +
                  " control_tail_schema=kind,offset_ms,callbacks,pcm_samples control_tail=" +
                  (tail.empty() ? "none" : tail));
  parts.push_back("main_probe_interval_ms=100 main_probe_max_lag_ms=" + number(mainProbeMaxLag_) +
                  " capture_samples=unknown radio_sequence=unknown");
  parts.push_back(timelineFields());
  parts.push_back("duration_ms=" + number(duration >= 1 ? duration : 0) +
                  " coverage_pct=" + oneDecimal(coverage));
  parts.push_back(
      "coverage_basis=main_callback_processing callback_wait_ms=unknown transport_arrival=unknown");
  parts.push_back("max_callback_gap_ms=" + number(maxGapMilliseconds_) +
                  " max_gap_at_ms=" + number(maxGapAtMilliseconds_));
  for (std::size_t i = 0; i < kGapThresholds.size(); ++i) {
    parts.push_back("gaps_ge_" + number(kGapThresholds[i]) + "ms=" + number(gapBuckets_[i]));
  }
  parts.push_back("max_handler_ms=" + number(maxHandlerMilliseconds_) +
                  " notify_bytes_min=" + number(minNotificationBytes_.value_or(0)));
  parts.push_back("notify_bytes_max=" + number(maxNotificationBytes_) +
                  " not_frame_multiple=" + number(nonFrameMultipleNotifications_));
  parts.push_back("partial_discarded_bytes=" + number(inputs_.partialDiscardedBytes) +
                  " duplicate_starts=" + number(duplicateStarts_));
  parts.push_back("start_rejection=" + inputs_.startRejectionReason + " output_attribution=" +
                  (p && isolated ? "isolated" : "unknown_shared_generation"));
  parts.push_back("unaccounted_samples=" + number(std::max<std::int64_t>(0, unaccounted)) +
                  " scheduled_samples=" + unlessAbsent(number(scheduled)) +
                  " played_samples=" + unlessAbsent(number(played)));
  parts.push_back("interrupted_samples=" + unlessAbsent(number(interrupted)) +
                  " pending_samples=" + unlessAbsent(number(pending)));
  parts.push_back("output_bound=" + (p && p->output.boundToSelectedDevice
                                         ? flagText(*p->output.boundToSelectedDevice)
                                         : std::string("unknown")));
  parts.push_back("output_selected=" +
                  unlessAbsent(p ? std::string(lumaro::toRaw(p->output.selectedDeviceKind)) : ""));
  parts.push_back("output_actual=" +
                  unlessAbsent(p ? std::string(lumaro::toRaw(p->output.actualDeviceKind)) : ""));
  parts.push_back("output_queue_max_wait_ms=" +
                  unlessAbsent(p ? number(p->maxQueueWaitMilliseconds) : ""));
  parts.push_back("observed_fn_down_to_first_pcm_ms=" + interval(observedFnDownAt_, firstPCMAt_));
  parts.push_back("observed_fn_up_to_last_playback_ms=" + interval(fnUp, lastPlayedAt));
  parts.push_back("software_key_mode=" + softwareKeyMode_ + " software_down_result=" +
                  softwareDownResult_ + " software_up_result=" + softwareUpResult_ +
                  " software_submit_failures=" + number(softwareSubmitFailures_));
  parts.push_back("software_down_to_first_pcm_ms=" + interval(softwareDownAt_, firstPCMAt_) +
                  " software_up_to_last_playback_ms=" + interval(softwareUpAt_, lastPlayedAt));
  parts.push_back("silence_episodes=" + number(silenceEpisodes_) + " receive_stalled_at_stop=" +
                  flagText(silenceActive_) + " max_silence_ms=" + number(maxSilenceMilliseconds_) +
                  " observation_max_lag_ms=" + number(maxObservationLagMilliseconds_));
  parts.push_back("last_buffer_loss_reason=" + lastBufferLossReason_ +
                  " last_buffer_loss_cause=" + lastBufferLossCause_);
  parts.push_back(inputs_.voiceKeyContextFields);
  parts.push_back("fn_source=" + inputs_.fnObservationSource +
                  " fn_down_observed=" + flagText(fnDownAtStop_.has_value()) +
                  " fn_up_observed=" + flagText(fnUp.has_value()) + " fn_last_down_age_ms=" +
                  interval(fnDownAtStop_, stoppedAt_) + " trigger_down_to_first_pcm_ms=unknown");
  parts.push_back("transcript_commit=unknown external_capture=unknown");
  parts.push_back("diagnostic_boundary=transport_and_external_tool_unobservable");
  parts.push_back("observation_ms=" + number(std::max<std::int64_t>(0, ms(now - *stoppedAt_))) +
                  " progress_lines=" + number(progressLines_));
  parts.push_back(firstErrorFields_);

  std::string line;
  for (const std::string& part : parts) {
    append(line, part, ' ');
  }
  services_.log(std::move(line));
}

}  // namespace kestrune
