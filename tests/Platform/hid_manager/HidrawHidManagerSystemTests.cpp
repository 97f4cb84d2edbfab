// What the hidraw backend adds to the contract: seizing by grabbing event nodes, the wait for
// keys to come up, the reports a device may send that it should not, and errno's codes.

#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/Platform/hid_manager/HidManagerContract.h"
#include "tests/Platform/hid_manager/HidManagerRecorder.h"
#include "tests/support/umockdev/HidTestbed.h"

namespace lumaro::platform {
namespace {

class HidrawHidManagerSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMARO_REQUIRE_UMOCKDEV();
    testbed = std::make_unique<test::HidTestbed>();
    remote = testbed->addXiaomiRemote(0, true);
    system = std::move(*HidrawHidManagerSystem::make(
        {.remotes = {{0x2717, 0x32B8}}, .keyReleaseWait = std::chrono::milliseconds(150)}));
    manager = system->createManager();
    manager->setDeviceMatching(xiaomiRemoteMatching());
    recorder.listenTo(*manager);
    manager->schedule(HidRunLoop::onMainQueue(queue));
    ASSERT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
    ASSERT_TRUE(deliverUntil([&] { return recorder.records().size() == 1; }));
    device = recorder.records()[0].device;
    recorder.clear();
  }

  bool deliverUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      queue.runDue();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Sends the report and waits until the backend has read it.
  void send(std::vector<std::uint8_t> report) {
    testbed->sendReport(remote.hidraw, std::move(report));
    ASSERT_TRUE(deliverUntil([&] { return testbed->waitingReports(remote.hidraw) == 0; }));
  }

  std::unique_ptr<test::HidTestbed> testbed;
  test::RemoteNodes remote;
  VirtualMainQueue queue;
  std::unique_ptr<HidrawHidManagerSystem> system;
  std::unique_ptr<HidManager> manager;
  test::HidManagerRecorder recorder;
  std::shared_ptr<HidDevice> device;
};

TEST_F(HidrawHidManagerSystemTest, SeizingGrabsEveryEventNodeAndClosingGivesThemBack) {
  ASSERT_EQ(device->open(HidOpenMode::seized), kHidSuccess);
  EXPECT_TRUE(testbed->grabbed(remote.keyboardEvent));
  EXPECT_TRUE(testbed->grabbed(remote.consumerEvent));
  // A node that appears while the device is seized is grabbed too.
  const std::string later = testbed->addEventNode(remote, 40);
  EXPECT_TRUE(deliverUntil([&] { return testbed->grabbed(later); }));

  // hidraw still reads the grabbed device.
  send({0x01, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(deliverUntil([&] { return recorder.records().size() == 1; }));

  EXPECT_EQ(device->close(), kHidSuccess);
  EXPECT_TRUE(deliverUntil(
      [&] { return !testbed->grabbed(remote.keyboardEvent) && !testbed->grabbed(later); }));
}

TEST_F(HidrawHidManagerSystemTest, AGrabHeldElsewhereRefusesTheSeizeButNotTheSharedOpen) {
  testbed->holdGrabElsewhere(remote.consumerEvent, true);
  EXPECT_EQ(device->open(HidOpenMode::seized), kHidExclusiveAccess);
  EXPECT_TRUE(deliverUntil([&] { return !testbed->grabbed(remote.keyboardEvent); }))
      << "the grab already made is let go";
  EXPECT_EQ(device->open(HidOpenMode::shared), kHidSuccess);
  EXPECT_EQ(device->close(), kHidSuccess);
}

TEST_F(HidrawHidManagerSystemTest, ASeizeWaitsForKeysToComeUpAndGivesUpWhenTheyStayDown) {
  testbed->setKeyDown(remote.keyboardEvent, KEY_ENTER, true);
  EXPECT_EQ(device->open(HidOpenMode::seized), kHidBusy);
  EXPECT_FALSE(testbed->grabbed(remote.keyboardEvent)) << "no grab in the middle of a press";

  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    testbed->setKeyDown(remote.keyboardEvent, KEY_ENTER, false);
  });
  EXPECT_EQ(device->open(HidOpenMode::seized), kHidSuccess);
  release.join();
  EXPECT_TRUE(testbed->grabbed(remote.keyboardEvent));
}

