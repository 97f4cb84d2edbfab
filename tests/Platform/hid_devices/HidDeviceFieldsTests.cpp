#include "Platform/hid_devices/linux/HidDeviceFields.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

HidDeviceFields xiaomiRemoteOverBluetooth() {
  HidDeviceFields fields;
  fields.hidID = "0005:00002717:000032B8";
  fields.name = "Xiaomi RC";
  fields.uniq = "A4:C1:38:00:B0:03";
  fields.phys = "00:1a:7d:da:71:13";
  // Report 1: three 16-bit keyboard usages.
  fields.reportDescriptor = *fromHex(
      "05010906a101850105071500"
      "26ff0219002aff02751095038100c0");
  return fields;
}

TEST(HidDeviceFieldsTest, ABluetoothRemoteIsKnownByItsAddress) {
  const auto device = hidDeviceProperties(xiaomiRemoteOverBluetooth());
  EXPECT_EQ(device.number("VendorID"), 0x2717);
  EXPECT_EQ(device.number("ProductID"), 0x32B8);
  EXPECT_EQ(device.text("DeviceAddress"), "a4-c1-38-00-b0-03");
  EXPECT_EQ(device.text("SerialNumber"), std::nullopt);
  EXPECT_EQ(device.number("LocationID"), 0x3800B003) << "the address's last four bytes";
  EXPECT_EQ(device.text("Product"), "Xiaomi RC");
  EXPECT_EQ(device.number("MaxInputReportSize"), 7);
  EXPECT_EQ(device.number("PrimaryUsagePage"), 0x01);
  EXPECT_EQ(device.number("PrimaryUsage"), 0x06);
}

TEST(HidDeviceFieldsTest, OtherBusesAndMalformedFieldsLeaveTheirPropertiesOut) {
  const struct {
    const char* name;
    void (*change)(HidDeviceFields&);
    std::vector<std::string> absent;
    std::vector<std::string> present;
  } cases[] = {
      {"a USB device's uniq is its serial number",
       [](HidDeviceFields& f) {
         f.hidID = "0003:0000046D:0000C52B";
         f.uniq = "a4:c1:38:00:b0:03";
       },
       {"DeviceAddress"},
       {"SerialNumber", "VendorID", "LocationID"}},
      {"HID_ID not hex",
       [](HidDeviceFields& f) { f.hidID = "0005:0000271G:000032B8"; },
       {"VendorID", "ProductID", "DeviceAddress"},
       {"SerialNumber", "LocationID"}},
      {"a Bluetooth uniq that is no address",
       [](HidDeviceFields& f) { f.uniq = "a4:c1:38:00:b0"; },
       {"DeviceAddress"},
       {"SerialNumber", "LocationID"}},
      {"nothing to locate by",
       [](HidDeviceFields& f) {
         f.uniq.reset();
         f.phys.reset();
       },
       {"LocationID", "DeviceAddress", "SerialNumber"},
       {"VendorID"}},
      {"an unreadable report descriptor",
       [](HidDeviceFields& f) { f.reportDescriptor = *fromHex("0507b4"); },
       {"MaxInputReportSize", "PrimaryUsagePage", "PrimaryUsage"},
       {"VendorID"}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    HidDeviceFields fields = xiaomiRemoteOverBluetooth();
    entry.change(fields);
    const auto device = hidDeviceProperties(fields);
    for (const auto& name : entry.absent) {
      EXPECT_FALSE(device.properties.contains(name)) << name;
    }
    for (const auto& name : entry.present) {
      EXPECT_TRUE(device.properties.contains(name)) << name;
    }
  }
}

TEST(HidDeviceFieldsTest, TheLocationOfADeviceWithoutAddressIsStableForItsPlace) {
  const auto first = hidLocationID(std::nullopt, "usb-0000:00:14.0-2/input0");
  EXPECT_EQ(first, hidLocationID(std::nullopt, "usb-0000:00:14.0-2/input0"));
  EXPECT_NE(first, hidLocationID(std::nullopt, "usb-0000:00:14.0-3/input0"));
  EXPECT_EQ(hidLocationID("a4-c1-38-00-b0-03", "anything"), 0x3800B003);
}

TEST(HidDeviceFieldsTest, ReadsHidIdsAndAddressesStrictly) {
  EXPECT_EQ(parseHidID("0005:00002717:000032B8"), (HidBusIdentity{5, 0x2717, 0x32B8}));
  for (const char* bad : {"", "0005:00002717", "0005:00002717:000032B8:1", "0005::000032B8",
                          "0005:000002717x:000032B8", "0005:123456789:000032B8"}) {
    EXPECT_EQ(parseHidID(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(bluetoothAddressText("A4-c1-38-00-B0-03"), "a4-c1-38-00-b0-03");
  for (const char* bad :
       {"a4:c1:38:00:b0", "a4:c1:38:00:b0:0g", "a4c1:38:00:b0:03:", "a4.c1.38.00.b0.03"}) {
    EXPECT_EQ(bluetoothAddressText(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace lumaro::platform
