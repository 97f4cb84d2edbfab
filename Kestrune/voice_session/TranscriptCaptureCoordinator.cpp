#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"

#include <cmath>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Utf16.h"

namespace kestrune {

namespace text = lumaro::platform::text;

namespace {

// Whether a text may be cut before the unit at `position`: not between the halves of a pair.
bool isScalarBoundary(std::u16string_view units, std::size_t position) {
  return position == 0 || position >= units.size() || units[position] < 0xDC00 ||
         units[position] > 0xDFFF;
}

std::string retryText(bool retry) {
  return retry ? "true" : "false";
}

}  // namespace

TranscriptCaptureCoordinator::TranscriptCaptureCoordinator(
    Timing timing, std::function<bool()> isEnabled, lumaro::MainQueue& mainQueue,
    const lumaro::Clock& clock, SnapshotSource snapshot,
    std::function<void(CapturedTranscript)> onCapture)
    : timing_(timing),
      isEnabled_(std::move(isEnabled)),
      mainQueue_(mainQueue),
      clock_(clock),
      snapshot_(std::move(snapshot)),
      onCapture_(std::move(onCapture)) {}

TranscriptCaptureCoordinator::~TranscriptCaptureCoordinator() {
  for (lumaro::TimerSlot* timer : {&initialSnapshotTimer_, &pollTimer_, &timeoutTimer_}) {
    timer->cancel();
  }
}

std::optional<TranscriptTextChange> TranscriptCaptureCoordinator::continuousChange(
    std::string_view original, std::string_view updated,
    lumaro::platform::text::Utf16Range originalSelection) {
  const std::u16string before = text::utf16Units(original);
  const std::u16string after = text::utf16Units(updated);
  const std::int64_t location = originalSelection.location;
  const std::int64_t length = originalSelection.length;
  const auto beforeSize = static_cast<std::int64_t>(before.size());
  if (location < 0 || length < 0 || location > beforeSize || length > beforeSize - location) {
    return std::nullopt;
  }
  const auto prefixLength = static_cast<std::size_t>(location);
  const auto suffixStart = static_cast<std::size_t>(location + length);
  if (!isScalarBoundary(before, prefixLength) || !isScalarBoundary(before, suffixStart)) {
    return std::nullopt;
  }
  const std::u16string_view prefix = std::u16string_view(before).substr(0, prefixLength);
  const std::u16string_view suffix = std::u16string_view(before).substr(suffixStart);
  if (after.size() < prefix.size() + suffix.size()) {
    return std::nullopt;
  }
  if (!std::u16string_view(after).starts_with(prefix) ||
      !std::u16string_view(after).ends_with(suffix)) {
    return std::nullopt;
  }
  const std::size_t inserted = after.size() - prefix.size() - suffix.size();
  if (inserted == 0 && length == 0) {
    return std::nullopt;
  }
  // Both ends fall on scalar boundaries of `updated`: it is valid text that agrees with the
  // original's whole scalars before and after the insertion.
  return TranscriptTextChange{
      originalSelection,
      {location, static_cast<std::int64_t>(inserted)},
      text::utf8FromUtf16(std::u16string_view(after).substr(prefix.size(), inserted))};
}

void TranscriptCaptureCoordinator::startSession(lumaro::Uuid sessionID, lumaro::Date startedAt,
                                                UsageEventSource source) {
  settleExistingSessionBeforeNextStart();
  if (!isEnabled()) {
    lumaro::writeLog("TRANSCRIPT CAPTURE skipped reason=feature_disabled");
    return;
  }
  const std::uint64_t generation = ++generation_;
  PendingSession pending{
      sessionID,
      generation,
      startedAt,
      source,
      lumaro::saturatingAdd(clock_.uptime(), lumaro::fromSeconds(timing_.initialSnapshotTimeout)),
      std::nullopt};
  std::optional<TranscriptCaptureSnapshot> snapshot = readSnapshot();
  if (generation != generation_) {
    return;  // the reading started or cancelled another session
  }
  if (snapshot && snapshot->isSafeEditableDestination) {
    activate(pending, std::move(*snapshot), false);
  } else if (snapshot) {
    lumaro::writeLog("TRANSCRIPT CAPTURE skipped reason=unsafe_destination");
  } else {
    pendingSession_ = pending;
    lumaro::writeLog("TRANSCRIPT CAPTURE waiting reason=initial_focus_unavailable");
    scheduleInitialSnapshotRetry(generation);
  }
}

void TranscriptCaptureCoordinator::finishSession(lumaro::Date endedAt) {
  if (pendingSession_ && !pendingSession_->endedAt) {
    pendingSession_->endedAt = endedAt;
    return;
  }
  if (!isEnabled()) {
    return;
  }
  if (activeSession_ && !activeSession_->endedAt) {
    activeSession_->endedAt = endedAt;
    scheduleFinishedSession(activeSession_->generation);
  }
}

void TranscriptCaptureCoordinator::cancel(std::string_view reason) {
  const bool hadSession = pendingSession_ || activeSession_;
  clearState();
  if (hadSession) {
    lumaro::writeLog("TRANSCRIPT CAPTURE canceled reason=" + std::string(reason));
  }
}

void TranscriptCaptureCoordinator::settleExistingSessionBeforeNextStart() {
  if (pendingSession_) {
    cancel("superseded_during_initial_focus");
    return;
  }
  if (!activeSession_) {
    return;
  }
  if (!activeSession_->endedAt) {
    cancel("superseded_before_finish");
    return;
  }
  if (activeSession_->acceptedChange) {
    complete("next_session");
    return;
  }
  // One last reading, taken as it is: no stability, no comparison with the starting text.
  const std::uint64_t generation = activeSession_->generation;
  const std::optional<TranscriptCaptureSnapshot> snapshot = readSnapshot();
  if (!isActive(generation)) {
    return;
  }
  const TranscriptCaptureSnapshot& target = activeSession_->target;
  if (snapshot && snapshot->isSafeEditableDestination &&
      snapshot->focusIdentity == target.focusIdentity &&
      snapshot->bundleIdentifier == target.bundleIdentifier) {
    if (auto change = acceptableChange(*activeSession_, snapshot->text)) {
      activeSession_->acceptedChange = std::move(change);
      complete("next_session_snapshot");
      return;
    }
  }
  cancel("superseded_without_text_change");
}

void TranscriptCaptureCoordinator::scheduleInitialSnapshotRetry(std::uint64_t generation) {
  later(initialSnapshotTimer_, timing_.pollInterval,
        [this, generation] { retryInitialSnapshot(generation); });
}

void TranscriptCaptureCoordinator::retryInitialSnapshot(std::uint64_t generation) {
  if (!pendingSession_ || pendingSession_->generation != generation) {
    return;
  }
  if (!isEnabled()) {
    cancel("feature_disabled_during_initial_focus");
    return;
  }
  std::optional<TranscriptCaptureSnapshot> snapshot = readSnapshot();
  if (!pendingSession_ || pendingSession_->generation != generation) {
    return;
  }
  if (snapshot && snapshot->isSafeEditableDestination) {
    activate(*pendingSession_, std::move(*snapshot), true);
  } else if (snapshot) {
    clearState();
    lumaro::writeLog("TRANSCRIPT CAPTURE skipped reason=unsafe_destination");
  } else if (clock_.uptime() < pendingSession_->snapshotDeadline) {
    scheduleInitialSnapshotRetry(generation);
  } else {
    clearState();
    lumaro::writeLog("TRANSCRIPT CAPTURE skipped reason=initial_focus_unavailable");
  }
}

void TranscriptCaptureCoordinator::activate(const PendingSession& pending,
                                            TranscriptCaptureSnapshot target,
                                            bool recoveredAfterRetry) {
  initialSnapshotTimer_.cancel();
  ActiveSession session;
  session.id = pending.id;
  session.generation = pending.generation;
  session.startedAt = pending.startedAt;
  session.source = pending.source;
  session.target = std::move(target);
  session.endedAt = pending.endedAt;
  pendingSession_.reset();
  activeSession_ = std::move(session);
  lumaro::writeLog("TRANSCRIPT CAPTURE target_ready retry=" + retryText(recoveredAfterRetry));
  if (activeSession_->endedAt) {
    scheduleFinishedSession(activeSession_->generation);
  }
}

void TranscriptCaptureCoordinator::scheduleFinishedSession(std::uint64_t generation) {
  later(timeoutTimer_, timing_.totalTimeout, [this, generation] {
    if (isActive(generation)) {
      endWith("timeout");
    }
  });
  poll(generation);
}

void TranscriptCaptureCoordinator::schedulePoll(std::uint64_t generation) {
  later(pollTimer_, timing_.pollInterval, [this, generation] { poll(generation); });
}

void TranscriptCaptureCoordinator::poll(std::uint64_t generation) {
  if (!isActive(generation)) {
    return;
  }
  if (!isEnabled()) {
    cancel("feature_disabled_during_poll");
    return;
  }
  if (!activeSession_->endedAt) {
    return;
  }
  const std::optional<TranscriptCaptureSnapshot> snapshot = readSnapshot();
  if (!isActive(generation)) {
    return;
  }
  ActiveSession& session = *activeSession_;
  if (!snapshot) {
    if (!session.loggedSnapshotUnavailableAfterFinish) {
      session.loggedSnapshotUnavailableAfterFinish = true;
      lumaro::writeLog(
          "TRANSCRIPT CAPTURE waiting reason=snapshot_unavailable_after_finish retry_ms=" +
          std::to_string(std::llround(timing_.pollInterval * 1000)));
    }
    schedulePoll(generation);
    return;
  }
  if (!snapshot->isSafeEditableDestination) {
    endWith("destination_became_unsafe");
    return;
  }
  if (snapshot->focusIdentity != session.target.focusIdentity ||
      snapshot->bundleIdentifier != session.target.bundleIdentifier) {
    endWith("destination_changed");
    return;
  }
  if (snapshot->text == session.target.text) {
    if (snapshot->text.empty() && session.acceptedChange) {
      complete("destination_cleared");
      return;
    }
    session.stableText.reset();
    session.stableSince.reset();
    session.acceptedChange.reset();
    schedulePoll(generation);
    return;
  }
  if (auto change = acceptableChange(session, snapshot->text)) {
    if (session.stableText != snapshot->text) {
      session.stableText = snapshot->text;
      session.stableSince = clock_.uptime();
      session.acceptedChange = std::move(change);
      schedulePoll(generation);
      return;
    }
    const lumaro::platform::text::Utf16Range end = session.acceptedChange->newRange;
    const bool stable =
        session.stableSince &&
        clock_.uptime() - *session.stableSince >= lumaro::fromSeconds(timing_.stableDuration) &&
        snapshot->selection.length == 0 &&
        snapshot->selection.location == end.location + end.length;
    if (stable) {
      complete("stable");
    } else {
      schedulePoll(generation);
    }
    return;
  }
  if (snapshot->text.empty()) {
    if (session.acceptedChange) {
      complete("destination_cleared");
    } else {
      cancel("discontinuous_after_finish");
    }
    return;
  }
  endWith("discontinuous_after_finish");
}

std::optional<TranscriptTextChange> TranscriptCaptureCoordinator::acceptableChange(
    const ActiveSession& session, std::string_view updatedText) const {
  const TranscriptCaptureSnapshot& target = session.target;
  std::optional<TranscriptTextChange> change =
      continuousChange(target.text, updatedText, target.selection);
  if (!change || change->oldRange != target.selection || change->newText.empty() ||
      text::characterCount(change->newText) > kMaximumTranscriptCharacters) {
    return std::nullopt;
  }
  return change;
}

void TranscriptCaptureCoordinator::endWith(std::string_view reason) {
  if (activeSession_ && activeSession_->acceptedChange) {
    complete(reason);
  } else {
    cancel(reason);
  }
}

void TranscriptCaptureCoordinator::complete(std::string_view reason) {
  if (!activeSession_ || !activeSession_->endedAt || !activeSession_->acceptedChange ||
      activeSession_->acceptedChange->newText.empty()) {
    cancel("missing_accepted_change");
    return;
  }
  const ActiveSession& session = *activeSession_;
  CapturedTranscript transcript{session.id,
                                session.startedAt,
                                *session.endedAt,
                                session.target.applicationName,
                                session.target.bundleIdentifier,
                                session.source,
                                session.acceptedChange->newText};
  clearState();
  // The bundle identifier comes from whatever window had the focus: only a safe token is logged.
  lumaro::writeLog("TRANSCRIPT CAPTURE saved reason=" + std::string(reason) +
                   " bundle=" + logtext::stableToken(transcript.bundleIdentifier) +
                   " characters=" + std::to_string(text::characterCount(transcript.text)));
  if (onCapture_) {
    onCapture_(std::move(transcript));
  }
}

void TranscriptCaptureCoordinator::clearState() {
  ++generation_;
  for (lumaro::TimerSlot* timer : {&initialSnapshotTimer_, &pollTimer_, &timeoutTimer_}) {
    timer->cancel();
  }
  pendingSession_.reset();
  activeSession_.reset();
}

void TranscriptCaptureCoordinator::later(lumaro::TimerSlot& timer, double delay,
                                         std::function<void()> operation) {
  // The slots are the coordinator's own and cancel with it.
  timer.replace(mainQueue_.postAfter(voiceFnTapDelay(delay), std::move(operation)));
}

std::optional<TranscriptCaptureSnapshot> TranscriptCaptureCoordinator::readSnapshot() const {
  return snapshot_ ? snapshot_() : std::nullopt;
}

}  // namespace kestrune
