#pragma once

// The reconnection budget of one remembered remote: whether a recovery may start, how long it
// may run, how many connection attempts it may make, how long to wait between them and in which
// status it ends. It does no Bluetooth work, owns no timer and reads no clock: its driver (the
// remote's Bluetooth bridge) passes the current time, in seconds of one monotonic clock, to
// every call. Main queue only; the coordinator's table and the bridge share one instance.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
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
  static constexpr double kManualWindow = 30;
  static constexpr double kAutomaticWindow = 60;
  static constexpr double kManualCooldown = 5;
  static constexpr int kManualAttempts = 1;
  static constexpr int kAutomaticAttempts = 3;
  static constexpr double kAttemptBudgetWindow = 600;
  static constexpr std::size_t kAttemptBudget = 6;
  static constexpr double kFirstRetryDelay = 3;
  static constexpr double kLaterRetryDelay = 10;
  static constexpr double kStableLink = 30;

  RemoteConnectionRecovery() = default;
  RemoteConnectionRecovery(const RemoteConnectionRecovery&) = delete;
  RemoteConnectionRecovery& operator=(const RemoteConnectionRecovery&) = delete;

  // Opens a recovery window when the policy allows it: manual from any ended state once 5 s
  // have passed since the last manual recovery ended, automatic only from `waiting`.
  bool begin(bool manual, double now);
  // Permission for one connection attempt now; a refusal inside an open window ends it.
  bool claimAttempt(double now);
  // Seconds to wait before the next attempt after a failed one; absent when no further attempt
  // is allowed (the recovery is then ended) or no recovery is open.
  std::optional<double> retryDelay(double now);
  // The link came back; true when that ends the recovery successfully (inside the window).
  bool connected(double now);
  // A ready link was lost: the old window goes on when the link was ready for under 30 s,
  // otherwise a new automatic recovery begins.
  void disconnected(double now);
  // Ends the open recovery as cancelled or as failed.
  void finish(double now, bool cancelled);

  RemoteConnectionRecoveryStatus status() const { return status_; }
  std::optional<double> deadline() const { return deadline_; }
  int attemptCount() const { return attemptCount_; }
  std::uint64_t generation() const { return generation_; }
  bool isManual() const { return isManual_; }
  const std::vector<double>& automaticAttempts() const { return automaticAttempts_; }
  std::optional<double> readyAt() const { return readyAt_; }
  std::optional<double> lastManualCompletion() const { return lastManualCompletion_; }
  // Set by the driver when a ready link was lost while the system was suspended; cleared by
  // connected() and disconnected().
  bool needsResume() const { return needsResume_; }
  void setNeedsResume(bool needsResume) { needsResume_ = needsResume; }

 private:
  bool windowOpen(double now) const { return deadline_ && now < *deadline_; }

  RemoteConnectionRecoveryStatus status_ = RemoteConnectionRecoveryStatus::waiting;
  std::optional<double> deadline_;
  int attemptCount_ = 0;
  std::uint64_t generation_ = 0;
  bool isManual_ = false;
  std::vector<double> automaticAttempts_;
  std::optional<double> readyAt_;
  std::optional<double> lastManualCompletion_;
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
