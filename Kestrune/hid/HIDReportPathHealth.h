#pragma once

// The health of a remote's two report paths: its own device callback and the HID manager's.
// Counts both in ten-second windows, says when the device path is confirmed, when the monitor
// lives on the manager path alone and when the device path comes back, and after two windows
// in a row with manager reports only asks for the device callback to be registered anew, at
// most once a minute and three times in all. A value: the one thread that delivers reports
// owns it; it takes the instant as an argument and keeps no timer.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Kestrune/hid/HIDReportDeduplicationCache.h"

namespace kestrune {

struct HIDReportPathWindow {
  std::int64_t windowMilliseconds = 0;
  std::int64_t deviceReports = 0;
  std::int64_t managerReports = 0;
  std::int64_t duplicateReports = 0;
  std::int64_t fallbackReports = 0;

  friend bool operator==(const HIDReportPathWindow&, const HIDReportPathWindow&) = default;
};

namespace hid_path_event {
struct Window {
  HIDReportPathWindow window;
  friend bool operator==(const Window&, const Window&) = default;
};
struct RecoveryCandidate {
  std::int64_t attempt = 0;
  std::int64_t managerReports = 0;
  friend bool operator==(const RecoveryCandidate&, const RecoveryCandidate&) = default;
};
struct RecoveryExhausted {
  std::int64_t attempts = 0;
  friend bool operator==(const RecoveryExhausted&, const RecoveryExhausted&) = default;
};
struct DeviceDeliveryConfirmed {
  friend bool operator==(const DeviceDeliveryConfirmed&, const DeviceDeliveryConfirmed&) = default;
};
struct DeviceDeliveryRecovered {
  friend bool operator==(const DeviceDeliveryRecovered&, const DeviceDeliveryRecovered&) = default;
};
struct ManagerFallback {
  friend bool operator==(const ManagerFallback&, const ManagerFallback&) = default;
};
}  // namespace hid_path_event

using HIDReportPathHealthEvent =
    std::variant<hid_path_event::Window, hid_path_event::RecoveryCandidate,
                 hid_path_event::RecoveryExhausted, hid_path_event::DeviceDeliveryConfirmed,
                 hid_path_event::DeviceDeliveryRecovered, hid_path_event::ManagerFallback>;

struct HIDReportPathHealth {
  static constexpr std::uint64_t kWindowNanoseconds = 10'000'000'000ULL;
  // A manager report with no device report this recent is one the device path missed.
  static constexpr std::uint64_t kDeviceFreshNanoseconds = 2'000'000'000ULL;
  static constexpr std::uint64_t kRecoverySpacingNanoseconds = 60'000'000'000ULL;
  static constexpr std::int64_t kMaximumRecoveryAttempts = 3;

  std::optional<std::uint64_t> windowStartNanoseconds;
  std::optional<std::uint64_t> lastReportNanoseconds;
  std::optional<std::uint64_t> lastDeviceReportNanoseconds;
  std::int64_t deviceReports = 0;
  std::int64_t managerReports = 0;
  std::int64_t duplicateReports = 0;
  std::int64_t fallbackReports = 0;
  std::int64_t consecutiveManagerOnlyWindows = 0;
  bool didLogDeviceDeliveryConfirmed = false;
  bool didLogManagerFallback = false;
  std::optional<std::uint64_t> lastRecoveryNanoseconds;
  std::int64_t recoveryAttempts = 0;
  bool didLogRecoveryExhausted = false;

  // Counts one report of either path (a simulated one counts nothing); the events it gives, in
  // order. Without recovery the spacing still applies but no attempt is counted.
  std::vector<HIDReportPathHealthEvent> record(HIDReportCallbackPath path, bool duplicate,
                                               std::uint64_t nowNanoseconds, bool recoveryEnabled);
  // Closes the window when ten seconds have passed since it began.
  std::vector<HIDReportPathHealthEvent> recordWindowIfNeeded(std::uint64_t nowNanoseconds,
                                                             bool recoveryEnabled);
  std::vector<HIDReportPathHealthEvent> requestRecovery(std::uint64_t nowNanoseconds,
                                                        std::int64_t managerReports,
                                                        bool recoveryEnabled);

  friend bool operator==(const HIDReportPathHealth&, const HIDReportPathHealth&) = default;

 private:
  void startWindow(std::uint64_t nowNanoseconds);
};

}  // namespace kestrune
