// The behaviour every HID manager backend shares, run against each of them. A backend comes with
// a driver that attaches a Xiaomi remote and another device and makes the remote send reports.

#include <gtest/gtest.h>

#include <memory>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_event_system/HidEventSystem.h"
#include "Platform/hid_manager/HidManager.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "tests/Platform/hid_manager/HidManagerRecorder.h"

namespace lumaro::platform {
namespace {

using test::HidManagerRecorder;
using test::HidTestLoopThread;

HidDeviceProperties xiaomiRemoteProperties(std::string serial) {
  return {{{std::string(kHidVendorIdKey), std::int64_t{0x2717}},
           {std::string(kHidProductIdKey), std::int64_t{0x32B8}},
           {"SerialNumber", std::move(serial)},
           {"MaxInputReportSize", std::int64_t{16}}}};
}

HidDeviceProperties xiaomiRemoteMatching() {
  return {{{std::string(kHidVendorIdKey), std::int64_t{0x2717}},
           {std::string(kHidProductIdKey), std::int64_t{0x32B8}}}};
}

struct SimHidDriver {
  SimHidDeviceLister lister;
  SimHidManagerSystem system{lister};

  HidManagerSystem& get() { return system; }
  std::shared_ptr<HidDevice> attachRemote(std::string serial) {
    return system.attachRemote(xiaomiRemoteProperties(std::move(serial)));
  }
  std::shared_ptr<HidDevice> attachKeyboard() {
    return system.attachRemote({{{std::string(kHidVendorIdKey), std::int64_t{0x05AC}},
                                 {std::string(kHidProductIdKey), std::int64_t{0x0250}}}});
  }
  void removeRemote(const std::shared_ptr<HidDevice>& device) { system.removeRemote(device); }
  void sendReport(const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
                  std::vector<std::uint8_t> bytes, std::uint64_t timeStamp) {
    system.simulateReport(device, reportID, std::move(bytes), timeStamp);
  }
};

template <class Driver>
class HidManagerContractTest : public ::testing::Test {
 protected:
  // A manager for the Xiaomi remote, scheduled on the virtual main queue, opened.
  std::unique_ptr<HidManager> openRemoteManager() {
    auto manager = driver.get().createManager();
    manager->setDeviceMatching(xiaomiRemoteMatching());
    recorder.listenTo(*manager);
    manager->schedule(HidRunLoop::onMainQueue(queue));
    EXPECT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
    return manager;
  }

  VirtualMainQueue queue;
  Driver driver;
  HidManagerRecorder recorder;
};

using HidDrivers = ::testing::Types<SimHidDriver>;
TYPED_TEST_SUITE(HidManagerContractTest, HidDrivers);

TYPED_TEST(HidManagerContractTest, ReportsMatchingDevicesOnItsLoopAndTheirRemoval) {
  auto present = this->driver.attachRemote("present");
  this->driver.attachKeyboard();
  auto manager = this->openRemoteManager();
  EXPECT_TRUE(this->recorder.records().empty()) << "callbacks never run inside open";

  this->queue.runDue();
  auto records = this->recorder.records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].kind, "matched");
  EXPECT_EQ(records[0].result, kHidSuccess);
  EXPECT_EQ(records[0].device, present);
  EXPECT_EQ(records[0].manager, manager.get());
  EXPECT_EQ(records[0].device->properties().text("SerialNumber"), "present");

  this->recorder.clear();
  auto later = this->driver.attachRemote("later");
  this->driver.removeRemote(present);
  this->queue.runDue();
  records = this->recorder.records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].kind, "matched");
  EXPECT_EQ(records[0].device, later);
  EXPECT_EQ(records[1].kind, "removed");
  EXPECT_EQ(records[1].device->identity(), present->identity());
}

