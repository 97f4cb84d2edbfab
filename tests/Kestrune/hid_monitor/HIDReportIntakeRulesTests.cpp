#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Foundation/Bytes.h"
#include "Kestrune/hid/HIDReportClock.h"
#include "Kestrune/hid/HIDReportDeduplicationCache.h"
#include "Kestrune/hid_monitor/HIDPrearmSession.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDReportRouting.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Platform/crypto/Sha256.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

namespace kestrune {
namespace {

constexpr std::uint64_t kIntakeMs = 1'000'000;

// A report of the given device identity, id and first byte; each a step of the table below.
struct DedupStep {
  std::uintptr_t device;
  std::uint32_t reportID;
  std::uint8_t firstByte;
  std::uint64_t atMilliseconds;
  bool dropped;
};

struct DedupCase {
  const char* name;
  std::vector<DedupStep> steps;
};

TEST(HIDReportDeduplicationCacheTest, DropsOnlyARepeatOfTheSameReportWithinTheWindow) {
  const std::uint64_t base = 10'000;
  const DedupCase cases[] = {
      {"same device, id and bytes 50 ms apart",
       {{1, 1, 0x80, base, false}, {1, 1, 0x80, base + 50, true}}},
      {"51 ms apart", {{1, 1, 0x80, base, false}, {1, 1, 0x80, base + 51, false}}},
      {"two devices", {{1, 1, 0x80, base, false}, {2, 1, 0x80, base, false}}},
      {"another report id", {{1, 1, 0x80, base, false}, {1, 2, 0x80, base, false}}},
      {"other bytes", {{1, 1, 0x80, base, false}, {1, 1, 0x81, base, false}}},
      {"a repeat 50 ms earlier than the first (clock went back)",
       {{1, 1, 0x80, base, false}, {1, 1, 0x80, base - 50, true}}},
      {"an entry more than 250 ms ahead is pruned, the new report kept",
       {{1, 1, 0x80, base + 251, false}, {1, 1, 0x80, base, false}, {1, 1, 0x80, base + 40, true}}},
      {"a repeat after 8 other reports is no longer known",
       {{1, 1, 0x80, base, false},
        {1, 1, 0x01, base + 1, false},
        {1, 1, 0x02, base + 2, false},
        {1, 1, 0x03, base + 3, false},
        {1, 1, 0x04, base + 4, false},
        {1, 1, 0x05, base + 5, false},
        {1, 1, 0x06, base + 6, false},
        {1, 1, 0x07, base + 7, false},
        {1, 1, 0x08, base + 8, false},
        {1, 1, 0x80, base + 40, false}}},
      {"a repeat after 7 other reports is still known",
       {{1, 1, 0x80, base, false},
        {1, 1, 0x01, base + 1, false},
        {1, 1, 0x02, base + 2, false},
        {1, 1, 0x03, base + 3, false},
        {1, 1, 0x04, base + 4, false},
        {1, 1, 0x05, base + 5, false},
        {1, 1, 0x06, base + 6, false},
        {1, 1, 0x07, base + 7, false},
        {1, 1, 0x80, base + 40, true}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    HIDReportDeduplicationCache cache;
    for (const auto& step : row.steps) {
      const HIDReportDeduplicationKey key{
          step.device, step.reportID, {step.firstByte, 0, 0, 0, 0, 0}};
      EXPECT_EQ(cache.shouldDrop(key, step.atMilliseconds * kIntakeMs), step.dropped)
          << "at " << step.atMilliseconds << " ms";
      EXPECT_LE(cache.entries.size(), HIDReportDeduplicationCache::kCapacity);
    }
  }
}

TEST(HIDReportDeduplicationCacheTest, ADroppedRepeatLeavesTheCacheAsItWas) {
  HIDReportDeduplicationCache cache;
  const HIDReportDeduplicationKey key{7, 1, {0x80, 0}};
  EXPECT_FALSE(cache.shouldDrop(key, 100 * kIntakeMs));
  const auto before = cache.entries;
  EXPECT_TRUE(cache.shouldDrop(key, 120 * kIntakeMs));
  EXPECT_EQ(cache.entries, before);
}

TEST(HIDReportDeduplicationCacheTest, PrunesEntriesFarAheadOfANewReport) {
  HIDReportDeduplicationCache cache;
  EXPECT_FALSE(cache.shouldDrop({7, 1, {0x80, 0}}, 1251 * kIntakeMs));
  EXPECT_FALSE(cache.shouldDrop({7, 1, {0x81, 0}}, 1250 * kIntakeMs));
  EXPECT_EQ(cache.entries.size(), 2U) << "250 ms ahead is kept";
  EXPECT_FALSE(cache.shouldDrop({7, 1, {0x82, 0}}, 1000 * kIntakeMs));
  ASSERT_EQ(cache.entries.size(), 2U);
  EXPECT_EQ(cache.entries.front().timestampNanoseconds, 1250 * kIntakeMs);
  EXPECT_EQ(cache.entries.back().timestampNanoseconds, 1000 * kIntakeMs);
}

TEST(HIDReportCallbackPathTest, LogNames) {
  EXPECT_EQ(lumaro::toRaw(HIDReportCallbackPath::manager), "manager");
  EXPECT_EQ(lumaro::toRaw(HIDReportCallbackPath::device), "device");
  EXPECT_EQ(lumaro::toRaw(HIDReportCallbackPath::simulated), "simulated");
}

TEST(HIDPrearmSessionTest, TicketsLastForTheirRunAndSurviveARefresh) {
  HIDPrearmSession<int> session;
  EXPECT_EQ(session.current(), std::nullopt) << "inactive before the first begin";

  session.begin(1);
  const auto first = session.current();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->payload, 1);

  session.refresh(2);
  EXPECT_EQ(session.current()->payload, 2);
  EXPECT_EQ(session.current()->generation, first->generation);
  int runs = 0;
  EXPECT_TRUE(session.performIfCurrent(*first, [&] { ++runs; }))
      << "a ticket taken before a refresh still counts";

  session.end();
  EXPECT_EQ(session.current(), std::nullopt);
  EXPECT_FALSE(session.performIfCurrent(*first, [&] { ++runs; }));
  session.refresh(3);
  EXPECT_EQ(session.current(), std::nullopt) << "a refresh does not revive an ended session";

  session.begin(4);
  EXPECT_FALSE(session.performIfCurrent(*first, [&] { ++runs; }))
      << "a ticket of an earlier run counts in no later one";
  EXPECT_TRUE(session.performIfCurrent(*session.current(), [&] { ++runs; }));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(session.generation(), 3U);
}

TEST(HIDReportClockTest, ConvertsTicksWithTheTimeBase) {
  using lumaro::platform::HidTimeBase;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::uint64_t ticks;
    HidTimeBase timeBase;
    std::uint64_t nanoseconds;
  };
  const Case cases[] = {
      {"denominator 0, numerator 1: unchanged", kMax, {1, 0}, kMax},
      {"denominator 0, numerator 3: denominator taken as 1", 1000, {3, 0}, 3000},
      {"equal terms: unchanged", kMax - 1, {7, 7}, kMax - 1},
      {"a plain ratio", 3000, {125, 3}, 125000},
      {"a ratio truncated toward zero", 10, {1, 3}, 3},
      {"numerator 0 gives 0", 5000, {0, 3}, 0},
      {"2^64 or more gives the largest value", kMax, {2, 1}, kMax},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HIDReportClock::convert(row.ticks, row.timeBase), row.nanoseconds);
  }
}

TEST(HIDReportClockTest, ReadsTheHostsTimeBaseOnceOnFirstUse) {
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid(lister);
  hid.setTimeBase({125, 3});
  const HIDReportClock clock(hid);
  hid.setTimeBase({1, 1});
  EXPECT_EQ(clock.uptimeNanoseconds(3000), 3000U) << "not read before first use";
  hid.setTimeBase({125, 3});
  EXPECT_EQ(clock.uptimeNanoseconds(3000), 3000U) << "kept from the first use";
}

TEST(HIDReportClockTest, GivesAnUptimeOfTheClockAsAStampNeverBelowZero) {
  struct Case {
    lumaro::Duration sinceOrigin;
    std::uint64_t nanoseconds;
  };
  for (const Case& row :
       {Case{lumaro::Duration::zero(), 0}, Case{std::chrono::seconds(1000), 1'000'000'000'000},
        Case{lumaro::Duration(1), 1}, Case{lumaro::Duration(-1), 0},
        Case{lumaro::Duration::min(), 0},
        Case{lumaro::Duration::max(),
             static_cast<std::uint64_t>(lumaro::Duration::max().count())}}) {
    SCOPED_TRACE(row.sinceOrigin.count());
    EXPECT_EQ(HIDReportClock::nanosecondsOf(lumaro::uptimeAt(row.sinceOrigin)), row.nanoseconds);
  }
}

TEST(HIDReportClockTest, ClampsComputedValues) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(HIDReportClock::clampNanoseconds(0.0), 0U);
  EXPECT_EQ(HIDReportClock::clampNanoseconds(-5.0), 0U);
  EXPECT_EQ(HIDReportClock::clampNanoseconds(std::nan("")), 0U);
  EXPECT_EQ(HIDReportClock::clampNanoseconds(std::numeric_limits<double>::infinity()), 0U);
  EXPECT_EQ(HIDReportClock::clampNanoseconds(18446744073709551616.0), kMax);
  EXPECT_EQ(HIDReportClock::clampNanoseconds(1e30), kMax);
  EXPECT_EQ(HIDReportClock::clampNanoseconds(41.9), 41U);
}

