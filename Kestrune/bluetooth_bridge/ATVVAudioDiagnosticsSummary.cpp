#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"

// The texts of a stream's diagnostics: its counters, its timeline of windows, and the one summary
// line written once the stream is over and its audio accounted for. Whether the summary waits
// and what it concludes is the verdict's (ATVVSummaryVerdict.h); this part reads, writes and
// schedules.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnosticsText.h"
#include "Kestrune/bluetooth_bridge/ATVVSummaryVerdict.h"

namespace kestrune {

namespace {

constexpr lumaro::Duration kSummaryRetryDelay = std::chrono::milliseconds(500);

std::string flagText(bool value) {
  return value ? "true" : "false";
}

}  // namespace

namespace diag = atvv_diagnostics;

// ---- Texts ----

std::string ATVVAudioDiagnostics::counts() const {
  std::string text =
      "callbacks=" + diag::number(callbacks_) + " callback_bytes=" + diag::number(callbackBytes_) +
      " accepted_notifications=" + diag::number(inputs_.acceptedNotifications) +
      " accepted_bytes=" + diag::number(inputs_.acceptedBytes) +
      " frames=" + diag::number(frames_) + " decoded_bytes=" + diag::number(decodedBytes_) +
      " decoded_samples=" + diag::number(decodedSamples_) +
      " routed_samples=" + diag::number(inputs_.routedSamples) +
      " buffered_samples=" + diag::number(inputs_.bufferedSamples) +
      " enqueue_failures=" + diag::number(inputs_.enqueueFailures) +
      " dropped_bytes=" + diag::number(droppedBytes_) +
      " dropped_samples=" + diag::number(droppedSamples_);
  for (const Drop kind : lumaro::allCases<Drop>()) {
    const auto found = drops_.find(kind);
    text += " drop_" + std::string(lumaro::toRaw(kind)) + "=" +
            diag::number(found == drops_.end() ? 0 : found->second);
  }
  for (const ATVVBufferStage stage : lumaro::allCases<ATVVBufferStage>()) {
    for (const ATVVBufferLossReason reason : lumaro::allCases<ATVVBufferLossReason>()) {
      if (reason == ATVVBufferLossReason::none) {
        continue;
      }
      const auto found = bufferLosses_.find({stage, reason});
      text += " buffer_" + std::string(lumaro::toRaw(stage)) + "_" +
              std::string(lumaro::toRaw(reason)) +
              "_samples=" + diag::number(found == bufferLosses_.end() ? 0 : found->second);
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
    diag::append(windows, window->encoded(), ';');
  }
  return "timeline_schema=v1 timeline_columns=index,start_ms,end_ms,rx_bytes,accepted_bytes,"
         "pcm_samples,routed_samples,drop_bytes,partial_bytes,main_lag_ms,callback_gap_ms,"
         "scheduled_total,played_total timeline_windows=" +
         diag::number(windowCount_) + " timeline_omitted=" +
         diag::number(windowCount_ - static_cast<std::int64_t>(kept.size())) +
         " timeline_selection=first3_last8_lowest3 timeline_basis=main_observed windows=" +
         (windows.empty() ? "none" : windows);
}

// ---- The summary ----

void ATVVAudioDiagnostics::finishIfObserved() {
  if (isFinalized_ || !hasStopped()) {
    return;
  }
  const std::optional<Playback> playback = this->playback();
  const lumaro::MonotonicTime at = now();
  const ATVVSummaryJudgement judgement = judgeATVVStream(summaryFacts(playback, at));
  const auto* verdict = std::get_if<ATVVSummaryVerdict>(&judgement);
  if (!verdict) {
    queue_.postAfter(kSummaryRetryDelay, [self = shared_from_this()] { self->finishIfObserved(); });
    return;
  }
  isFinalized_ = true;
  const std::optional<lumaro::MonotonicTime> fnUp = observedFnUp();
  lumaro::writeLog(summaryLine(*verdict, playback, fnUp, at));
}

ATVVSummaryFacts ATVVAudioDiagnostics::summaryFacts(const std::optional<Playback>& playback,
                                                    lumaro::MonotonicTime at) const {
  return {.playback = playback,
          .countersAtStart = inputs_.countersAtStart,
          .started = startedAt_.has_value(),
          .stopReason = *stopReason_,
          .sinceStop = at - *stoppedAt_,
          .decodedSamples = decodedSamples_,
          .routedSamples = inputs_.routedSamples,
          .droppedSamples = droppedSamples_,
          .enqueueFailures = inputs_.enqueueFailures,
          .startRejection = inputs_.startRejectionReason,
          .softwareUpResult = softwareUpResult_};
}

std::optional<lumaro::MonotonicTime> ATVVAudioDiagnostics::observedFnUp() const {
  // The release belongs to the press held at the stop.
  const KeyObservation keys = voiceKeyEdges();
  return keys.down == fnDownAtStop_ ? keys.up : std::nullopt;
}

std::string ATVVAudioDiagnostics::summaryLine(const ATVVSummaryVerdict& verdict,
                                              const std::optional<Playback>& p,
                                              std::optional<lumaro::MonotonicTime> fnUp,
                                              lumaro::MonotonicTime at) const {
  const std::int64_t duration = diag::ms(startedAt_.value_or(createdAt_), *stoppedAt_);
  const double coverage = diag::coveragePercent(decodedSamples_, duration);
  const std::optional<lumaro::MonotonicTime> lastPlayedAt = p ? p->lastPlayedAt : std::nullopt;
  const auto unlessAbsent = [&](const std::string& text) { return p ? text : "unknown"; };

  std::vector<std::string> parts;
  parts.push_back(prefix() +
                  " phase=completed completion=" + std::string(lumaro::toRaw(verdict.completion)) +
                  " observed_result=" + std::string(lumaro::toRaw(verdict.observedResult)));
  parts.push_back("reason=" + std::string(lumaro::toRaw(*stopReason_)) +
                  " audio_generation=" + diag::number(inputs_.audioGeneration));
  parts.push_back(counts());
  parts.push_back(inputs_.streamConfiguration);
  parts.push_back(
      "preceding_operation_id=" +
      (inputs_.precedingOperationID ? std::to_string(*inputs_.precedingOperationID) : "none") +
      " previous_stop_to_start_ms=" + diag::interval(inputs_.precedingStopAt, startedAt_) +
      " stream_origin=" + std::string(lumaro::toRaw(streamOrigin_)));
  parts.push_back(
      "stream_start_uptime_ms=" +
      (startedAt_ ? diag::number(std::max<std::int64_t>(0, diag::uptimeMilliseconds(*startedAt_)))
                  : "unknown") +
      " stream_stop_uptime_ms=" +
      diag::number(std::max<std::int64_t>(0, diag::uptimeMilliseconds(*stoppedAt_))));
  parts.push_back("first_callback_offset_ms=" + diag::interval(startedAt_, firstCallbackAt_) +
                  " last_callback_to_stop_ms=" + diag::interval(lastCallbackAtStop_, stoppedAt_) +
                  " last_pcm_to_stop_ms=" + diag::interval(lastPCMAtStop_, stoppedAt_));
  parts.push_back(
      "callbacks_after_stop=" + diag::number(callbacksAfterStop_) +
      " bytes_after_stop=" + diag::number(bytesAfterStop_) +
      " stop_to_first_late_callback_ms=" + diag::interval(stoppedAt_, firstPostStopCallbackAt_));
  parts.push_back("host_close_requests=" + diag::number(inputs_.closeRequests) +
                  " host_close_write_failures=" + diag::number(inputs_.closeWriteFailures) +
                  " host_close_to_stop_ms=" + diag::interval(inputs_.firstCloseAt, stoppedAt_) +
                  " host_write_basis=submitted_not_remote_ack");
  std::string tail;
  for (const std::string& entry : controlEvents_) {
    diag::append(tail, entry, ';');
  }
  parts.push_back("control_events=" + diag::number(controlEventCount_) +
                  " control_tail_schema=kind,offset_ms,callbacks,pcm_samples control_tail=" +
                  (tail.empty() ? "none" : tail));
  parts.push_back(
      "main_probe_interval_ms=100 main_probe_max_lag_ms=" + diag::number(mainProbeMaxLag_) +
      " capture_samples=unknown radio_sequence=unknown");
  parts.push_back(timelineFields());
  parts.push_back("duration_ms=" + diag::number(duration >= 1 ? duration : 0) +
                  " coverage_pct=" + diag::oneDecimal(coverage));
  parts.push_back(
      "coverage_basis=main_callback_processing callback_wait_ms=unknown transport_arrival=unknown");
  parts.push_back("max_callback_gap_ms=" + diag::number(maxGapMilliseconds_) +
                  " max_gap_at_ms=" + diag::number(maxGapAtMilliseconds_));
  for (std::size_t i = 0; i < diag::kGapThresholds.size(); ++i) {
    parts.push_back("gaps_ge_" + diag::number(diag::kGapThresholds[i]) +
                    "ms=" + diag::number(gapBuckets_[i]));
  }
  parts.push_back("max_handler_ms=" + diag::number(maxHandlerMilliseconds_) +
                  " notify_bytes_min=" + diag::number(minNotificationBytes_.value_or(0)));
  parts.push_back("notify_bytes_max=" + diag::number(maxNotificationBytes_) +
                  " not_frame_multiple=" + diag::number(nonFrameMultipleNotifications_));
  parts.push_back("partial_discarded_bytes=" + diag::number(inputs_.partialDiscardedBytes) +
                  " duplicate_starts=" + diag::number(duplicateStarts_));
  parts.push_back(
      "start_rejection=" + std::string(lumaro::toRaw(inputs_.startRejectionReason)) +
      " output_attribution=" + (verdict.isolated ? "isolated" : "unknown_shared_generation"));
  parts.push_back(
      "unaccounted_samples=" + diag::number(std::max<std::int64_t>(0, verdict.unaccounted)) +
      " scheduled_samples=" + unlessAbsent(diag::number(verdict.scheduled)) +
      " played_samples=" + unlessAbsent(diag::number(verdict.played)));
  parts.push_back("interrupted_samples=" + unlessAbsent(diag::number(verdict.interrupted)) +
                  " pending_samples=" + unlessAbsent(diag::number(verdict.pending)));
  parts.push_back("output_bound=" + (p && p->output.boundToSelectedDevice
                                         ? flagText(*p->output.boundToSelectedDevice)
                                         : std::string("unknown")));
  parts.push_back("output_selected=" +
                  unlessAbsent(p ? std::string(lumaro::toRaw(p->output.selectedDeviceKind)) : ""));
  parts.push_back("output_actual=" +
                  unlessAbsent(p ? std::string(lumaro::toRaw(p->output.actualDeviceKind)) : ""));
  parts.push_back("output_queue_max_wait_ms=" +
                  unlessAbsent(p ? diag::number(p->maxQueueWaitMilliseconds) : ""));
  parts.push_back("observed_fn_down_to_first_pcm_ms=" +
                  diag::interval(observedFnDownAt_, firstPCMAt_));
  parts.push_back("observed_fn_up_to_last_playback_ms=" + diag::interval(fnUp, lastPlayedAt));
  parts.push_back("software_key_mode=" + softwareKeyMode_ +
                  " software_down_result=" + std::string(lumaro::toRaw(softwareDownResult_)) +
                  " software_up_result=" + std::string(lumaro::toRaw(softwareUpResult_)) +
                  " software_submit_failures=" + diag::number(softwareSubmitFailures_));
  parts.push_back(
      "software_down_to_first_pcm_ms=" + diag::interval(softwareDownAt_, firstPCMAt_) +
      " software_up_to_last_playback_ms=" + diag::interval(softwareUpAt_, lastPlayedAt));
  parts.push_back("silence_episodes=" + diag::number(silenceEpisodes_) +
                  " receive_stalled_at_stop=" + flagText(silenceActive_) +
                  " max_silence_ms=" + diag::number(maxSilenceMilliseconds_) +
                  " observation_max_lag_ms=" + diag::number(maxObservationLagMilliseconds_));
  parts.push_back("last_buffer_loss_reason=" + std::string(lumaro::toRaw(lastBufferLossReason_)) +
                  " last_buffer_loss_cause=" + lastBufferLossCause_);
  parts.push_back(inputs_.voiceKeyContextFields);
  parts.push_back("fn_source=" + inputs_.fnObservationSource +
                  " fn_down_observed=" + flagText(fnDownAtStop_.has_value()) +
                  " fn_up_observed=" + flagText(fnUp.has_value()) +
                  " fn_last_down_age_ms=" + diag::interval(fnDownAtStop_, stoppedAt_) +
                  " trigger_down_to_first_pcm_ms=unknown");
  parts.push_back("transcript_commit=unknown external_capture=unknown");
  parts.push_back("diagnostic_boundary=transport_and_external_tool_unobservable");
  parts.push_back(
      "observation_ms=" + diag::number(std::max<std::int64_t>(0, diag::ms(*stoppedAt_, at))) +
      " progress_lines=" + diag::number(progressLines_));
  parts.push_back(firstErrorFields_);

  std::string line;
  for (const std::string& part : parts) {
    diag::append(line, part, ' ');
  }
  return line;
}

}  // namespace kestrune
