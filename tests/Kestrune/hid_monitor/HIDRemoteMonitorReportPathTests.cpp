#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "tests/support/hid_monitor/HIDMonitorHarness.h"

namespace kestrune {
namespace {

using lumaro::platform::HidDevice;
using lumaro::platform::HidOpenMode;

const std::vector<std::uint8_t> kPathOkReport{0x28, 0, 0, 0, 0, 0};

class HIDMonitorReportPathTest : public ::testing::Test, protected test::HIDMonitorHarness {
 protected:
  // The line the main queue writes for each report it handles.
  std::vector<std::string> received() const {
    std::vector<std::string> handled;
    for (const auto& line : log.lines()) {
      if (line.starts_with("HID REPORT accepted") || line.starts_with("HID REPORT deferred") ||
          line.starts_with("HID REPORT rejected")) {
        handled.push_back(line);
      }
    }
    return handled;
  }

  // A remote the monitor has matched, opened shared as the device side would.
  std::shared_ptr<HidDevice> attachOpenRemote(lumaro::platform::HidDeviceProperties properties) {
    auto remote = hid.attachRemote(std::move(properties));
    EXPECT_EQ(remote->open(HidOpenMode::shared), lumaro::platform::kHidSuccess);
    return remote;
  }
};

TEST_F(HIDMonitorReportPathTest, ASimulatedRemotesReportsReachTheMainQueueInCallbackOrder) {
  auto monitor = makeMonitor(true);
  monitor->start(true, std::nullopt, false);
  ASSERT_EQ(
      linesStartingWith("HID REPORT runloop"),
      std::vector<std::string>{"HID REPORT runloop mode=dedicated thread=lumaro.hid.reports"});
  auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));

  // OK down and up in turn, each report told apart by a usage of no button (0x10nn), so none
  // is a duplicate of another: the order shows in the lines.
  constexpr int kReports = 40;
  for (int i = 0; i < kReports; ++i) {
    hid.simulateReport(remote, 1,
                       {static_cast<std::uint8_t>(i % 2 == 0 ? 0x28 : 0), 0,
                        static_cast<std::uint8_t>(i), 0x10, 0, 0},
                       static_cast<std::uint64_t>(i));
  }
  ASSERT_TRUE(drainUntil([&] { return received().size() == kReports; }));
  const auto lines = received();
  for (int i = 0; i < kReports; ++i) {
    EXPECT_TRUE(lines[static_cast<std::size_t>(i)].starts_with(
        i % 2 == 0 ? "HID REPORT accepted source=device id=1 bytes=6 usage_count=2 buttons=ok "
                   : "HID REPORT accepted source=device id=1 bytes=6 usage_count=1 buttons=none "))
        << lines[static_cast<std::size_t>(i)];
  }
  monitor->stop();
}

TEST_F(HIDMonitorReportPathTest,
       ReportsOfBothPathsAreDeduplicatedOnlyForDevicesWithTheirOwnCallback) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  auto remote = attachOpenRemote(test::xiaomiRemoteProperties("XM-1"));
  auto plain = attachOpenRemote(test::xiaomiRemoteProperties("XM-2", 43));
  queue.runDue();

  // Both are probed with a callback each; a second registration adds nothing.
  monitor->registerDeviceReportCallbackIfNeeded(remote);
  EXPECT_EQ(linesStartingWith("HID REPORT device_callback"),
            std::vector<std::string>(2, "HID REPORT device_callback registered path=device"));
  EXPECT_TRUE(hid.hasDeviceReportCallback(remote));
  EXPECT_TRUE(monitor->unregisterDeviceReportCallback(plain));

  // Both paths at once: the device's copy comes first, the manager's is dropped.
  hid.simulateReport(remote, 1, kPathOkReport, 10);
  queue.runDue();
  EXPECT_EQ(received().size(), 1U);
  EXPECT_NE(received()[0].find("path=device"), std::string::npos);

  // The manager's copy alone, 50 ms and then 51 ms later.
  hid.silenceDevicePath(remote, true);
  queue.advance(lumaro::fromMilliseconds(50));
  hid.simulateReport(remote, 1, kPathOkReport, 10);
  queue.runDue();
  EXPECT_EQ(received().size(), 1U) << "50 ms after the first copy: a duplicate";
  queue.advance(lumaro::fromMilliseconds(101));
  hid.simulateReport(remote, 1, kPathOkReport, 10);
  queue.runDue();
  EXPECT_EQ(received().size(), 2U) << "the dropped copy was not remembered";

  // A device without a callback of its own: every copy passes.
  log.clear();
  hid.simulateReport(plain, 1, kPathOkReport, 10);
  hid.simulateReport(plain, 1, kPathOkReport, 10);
  queue.runDue();
  EXPECT_EQ(received().size(), 2U);
  monitor->stop();
}