TEST(HIDReportRoutingTest, LocationsPassOnlyAnAllowListThatNamesThem) {
  using Allow = std::optional<std::set<std::uint32_t>>;
  struct Case {
    const char* name;
    std::optional<std::uint32_t> location;
    Allow allowList;
    bool allowed;
  };
  const Case cases[] = {
      {"no allow-list, no location", std::nullopt, std::nullopt, true},
      {"no allow-list", 42, std::nullopt, true},
      {"an empty allow-list", 42, std::set<std::uint32_t>{}, false},
      {"listed", 42, std::set<std::uint32_t>{41, 42}, true},
      {"not listed", 43, std::set<std::uint32_t>{41, 42}, false},
      {"an allow-list and no location", std::nullopt, std::set<std::uint32_t>{42}, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isLocationAllowed(row.location, row.allowList), row.allowed);
  }
}

TEST(HIDReportRoutingTest, ReadsTheLocationAsAnUnsigned32BitNumber) {
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid(lister);
  lumaro::platform::HidDeviceProperties numbered;
  numbered.properties.emplace("LocationID", std::int64_t{0x1'2345'6789});
  lumaro::platform::HidDeviceProperties texted;
  texted.properties.emplace("LocationID", std::string("42"));
  EXPECT_EQ(hidDeviceLocation(*hid.attachRemote(numbered)), 0x2345'6789U);
  EXPECT_EQ(hidDeviceLocation(*hid.attachRemote(texted)), std::nullopt);
}

TEST(HIDReportRoutingTest, DecidesWhichRemoteAReportMayServe) {
  const std::optional<std::string> none;
  const std::string mine(64, 'a');
  const std::string other(64, 'b');
  struct Case {
    const char* name;
    std::optional<std::string> device;
    std::optional<std::string> active;
    std::optional<std::string> target;
    std::set<std::string> excluded;
    HIDReportRoutingDecision decision;
  };
  const Case cases[] = {
      {"no fingerprint", none, none, none, {}, HIDReportRoutingRejected{"fingerprint_unavailable"}},
      {"the active remote, even excluded",
       mine,
       mine,
       other,
       {mine},
       HIDReportRoutingAccepted{mine}},
      {"another remote while one is active, even the target",
       other,
       mine,
       other,
       {},
       HIDReportRoutingRejected{"active_fingerprint_mismatch"}},
      {"excluded", mine, none, none, {mine}, HIDReportRoutingRejected{"excluded_fingerprint"}},
      {"discovery takes any", other, none, none, {mine}, HIDReportRoutingAccepted{other}},
      {"the target", mine, none, mine, {}, HIDReportRoutingAccepted{mine}},
      {"not the target",
       other,
       none,
       mine,
       {},
       HIDReportRoutingRejected{"target_fingerprint_mismatch"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(routeHIDReport(row.device, row.active, row.target, row.excluded), row.decision);
  }
}

TEST(HIDReportRoutingTest, TheMonitorsFingerprintIsTheRemoteProfilesOne) {
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid(lister);
  lumaro::platform::HidDeviceProperties located;
  located.properties.emplace("SerialNumber", std::string());
  located.properties.emplace("LocationID", std::int64_t{42});
  const auto device = hid.attachRemote(located);
  EXPECT_EQ(HIDRemoteMonitor::fingerprint(*device), hidRemoteFingerprint(located));
  EXPECT_EQ(HIDRemoteMonitor::fingerprint(*device),
            lumaro::toHex(lumaro::platform::Sha256::hash("location:42")));
  EXPECT_EQ(HIDRemoteMonitor::fingerprint(*hid.attachRemote({})), std::nullopt);
}

}  // namespace
}  // namespace kestrune
