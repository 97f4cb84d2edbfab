#pragma once

// Recovers the text a voice tool typed into the focused field during a voice session. At the
// start it reads the field (retrying for a while when none is readable); after the end it polls
// the field, works out the text inserted in place of the starting selection, and hands it over
// once it has stayed unchanged long enough with the caret behind it, or when the field changes
// away, empties or the wait runs out. Every outcome is logged with its reason. The coordinator
// of the application owns one. Main queue only: calls, retries, polls and the time-out run
// there, and late timers of an earlier session do nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/TranscriptCaptureSnapshot.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class TranscriptCaptureCoordinator final {
 public:
  // Seconds.
  struct Timing {
    double initialSnapshotTimeout = 1.25;  // how long a missing starting field is retried
    double pollInterval = 0.125;           // the period of those retries and of the polls
    double stableDuration = 0.9;           // how long the inserted text must stay unchanged
    double totalTimeout = 8.0;             // the longest wait after the session ended
  };

  // The longest transcript accepted, in user-perceived characters.
  static constexpr std::size_t kMaximumTranscriptCharacters = 8000;

  // The focused field now; none when it cannot be read.
  using SnapshotSource = std::function<std::optional<TranscriptCaptureSnapshot>()>;

  // `isEnabled` tells whether capturing is switched on; the timers run on `mainQueue`; `clock`
  // gives the uptime; both outlive the coordinator. `onCapture` receives each saved transcript
  // after its line is logged. Lines go to lumaro::writeLog.
  TranscriptCaptureCoordinator(Timing timing, std::function<bool()> isEnabled,
                               lumaro::MainQueue& mainQueue, const lumaro::Clock& clock,
                               SnapshotSource snapshot,
                               std::function<void(CapturedTranscript)> onCapture);
  TranscriptCaptureCoordinator(const TranscriptCaptureCoordinator&) = delete;
  TranscriptCaptureCoordinator& operator=(const TranscriptCaptureCoordinator&) = delete;
  // Cancels the timers; logs nothing and hands nothing over.
  ~TranscriptCaptureCoordinator();

  // A voice session began: settles the previous capture, then reads the starting field.
  void startSession(lumaro::Uuid sessionID, lumaro::Date startedAt, UsageEventSource source);
  // The voice session ended: polling starts (once the starting field is known).
  void finishSession(lumaro::Date endedAt);
  // Drops whatever is being captured; logs the reason only when something was.
  void cancel(std::string_view reason);

  // The text inserted into `original` in place of its selection to give `updated`, in UTF-16
  // code units: none when the selection lies outside `original` or splits a surrogate pair,
  // when `updated` does not keep the text before and after the selection, or when nothing was
  // inserted in place of an empty selection.
  static std::optional<TranscriptTextChange> continuousChange(
      std::string_view original, std::string_view updated,
      lumaro::platform::text::Utf16Range originalSelection);

 private:
  // A session whose starting field is still being looked for.
  struct PendingSession {
    lumaro::Uuid id;
    std::uint64_t generation = 0;
    lumaro::Date startedAt;
    UsageEventSource source = UsageEventSource::unknown;
    lumaro::MonotonicTime snapshotDeadline{};
    std::optional<lumaro::Date> endedAt;
  };

  // A session with its starting field.
  struct ActiveSession {
    lumaro::Uuid id;
    std::uint64_t generation = 0;
    lumaro::Date startedAt;
    UsageEventSource source = UsageEventSource::unknown;
    TranscriptCaptureSnapshot target;
    std::optional<lumaro::Date> endedAt;  // polling runs only once it is set
    std::optional<std::string> stableText;
    std::optional<lumaro::MonotonicTime> stableSince;
    std::optional<TranscriptTextChange> acceptedChange;
    bool loggedSnapshotUnavailableAfterFinish = false;
  };

  void settleExistingSessionBeforeNextStart();
  void scheduleInitialSnapshotRetry(std::uint64_t generation);
  void retryInitialSnapshot(std::uint64_t generation);
  void activate(const PendingSession& pending, TranscriptCaptureSnapshot target,
                bool recoveredAfterRetry);
  void scheduleFinishedSession(std::uint64_t generation);
  void schedulePoll(std::uint64_t generation);
  void poll(std::uint64_t generation);
  // The change from the starting field to `text` when it may be kept as the transcript.
  std::optional<TranscriptTextChange> acceptableChange(const ActiveSession& session,
                                                       std::string_view text) const;
  // Completes with the reason when the session has an accepted change, else cancels with it.
  void endWith(std::string_view reason);
  void complete(std::string_view reason);
  void clearState();
  // Sets `timer` to run `operation` on the main queue after `delay` seconds, unless this
  // coordinator is gone by then.
  void later(lumaro::TimerSlot& timer, double delay, std::function<void()> operation);
  bool isEnabled() const { return isEnabled_ && isEnabled_(); }
  std::optional<TranscriptCaptureSnapshot> readSnapshot() const;
  bool isActive(std::uint64_t generation) const {
    return activeSession_ && activeSession_->generation == generation;
  }

  Timing timing_;
  std::function<bool()> isEnabled_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  SnapshotSource snapshot_;
  std::function<void(CapturedTranscript)> onCapture_;
  std::uint64_t generation_ = 0;
  std::optional<PendingSession> pendingSession_;
  std::optional<ActiveSession> activeSession_;
  lumaro::TimerSlot initialSnapshotTimer_;
  lumaro::TimerSlot pollTimer_;
  lumaro::TimerSlot timeoutTimer_;
};

}  // namespace kestrune
