#include <gtest/gtest.h>

#include <sstream>

#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/hid_monitor/HIDMonitorHarness.h"

namespace kestrune {
namespace {

using lumaro::platform::kHidExclusiveAccess;

constexpr const char* kLifecycleKarabinerSupportFolder =
    "/Library/Application Support/org.pqrs.Karabiner-Elements";

class HIDMonitorLifecycleTest : public ::testing::Test, protected test::HIDMonitorHarness {};

TEST_F(HIDMonitorLifecycleTest, StartLogsMatchTheGoldenFile) {
  std::ostringstream out;
  auto record = [&](const char* title) {
    out << "# " << title << "\n";
    for (const auto& line : log.lines()) {
      out << line << "\n";
    }
    log.clear();
  };
  {
    auto monitor = makeMonitor(true);
    monitor->start(true, std::set<std::uint32_t>{42, 43}, false);
    record("a successful start on the report thread");
    monitor->stop();
    log.clear();
  }
  {
    auto monitor = makeMonitor(false);
    monitor->start(false, std::nullopt, false);
    record("refused: the power key is not suppressed");
  }
  {
    existing.insert(kLifecycleKarabinerSupportFolder);
    hid.failNextManagerOpen(kHidExclusiveAccess);
    auto monitor = makeMonitor(false);
    monitor->start(true, std::nullopt, false);
    record("refused: another client holds the manager, Karabiner-Elements installed");
  }
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/hid_monitor/MonitorStartLog.golden",
                                        out.str());
}

TEST_F(HIDMonitorLifecycleTest, RefusedStartsSetTheirStatusAndOpenNothing) {
  struct Case {
    const char* name;
    bool customMapping;
    bool allowBackOnly;
    bool listen;
    bool trusted;
    bool powerKeySuppressed;
    const char* status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"mapping off", false, false, true, true, true, "button_mapping.status.system_managed", {}},
      {"input monitoring wins over accessibility",
       true,
       false,
       false,
       false,
       true,
       "button_mapping.permission.input_monitoring_required",
       {"HID PERMISSIONS input=false accessibility=false"}},
      {"accessibility missing",
       true,
       false,
       true,
       false,
       true,
       "button_mapping.permission.accessibility_required",
       {"HID PERMISSIONS input=true accessibility=false"}},
      {"power key not suppressed, both permissions present",
       true,
       false,
       true,
       true,
       false,
       "button_mapping.error.power_suppression_failed",
       {"HID PERMISSIONS input=true accessibility=true",
        "HID START rejected power_suppressed=false"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    settings->preferences().customMappingEnabled = row.customMapping;
    hid.setListenAccess(row.listen);
    accessibility.setTrusted(row.trusted);
    auto monitor = makeMonitor(false);
    log.clear();
    statuses.clear();
    monitor->start(row.powerKeySuppressed, std::nullopt, row.allowBackOnly);
    EXPECT_EQ(statuses, std::vector<std::string>{row.status});
    EXPECT_EQ(monitor->status().key, row.status);
    EXPECT_EQ(log.lines(), row.lines);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(hid.openManagerCount(), 0U);
    EXPECT_TRUE(suppressor.calls().empty());
    EXPECT_EQ(monitor->prearmSession().current(), std::nullopt);
  }
}

TEST_F(HIDMonitorLifecycleTest, BackOnlyModeAcceptsAnUnsuppressedPowerKeyAndLeavesTheSuppressor) {
  settings->preferences().customMappingEnabled = false;
  auto monitor = makeMonitor(false);
  monitor->start(false, std::nullopt, true);
  EXPECT_TRUE(monitor->isRunning());
  EXPECT_EQ(monitor->status().key, "button_mapping.status.waiting_for_device");
  EXPECT_TRUE(suppressor.calls().empty());
  EXPECT_EQ(linesStartingWith("HID START"),
            std::vector<std::string>{"HID START mode=adaptive back_only=true "
                                     "allowlist_configured=false allowlist_count=0 "
                                     "target_bound=false"});
  const auto ticket = monitor->prearmSession().current();
  ASSERT_TRUE(ticket.has_value());
  EXPECT_FALSE(ticket->payload.enabled);
  EXPECT_TRUE(ticket->payload.permissionsGranted);
  monitor->stop();
}

TEST_F(HIDMonitorLifecycleTest, WithoutAReportThreadTheManagerRunsOnTheMainQueue) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  EXPECT_TRUE(monitor->isRunning());
  EXPECT_EQ(statuses, std::vector<std::string>{"button_mapping.status.waiting_for_device"});
  EXPECT_EQ(
      linesStartingWith("HID REPORT runloop"),
      std::vector<std::string>{"HID REPORT runloop mode=main reason=dedicated_thread_unavailable"});
  EXPECT_EQ(suppressor.calls(), std::vector<std::string>{"start"});

  // A remote attached now is matched on the main queue.
  hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
  queue.runDue();
  EXPECT_EQ(linesStartingWith("HID DEVICE"),
            std::vector<std::string>{"HID DEVICE probing mode=monitored"});
  monitor->stop();
}

TEST_F(HIDMonitorLifecycleTest, AHostWithoutDeviceCallbacksReadsEverythingThroughTheManager) {
  hid.setDeviceReportCallbacksSupported(false);
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  EXPECT_EQ(linesStartingWith("HID REPORT path"),
            std::vector<std::string>{"HID REPORT path=manager"});

  auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
  remote->open(lumaro::platform::HidOpenMode::shared);
  monitor->registerDeviceReportCallbackIfNeeded(remote);
  EXPECT_FALSE(hid.hasDeviceReportCallback(remote));
  EXPECT_FALSE(monitor->reportIntake().isRegistered(remote->identity()));
  EXPECT_TRUE(linesStartingWith("HID REPORT device_callback").empty());
  monitor->stop();
}

TEST_F(HIDMonitorLifecycleTest, ManagerOpenFailuresStopWhatStartBegan) {
  struct Case {
    const char* name;
    std::int32_t result;
    bool karabinerFolder;
    LocalizedMessage status;
    std::vector<std::string> blockedLines;
  };
  const Case cases[] = {
      {"exclusive access, Karabiner-Elements support folder only",
       kHidExclusiveAccess,
       true,
       {"button_mapping.error.exclusive_access.karabiner", {}},
       {"HID MANAGER OPEN BLOCKED reason=exclusive_access karabiner_installed=true "
        "result=-536870203"}},
      {"exclusive access",
       kHidExclusiveAccess,
       false,
       {"button_mapping.error.exclusive_access", {}},
       {"HID MANAGER OPEN BLOCKED reason=exclusive_access karabiner_installed=false "
        "result=-536870203"}},
      {"any other result",
       lumaro::platform::kHidNotPermitted,
       true,
       {"button_mapping.error.remote_read_failed", {"-536870174"}},
       {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    existing.clear();
    if (row.karabinerFolder) {
      existing.insert(kLifecycleKarabinerSupportFolder);
    }
    hid.failNextManagerOpen(row.result);
    auto monitor = makeMonitor(true);
    log.clear();
    monitor->start(true, std::nullopt, false);
    EXPECT_EQ(monitor->status(), row.status);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(linesStartingWith("HID MANAGER"), row.blockedLines);
    EXPECT_TRUE(linesStartingWith("HID START").empty());
    EXPECT_EQ(monitor->prearmSession().current(), std::nullopt);
    EXPECT_TRUE(pendingQueries.empty());
    EXPECT_EQ(queue.advance(lumaro::fromSeconds(3)), 0U) << "no permission poll was started";
    const auto calls = suppressor.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "stop");
  }
}

TEST_F(HIDMonitorLifecycleTest, StartingAgainStopsTheFirstRunBeforeBuildingTheSecond) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::set<std::uint32_t>{42}, false);
  const auto first = monitor->prearmSession().current();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(hid.openManagerCount(), 1U);
  log.clear();

