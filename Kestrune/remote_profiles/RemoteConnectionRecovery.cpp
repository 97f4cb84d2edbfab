#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"

#include <algorithm>
#include <string>

namespace kestrune {

using RecoveryStatus = RemoteConnectionRecoveryStatus;

LocalizedMessage message(RemoteConnectionRecoveryStatus status) {
  return {"connection.history.status." + std::string(lumaro::toRaw(status)), {}};
}

bool RemoteConnectionRecovery::begin(bool manual, lumaro::MonotonicTime now) {
  if (status_ == RecoveryStatus::recovering || status_ == RecoveryStatus::ready) {
    return false;
  }
  lumaro::Duration window = kAutomaticWindow;
  if (manual) {
    if (lastManualCompletion_ && now - *lastManualCompletion_ < kManualCooldown) {
      return false;
    }
    window = kManualWindow;
  } else if (status_ != RecoveryStatus::waiting) {
    return false;
  }
  isManual_ = manual;
  attemptCount_ = 0;
  ++generation_;
  deadline_ = now + window;
  status_ = RecoveryStatus::recovering;
  return true;
}

bool RemoteConnectionRecovery::claimAttempt(lumaro::MonotonicTime now) {
  if (status_ != RecoveryStatus::recovering) {
    return false;
  }
  std::erase_if(automaticAttempts_,
                [&](lumaro::MonotonicTime at) { return now - at >= kAttemptBudgetWindow; });
  if (windowOpen(now)) {
    if (isManual_) {
      if (attemptCount_ < kManualAttempts) {
        ++attemptCount_;
        return true;
      }
    } else if (attemptCount_ < kAutomaticAttempts && automaticAttempts_.size() < kAttemptBudget) {
      ++attemptCount_;
      automaticAttempts_.push_back(now);
      return true;
    }
  }
  finish(now, false);
  return false;
}

std::optional<lumaro::Duration> RemoteConnectionRecovery::retryDelay(lumaro::MonotonicTime now) {
  if (status_ != RecoveryStatus::recovering) {
    return std::nullopt;
  }
  const lumaro::Duration candidate = attemptCount_ == 1 ? kFirstRetryDelay : kLaterRetryDelay;
  if (!isManual_ && attemptCount_ < kAutomaticAttempts &&
      automaticAttempts_.size() < kAttemptBudget && windowOpen(now + candidate)) {
    return candidate;
  }
  finish(now, false);
  return std::nullopt;
}

bool RemoteConnectionRecovery::connected(lumaro::MonotonicTime now) {
  if (status_ == RecoveryStatus::recovering && windowOpen(now)) {
    if (isManual_) {
      lastManualCompletion_ = now;
    }
    readyAt_ = now;
    needsResume_ = false;
    status_ = RecoveryStatus::ready;
    return true;
  }
  finish(now, false);
  return false;
}

void RemoteConnectionRecovery::disconnected(lumaro::MonotonicTime now) {
  if (status_ != RecoveryStatus::ready) {
    return;
  }
  needsResume_ = false;
  if (!readyAt_ || now - *readyAt_ < kStableLink) {
    // The link did not last: the earlier window goes on as it was.
    status_ = RecoveryStatus::recovering;
  } else {
    status_ = RecoveryStatus::waiting;
    begin(false, now);
  }
  readyAt_.reset();
}

void RemoteConnectionRecovery::finish(lumaro::MonotonicTime now, bool cancelled) {
  if (status_ != RecoveryStatus::recovering) {
    return;
  }
  if (isManual_) {
    lastManualCompletion_ = now;
  }
  if (cancelled) {
    status_ = RecoveryStatus::cancelled;
  } else {
    status_ = isManual_ ? RecoveryStatus::notFound : RecoveryStatus::paused;
  }
}

}  // namespace kestrune
