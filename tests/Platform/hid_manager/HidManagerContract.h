#pragma once

// The behaviour every HID manager backend shares, as a typed suite instantiated once per backend
// (HidManagerContractTests.cpp, HidrawContractTests.cpp). A backend comes with a driver that
// attaches a Xiaomi remote and another device, makes the remote send reports (numbered: the
// identifier is the report's first byte) and tells how long delivery may take:
//
//   struct Driver {
//     explicit Driver(VirtualMainQueue&);
//     void setUp();                      // may skip or fail the test
//     HidManagerSystem& get();
//     Remote attachRemote(int index);   // a device the remote matching takes
//     void attachKeyboard();             // one it does not
//     void removeRemote(const Remote&);
//     bool isRemote(const HidDevice&, const Remote&);
//     std::uint64_t now();               // in the unit of report time stamps
//     void sendReport(const Remote&, std::uint32_t reportID, std::vector<std::uint8_t> bytes);
//     std::chrono::milliseconds patience();  // how long an expected callback may take
//   };

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/hid_event_system/HidEventSystem.h"
#include "Platform/hid_manager/HidManager.h"
#include "Platform/hid_manager/HidRunLoop.h"
#include "tests/Platform/hid_manager/HidManagerRecorder.h"

namespace lumaro::platform {

inline HidDeviceProperties xiaomiRemoteMatching() {
  return {{{std::string(kHidVendorIdKey), std::int64_t{0x2717}},
           {std::string(kHidProductIdKey), std::int64_t{0x32B8}}}};
}

template <class Driver>
class HidManagerContractTest : public ::testing::Test {
 protected:
  void SetUp() override { driver.setUp(); }

  // A manager for the Xiaomi remote, scheduled on the virtual main queue, opened.
  std::unique_ptr<HidManager> openRemoteManager() {
    auto manager = driver.get().createManager();
    manager->setDeviceMatching(xiaomiRemoteMatching());
    recorder.listenTo(*manager);
    manager->schedule(HidRunLoop::onMainQueue(queue));
    EXPECT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
    return manager;
  }

  // Runs the main queue (and `alsoRun`) until `done` holds or the driver's patience runs out.
  bool deliverUntil(const std::function<bool()>& done, const std::function<void()>& alsoRun = {}) {
    const auto deadline = std::chrono::steady_clock::now() + driver.patience();
    for (;;) {
      if (alsoRun) {
        alsoRun();
      }
      queue.runDue();
      if (done() || std::chrono::steady_clock::now() > deadline) {
        return done();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool deliverRecords(std::size_t count) {
    return deliverUntil([&] { return recorder.records().size() >= count; });
  }

  VirtualMainQueue queue;
  Driver driver{queue};
  test::HidManagerRecorder recorder;
};

TYPED_TEST_SUITE_P(HidManagerContractTest);

TYPED_TEST_P(HidManagerContractTest, ReportsMatchingDevicesOnItsLoopAndTheirRemoval) {
  auto present = this->driver.attachRemote(0);
  this->driver.attachKeyboard();
  auto manager = this->openRemoteManager();
  EXPECT_TRUE(this->recorder.records().empty()) << "callbacks never run inside open";

  ASSERT_TRUE(this->deliverRecords(1));
  auto records = this->recorder.records();
  ASSERT_EQ(records.size(), 1U) << "the keyboard does not match";
  EXPECT_EQ(records[0].kind, "matched");
  EXPECT_EQ(records[0].result, kHidSuccess);
  EXPECT_TRUE(this->driver.isRemote(*records[0].device, present));
  EXPECT_EQ(records[0].manager, manager.get());
  const auto presentDevice = records[0].device;

  this->recorder.clear();
  auto later = this->driver.attachRemote(1);
  ASSERT_TRUE(this->deliverRecords(1));
  this->driver.removeRemote(present);
  ASSERT_TRUE(this->deliverRecords(2));
  records = this->recorder.records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].kind, "matched");
  EXPECT_TRUE(this->driver.isRemote(*records[0].device, later));
  EXPECT_EQ(records[1].kind, "removed");
  EXPECT_EQ(records[1].device->identity(), presentDevice->identity());
}

TYPED_TEST_P(HidManagerContractTest, HandsEachReportWithItsSenderIdBytesAndTimeStamp) {
  auto remote = this->driver.attachRemote(0);
  auto manager = this->openRemoteManager();
  ASSERT_TRUE(this->deliverRecords(1));
  const auto device = this->recorder.records()[0].device;
  this->recorder.clear();

  const std::uint64_t before = this->driver.now();
  this->driver.sendReport(remote, 3, {0x03, 0x42, 0x00});
  this->driver.sendReport(remote, 3, {0x03, 0x00, 0x00});
  ASSERT_TRUE(this->deliverRecords(2));
  const std::uint64_t after = this->driver.now();
  const auto records = this->recorder.records();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].kind, "report");
  EXPECT_EQ(records[0].device, device);
  EXPECT_EQ(records[0].reportID, 3U);
  EXPECT_EQ(records[0].bytes, (std::vector<std::uint8_t>{0x03, 0x42, 0x00}));
  EXPECT_EQ(records[1].bytes, (std::vector<std::uint8_t>{0x03, 0x00, 0x00}));
  EXPECT_LE(before, records[0].timeStamp);
  EXPECT_LE(records[0].timeStamp, records[1].timeStamp);
  EXPECT_LE(records[1].timeStamp, after);
}

