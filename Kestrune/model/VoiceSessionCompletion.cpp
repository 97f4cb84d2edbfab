#include "Kestrune/model/VoiceSessionCompletion.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "Kestrune/onboarding/VoiceAudioDelivery.h"

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 9> kNormalStopReasons{"released",
                                                             "voice_stop",
                                                             "voice_stopped",
                                                             "hold_release",
                                                             "toggle_second_tap",
                                                             "host_stop",
                                                             "cancelled.link_unavailable",
                                                             "app_stop",
                                                             "device_disconnected"};

// A counter's growth since the session's start; a reset output counts as none.
std::int64_t growthSince(std::int64_t atStart, std::int64_t atObservation) {
  return std::max<std::int64_t>(0, atObservation - atStart);
}

}  // namespace

CoordinatorDiagnosticEventRequest voiceSessionCompletionEvent(
    VoiceSessionCompletion session, const VoiceAudioDeliveryDiagnostic& delivery,
    lumaro::Date now) {
  const VirtualAudioPlaybackCounters& start = delivery.countersAtStart;
  const VirtualAudioPlaybackCounters& observed = delivery.outputAtObservation.counters;
  const std::int64_t received = std::max(session.receivedSamples, delivery.receivedSamples);
  const std::int64_t failures = std::max(session.failureCount, delivery.enqueueFailures);
  const std::int64_t scheduled = growthSince(start.scheduledSamples, observed.scheduledSamples);
  const std::int64_t played = growthSince(start.playedSamples, observed.playedSamples);
  const std::int64_t interrupted =
      growthSince(start.interruptedSamples, observed.interruptedSamples);
  const std::int64_t pending = delivery.outputAtObservation.pendingSamples;
  std::optional<std::int64_t> elapsedMS;
  if (session.startedAt) {
    elapsedMS = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(now.secondsSince(*session.startedAt) * 1000.0));
  }

  std::string_view failedReason;
  if (received == 0) {
    failedReason = "no_samples";
  } else if (failures > 0) {
    failedReason = "audio_enqueue_failed";
  } else if (interrupted > 0) {
    failedReason = "playback_interrupted";
  } else if (pending > 0 || scheduled < received || played < received) {
    failedReason = "audio_incomplete";
  }
  std::string phase = "completed";
  std::string result = "passed";
  std::string reason;
  if (!failedReason.empty()) {
    phase = "failed";
    result = "failed";
    reason = failedReason;
  } else if (std::ranges::find(kNormalStopReasons, session.stopReason) !=
             kNormalStopReasons.end()) {
    reason = std::move(session.stopReason);
  } else {
    reason = "session_stopped";
  }
  return {.operationID = std::move(session.operationID),
          .component = "voice",
          .action = "session",
          .phase = std::move(phase),
          .result = std::move(result),
          .reason = std::move(reason),
          .source = std::move(session.source),
          .remoteModelFamily = std::move(session.remoteModelFamily),
          .elapsedMS = elapsedMS,
          .receivedSamples = received,
          .scheduledSamples = scheduled,
          .playedSamples = played,
          .interruptedSamples = interrupted,
          .pendingSamples = pending,
          .failureCount = failures};
}

}  // namespace kestrune
