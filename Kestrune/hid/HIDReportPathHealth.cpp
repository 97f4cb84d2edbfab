#include "Kestrune/hid/HIDReportPathHealth.h"

namespace kestrune {

void HIDReportPathHealth::startWindow(std::uint64_t nowNanoseconds) {
  windowStartNanoseconds = nowNanoseconds;
  deviceReports = 0;
  managerReports = 0;
  duplicateReports = 0;
  fallbackReports = 0;
}

std::vector<HIDReportPathHealthEvent> HIDReportPathHealth::record(HIDReportCallbackPath path,
                                                                  bool duplicate, std::uint64_t now,
                                                                  bool recoveryEnabled) {
  std::vector<HIDReportPathHealthEvent> events;
  if (path == HIDReportCallbackPath::simulated) {
    return events;
  }
  // A silence longer than a window starts a fresh one without closing the old.
  if (lastReportNanoseconds && now >= *lastReportNanoseconds &&
      now - *lastReportNanoseconds > kWindowNanoseconds) {
    startWindow(now);
  }
  if (!windowStartNanoseconds) {
    windowStartNanoseconds = now;
  }
  lastReportNanoseconds = now;

  if (path == HIDReportCallbackPath::device) {
    ++deviceReports;
    lastDeviceReportNanoseconds = now;
    if (!didLogDeviceDeliveryConfirmed) {
      didLogDeviceDeliveryConfirmed = true;
      if (!didLogManagerFallback) {
        events.emplace_back(hid_path_event::DeviceDeliveryConfirmed{});
      }
    }
    if (didLogManagerFallback) {
      didLogManagerFallback = false;
      events.emplace_back(hid_path_event::DeviceDeliveryRecovered{});
    }
    if (duplicate) {
      ++duplicateReports;
    }
  } else {
    ++managerReports;
    if (duplicate) {
      ++duplicateReports;
    } else if (!lastDeviceReportNanoseconds || *lastDeviceReportNanoseconds > now ||
               now - *lastDeviceReportNanoseconds > kDeviceFreshNanoseconds) {
      ++fallbackReports;
      if (!didLogManagerFallback) {
        didLogManagerFallback = true;
        events.emplace_back(hid_path_event::ManagerFallback{});
      }
    }
  }

  auto closed = recordWindowIfNeeded(now, recoveryEnabled);
  events.insert(events.end(), closed.begin(), closed.end());
  return events;
}

std::vector<HIDReportPathHealthEvent> HIDReportPathHealth::recordWindowIfNeeded(
    std::uint64_t now, bool recoveryEnabled) {
  std::vector<HIDReportPathHealthEvent> events;
  if (!windowStartNanoseconds || now < *windowStartNanoseconds ||
      now - *windowStartNanoseconds < kWindowNanoseconds) {
    return events;
  }
  const HIDReportPathWindow window{
      .windowMilliseconds = static_cast<std::int64_t>((now - *windowStartNanoseconds) / 1'000'000),
      .deviceReports = deviceReports,
      .managerReports = managerReports,
      .duplicateReports = duplicateReports,
      .fallbackReports = fallbackReports};
  events.emplace_back(hid_path_event::Window{window});
  const bool managerOnly = window.managerReports >= 1 && window.deviceReports == 0;
  consecutiveManagerOnlyWindows = managerOnly ? consecutiveManagerOnlyWindows + 1 : 0;
  startWindow(now);
  if (managerOnly && consecutiveManagerOnlyWindows >= 2) {
    auto recovery = requestRecovery(now, window.managerReports, recoveryEnabled);
    events.insert(events.end(), recovery.begin(), recovery.end());
  }
  return events;
}

std::vector<HIDReportPathHealthEvent> HIDReportPathHealth::requestRecovery(
    std::uint64_t now, std::int64_t managerReportCount, bool recoveryEnabled) {
  std::vector<HIDReportPathHealthEvent> events;
  if (lastRecoveryNanoseconds && now >= *lastRecoveryNanoseconds &&
      now - *lastRecoveryNanoseconds < kRecoverySpacingNanoseconds) {
    return events;
  }
  if (recoveryAttempts >= kMaximumRecoveryAttempts) {
    if (!didLogRecoveryExhausted) {
      didLogRecoveryExhausted = true;
      events.emplace_back(hid_path_event::RecoveryExhausted{recoveryAttempts});
    }
    return events;
  }
  lastRecoveryNanoseconds = now;
  consecutiveManagerOnlyWindows = 0;
  if (!recoveryEnabled) {
    return events;
  }
  ++recoveryAttempts;
  events.emplace_back(hid_path_event::RecoveryCandidate{recoveryAttempts, managerReportCount});
  return events;
}

}  // namespace kestrune