TEST_F(HIDMonitorReportPathTest, AVolumeReportPrearmsTheSuppressorBeforeItsHop) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
  hid.simulateReport(remote, 1, {0x80, 0, 0, 0, 0, 0}, 1);
  hid.simulateReport(remote, 1, kPathOkReport, 2);
  queue.runDue();
  // Pre-armed on the report thread before the main queue armed the press.
  ASSERT_GE(suppressor.calls().size(), 3U);
  EXPECT_EQ(suppressor.calls()[1], "prearm 1");
  EXPECT_EQ(suppressor.calls()[2], "arm down 1");
  EXPECT_EQ(received().size(), 2U);

  // Once the permissions are known to be gone, the monitor lets go of everything.
  queue.advance(lumaro::fromSeconds(1));
  answerPermissions(false);
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_EQ(suppressor.calls().back(), "stop");
}

TEST_F(HIDMonitorReportPathTest, ReportBuffersFollowTheDevicesLargestReport) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  struct Case {
    const char* name;
    std::optional<lumaro::platform::HidPropertyValue> maxInputReportSize;
    std::size_t length;
  };
  const Case cases[] = {
      {"20 bytes", std::int64_t{20}, 64},        {"64 bytes", std::int64_t{64}, 64},
      {"65 bytes", std::int64_t{65}, 65},        {"missing", std::nullopt, 4096},
      {"not a number", std::string("64"), 4096}, {"negative", std::int64_t{-1}, 64},
  };
  int serial = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto properties = test::xiaomiRemoteProperties("XM-" + std::to_string(++serial));
    if (row.maxInputReportSize) {
      properties.properties.emplace("MaxInputReportSize", *row.maxInputReportSize);
    }
    auto remote = attachOpenRemote(std::move(properties));
    monitor->registerDeviceReportCallbackIfNeeded(remote);
    EXPECT_EQ(monitor->reportIntake().bufferLength(remote->identity()), row.length);
  }
  monitor->stop();
  EXPECT_EQ(monitor->reportIntake().retiredBufferCount(), 0U);
}

TEST_F(HIDMonitorReportPathTest, AnUnregisteredDevicesBufferIsFreedOnlyAfterTheThreadIsJoined) {
  // The report thread can be held in its last step, past the monitor's one-second wait.
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool holdExit = false;
  HIDReportRunLoop::ThreadHooks hooks;
  hooks.beforeExitSignal = [&](std::uint64_t) {
    std::unique_lock lock(gateMutex);
    gateChanged.wait(lock, [&] { return !holdExit; });
  };
  auto monitor = makeMonitor(true, hooks);
  monitor->start(true, std::nullopt, false);
  auto remote = attachOpenRemote(test::xiaomiRemoteProperties("XM-1"));
  monitor->registerDeviceReportCallbackIfNeeded(remote);
  // The managers' copy goes first, so the one line is its own: a managers' copy still on its way
  // when the callback is cleared would no longer be a duplicate and would make a second line.
  hid.setDevicePathFirst(false);
  hid.simulateReport(remote, 1, kPathOkReport, 1);
  ASSERT_TRUE(drainUntil([&] { return received().size() == 1; }));

  EXPECT_TRUE(monitor->unregisterDeviceReportCallback(remote));
  EXPECT_FALSE(monitor->unregisterDeviceReportCallback(remote));
  EXPECT_FALSE(hid.hasDeviceReportCallback(remote));
  EXPECT_EQ(monitor->reportIntake().retiredBufferCount(), 1U);
  // Reports keep coming through the manager; none through the cleared callback.
  hid.simulateReport(remote, 1, {0x52, 0, 0, 0, 0, 0}, 2);
  ASSERT_TRUE(drainUntil([&] { return received().size() == 2; }));
  EXPECT_NE(received()[1].find("path=manager"), std::string::npos);

  {
    std::lock_guard lock(gateMutex);
    holdExit = true;
  }
  monitor->stop();  // the join runs out
  EXPECT_EQ(monitor->reportIntake().retiredBufferCount(), 1U);
  {
    std::lock_guard lock(gateMutex);
    holdExit = false;
  }
  gateChanged.notify_all();

  monitor->start(true, std::nullopt, false);
  monitor->stop();  // this join succeeds
  EXPECT_EQ(monitor->reportIntake().retiredBufferCount(), 0U);
}

TEST_F(HIDMonitorReportPathTest, NoReportReachesARunningMonitorDestroyedMidStream) {
  auto monitor = makeMonitor(true);
  monitor->start(true, std::nullopt, false);
  auto remote = attachOpenRemote(test::xiaomiRemoteProperties("XM-1"));
  monitor->registerDeviceReportCallbackIfNeeded(remote);

  std::atomic<bool> streaming{true};
  std::thread sender([&] {
    std::uint64_t stamp = 0;
    while (streaming) {
      hid.simulateReport(remote, 1, {static_cast<std::uint8_t>(stamp), 0, 0, 0, 0, 0}, ++stamp);
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(drainUntil([&] { return received().size() >= 5; }));
  monitor.reset();  // running: stops first, so nothing calls into what it freed
  EXPECT_EQ(hid.openManagerCount(), 0U);
  EXPECT_FALSE(hid.hasDeviceReportCallback(remote));
  const auto before = received().size();
  queue.runDue();  // hops posted before the monitor went find it gone
  streaming = false;
  sender.join();
  queue.runDue();
  EXPECT_EQ(received().size(), before);
}

}  // namespace
}  // namespace kestrune
