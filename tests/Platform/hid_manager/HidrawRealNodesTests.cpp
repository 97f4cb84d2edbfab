// The hidraw backend against the machine's own nodes, when a Xiaomi remote is attached: the
// list shows it and a manager for it reports it matched. Skips without one.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/hid_devices/linux/UdevHidDeviceLister.h"
#include "Platform/hid_manager/linux/HidrawHidManagerSystem.h"
#include "tests/Platform/hid_manager/HidManagerContract.h"
#include "tests/Platform/hid_manager/HidManagerRecorder.h"

namespace lumaro::platform {
namespace {

TEST(HidrawRealNodesTest, AnAttachedRemoteIsListedAndMatched) {
  const auto devices = (*UdevHidDeviceLister::make())->copyDevices();
  ASSERT_TRUE(devices);
  const bool attached = std::ranges::any_of(*devices, [](const HidDeviceProperties& device) {
    return device.number("VendorID") == 0x2717 && device.number("ProductID") == 0x32B8;
  });
  if (!attached) {
    GTEST_SKIP() << "no Xiaomi voice remote attached to this machine";
  }
  auto system = std::move(*HidrawHidManagerSystem::make({.remotes = {{0x2717, 0x32B8}}}));
  if (!system->checkListenAccess()) {
    GTEST_SKIP() << "the remote's hidraw node is not ours to open "
                    "(packaging/linux/70-lumaro-remotes.rules)";
  }
  VirtualMainQueue queue;
  test::HidManagerRecorder recorder;
  auto manager = system->createManager();
  manager->setDeviceMatching(xiaomiRemoteMatching());
  recorder.listenTo(*manager);
  manager->schedule(HidRunLoop::onMainQueue(queue));
  ASSERT_EQ(manager->open(HidOpenMode::shared), kHidSuccess);
  queue.runDue();
  ASSERT_FALSE(recorder.records().empty());
  EXPECT_EQ(recorder.records()[0].kind, "matched");
  EXPECT_EQ(recorder.records()[0].result, kHidSuccess);
}

}  // namespace
}  // namespace lumaro::platform