TYPED_TEST(HidManagerContractTest, HandsEachReportWithItsSenderIdBytesAndTimeStamp) {
  auto remote = this->driver.attachRemote("remote");
  auto manager = this->openRemoteManager();
  this->queue.runDue();
  this->recorder.clear();

  this->driver.sendReport(remote, 3, {0x00, 0x42, 0x00}, 123456789);
  this->driver.sendReport(remote, 3, {0x00, 0x00, 0x00}, 123456999);
  this->queue.runDue();
  const auto records = this->recorder.records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].kind, "report");
  EXPECT_EQ(records[0].device, remote);
  EXPECT_EQ(records[0].reportID, 3U);
  EXPECT_EQ(records[0].bytes, (std::vector<std::uint8_t>{0x00, 0x42, 0x00}));
  EXPECT_EQ(records[0].timeStamp, 123456789U);
  EXPECT_EQ(records[1].timeStamp, 123456999U);
}

TYPED_TEST(HidManagerContractTest, ClosedOrUnscheduledManagersReportNothingMore) {
  auto remote = this->driver.attachRemote("remote");
  auto manager = this->openRemoteManager();
  this->queue.runDue();
  this->recorder.clear();

  // Queued before the close, still dropped: nothing arrives after it.
  this->driver.sendReport(remote, 1, {0x01}, 1);
  EXPECT_EQ(manager->close(), kHidSuccess);
  this->queue.runDue();
  EXPECT_TRUE(this->recorder.records().empty());

  EXPECT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
  this->queue.runDue();
  this->recorder.clear();
  this->driver.sendReport(remote, 1, {0x02}, 2);
  manager->unschedule(HidRunLoop::onMainQueue(this->queue));
  this->queue.runDue();
  EXPECT_TRUE(this->recorder.records().empty());

  manager.reset();
  this->driver.sendReport(remote, 1, {0x03}, 3);
  this->queue.runDue();
  EXPECT_TRUE(this->recorder.records().empty());
}

TYPED_TEST(HidManagerContractTest, DeviceCallbackReadsIntoItsBufferOnItsOwnLoop) {
  auto remote = this->driver.attachRemote("remote");
  auto manager = this->openRemoteManager();
  this->queue.runDue();
  this->recorder.clear();

  HidTestLoopThread reportThread;
  HidManagerRecorder deviceRecorder;
  std::vector<std::uint8_t> buffer(64, 0xEE);
  ASSERT_EQ(remote->open(HidOpenMode::shared), kHidSuccess);
  remote->registerInputReportCallback(buffer.data(), buffer.size(), &HidManagerRecorder::report,
                                      &deviceRecorder);
  remote->schedule(reportThread.runLoop());

  this->driver.sendReport(remote, 1, {0x00, 0x28}, 77);
  reportThread.drain();
  this->queue.runDue();
  const auto deviceRecords = deviceRecorder.records();
  ASSERT_EQ(deviceRecords.size(), 1U);
  EXPECT_EQ(deviceRecords[0].thread, reportThread.id());
  EXPECT_EQ(deviceRecords[0].report, buffer.data());
  EXPECT_EQ(deviceRecords[0].bytes, (std::vector<std::uint8_t>{0x00, 0x28}));
  EXPECT_EQ(deviceRecords[0].device, remote);
  EXPECT_EQ(deviceRecords[0].timeStamp, 77U);
  EXPECT_EQ(buffer[1], 0x28);
  ASSERT_EQ(this->recorder.records().size(), 1U) << "the manager's path delivers it as well";
  EXPECT_NE(this->recorder.records()[0].thread, reportThread.id());

  // An empty callback ends the device's path; the manager's goes on.
  remote->registerInputReportCallback(buffer.data(), buffer.size(), nullptr, nullptr);
  remote->unschedule(reportThread.runLoop());
  this->driver.sendReport(remote, 1, {0x00, 0x29}, 78);
  reportThread.drain();
  this->queue.runDue();
  EXPECT_EQ(deviceRecorder.records().size(), 1U);
  EXPECT_EQ(this->recorder.records().size(), 2U);
  EXPECT_EQ(remote->close(), kHidSuccess);
}

}  // namespace
}  // namespace lumaro::platform
