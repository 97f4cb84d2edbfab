#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

#include <gtest/gtest.h>

#include <utility>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "tests/Platform/hid_manager/HidManagerRecorder.h"

namespace lumaro::platform {
namespace {

using test::HidManagerRecorder;

class SimHidManagerSystemTest : public ::testing::Test {
 protected:
  // An open manager of every device and the remote open shared with a callback of its own,
  // both on the virtual main queue; what they report goes to one recorder, in order.
  void openBothPaths() {
    manager = system.createManager();
    recorder.listenTo(*manager);
    manager->schedule(loop);
    ASSERT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
    ASSERT_EQ(remote->open(HidOpenMode::shared), kHidSuccess);
    remote->registerInputReportCallback(buffer.data(), buffer.size(), &deviceReport, this);
    remote->schedule(loop);
    queue.runDue();
    recorder.clear();
  }

  static void deviceReport(void* context, std::int32_t, const std::shared_ptr<HidDevice>&,
                           HidReportType, std::uint32_t, const std::uint8_t*, std::ptrdiff_t,
                           std::uint64_t) {
    static_cast<SimHidManagerSystemTest*>(context)->order.push_back("device");
  }
  static void managerReport(void* context, std::int32_t, const std::shared_ptr<HidDevice>&,
                            HidReportType, std::uint32_t, const std::uint8_t*, std::ptrdiff_t,
                            std::uint64_t) {
    static_cast<SimHidManagerSystemTest*>(context)->order.push_back("manager");
  }

  VirtualMainQueue queue;
  HidRunLoop loop = HidRunLoop::onMainQueue(queue);
  SimHidDeviceLister lister;
  SimHidManagerSystem system{lister};
  std::shared_ptr<HidDevice> remote =
      system.attachRemote({{{"SerialNumber", std::string("remote")}}});
  std::unique_ptr<HidManager> manager;
  HidManagerRecorder recorder;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64);
  std::vector<std::string> order;
};

TEST_F(SimHidManagerSystemTest, AttachedAndRemovedRemotesComeAndGoInTheDeviceList) {
  auto second = system.attachRemote({{{"SerialNumber", std::string("second")}}});
  ASSERT_EQ(lister.copyDevices()->size(), 2U);
  system.removeRemote(remote);
  const auto listed = lister.copyDevices();
  ASSERT_EQ(listed->size(), 1U);
  EXPECT_EQ(listed->front().text("SerialNumber"), "second");
  EXPECT_EQ(remote->open(HidOpenMode::shared), kHidNoDevice);
}

TEST_F(SimHidManagerSystemTest, DeliveryOrderOfTheTwoPathsIsSelectable) {
  openBothPaths();
  manager->registerInputReportCallback(&managerReport, this);
  system.simulateReport(remote, 1, {0x01}, 1);
  queue.runDue();
  EXPECT_EQ(order, (std::vector<std::string>{"device", "manager"}));

  order.clear();
  system.setDevicePathFirst(false);
  system.simulateReport(remote, 1, {0x01}, 2);
  queue.runDue();
  EXPECT_EQ(order, (std::vector<std::string>{"manager", "device"}));
}

TEST_F(SimHidManagerSystemTest, ASilentDevicePathLeavesTheManagerPathDelivering) {
  openBothPaths();
  system.silenceDevicePath(remote, true);
  system.simulateReport(remote, 1, {0x01}, 1);
  queue.runDue();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(recorder.records().size(), 1U);

  system.silenceDevicePath(remote, false);
  system.simulateReport(remote, 1, {0x01}, 2);
  queue.runDue();
  EXPECT_EQ(order, (std::vector<std::string>{"device"}));
}

TEST_F(SimHidManagerSystemTest, OpenAndMatchResultsAreScripted) {
  system.failNextManagerOpen(kHidExclusiveAccess);
  manager = system.createManager();
  recorder.listenTo(*manager);
  manager->schedule(loop);
  EXPECT_EQ(manager->open(HidOpenMode::shared), -536870203);
  EXPECT_EQ(system.openManagerCount(), 0U);
  queue.runDue();
  EXPECT_TRUE(recorder.records().empty());

  system.scriptMatchResult(remote, kHidGeneralError);
  EXPECT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
  EXPECT_EQ(system.openManagerCount(), 1U);
  queue.runDue();
  ASSERT_EQ(recorder.records().size(), 1U);
  EXPECT_EQ(recorder.records()[0].result, kHidGeneralError);

  system.scriptDeviceOpen(remote, HidOpenMode::seized, kHidExclusiveAccess);
  EXPECT_EQ(remote->open(HidOpenMode::seized), kHidExclusiveAccess);
  EXPECT_EQ(system.openMode(remote), std::nullopt);
  EXPECT_EQ(remote->open(HidOpenMode::shared), kHidSuccess);
  EXPECT_EQ(system.openMode(remote), HidOpenMode::shared);
  EXPECT_EQ(remote->close(), kHidSuccess);
  EXPECT_EQ(system.openMode(remote), std::nullopt);
}

TEST_F(SimHidManagerSystemTest, CapabilitiesAreScripted) {
  EXPECT_TRUE(system.checkListenAccess());
  EXPECT_TRUE(system.supportsDeviceReportCallbacks());
  EXPECT_EQ(system.timeBase(), (HidTimeBase{1, 1}));
  system.setListenAccess(false);
  system.setDeviceReportCallbacksSupported(false);
  system.setTimeBase({125, 3});
  EXPECT_FALSE(system.checkListenAccess());
  EXPECT_FALSE(system.supportsDeviceReportCallbacks());
  EXPECT_EQ(system.timeBase(), (HidTimeBase{125, 3}));
}

TEST_F(SimHidManagerSystemTest, ListenAccessHasThreeStatesAndChecksOnlyGranted) {
  EXPECT_EQ(system.listenAccess(), HidListenAccess::granted);
  for (const auto& [access, granted] :
       {std::pair{HidListenAccess::denied, false}, std::pair{HidListenAccess::unknown, false},
        std::pair{HidListenAccess::granted, true}}) {
    system.setListenAccess(access);
    EXPECT_EQ(system.listenAccess(), access);
    EXPECT_EQ(system.checkListenAccess(), granted);
  }
  system.setListenAccess(false);
  EXPECT_EQ(system.listenAccess(), HidListenAccess::denied);
}

TEST_F(SimHidManagerSystemTest, AListenAccessRequestIsCountedAndGrantsNothingByItself) {
  system.setListenAccess(false);
  EXPECT_FALSE(system.requestListenAccess());
  EXPECT_FALSE(system.requestListenAccess());
  EXPECT_EQ(system.listenAccessRequestCount(), 2);
  EXPECT_FALSE(system.checkListenAccess());
  system.setListenAccess(true);
  EXPECT_TRUE(system.requestListenAccess());
}

}  // namespace
}  // namespace lumaro::platform