  monitor->start(true, std::nullopt, false);
  EXPECT_EQ(hid.openManagerCount(), 1U) << "the first manager was closed";
  EXPECT_EQ(linesStartingWith("RUNTIME PERMISSION POLL"),
            (std::vector<std::string>{
                "RUNTIME PERMISSION POLL phase=unsubscribed result=stopped subscriber_count=0 "
                "timer_stopped=true",
                "RUNTIME PERMISSION POLL phase=subscribed result=active subscriber_count=1 "
                "timer_started=true"}));
  const auto second = monitor->prearmSession().current();
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(second->generation, first->generation);
  EXPECT_EQ(second->payload.allowedLocationIDs, std::nullopt);
  int prearms = 0;
  EXPECT_FALSE(monitor->prearmSession().performIfCurrent(*first, [&] { ++prearms; }));
  EXPECT_EQ(prearms, 0);
  monitor->stop();
}

TEST_F(HIDMonitorLifecycleTest, StopEndsThePrearmSessionAndARefreshKeepsTickets) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  const auto beforeRefresh = monitor->prearmSession().current();
  ASSERT_TRUE(beforeRefresh.has_value());
  EXPECT_TRUE(beforeRefresh->payload.enabled);
  EXPECT_TRUE(beforeRefresh->payload.permissionsGranted);

  settings->preferences().customMappingEnabled = false;
  monitor->refreshPrearmRouting();
  int prearms = 0;
  EXPECT_TRUE(monitor->prearmSession().performIfCurrent(*beforeRefresh, [&] { ++prearms; }));
  EXPECT_FALSE(monitor->prearmSession().current()->payload.enabled);

  monitor->stop();
  EXPECT_FALSE(monitor->prearmSession().performIfCurrent(*beforeRefresh, [&] { ++prearms; }));
  EXPECT_EQ(prearms, 1);

  // Stopping a stopped monitor still ends the session again and touches nothing else.
  const auto generation = monitor->prearmSession().generation();
  log.clear();
  statuses.clear();
  monitor->stop();
  EXPECT_EQ(monitor->prearmSession().generation(), generation + 1);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(statuses.empty());
}

