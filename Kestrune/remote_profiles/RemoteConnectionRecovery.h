#pragma once

// The reconnection budget of one remembered remote: whether a recovery may start, how long it
// may run, how many connection attempts it may make, how long to wait between them and in which
// status it ends. It does no Bluetooth work, owns no timer and reads no clock: its driver (the
// remote's Bluetooth bridge) passes the current uptime to every call. Main queue only; the
// coordinator's table and the bridge share one instance.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Kestrune/localization/LocalizedMessage.h"

namespace kestrune {

enum class RemoteConnectionRecoveryStatus {
  waiting,
  recovering,
  ready,
  paused,
  cancelled,
  notFound
};

// "connection.history.status." followed by the raw value, without arguments.
LocalizedMessage message(RemoteConnectionRecoveryStatus status);

class RemoteConnectionRecovery final {
 public:
  static constexpr lumaro::Duration kManualWindow = std::chrono::seconds(30);
  static constexpr lumaro::Duration kAutomaticWindow = std::chrono::seconds(60);
  static constexpr lumaro::Duration kManualCooldown = std::chrono::seconds(5);
  static constexpr int kManualAttempts = 1;
  static constexpr int kAutomaticAttempts = 3;
  static constexpr lumaro::Duration kAttemptBudgetWindow = std::chrono::seconds(600);
  static constexpr std::size_t kAttemptBudget = 6;
  static constexpr lumaro::Duration kFirstRetryDelay = std::chrono::seconds(3);
  static constexpr lumaro::Duration kLaterRetryDelay = std::chrono::seconds(10);
  static constexpr lumaro::Duration kStableLink = std::chrono::seconds(30);

  RemoteConnectionRecovery() = default;
  RemoteConnectionRecovery(const RemoteConnectionRecovery&) = delete;
  RemoteConnectionRecovery& operator=(const RemoteConnectionRecovery&) = delete;

  // Opens a recovery window when the policy allows it: manual from any ended state once 5 s
  // have passed since the last manual recovery ended, automatic only from `waiting`.
  bool begin(bool manual, lumaro::MonotonicTime now);
  // Permission for one connection attempt now; a refusal inside an open window ends it.
  bool claimAttempt(lumaro::MonotonicTime now);
  // How long to wait before the next attempt after a failed one; absent when no further attempt
  // is allowed (the recovery is then ended) or no recovery is open.
  std::optional<lumaro::Duration> retryDelay(lumaro::MonotonicTime now);
  // The link came back; true when that ends the recovery successfully (inside the window).
  bool connected(lumaro::MonotonicTime now);
  // A ready link was lost: the old window goes on when the link was ready for under 30 s,
  // otherwise a new automatic recovery begins.
  void disconnected(lumaro::MonotonicTime now);
  // Ends the open recovery as cancelled or as failed.
  void finish(lumaro::MonotonicTime now, bool cancelled);

  RemoteConnectionRecoveryStatus status() const { return status_; }
  std::optional<lumaro::MonotonicTime> deadline() const { return deadline_; }
  int attemptCount() const { return attemptCount_; }
  std::uint64_t generation() const { return generation_; }
  bool isManual() const { return isManual_; }
  const std::vector<lumaro::MonotonicTime>& automaticAttempts() const { return automaticAttempts_; }
  std::optional<lumaro::MonotonicTime> readyAt() const { return readyAt_; }
  std::optional<lumaro::MonotonicTime> lastManualCompletion() const {
    return lastManualCompletion_;
  }
  // Set by the driver when a ready link was lost while the system was suspended; cleared by
  // connected() and disconnected().
  bool needsResume() const { return needsResume_; }
  void setNeedsResume(bool needsResume) { needsResume_ = needsResume; }

 private:
  bool windowOpen(lumaro::MonotonicTime now) const { return deadline_ && now < *deadline_; }

  RemoteConnectionRecoveryStatus status_ = RemoteConnectionRecoveryStatus::waiting;
  std::optional<lumaro::MonotonicTime> deadline_;
  int attemptCount_ = 0;
  std::uint64_t generation_ = 0;
  bool isManual_ = false;
  std::vector<lumaro::MonotonicTime> automaticAttempts_;
  std::optional<lumaro::MonotonicTime> readyAt_;
  std::optional<lumaro::MonotonicTime> lastManualCompletion_;
  bool needsResume_ = false;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteConnectionRecoveryStatus> {
  using S = kestrune::RemoteConnectionRecoveryStatus;
  static constexpr std::array entries{
      std::pair{S::waiting, std::string_view("waiting")},
      std::pair{S::recovering, std::string_view("recovering")},
      std::pair{S::ready, std::string_view("ready")},
      std::pair{S::paused, std::string_view("paused")},
      std::pair{S::cancelled, std::string_view("cancelled")},
      std::pair{S::notFound, std::string_view("not_found")},
  };
};
