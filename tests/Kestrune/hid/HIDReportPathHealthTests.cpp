#include "Kestrune/hid/HIDReportPathHealth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

using Path = HIDReportCallbackPath;
namespace ev = hid_path_event;

constexpr std::uint64_t kPathSecond = 1'000'000'000ULL;

struct PathTimedEvent {
  std::uint64_t seconds = 0;
  HIDReportPathHealthEvent event;
  friend bool operator==(const PathTimedEvent&, const PathTimedEvent&) = default;
};

// One manager report a second, from `from` up to and including `to` seconds.
std::vector<PathTimedEvent> managerEverySecond(HIDReportPathHealth& health, std::uint64_t from,
                                               std::uint64_t to, bool recoveryEnabled) {
  std::vector<PathTimedEvent> seen;
  for (std::uint64_t second = from; second <= to; ++second) {
    for (auto& event : health.record(Path::manager, false, second * kPathSecond, recoveryEnabled)) {
      seen.push_back({second, std::move(event)});
    }
  }
  return seen;
}

HIDReportPathHealthEvent managerWindow(std::int64_t reports) {
  return ev::Window{{10'000, 0, reports, 0, reports}};
}

TEST(HIDReportPathHealthTests, ManagerOnlyTrafficFallsBackThenAsksForOneRecoveryAMinute) {
  HIDReportPathHealth health;
  const auto seen = managerEverySecond(health, 0, 80, true);
  const std::vector<PathTimedEvent> expected{
      {0, ev::ManagerFallback{}},
      {10, managerWindow(11)},
      {20, managerWindow(10)},
      {20, ev::RecoveryCandidate{1, 10}},
      {30, managerWindow(10)},
      {40, managerWindow(10)},
      {50, managerWindow(10)},
      {60, managerWindow(10)},
      {70, managerWindow(10)},
      {80, managerWindow(10)},
      {80, ev::RecoveryCandidate{2, 10}},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(health.recoveryAttempts, 2);
}

TEST(HIDReportPathHealthTests, ThreeCandidatesThenOneExhaustionThenSilence) {
  HIDReportPathHealth health;
  std::vector<PathTimedEvent> recoveries;
  for (auto& seen : managerEverySecond(health, 0, 400, true)) {
    if (!std::holds_alternative<ev::Window>(seen.event)) {
      recoveries.push_back(std::move(seen));
    }
  }
  const std::vector<PathTimedEvent> expected{
      {0, ev::ManagerFallback{}},         {20, ev::RecoveryCandidate{1, 10}},
      {80, ev::RecoveryCandidate{2, 10}}, {140, ev::RecoveryCandidate{3, 10}},
      {200, ev::RecoveryExhausted{3}},
  };
  EXPECT_EQ(recoveries, expected);
}

TEST(HIDReportPathHealthTests, WithoutRecoveryNoCandidateAndNoAttemptButTheSpacingHolds) {
  HIDReportPathHealth health;
  for (const auto& seen : managerEverySecond(health, 0, 200, false)) {
    EXPECT_FALSE(std::holds_alternative<ev::RecoveryCandidate>(seen.event)) << seen.seconds;
    EXPECT_FALSE(std::holds_alternative<ev::RecoveryExhausted>(seen.event)) << seen.seconds;
  }
  EXPECT_EQ(health.recoveryAttempts, 0);
  // The last decision fell on the minute grid that the candidates would have used.
  EXPECT_EQ(health.lastRecoveryNanoseconds, 200 * kPathSecond);
}

TEST(HIDReportPathHealthTests, InterleavedPathsConfirmTheDeviceOnceAndNeverFallBack) {
  HIDReportPathHealth health;
  std::vector<PathTimedEvent> seen;
  for (std::uint64_t second = 0; second <= 20; ++second) {
    const std::uint64_t now = second * kPathSecond;
    for (auto& event : health.record(Path::device, false, now, true)) {
      seen.push_back({second, std::move(event)});
    }
    for (auto& event : health.record(Path::manager, true, now + 1'000'000, true)) {
      seen.push_back({second, std::move(event)});
    }
  }
  const std::vector<PathTimedEvent> expected{
      {0, ev::DeviceDeliveryConfirmed{}},
      // Each device report on the ten-second mark closes the window; its twin counts in the next.
      {10, ev::Window{{10'000, 11, 10, 10, 0}}},
      {20, ev::Window{{10'000, 10, 10, 10, 0}}},
  };
  EXPECT_EQ(seen, expected);
}

TEST(HIDReportPathHealthTests, DeviceReportAfterFallbackRecoversWithoutConfirming) {
  HIDReportPathHealth health;
  EXPECT_EQ(health.record(Path::manager, false, 0, true),
            std::vector<HIDReportPathHealthEvent>{ev::ManagerFallback{}});
  EXPECT_EQ(health.record(Path::device, false, kPathSecond, true),
            std::vector<HIDReportPathHealthEvent>{ev::DeviceDeliveryRecovered{}});
  EXPECT_TRUE(health.didLogDeviceDeliveryConfirmed);
  // A manager report within 2 s of the device's is no fallback; one later is.
  EXPECT_TRUE(health.record(Path::manager, false, 3 * kPathSecond, true).empty());
  EXPECT_EQ(health.record(Path::manager, false, 3 * kPathSecond + 1, true),
            std::vector<HIDReportPathHealthEvent>{ev::ManagerFallback{}});
  EXPECT_EQ(health.record(Path::device, false, 4 * kPathSecond, true),
            std::vector<HIDReportPathHealthEvent>{ev::DeviceDeliveryRecovered{}});
}

TEST(HIDReportPathHealthTests, SilenceLongerThanAWindowRestartsItInsteadOfClosingIt) {
  HIDReportPathHealth health;
  health.record(Path::device, false, 0, true);
  // Exactly 10 s later the window closes.
  const HIDReportPathWindow closed{10'000, 2, 0, 0, 0};
  EXPECT_EQ(health.record(Path::device, false, 10 * kPathSecond, true),
            std::vector<HIDReportPathHealthEvent>{ev::Window{closed}});
  // 10 s + 1 ns after that the window starts afresh, nothing closes.
  const std::uint64_t later = 20 * kPathSecond + 1;
  EXPECT_TRUE(health.record(Path::manager, true, later, true).empty());
  EXPECT_EQ(health.windowStartNanoseconds, later);
  EXPECT_EQ(health.managerReports, 1);
  EXPECT_EQ(health.duplicateReports, 1);
  EXPECT_EQ(health.deviceReports, 0);
}

TEST(HIDReportPathHealthTests, SimulatedReportsAndClocksGoingBackChangeLittle) {
  HIDReportPathHealth health;
  EXPECT_TRUE(health.record(Path::simulated, false, 5, true).empty());
  EXPECT_EQ(health, HIDReportPathHealth{});
  health.record(Path::device, false, 20 * kPathSecond, true);
  // An earlier instant neither restarts nor closes the window.
  EXPECT_TRUE(health.record(Path::device, false, kPathSecond, true).empty());
  EXPECT_EQ(health.windowStartNanoseconds, 20 * kPathSecond);
  EXPECT_EQ(health.deviceReports, 2);
}

}  // namespace
}  // namespace kestrune