TEST_F(HIDMonitorLifecycleTest, StopCancelsTheButtonsWithAnInteraction) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  RemoteButtonInteractionSnapshot snapshot;
  snapshot.single.action = ButtonAction::deleteBackward;
  int performed = 0;
  auto press = [&](RemoteButton button) {
    monitor->buttonInteractions().handle(
        RemoteButtonPhase::press, button, [&] { return snapshot; }, [] { return true; },
        [&](ButtonTrigger, const ConfiguredButtonAction&) { return ++performed > 0; }, nullptr,
        nullptr);
  };
  press(RemoteButton::ok);
  press(RemoteButton::back);
  EXPECT_EQ(monitor->buttonInteractions().buttonsWithInteraction(),
            (std::vector<RemoteButton>{RemoteButton::ok, RemoteButton::back}));
  EXPECT_TRUE(monitor->buttonInteractions().hasInteraction(RemoteButton::back));
  EXPECT_FALSE(monitor->buttonInteractions().hasInteraction(RemoteButton::home));
  log.clear();

  monitor->stop();
  EXPECT_TRUE(monitor->buttonInteractions().buttonsWithInteraction().empty());
  const auto completed = linesStartingWith("BUTTON HOLD");
  ASSERT_EQ(completed.size(), 2U);
  for (const auto& line : completed) {
    EXPECT_NE(line.find("phase=completed reason=monitor_stopped"), std::string::npos) << line;
  }
}

TEST_F(HIDMonitorLifecycleTest, ARevokedPermissionReleasesARunningMonitorOnce) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  statuses.clear();
  log.clear();

  queue.advance(lumaro::fromSeconds(1));
  answerPermissions(true);  // the first answer repeats what start found
  EXPECT_TRUE(monitor->isRunning());
  EXPECT_TRUE(statuses.empty());

  queue.advance(lumaro::fromSeconds(1));
  answerPermissions(false);
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_EQ(statuses, std::vector<std::string>{"button_mapping.permission.system_expired"});
  EXPECT_EQ(linesStartingWith("HID RELEASED"),
            std::vector<std::string>{"HID RELEASED permission_revoked"});
  EXPECT_EQ(nativeKeys.restores, 1);
  EXPECT_EQ(suppressor.calls().back(), "stop");
  EXPECT_EQ(monitor->prearmSession().current(), std::nullopt);

  // The subscription went with the stop: later answers change nothing.
  queue.advance(lumaro::fromSeconds(3));
  answerPermissions(false);
  EXPECT_EQ(statuses.size(), 1U);
  EXPECT_EQ(nativeKeys.restores, 1);
}

TEST_F(HIDMonitorLifecycleTest, APermissionAnswerForAStoppedMonitorIsIgnored) {
  auto monitor = makeMonitor(false);
  monitor->start(true, std::nullopt, false);
  auto other = makeMonitor(false);
  other->start(true, std::nullopt, false);  // keeps the poll running
  monitor->stop();
  statuses.clear();
  queue.advance(lumaro::fromSeconds(1));
  answerPermissions(false);
  EXPECT_EQ(monitor->status().key, "button_mapping.status.waiting_for_device");
  EXPECT_EQ(other->status().key, "button_mapping.permission.system_expired");
  EXPECT_EQ(statuses, std::vector<std::string>{"button_mapping.permission.system_expired"});
}

TEST_F(HIDMonitorLifecycleTest, DestroyingAStoppedMonitorCallsNothing) {
  auto monitor = makeMonitor(true);
  monitor->start(true, std::nullopt, false);
  auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
  monitor->stop();
  log.clear();
  statuses.clear();
  const auto suppressorCalls = suppressor.calls().size();
  coordinatorCalls = 0;

  monitor.reset();
  queue.runDue();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(coordinatorCalls, 0);
  EXPECT_EQ(suppressor.calls().size(), suppressorCalls);
}

}  // namespace
}  // namespace kestrune
