#include "Kestrune/hid_monitor/HIDReportIntake.h"

#include <gtest/gtest.h>

#include "Foundation/Log.h"
#include "Foundation/dispatch/TaskLoop.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "tests/support/hid_monitor/RecordingEventSuppressor.h"

namespace kestrune {
namespace {

using lumaro::platform::HidDevice;
using lumaro::platform::HidDeviceProperties;
using lumaro::platform::HidReportType;

const std::vector<std::uint8_t> kVolumeUpReport{0x80, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kTvReport{0x35, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kOkReport{0x28, 0, 0, 0, 0, 0};

HidDeviceProperties intakeRemoteProperties(std::string serial, std::int64_t location) {
  HidDeviceProperties properties;
  properties.properties.emplace("VendorID", std::int64_t{0x2717});
  properties.properties.emplace("ProductID", std::int64_t{0x32B8});
  properties.properties.emplace("SerialNumber", std::move(serial));
  properties.properties.emplace("LocationID", location);
  return properties;
}

// Keeps each report handed on; the other hand-offs play no part in these cases.
class IntakeTestReceiver final : public HIDReportIntake::Receiver {
 public:
  explicit IntakeTestReceiver(std::vector<HIDReportIntake::Report>& handed) : handed_(handed) {}
  void report(HIDReportIntake::Report report) override { handed_.push_back(std::move(report)); }
  void deviceMatched(std::int32_t, std::shared_ptr<HidDevice>) override {}
  void deviceRemoved(std::shared_ptr<HidDevice>) override {}
  void deviceCallbackRecovery() override {}

 private:
  std::vector<HIDReportIntake::Report>& handed_;
};

// An intake on its own, fed by calling its callbacks as the HID layer would, on the test's
// thread; what it hands on is kept in order.
class HIDReportIntakeTest : public ::testing::Test {
 protected:
  HIDReportIntakeTest() {
    suppressor.start();
    intake = std::make_shared<HIDReportIntake>(
        HIDReportIntake::Dependencies{.hid = hid,
                                      .suppressor = suppressor,
                                      .clock = clock,
                                      .receiver = std::make_shared<IntakeTestReceiver>(handed)});
  }

  void managerReport(std::int32_t result, const std::shared_ptr<HidDevice>& sender,
                     const std::vector<std::uint8_t>& bytes, std::ptrdiff_t length,
                     std::uint64_t timeStamp = 0) {
    HIDReportIntake::managerReportCallback(intake.get(), result, sender, HidReportType::input, 1,
                                           bytes.empty() ? nullptr : bytes.data(), length,
                                           timeStamp);
  }
  void managerReport(const std::vector<std::uint8_t>& bytes) {
    managerReport(0, remote, bytes, static_cast<std::ptrdiff_t>(bytes.size()));
  }

  std::vector<std::string> prearms() const {
    std::vector<std::string> found;
    for (const auto& call : suppressor.calls()) {
      if (call.starts_with("prearm")) {
        found.push_back(call);
      }
    }
    return found;
  }

  PrearmRouting allowingRouting() const {
    return PrearmRouting{.enabled = true,
                         .activeFingerprint = std::nullopt,
                         .targetFingerprint = hidRemoteFingerprint(remote->properties()),
                         .excludedFingerprints = {},
                         .allowedLocationIDs = std::nullopt,
                         .deviceSeized = false,
                         .nativeKeysNeutralized = false,
                         .permissionsGranted = true};
  }

  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid{lister};
  test::RecordingEventSuppressor suppressor;
  lumaro::VirtualClock clock{lumaro::Date{}, lumaro::uptimeAt(lumaro::fromSeconds(5))};
  lumaro::ScopedLogCapture log;
  std::vector<HIDReportIntake::Report> handed;
  std::shared_ptr<HIDReportIntake> intake;
  std::shared_ptr<HidDevice> remote = hid.attachRemote(intakeRemoteProperties("XM-1", 42));
};

TEST_F(HIDReportIntakeTest, RejectsFailedEmptyAndSenderlessCallbacks) {
  std::vector<std::uint8_t> bytes{1, 2, 3};
  managerReport(lumaro::platform::kHidGeneralError, remote, bytes, 3);
  managerReport(lumaro::platform::kHidGeneralError, remote, bytes, -4);
  managerReport(0, nullptr, bytes, 3);
  managerReport(0, remote, {}, 0);
  managerReport(0, remote, bytes, -1);
  HIDReportIntake::deviceReportCallback(intake.get(), 0, remote, HidReportType::input, 1,
                                        bytes.data(), 0, 0);
  HIDReportIntake::managerReportCallback(nullptr, 0, remote, HidReportType::input, 1, bytes.data(),
                                         3, 0);

  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "HID REPORT callback_rejected reason=io_error result=-536870212 bytes=3 "
                "path=manager",
                "HID REPORT callback_rejected reason=io_error result=-536870212 bytes=0 "
                "path=manager",
                "HID REPORT callback_rejected reason=missing_sender result=0 bytes=3 "
                "path=manager",
                "HID REPORT callback_rejected reason=empty_report result=0 bytes=0 "
                "path=manager",
                "HID REPORT callback_rejected reason=empty_report result=0 bytes=0 "
                "path=manager",
                "HID REPORT callback_rejected reason=empty_report result=0 bytes=0 "
                "path=device",
            }));
  EXPECT_TRUE(handed.empty());
}

TEST_F(HIDReportIntakeTest, HandsOnACopyStampedWithTheTimeBaseInCallbackOrder) {
  hid.setTimeBase({125, 3});
  std::vector<std::uint8_t> bytes{0x80, 0, 0, 0, 0, 0};
  managerReport(0, remote, bytes, 6, 3000);
  bytes[0] = 0x81;  // the layer reuses its buffer after the call
  managerReport(0, remote, bytes, 6, 6000);
  HIDReportIntake::managerReportCallback(intake.get(), 0, remote, HidReportType::input, 1,
                                         bytes.data(), 6, 6000);

  ASSERT_EQ(handed.size(), 3U);
  EXPECT_EQ(handed[0].data, kVolumeUpReport);
  EXPECT_EQ(handed[0].timestampNanoseconds, 125000U);
  EXPECT_EQ(handed[0].sender, remote);
  EXPECT_EQ(handed[0].reportID, 1U);
  EXPECT_EQ(handed[0].path, HIDReportCallbackPath::manager);
  EXPECT_EQ(handed[1].data[0], 0x81);
  EXPECT_EQ(handed[1].timestampNanoseconds, 250000U);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(HIDReportIntakeTest, DeduplicatesOnlyDevicesWithTheirOwnCallbackOnTheClockAtArrival) {
  // Without a callback of its own the device's repeats all pass.
  managerReport(kOkReport);
  managerReport(kOkReport);
  EXPECT_EQ(handed.size(), 2U);

  ASSERT_TRUE(intake->registerDevice(remote, [] {
    return lumaro::platform::HidRunLoop::onThread(std::make_shared<lumaro::TaskLoop>());
  }));
  handed.clear();
  // The same stamp on both paths; what counts is when each copy arrives.
  const std::vector<std::uint8_t> bytes = kOkReport;
  HIDReportIntake::deviceReportCallback(intake.get(), 0, remote, HidReportType::input, 1,
                                        bytes.data(), 6, 100);
  clock.advance(lumaro::fromMilliseconds(50));
  managerReport(0, remote, bytes, 6, 100);
  clock.advance(lumaro::fromMilliseconds(51));
  managerReport(0, remote, bytes, 6, 100);
  // A simulated report is never deduplicated.
  intake->process(0, remote, 1, bytes.data(), 6, 100, HIDReportCallbackPath::simulated);

  ASSERT_EQ(handed.size(), 3U);
  EXPECT_EQ(handed[0].path, HIDReportCallbackPath::device);
  EXPECT_EQ(handed[1].path, HIDReportCallbackPath::manager);
  EXPECT_EQ(handed[2].path, HIDReportCallbackPath::simulated);
}

TEST_F(HIDReportIntakeTest, PrearmsOvertakingKeysOnlyForAReportTheRoutingAllows) {
  struct Case {
    const char* name;
    std::function<void(PrearmRouting&)> change;
    std::vector<std::uint8_t> report;
    std::vector<std::string> prearms;
  };
  const std::string fingerprint = *hidRemoteFingerprint(remote->properties());
  const Case cases[] = {
      {"volume up", [](PrearmRouting&) {}, kVolumeUpReport, {"prearm 1"}},
      {"tv sends two native keys", [](PrearmRouting&) {}, kTvReport, {"prearm 2"}},
      {"ok is left to the main queue", [](PrearmRouting&) {}, kOkReport, {}},
      {"a report that does not parse", [](PrearmRouting&) {}, {0x80, 0, 0}, {}},
      {"custom mapping off", [](PrearmRouting& r) { r.enabled = false; }, kVolumeUpReport, {}},
      {"seized with neutralised keys",
       [](PrearmRouting& r) { r.deviceSeized = r.nativeKeysNeutralized = true; },
       kVolumeUpReport,
       {}},
      {"seized only",
       [](PrearmRouting& r) { r.deviceSeized = true; },
       kVolumeUpReport,
       {"prearm 1"}},
      {"permissions withdrawn",
       [](PrearmRouting& r) { r.permissionsGranted = false; },
       kVolumeUpReport,
       {}},
      {"location outside the allow-list",
       [](PrearmRouting& r) { r.allowedLocationIDs = std::set<std::uint32_t>{7}; },
       kVolumeUpReport,
       {}},
      {"location in the allow-list",
       [](PrearmRouting& r) { r.allowedLocationIDs = std::set<std::uint32_t>{42}; },
       kVolumeUpReport,
       {"prearm 1"}},
      {"excluded fingerprint",
       [&](PrearmRouting& r) {
         r.targetFingerprint.reset();
         r.excludedFingerprints = {fingerprint};
       },
       kVolumeUpReport,
       {}},
      {"another target",
       [](PrearmRouting& r) { r.targetFingerprint = std::string(64, 'b'); },
       kVolumeUpReport,
       {}},
      {"another remote active",
       [](PrearmRouting& r) { r.activeFingerprint = std::string(64, 'c'); },
       kVolumeUpReport,
       {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    suppressor.stop();
    suppressor.start();
    PrearmRouting routing = allowingRouting();
    row.change(routing);
    intake->prearmSession().begin(routing);
    const std::size_t before = prearms().size();
    managerReport(row.report);
    const auto all = prearms();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        row.prearms);
  }
}

TEST_F(HIDReportIntakeTest, PrearmsNothingWithoutASessionOrWithPrearmingDisabled) {
  managerReport(kVolumeUpReport);
  intake->prearmSession().begin(allowingRouting());
  intake->prearmSession().end();
  managerReport(kVolumeUpReport);
  intake->prearmSession().begin(allowingRouting());
  suppressor.stop();  // pre-arming is off while the suppressor is stopped
  managerReport(kVolumeUpReport);
  EXPECT_TRUE(prearms().empty());
  EXPECT_EQ(handed.size(), 3U) << "the reports themselves are still handed on";
}

}  // namespace
}  // namespace kestrune