TEST_F(HidrawHidManagerSystemTest, ReportsAsTheDeviceSendsThemWithinWhatItDeclared) {
  std::vector<std::uint8_t> buffer(4, 0xEE);
  test::HidManagerRecorder deviceRecorder;
  ASSERT_EQ(device->open(HidOpenMode::shared), kHidSuccess);
  device->registerInputReportCallback(buffer.data(), buffer.size(),
                                      &test::HidManagerRecorder::report, &deviceRecorder);
  device->schedule(HidRunLoop::onMainQueue(queue));

  send({0x01, 0x28});                                // short: handed over as it came
  send({});                                          // a zero-length read: nothing
  send({0x02, 0x28, 0x00});                          // report 2 is not declared: dropped
  send({0x01, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00});  // longer than the device's buffer
  ASSERT_TRUE(deliverUntil([&] { return recorder.records().size() == 2; }));
  const auto records = recorder.records();
  EXPECT_EQ(records[0].bytes, (std::vector<std::uint8_t>{0x01, 0x28}));
  EXPECT_EQ(records[1].bytes.size(), 7U) << "the manager gets the whole report";
  const auto deviceRecords = deviceRecorder.records();
  ASSERT_EQ(deviceRecords.size(), 2U);
  EXPECT_EQ(deviceRecords[1].bytes, (std::vector<std::uint8_t>{0x01, 0x52, 0x00, 0x00}))
      << "cut to the registered buffer";
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0x01, 0x52, 0x00, 0x00}));
  device->registerInputReportCallback(buffer.data(), buffer.size(), nullptr, nullptr);
}

TEST_F(HidrawHidManagerSystemTest, ADeviceVanishingMidReadIsRemovedOnce) {
  testbed->vanish(remote.hidraw);
  ASSERT_TRUE(deliverUntil([&] { return recorder.records().size() == 1; }));
  EXPECT_EQ(recorder.records()[0].kind, "removed");
  EXPECT_EQ(device->open(HidOpenMode::shared), kHidNoDevice);

  // udev's remove event comes later and reports nothing more.
  testbed->removeRemote(remote);
  auto witness = system->createManager();
  test::HidManagerRecorder later;
  later.listenTo(*witness);
  witness->schedule(HidRunLoop::onMainQueue(queue));
  testbed->addXiaomiRemote(1, true);
  ASSERT_EQ(witness->open(HidOpenMode::shared), kHidSuccess);
  ASSERT_TRUE(deliverUntil([&] { return !later.records().empty(); }));
  EXPECT_EQ(recorder.records().size(), 2U) << "only the new remote's match follows";
  EXPECT_EQ(recorder.records()[1].kind, "matched");
}

TEST_F(HidrawHidManagerSystemTest, ListenAccessIsGrantedWhenTheRemotesNodesOpen) {
  EXPECT_EQ(system->listenAccess(), HidListenAccess::granted);
  EXPECT_TRUE(system->requestListenAccess());
  EXPECT_EQ(system->timeBase(), (HidTimeBase{1, 1}));
}

TEST(HidrawReturnCodeTest, MapsErrnoOfOpensAndGrabs) {
  const struct {
    int error;
    std::int32_t code;
  } cases[] = {{0, kHidSuccess},          {EBUSY, kHidExclusiveAccess}, {EACCES, kHidNotPermitted},
               {EPERM, kHidNotPermitted}, {ENODEV, kHidNoDevice},       {ENOENT, kHidNoDevice},
               {ENXIO, kHidNoDevice},     {EIO, kHidGeneralError}};
  for (const auto& entry : cases) {
    EXPECT_EQ(HidrawHidManagerSystem::returnCodeOf(entry.error), entry.code) << entry.error;
  }
  EXPECT_EQ(kHidExclusiveAccess, -536870203);
}

}  // namespace
}  // namespace lumaro::platform