TYPED_TEST_P(HidManagerContractTest, ClosedOrUnscheduledManagersReportNothingMore) {
  auto remote = this->driver.attachRemote(0);
  auto manager = this->openRemoteManager();
  ASSERT_TRUE(this->deliverRecords(1));
  this->recorder.clear();

  // Sent before the close, still dropped: nothing arrives after it.
  this->driver.sendReport(remote, 1, {0x01, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(manager->close(), kHidSuccess);
  this->queue.runDue();
  EXPECT_TRUE(this->recorder.records().empty());

  EXPECT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
  ASSERT_TRUE(this->deliverRecords(1));
  this->recorder.clear();
  this->driver.sendReport(remote, 1, {0x01, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00});
  manager->unschedule(HidRunLoop::onMainQueue(this->queue));
  this->queue.runDue();
  EXPECT_TRUE(this->recorder.records().empty());

  manager.reset();
  this->driver.sendReport(remote, 1, {0x01, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00});
  this->queue.runDue();
  EXPECT_TRUE(this->recorder.records().empty());
}

TYPED_TEST_P(HidManagerContractTest, DeviceCallbackReadsIntoItsBufferOnItsOwnLoop) {
  auto remote = this->driver.attachRemote(0);
  auto manager = this->openRemoteManager();
  ASSERT_TRUE(this->deliverRecords(1));
  const auto device = this->recorder.records()[0].device;
  this->recorder.clear();

  test::HidTestLoopThread reportThread;
  test::HidManagerRecorder deviceRecorder;
  std::vector<std::uint8_t> buffer(64, 0xEE);
  ASSERT_EQ(device->open(HidOpenMode::shared), kHidSuccess);
  device->registerInputReportCallback(buffer.data(), buffer.size(),
                                      &test::HidManagerRecorder::report, &deviceRecorder);
  device->schedule(reportThread.runLoop());

  const std::vector<std::uint8_t> press{0x01, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00};
  this->driver.sendReport(remote, 1, press);
  ASSERT_TRUE(this->deliverUntil(
      [&] { return deviceRecorder.records().size() == 1 && this->recorder.records().size() == 1; },
      [&] { reportThread.drain(); }))
      << deviceRecorder.records().size() << " device, " << this->recorder.records().size()
      << " manager";
  const auto deviceRecords = deviceRecorder.records();
  EXPECT_EQ(deviceRecords[0].thread, reportThread.id());
  EXPECT_EQ(deviceRecords[0].report, buffer.data());
  EXPECT_EQ(deviceRecords[0].bytes, press);
  EXPECT_EQ(deviceRecords[0].device, device);
  EXPECT_EQ(deviceRecords[0].reportID, 1U);
  EXPECT_EQ(buffer[1], 0x28);
  EXPECT_NE(this->recorder.records()[0].thread, reportThread.id())
      << "the manager's path delivers it on its own loop";

  // An empty callback ends the device's path; the manager's goes on.
  device->registerInputReportCallback(buffer.data(), buffer.size(), nullptr, nullptr);
  device->unschedule(reportThread.runLoop());
  this->driver.sendReport(remote, 1, {0x01, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_TRUE(this->deliverRecords(2));
  reportThread.drain();
  EXPECT_EQ(deviceRecorder.records().size(), 1U);
  EXPECT_EQ(device->close(), kHidSuccess);
}

REGISTER_TYPED_TEST_SUITE_P(HidManagerContractTest, ReportsMatchingDevicesOnItsLoopAndTheirRemoval,
                            HandsEachReportWithItsSenderIdBytesAndTimeStamp,
                            ClosedOrUnscheduledManagersReportNothingMore,
                            DeviceCallbackReadsIntoItsBufferOnItsOwnLoop);

}  // namespace lumaro::platform
