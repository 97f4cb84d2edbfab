#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"
#include "Platform/text/Utf16.h"

namespace kestrune {

namespace text = lumaro::platform::text;

VoiceTargetActivityMonitor::VoiceTargetActivityMonitor(double pollInterval,
                                                       lumaro::MainQueue& mainQueue,
                                                       SnapshotSource snapshot,
                                                       InterruptionHandler onInterruption)
    : pollInterval_(voiceFnTapDelay(pollInterval)),
      mainQueue_(mainQueue),
      snapshot_(std::move(snapshot)),
      onInterruption_(std::move(onInterruption)) {}

VoiceTargetActivityMonitor::~VoiceTargetActivityMonitor() {
  pollTimer_.cancel();
}

void VoiceTargetActivityMonitor::start() {
  stop();
  std::optional<TranscriptCaptureSnapshot> initial = snapshot_ ? snapshot_() : std::nullopt;
  if (!initial || !initial->isSafeEditableDestination) {
    lumaro::writeLog("VOICE TARGET MONITOR skipped reason=initial_target_unavailable");
    return;
  }
  baseline_ = initial;
  previous_ = std::move(initial);
  isRunning_ = true;
  lumaro::writeLog("VOICE TARGET MONITOR started");
  schedulePoll();
}

void VoiceTargetActivityMonitor::stop() {
  if (!isRunning_) {
    return;
  }
  pollTimer_.cancel();
  baseline_.reset();
  previous_.reset();
  isRunning_ = false;
  lumaro::writeLog("VOICE TARGET MONITOR stopped");
}

bool VoiceTargetActivityMonitor::isSelectedTextDeletion(const TranscriptCaptureSnapshot& from,
                                                        const TranscriptCaptureSnapshot& to) {
  if (from.focusIdentity != to.focusIdentity || from.bundleIdentifier != to.bundleIdentifier) {
    return false;
  }
  if (from.selection.length <= 0 || to.selection.length != 0) {
    return false;
  }
  if (from.selection.location != to.selection.location) {
    return false;
  }
  // Also refuses a negative location or a range past the end of the text.
  const std::optional<std::string> remaining = text::removingUtf16Range(from.text, from.selection);
  return remaining && *remaining == to.text;
}

void VoiceTargetActivityMonitor::schedulePoll() {
  pollTimer_.replace(mainQueue_.postAfter(pollInterval_, [this] { poll(); }));
}

void VoiceTargetActivityMonitor::poll() {
  if (!isRunning_) {
    return;
  }
  std::optional<TranscriptCaptureSnapshot> current = snapshot_ ? snapshot_() : std::nullopt;
  if (!isRunning_) {
    return;  // stopped while reading
  }
  if (!current) {
    schedulePoll();  // unreadable this time: decide nothing, keep the last accepted snapshot
    return;
  }
  if (current->focusIdentity != baseline_->focusIdentity ||
      current->bundleIdentifier != baseline_->bundleIdentifier ||
      !current->isSafeEditableDestination) {
    interrupt(VoiceTargetActivityInterruption::targetChanged);
    return;
  }
  if (isSelectedTextDeletion(*previous_, *current)) {
    interrupt(VoiceTargetActivityInterruption::selectedTextDeleted);
    return;
  }
  previous_ = std::move(current);
  schedulePoll();
}

void VoiceTargetActivityMonitor::interrupt(VoiceTargetActivityInterruption reason) {
  if (!isRunning_) {
    return;
  }
  stop();
  lumaro::writeLog("VOICE TARGET MONITOR interrupted reason=" + std::string(lumaro::toRaw(reason)));
  if (onInterruption_) {
    onInterruption_(reason);
  }
}

}  // namespace kestrune
