#include "Platform/hid_devices/linux/UdevHidDeviceLister.h"

#include <gtest/gtest.h>

#include "tests/support/umockdev/HidTestbed.h"

namespace lumaro::platform {
namespace {

class UdevHidDeviceListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMARO_REQUIRE_UMOCKDEV();
    testbed = std::make_unique<test::HidTestbed>();
    lister = std::move(*UdevHidDeviceLister::make());
  }

  std::unique_ptr<test::HidTestbed> testbed;
  std::unique_ptr<UdevHidDeviceLister> lister;
};

TEST_F(UdevHidDeviceListerTest, ListsTheRemoteAsBlueZMakesItWithoutOpeningIt) {
  const auto remote = testbed->addXiaomiRemote();
  const auto devices = lister->copyDevices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1U);
  const auto& device = devices->front();
  EXPECT_EQ(device.number("VendorID"), 0x2717);
  EXPECT_EQ(device.number("ProductID"), 0x32B8);
  EXPECT_EQ(device.text("DeviceAddress"), "a4-c1-38-00-b0-03");
  EXPECT_EQ(device.number("LocationID"), 0x3800B003);
  EXPECT_EQ(device.text("Product"), "Xiaomi RC");
  EXPECT_EQ(device.number("MaxInputReportSize"), 7);
  EXPECT_EQ(device.number("PrimaryUsagePage"), 1);
  EXPECT_EQ(device.number("PrimaryUsage"), 6);
  EXPECT_EQ(testbed->openCount(remote.hidraw), 0);
}

TEST_F(UdevHidDeviceListerTest, LeavesOutANodeWithoutHidParentAndWhatAMalformedDeviceLacks) {
  testbed->addXiaomiRemote();
  // A hidraw node straight under a platform device, and a hid device whose HID_ID is not hex.
  ASSERT_TRUE(testbed->addFromRecord(
      "P: /devices/platform/orphan/hidraw/hidraw7\nN: hidraw7\nE: DEVNAME=/dev/hidraw7\n"
      "E: SUBSYSTEM=hidraw\nA: dev=243:7\n\n"
      "P: /devices/virtual/misc/uhid/0005:ZZZZ:32B8.0008\nE: SUBSYSTEM=hid\n"
      "E: HID_ID=0005:0000ZZZZ:000032B8\nE: HID_UNIQ=a4:c1:38:00:b0:09\n\n"
      "P: /devices/virtual/misc/uhid/0005:ZZZZ:32B8.0008/hidraw/hidraw8\nN: hidraw8\n"
      "E: DEVNAME=/dev/hidraw8\nE: SUBSYSTEM=hidraw\nA: dev=243:8\n"));
  const auto devices = lister->copyDevices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 2U) << "the node without a hid parent is no device";
  const auto& malformed =
      devices->back().text("DeviceAddress") ? devices->front() : devices->back();
  EXPECT_FALSE(malformed.number("VendorID"));
  EXPECT_FALSE(malformed.number("MaxInputReportSize")) << "no descriptor to read";
  EXPECT_EQ(malformed.text("SerialNumber"), "a4:c1:38:00:b0:09")
      << "without a readable bus the uniq is a serial number";
}

}  // namespace
}  // namespace lumaro::platform
