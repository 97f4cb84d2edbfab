// A HID remote monitor on the simulated host, from the remote's match to its reports: which
// remotes it takes, how it opens them, what a report of each does, and the report path's health.
// Everything runs on the virtual main queue; the shared log and the monitor's diagnostic lines
// are captured apart.

#include <gtest/gtest.h>

#include <algorithm>

#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "tests/support/hid_monitor/HIDMonitorHarness.h"
#include "tests/support/hid_monitor/MonitorDiagnosticLines.h"

namespace kestrune {
namespace {

using lumaro::platform::HidDevice;
using lumaro::platform::HidDeviceProperties;
using lumaro::platform::HidOpenMode;
using lumaro::platform::kHidExclusiveAccess;
using lumaro::platform::kHidGeneralError;
using lumaro::platform::kHidSuccess;

// Seven-byte reports of id 1: the identifier byte, then three little-endian usages.
const std::vector<std::uint8_t> kMatchOkDown{1, 0x28, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kMatchVolumeUpDown{1, 0x80, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kMatchBackDown{1, 0xF1, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kMatchBackAndOkDown{1, 0xF1, 0, 0x28, 0, 0, 0};
const std::vector<std::uint8_t> kMatchNothingDown{1, 0, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kMatchUnknownUsageDown{1, 0x34, 0x12, 0, 0, 0, 0};

std::string fingerprintOf(const HidDeviceProperties& properties) {
  return hidRemoteFingerprint(properties).value();
}

class HIDDeviceMatchingTest : public ::testing::Test, protected test::HIDMonitorHarness {
 protected:
  struct Setup {
    std::optional<std::string> target;
    std::set<std::string> excluded;
    // Whether the coordinator neutralises native keys, and whether that is verified.
    bool neutralisesNativeKeys = false;
    bool nativeKeysVerified = true;

    Setup& boundTo(std::string fingerprint) {
      target = std::move(fingerprint);
      return *this;
    }
    Setup& excluding(std::string fingerprint) {
      excluded.insert(std::move(fingerprint));
      return *this;
    }
    Setup& neutralising(bool verified) {
      neutralisesNativeKeys = true;
      nativeKeysVerified = verified;
      return *this;
    }
  };

  std::unique_ptr<HIDRemoteMonitor> build() { return build(Setup()); }
  std::unique_ptr<HIDRemoteMonitor> build(Setup setup) {
    actions.record = [this](const std::string& line) { actionCalls.push_back(line); };
    using Preparation = HIDNativeKeyPreparation;
    nativeKeys.preparation = !setup.neutralisesNativeKeys ? Preparation::unavailable
                             : setup.nativeKeysVerified   ? Preparation::verified
                                                          : Preparation::notVerified;
    auto parts = dependencies();
    parts.targetFingerprint = setup.target;
    auto monitor = std::make_unique<HIDRemoteMonitor>(std::move(parts), services(), listener,
                                                      withoutReportThread());
    test::ScriptedHIDMonitorListener& callbacks = listener;
    callbacks.excludedFingerprints = [excluded = setup.excluded] { return excluded; };
    callbacks.onStatus = [this](const LocalizedMessage& status) { statuses.push_back(status.key); };
    callbacks.onInputReset = [this](auto) { ++inputResets; };
    callbacks.onNativeMappingVerificationFailed = [this] { ++verificationFailures; };
    callbacks.onButtonPressed = [this](auto, const std::string&, RemoteButton)
        -> std::optional<HIDRemoteMonitorListener::PressAnswer> { return pressAnswer; };
    callbacks.onRuntimeButton = [this](auto profile, RemoteButton, RemoteButtonPhase,
                                       std::int64_t) {
      runtimeProfiles.push_back(profile);
      return false;
    };
    return monitor;
  }

  static HIDReportRunLoop::ThreadHooks withoutReportThread() {
    HIDReportRunLoop::ThreadHooks hooks;
    hooks.loopAvailable = [](std::uint64_t) { return false; };
    return hooks;
  }

  std::shared_ptr<HidDevice> attach(const std::string& serial, std::int64_t location = 42) {
    auto device = hid.attachRemote(test::xiaomiRemoteProperties(serial, location));
    queue.runDue();
    return device;
  }
  void report(const std::shared_ptr<HidDevice>& device, const std::vector<std::uint8_t>& bytes) {
    hid.simulateReport(device, 1, bytes, 1);
    queue.runDue();
  }
  // The HID lines of the log but the monitor's own diagnostics.
  std::vector<std::string> sharedHID() const {
    std::vector<std::string> found;
    std::ranges::copy_if(linesStartingWith("HID"), std::back_inserter(found),
                         [](const std::string& line) { return !test::isMonitorDiagnostic(line); });
    return found;
  }
  std::vector<std::string> diagnosticsStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    std::ranges::copy_if(diagnostics(), std::back_inserter(found),
                         [&](const std::string& line) { return line.starts_with(prefix); });
    return found;
  }
  std::string lastStatus() const { return statuses.empty() ? "" : statuses.back(); }

  // The monitor's diagnostic lines in the log since the last clearDiagnostics().
  std::vector<std::string> diagnostics() const {
    return test::monitorDiagnostics(log.lines(), diagnosticsFrom_);
  }
  void clearDiagnostics() { diagnosticsFrom_ = log.lines().size(); }
  std::size_t diagnosticsFrom_ = 0;
  // The coordinator's calls (FakeHIDMonitorActionHandlers).
  std::vector<std::string> actionCalls;
  std::vector<std::optional<lumaro::Uuid>> runtimeProfiles;
  std::optional<HIDRemoteMonitorListener::PressAnswer> pressAnswer;
  int inputResets = 0;
  int verificationFailures = 0;
};

TEST_F(HIDDeviceMatchingTest, EachRejectedMatchLeavesTheRemoteClosed) {
  const auto bound = test::xiaomiRemoteProperties("XM-BOUND");
  struct Case {
    const char* name;
    HidDeviceProperties properties;
    std::optional<std::set<std::uint32_t>> allowList;
    Setup setup;
    std::int32_t matchResult;
    std::string line;
  };
  HidDeviceProperties anonymous;
  anonymous.properties.emplace("VendorID", std::int64_t{0x2717});
  anonymous.properties.emplace("ProductID", std::int64_t{0x32B8});
  const Case cases[] = {
      {"match error", test::xiaomiRemoteProperties("XM-1"), std::nullopt, Setup(), kHidGeneralError,
       "HID DEVICE rejected reason=match_error result=" + std::to_string(kHidGeneralError)},
      {"location outside the allow-list", test::xiaomiRemoteProperties("XM-1", 42),
       std::set<std::uint32_t>{7}, Setup(), kHidSuccess,
       "HID DEVICE rejected reason=unsafe_location has_location=true allowlist_configured=true"},
      {"empty allow-list", test::xiaomiRemoteProperties("XM-1", 42), std::set<std::uint32_t>{},
       Setup(), kHidSuccess,
       "HID DEVICE rejected reason=unsafe_location has_location=true allowlist_configured=true"},
      {"no identity at all", anonymous, std::nullopt, Setup(), kHidSuccess,
       "HID DEVICE rejected reason=fingerprint_unavailable"},
      {"bound to another profile", bound, std::nullopt, Setup().excluding(fingerprintOf(bound)),
       kHidSuccess, "HID DEVICE rejected reason=excluded_fingerprint"},
      {"another remote than the target", test::xiaomiRemoteProperties("XM-OTHER"), std::nullopt,
       Setup().boundTo(fingerprintOf(bound)), kHidSuccess,
       "HID DEVICE rejected reason=target_mismatch"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    clearDiagnostics();
    statuses.clear();
    auto monitor = build(row.setup);
    monitor->start(true, row.allowList, false);
    auto device = hid.attachRemote(row.properties);
    hid.scriptMatchResult(device, row.matchResult);
    // The script applies to matches from now on: a second manager sees it.
    monitor->start(true, row.allowList, false);
    queue.runDue();
    EXPECT_EQ(diagnosticsStartingWith("HID DEVICE"), std::vector<std::string>{row.line});
    EXPECT_EQ(hid.openMode(device), std::nullopt);
    if (row.matchResult != kHidSuccess) {
      EXPECT_EQ(lastStatus(), "button_mapping.error.device_open_failed");
    } else {
      EXPECT_EQ(lastStatus(), "button_mapping.status.waiting_for_device");
    }
    monitor->stop();
    hid.removeRemote(device);
    queue.runDue();
  }
}

TEST_F(HIDDeviceMatchingTest, ABoundMonitorServesOneRemoteAndIgnoresTheNext) {
  const auto properties = test::xiaomiRemoteProperties("XM-1");
  auto monitor = build(Setup().boundTo(fingerprintOf(properties)));
  monitor->start(true, std::nullopt, false);
  auto remote = hid.attachRemote(properties);
  queue.runDue();
  EXPECT_EQ(hid.openMode(remote), HidOpenMode::seized);
  EXPECT_EQ(sharedHID(), std::vector<std::string>{"HID CONNECTED mode=seized"});
  EXPECT_EQ(lastStatus(), "button_mapping.status.connected");

  // The same remote again, and a second one: neither is opened.
  auto second = attach("XM-2", 43);
  EXPECT_EQ(diagnosticsStartingWith("HID DEVICE rejected"),
            std::vector<std::string>{"HID DEVICE rejected reason=active_device_exists"});
  EXPECT_EQ(hid.openMode(second), std::nullopt);
  // A report of the other remote is refused even though it routes nowhere else.
  clearDiagnostics();
  report(second, kMatchOkDown);
  EXPECT_EQ(diagnosticsStartingWith("HID REPORT rejected"),
            std::vector<std::string>{
                "HID REPORT rejected reason=active_fingerprint_mismatch path=manager"});

  // Removal: closed, input reset, waiting again.
  report(remote, kMatchOkDown);
  log.clear();
  const int resetsBefore = inputResets;
  hid.removeRemote(remote);
  queue.runDue();
  EXPECT_EQ(sharedHID(), std::vector<std::string>{"HID DISCONNECTED"});
  EXPECT_EQ(lastStatus(), "button_mapping.status.disconnected");
  EXPECT_EQ(inputResets, resetsBefore + 1);
  EXPECT_TRUE(monitor->buttonState().activeUsages.empty());
  EXPECT_FALSE(hid.hasDeviceReportCallback(remote));
  monitor->stop();
}

TEST_F(HIDDeviceMatchingTest, ActivationOutcomesFollowTheOpenResults) {
  const auto properties = test::xiaomiRemoteProperties("XM-1");
  struct Case {
    const char* name;
    std::int32_t seize;
    std::int32_t shared;
    bool suppressorRunning;
    std::optional<HidOpenMode> openAfter;
    std::string sharedLine;
    std::string status;
  };
  const std::string exclusive = std::to_string(kHidExclusiveAccess);
  const std::string general = std::to_string(kHidGeneralError);
  const Case cases[] = {
      {"seize refused, monitored with the suppressor", kHidExclusiveAccess, kHidSuccess, true,
       HidOpenMode::shared,
       "HID CONNECTED mode=monitored seize_error_domain=io_return seize_error_code=" + exclusive,
       "button_mapping.status.connected_fallback"},
      {"seize refused, monitored without it", kHidExclusiveAccess, kHidSuccess, false,
       HidOpenMode::shared,
       "HID CONNECTED mode=monitored seize_error_domain=io_return seize_error_code=" + exclusive,
       "button_mapping.status.connected_system_actions_may_remain"},
      {"both refused with exclusive access", kHidExclusiveAccess, kHidExclusiveAccess, true,
       std::nullopt,
       "HID DEVICE OPEN BLOCKED reason=exclusive_access karabiner_installed=false seize=" +
           exclusive + " monitor=" + exclusive,
       "button_mapping.error.exclusive_access"},
      {"both refused otherwise", kHidGeneralError, kHidGeneralError, true, std::nullopt,
       "HID DEVICE OPEN FAILED seize=" + general + " monitor=" + general,
       "button_mapping.error.device_read_failed"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    log.clear();
    auto monitor = build(Setup().boundTo(fingerprintOf(properties)));
    monitor->start(true, std::nullopt, false);
    if (!row.suppressorRunning) {
      suppressor.stop();
    }
    auto remote = hid.attachRemote(properties);
    hid.scriptDeviceOpen(remote, HidOpenMode::seized, row.seize);
    hid.scriptDeviceOpen(remote, HidOpenMode::shared, row.shared);
    queue.runDue();
    EXPECT_EQ(sharedHID(), std::vector<std::string>{row.sharedLine});
    EXPECT_EQ(lastStatus(), row.status);
    EXPECT_EQ(hid.openMode(remote), row.openAfter);
    monitor->stop();
    hid.removeRemote(remote);
    queue.runDue();
  }
}

TEST_F(HIDDeviceMatchingTest, AnUnverifiedNativeMappingClosesTheRemoteAndTellsTheCoordinator) {
  const auto properties = test::xiaomiRemoteProperties("XM-1");
  auto monitor = build(Setup().boundTo(fingerprintOf(properties)).neutralising(false));
  monitor->start(true, std::nullopt, false);
  auto remote = hid.attachRemote(properties);
  queue.runDue();
  EXPECT_EQ(diagnosticsStartingWith("HID DEVICE"),
            std::vector<std::string>{"HID DEVICE rejected reason=native_mapping_not_verified"});
  EXPECT_EQ(lastStatus(), "button_mapping.error.native_mapping_failed");
  EXPECT_EQ(verificationFailures, 1);
  EXPECT_EQ(hid.openMode(remote), std::nullopt);
  EXPECT_TRUE(sharedHID().empty());
  monitor->stop();
}

TEST_F(HIDDeviceMatchingTest, AProbeRefusedWithExclusiveAccessSaysSoInBothLogs) {
  auto monitor = build();
  monitor->start(true, std::nullopt, false);
  auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
  hid.scriptDeviceOpen(remote, HidOpenMode::shared, kHidExclusiveAccess);
  queue.runDue();
  const std::string code = std::to_string(kHidExclusiveAccess);
  EXPECT_EQ(sharedHID(),
            std::vector<std::string>{
                "HID DEVICE PROBE BLOCKED reason=exclusive_access karabiner_installed=false "
                "monitor=" +
                code});
  EXPECT_EQ(code, "-536870203");
  EXPECT_EQ(diagnosticsStartingWith("HID DEVICE"),
            std::vector<std::string>{"HID DEVICE PROBE FAILED monitor=" + code});
  EXPECT_EQ(lastStatus(), "button_mapping.error.exclusive_access");
  monitor->stop();
}

TEST_F(HIDDeviceMatchingTest, DiscoveryWaitsForAKnownButtonThenTakesTheProbeAndItsProfile) {
  hid.setDeviceReportCallbacksSupported(false);
  pressAnswer = HIDRemoteMonitorListener::PressAnswer{test::profileUuid(5), true};
  auto monitor = build();
  monitor->start(true, std::nullopt, false);
  auto remote = attach("XM-1");
  auto other = attach("XM-2", 43);
  auto unplugged = attach("XM-3", 44);
  EXPECT_EQ(hid.openMode(remote), HidOpenMode::shared);
  EXPECT_EQ(hid.openMode(other), HidOpenMode::shared);
  // Without per-device callbacks every report comes through the manager.
  EXPECT_TRUE(diagnosticsStartingWith("HID REPORT device_callback").empty());

  // A probe unplugged goes quietly: the status stays.
  const auto statusBefore = lastStatus();
  hid.removeRemote(unplugged);
  queue.runDue();
  EXPECT_EQ(diagnosticsStartingWith("HID DEVICE probe_removed"),
            std::vector<std::string>{"HID DEVICE probe_removed"});
  EXPECT_EQ(lastStatus(), statusBefore);

  report(remote, kMatchUnknownUsageDown);
  EXPECT_TRUE(diagnosticsStartingWith("HID REPORT accepted").empty());
  EXPECT_EQ(diagnosticsStartingWith("HID REPORT deferred"),
            std::vector<std::string>{"HID REPORT deferred reason=discovery_no_known_button "
                                     "source=device id=1 bytes=7 usage_count=1 path=manager"});
  EXPECT_TRUE(sharedHID().empty());

  clearDiagnostics();
  report(remote, kMatchOkDown);
  // Taken, then the press performs the profile's action for OK.
  EXPECT_EQ(sharedHID(), (std::vector<std::string>{
                             "HID CONNECTED mode=probed",
                             "HID BUTTON button=ok trigger=singleClick action=returnKey"}));
  EXPECT_EQ(actionCalls, std::vector<std::string>{"perform ok singleClick returnKey"});
  EXPECT_EQ(diagnosticsStartingWith("HID REPORT accepted"),
            std::vector<std::string>{"HID REPORT accepted source=device id=1 bytes=7 "
                                     "usage_count=1 buttons=ok path=manager"});
  EXPECT_EQ(hid.openMode(other), std::nullopt) << "the other probe is closed";
  // The profile the coordinator named serves this press and the ones after it.
  EXPECT_EQ(monitor->profileID(), test::profileUuid(5));
  report(remote, kMatchNothingDown);
  ASSERT_EQ(runtimeProfiles.size(), 2U);
  EXPECT_EQ(runtimeProfiles[0], test::profileUuid(5));
  EXPECT_EQ(runtimeProfiles[1], test::profileUuid(5));

  // Removing a device that is neither active nor probed changes nothing.
  hid.removeRemote(other);
  queue.runDue();
  EXPECT_EQ(lastStatus(), "button_mapping.status.connected_fallback");
  monitor->stop();
}

TEST_F(HIDDeviceMatchingTest, AReportOfAnUnprobedRemoteActivatesItThroughTheManager) {
  auto monitor = build();
  monitor->start(true, std::nullopt, false);
  auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
  hid.scriptDeviceOpen(remote, HidOpenMode::shared, kHidGeneralError);
  hid.scriptDeviceOpen(remote, HidOpenMode::seized, kHidGeneralError);
  queue.runDue();
  EXPECT_EQ(diagnosticsStartingWith("HID DEVICE"),
            std::vector<std::string>{"HID DEVICE PROBE FAILED monitor=" +
                                     std::to_string(kHidGeneralError)});
  report(remote, kMatchOkDown);
  const std::string general = std::to_string(kHidGeneralError);
  EXPECT_EQ(sharedHID(),
            std::vector<std::string>{
                "HID CONNECTED mode=manager_report seize_error_domain=io_return "
                "seize_error_code=" +
                general + " monitor_error_domain=io_return monitor_error_code=" + general});
  EXPECT_EQ(hid.openMode(remote), std::nullopt);
  EXPECT_EQ(diagnosticsStartingWith("HID REPORT accepted").size(), 1U);
  monitor->stop();
}

TEST_F(HIDDeviceMatchingTest, ReportsTheMonitorMustNotServeAreDropped) {
  const std::string exclusive = std::to_string(kHidExclusiveAccess);
  {
    SCOPED_TRACE("activation fails");
    auto monitor = build();
    monitor->start(true, std::nullopt, false);
    auto remote = hid.attachRemote(test::xiaomiRemoteProperties("XM-1"));
    hid.scriptDeviceOpen(remote, HidOpenMode::shared, kHidExclusiveAccess);
    hid.scriptDeviceOpen(remote, HidOpenMode::seized, kHidExclusiveAccess);
    queue.runDue();
    clearDiagnostics();
    report(remote, kMatchOkDown);
    EXPECT_EQ(diagnostics(),
              std::vector<std::string>{
                  "HID REPORT rejected reason=device_activation_failed path=manager"});
    monitor->stop();
    hid.removeRemote(remote);
  }
  {
    SCOPED_TRACE("location outside the allow-list");
    auto monitor = build();
    monitor->start(true, std::set<std::uint32_t>{7}, false);
    auto remote = attach("XM-1", 42);
    clearDiagnostics();
    report(remote, kMatchOkDown);
    EXPECT_EQ(diagnostics(),
              std::vector<std::string>{"HID REPORT rejected reason=unsafe_location report_id=1 "
                                       "bytes=7 has_location=true allowlist_configured=true "
                                       "path=manager"});
    monitor->stop();
    hid.removeRemote(remote);
  }
  {
    SCOPED_TRACE("mapping off, even from the active remote");
    auto monitor = build();
    monitor->start(true, std::nullopt, false);
    auto remote = attach("XM-1");
    report(remote, kMatchOkDown);
    ASSERT_EQ(lastStatus(), "button_mapping.status.connected_fallback");
    settings->preferences().customMappingEnabled = false;
    clearDiagnostics();
    report(remote, kMatchNothingDown);
    EXPECT_EQ(diagnostics(),
              std::vector<std::string>{"HID REPORT rejected reason=mapping_disabled path=device"});
    settings->preferences().customMappingEnabled = true;
    monitor->stop();
    hid.removeRemote(remote);
  }
  {
    SCOPED_TRACE("permission gone");
    auto monitor = build();
    monitor->start(true, std::nullopt, false);
    auto remote = attach("XM-1");
    accessibility.setTrusted(false);
    log.clear();
    clearDiagnostics();
    report(remote, kMatchOkDown);
    EXPECT_EQ(diagnosticsStartingWith("HID REPORT rejected"),
              std::vector<std::string>{
                  "HID REPORT rejected reason=runtime_permission_revoked path=device"});
    EXPECT_EQ(sharedHID(), (std::vector<std::string>{"HID CONNECTED mode=probed",
                                                     "HID RELEASED permission_revoked"}));
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(lastStatus(), "button_mapping.permission.system_expired");
    EXPECT_EQ(nativeKeys.restores, 1);
    EXPECT_EQ(hid.openMode(remote), std::nullopt);
    hid.removeRemote(remote);
  }
}

TEST_F(HIDDeviceMatchingTest, BackOnlyGivesOneDeleteBackwardPerPressOfBack) {
  settings->preferences().customMappingEnabled = false;
  const auto properties = test::xiaomiRemoteProperties("XM-1");
  auto monitor = build(Setup().boundTo(fingerprintOf(properties)));
  monitor->start(false, std::nullopt, true);
  auto remote = hid.attachRemote(properties);
  queue.runDue();
  // A bound remote is probed in back-only mode, and taken on its first report.
  EXPECT_EQ(hid.openMode(remote), HidOpenMode::shared);
  report(remote, kMatchBackAndOkDown);
  queue.advance(lumaro::fromSeconds(3));
  report(remote, kMatchBackDown);
  queue.advance(lumaro::fromSeconds(1));
  report(remote, kMatchNothingDown);
  report(remote, kMatchBackDown);
  EXPECT_EQ(actionCalls, (std::vector<std::string>{"perform back singleClick deleteBackward",
                                                   "perform back singleClick deleteBackward"}));
  EXPECT_EQ(diagnosticsStartingWith("HID REPORT accepted").front(),
            "HID REPORT accepted source=device id=1 bytes=7 usage_count=2 buttons=back,ok "
            "path=device");
  EXPECT_EQ(
      linesStartingWith("HID BUTTON"),
      std::vector<std::string>(2,
                               "HID BUTTON button=back trigger=singleClick action=deleteBackward "
                               "path=back_only"));
  EXPECT_TRUE(suppressor.calls().empty() ||
              std::ranges::none_of(suppressor.calls(), [](const std::string& call) {
                return call.starts_with("arm");
              }));
  monitor->stop();
}

TEST_F(HIDDeviceMatchingTest, VolumeUpIsArmedUnlessTheRemoteIsSeizedAndNeutralised) {
  const auto properties = test::xiaomiRemoteProperties("XM-1");
  std::size_t callsFrom = 0;
  auto armsOf = [&] {
    const auto calls = suppressor.calls();
    std::vector<std::string> arms;
    std::copy_if(calls.begin() + static_cast<std::ptrdiff_t>(callsFrom), calls.end(),
                 std::back_inserter(arms),
                 [](const std::string& call) { return call.starts_with("arm"); });
    return arms;
  };
  {
    SCOPED_TRACE("seized and neutralised");
    auto monitor = build(Setup().boundTo(fingerprintOf(properties)).neutralising(true));
    monitor->start(true, std::nullopt, false);
    auto remote = hid.attachRemote(properties);
    queue.runDue();
    report(remote, kMatchVolumeUpDown);
    monitor->resetInputState();
    EXPECT_TRUE(armsOf().empty());
    monitor->stop();
    hid.removeRemote(remote);
    queue.runDue();
  }
  callsFrom = suppressor.calls().size();
  {
    SCOPED_TRACE("monitored");
    auto monitor = build(Setup().boundTo(fingerprintOf(properties)).neutralising(true));
    monitor->start(true, std::nullopt, false);
    auto remote = hid.attachRemote(properties);
    hid.scriptDeviceOpen(remote, HidOpenMode::seized, kHidExclusiveAccess);
    queue.runDue();
    report(remote, kMatchVolumeUpDown);
    EXPECT_EQ(armsOf(), std::vector<std::string>{"arm down 1"});
    monitor->resetInputState();
    EXPECT_EQ(armsOf(), (std::vector<std::string>{"arm down 1", "arm up 1"}));
    monitor->stop();
  }
}

// The owner of a monitor may be going away with it: a running monitor that goes closes its
// devices but tells its listener nothing on the way out, where a stop tells of the input reset.
TEST_F(HIDDeviceMatchingTest, AMonitorGoingAwayWhileRunningTellsItsListenerNothing) {
  for (const bool stoppedFirst : {true, false}) {
    SCOPED_TRACE(stoppedFirst ? "stopped, then gone" : "gone while running");
    auto monitor = build();
    monitor->start(true, std::nullopt, false);
    auto remote = attach("XM-1");
    report(remote, kMatchOkDown);
    ASSERT_EQ(hid.openMode(remote), HidOpenMode::shared);
    inputResets = 0;
    statuses.clear();
    runtimeProfiles.clear();

    if (stoppedFirst) {
      monitor->stop();
    }
    monitor.reset();
    queue.runDue();

    EXPECT_EQ(inputResets, stoppedFirst ? 1 : 0);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(hid.openMode(remote), std::nullopt);
    hid.removeRemote(remote);
    queue.runDue();
  }
}

TEST_F(HIDDeviceMatchingTest, ASecondStartOrAStopClosesEveryDevice) {
  const auto properties = test::xiaomiRemoteProperties("XM-1");
  auto monitor = build();
  monitor->start(true, std::nullopt, false);
  auto remote = attach("XM-1");
  auto probe = attach("XM-2", 43);
  report(remote, kMatchOkDown);
  auto late = attach("XM-3", 44);
  EXPECT_EQ(hid.openMode(remote), HidOpenMode::shared);
  EXPECT_EQ(hid.openMode(probe), std::nullopt);
  EXPECT_EQ(hid.openMode(late), std::nullopt) << "rejected: a remote is active";

  // A restart closes the active remote, then matches both again as probes.
  monitor->start(true, std::nullopt, false);
  EXPECT_FALSE(hid.hasDeviceReportCallback(remote));
  queue.runDue();
  EXPECT_EQ(hid.openMode(remote), HidOpenMode::shared);
  EXPECT_EQ(hid.openMode(late), HidOpenMode::shared);
  monitor->stop();
  for (const auto& device : {remote, probe, late}) {
    EXPECT_EQ(hid.openMode(device), std::nullopt);
    EXPECT_FALSE(hid.hasDeviceReportCallback(device));
  }
}

// Reports of a seized remote once a second, each a different usage so none is a duplicate of
// the one before; the path lines with the second they were written at.
class HIDPathHealthScenarioTest : public HIDDeviceMatchingTest {
 protected:
  void SetUp() override {
    const auto properties = test::xiaomiRemoteProperties("XM-1");
    monitor = build(Setup().boundTo(fingerprintOf(properties)));
    monitor->start(true, std::nullopt, false);
    remote = hid.attachRemote(properties);
    queue.runDue();
    ASSERT_TRUE(hid.hasDeviceReportCallback(remote));
    clearDiagnostics();
  }
  void TearDown() override { monitor->stop(); }

  void reportEachSecond(int from, int to) {
    for (int second = from; second <= to; ++second) {
      queue.advance(lumaro::fromSeconds(second) - sinceStart);
      sinceStart = lumaro::fromSeconds(second);
      const auto usage = static_cast<std::uint8_t>(second % 2 == 0 ? 0x28 : 0);
      hid.simulateReport(remote, 1, {1, usage, 0, 0, 0, 0, 0}, 1);
      queue.runDue();
      const auto written = diagnostics();
      clearDiagnostics();
      for (const auto& line : written) {
        if (line.starts_with("HID REPORT PATH")) {
          pathLines.push_back(std::to_string(second) + " " + line);
        }
      }
    }
  }

  std::unique_ptr<HIDRemoteMonitor> monitor;
  std::shared_ptr<HidDevice> remote;
  lumaro::Duration sinceStart{};
  std::vector<std::string> pathLines;
};

TEST_F(HIDPathHealthScenarioTest, ASilentDevicePathIsReportedAndItsCallbackRegisteredAnew) {
  hid.silenceDevicePath(remote, true);
  reportEachSecond(0, 80);
  const std::vector<std::string> expected{
      "0 HID REPORT PATH fallback=manager reason=device_silent",
      "10 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=11 "
      "duplicates=0 manager_fallback=11 device_healthy=false",
      "20 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "20 HID REPORT PATH watchdog result=candidate reason=device_silent attempt=1 "
      "manager_reports=10",
      "20 HID REPORT PATH watchdog result=callback_reregistered reason=device_silent",
      "30 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "40 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "50 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "60 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "70 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "80 HID REPORT PATH WINDOW window_ms=10000 device_reports=0 manager_reports=10 "
      "duplicates=0 manager_fallback=10 device_healthy=false",
      "80 HID REPORT PATH watchdog result=candidate reason=device_silent attempt=2 "
      "manager_reports=10",
      "80 HID REPORT PATH watchdog result=callback_reregistered reason=device_silent",
  };
  EXPECT_EQ(pathLines, expected);
  EXPECT_TRUE(hid.hasDeviceReportCallback(remote));
}

TEST_F(HIDPathHealthScenarioTest, BothPathsConfirmTheDeviceAndItsReturnAfterAFallbackIsSeen) {
  reportEachSecond(0, 10);
  // The device's copy at 10 s closes the window before the manager's twin is counted.
  EXPECT_EQ(pathLines,
            (std::vector<std::string>{"0 HID REPORT PATH device_delivery=confirmed",
                                      "10 HID REPORT PATH WINDOW window_ms=10000 device_reports=11 "
                                      "manager_reports=10 duplicates=10 manager_fallback=0 "
                                      "device_healthy=true"}));
  pathLines.clear();
  hid.silenceDevicePath(remote, true);
  reportEachSecond(11, 13);
  hid.silenceDevicePath(remote, false);
  reportEachSecond(14, 14);
  EXPECT_EQ(pathLines,
            (std::vector<std::string>{"13 HID REPORT PATH fallback=manager reason=device_silent",
                                      "14 HID REPORT PATH device_delivery=recovered"}));
}

TEST(HIDKarabinerDetectionTest, RecognisesKarabinerElementsAndItsPartsInAnyCase) {
  struct Case {
    std::vector<std::string> identifiers;
    bool running;
  };
  const Case cases[] = {
      {{"ORG.PQRS.Karabiner-Elements"}, true},
      {{"com.apple.finder", "org.pqrs.Karabiner-EventViewer"}, true},
      {{"org.pqrs.karabiner.agent"}, true},
      {{"org.pqrs.karabinerx"}, false},
      {{"org.pqrs.karabiner"}, false},
      {{}, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::PrintToString(row.identifiers));
    EXPECT_EQ(HIDRemoteMonitor::isKarabinerElementsRunning(row.identifiers), row.running);
  }
}

}  // namespace
}  // namespace kestrune
