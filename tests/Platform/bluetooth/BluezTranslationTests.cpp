// What BlueZ's D-Bus API says, translated into the Bluetooth family's terms: errors, Flags,
// attribute handles, device identifiers, paired addresses, and the object cache's updates.

#include "Platform/bluetooth/linux/BluezTranslation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/bluetooth/BluetoothError.h"

namespace lumaro::platform {
namespace {

TEST(BluezTranslationTest, callErrorsBecomeAttributeOrHostErrors) {
  const std::string attribute(kBluetoothAttributeErrorDomain);
  const std::string host(kBluetoothHostErrorDomain);
  struct Case {
    const char* name;
    const char* message;
    BluezOperation operation;
    std::string domain;
    long long code;
  };
  const Case cases[] = {
      {"org.bluez.Error.Failed", "Operation failed with ATT error: 0x0e", BluezOperation::read,
       attribute, 0x0E},
      {"org.bluez.Error.Failed", "Operation failed with ATT error: 0x05", BluezOperation::write,
       attribute, 0x05},
      // A peripheral's own application error keeps its code.
      {"org.bluez.Error.Failed", "Operation failed with ATT error: 0x80", BluezOperation::notify,
       attribute, 0x80},
      {"org.bluez.Error.NotPermitted", "Read not permitted", BluezOperation::read, attribute, 0x02},
      {"org.bluez.Error.NotPermitted", "Write not permitted", BluezOperation::write, attribute,
       0x03},
      {"org.bluez.Error.NotAuthorized", "", BluezOperation::read, attribute, 0x08},
      {"org.bluez.Error.InvalidValueLength", "", BluezOperation::write, attribute, 0x0D},
      {"org.bluez.Error.NotSupported", "", BluezOperation::notify, attribute, 0x06},
      // An error text that names no code, or no whole one, is the host's unknown error.
      {"org.bluez.Error.Failed", "Operation failed with ATT error: ", BluezOperation::read, host,
       0},
      {"org.bluez.Error.Failed", "ATT error: 0xzz", BluezOperation::read, host, 0},
      {"org.bluez.Error.Failed", "ATT error: 0x123", BluezOperation::read, host, 0},
      {"org.bluez.Error.NotConnected", "Not Connected", BluezOperation::write, host, 3},
      {"org.freedesktop.DBus.Error.NoReply", "", BluezOperation::read, host, 6},
      {"org.bluez.Error.InvalidArguments", "", BluezOperation::other, host, 1},
      {"org.bluez.Error.Failed", "Input/output error", BluezOperation::connect, host, 10},
      {"org.bluez.Error.InProgress", "In Progress", BluezOperation::other, host, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.message);
    const SystemError error = bluezCallError(c.name, c.message, c.operation);
    EXPECT_EQ(error.domain, c.domain);
    EXPECT_EQ(error.code, c.code);
    EXPECT_FALSE(error.text.empty());
  }
}

TEST(BluezTranslationTest, onlyAConnectionAttemptThatRanOutOfTimeIsTriedAgain) {
  EXPECT_TRUE(isConnectionAttemptTimeout("org.bluez.Error.Failed", "br-connection-page-timeout"));
  EXPECT_TRUE(isConnectionAttemptTimeout("org.bluez.Error.Failed", "Page Timeout"));
  EXPECT_TRUE(
      isConnectionAttemptTimeout("org.bluez.Error.ConnectionAttemptFailed", "Page Timeout"));
  EXPECT_TRUE(isConnectionAttemptTimeout("org.bluez.Error.Failed", "le-connection-abort-by-local"));
  EXPECT_TRUE(isConnectionAttemptTimeout("org.freedesktop.DBus.Error.NoReply", ""));
  EXPECT_FALSE(isConnectionAttemptTimeout("org.bluez.Error.Failed", "Input/output error"));
  EXPECT_FALSE(isConnectionAttemptTimeout("org.bluez.Error.NotReady", "Page Timeout"));
  EXPECT_FALSE(isConnectionAttemptTimeout("org.bluez.Error.Failed", ""));
}

TEST(BluezTranslationTest, flagsAreThePropertyBitsTheyName) {
  struct Case {
    std::vector<std::string> flags;
    std::uint8_t raw;
  };
  const Case cases[] = {
      {{}, 0x00},
      {{"read"}, 0x02},
      {{"broadcast", "read", "write-without-response", "write", "notify", "indicate"}, 0x3F},
      {{"write-without-response", "write"}, 0x0C},
      // Flags without a bit, and unknown ones, are left out.
      {{"read", "encrypt-read", "reliable-write", "authorize", "no-such-flag"}, 0x02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.flags));
    EXPECT_EQ(gattPropertiesFromFlags(c.flags).raw, c.raw);
  }
}

TEST(BluezTranslationTest, aHandleComesFromTheHandlePropertyOrElseThePath) {
  const std::string device = "/org/bluez/hci0/dev_A4_C1_38_00_B0_03";
  const BluezProperties withHandle{{"Handle", BluezValue{std::int64_t{0x0011}}}};
  const BluezProperties noHandle{};
  const BluezProperties zeroHandle{{"Handle", BluezValue{std::int64_t{0}}}};
  const BluezProperties textHandle{{"Handle", BluezValue{std::string("0x11")}}};
  struct Case {
    std::string path;
    const BluezProperties* properties;
    std::optional<std::uint16_t> handle;
  };
  const Case cases[] = {
      {device + "/service000c/char0020", &withHandle, 0x0011},
      {device + "/service000c/char0011", &noHandle, 0x0011},
      {device + "/service000c", &noHandle, 0x000C},
      {device + "/service00ff/char00A1", &zeroHandle, 0x00A1},
      {device + "/service000c/char0011", &textHandle, 0x0011},
      {device + "/service000c/char", &noHandle, std::nullopt},
      {device + "/service000c/charzz11", &noHandle, std::nullopt},
      {device + "/service000c/char000011", &noHandle, std::nullopt},
      {device, &noHandle, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(attributeHandle(c.path, *c.properties), c.handle);
  }
}

TEST(BluezTranslationTest, aDeviceIdentifierIsANameBasedUuidOfAdapterDeviceAndType) {
  // Computed apart with Python's hashlib: SHA-256 over the namespace and
  // "<adapter>/<device>/<type>", the first 16 bytes with the version (8) and variant set.
  EXPECT_EQ(bluezDeviceIdentifier("00:01:02:03:04:05", "A4:C1:38:00:B0:03", "public").uuidString(),
            "5B9E52D2-6341-8051-ADDE-561B7A5881E2");
  EXPECT_EQ(bluezDeviceIdentifier("00:01:02:03:04:05", "A4:C1:38:00:B0:03", "random").uuidString(),
            "FB37EE02-E986-869B-9E04-F7CBBDAB78DD");
  EXPECT_EQ(bluezDeviceIdentifier("00:1A:7D:DA:71:13", "A4:C1:38:00:B0:03", "public").uuidString(),
            "69CA996A-081A-8BDD-8F39-CCC28AA7DD19");
  // The same in either case of the addresses.
  EXPECT_EQ(bluezDeviceIdentifier("00:01:02:03:04:05", "a4:c1:38:00:b0:03", "public"),
            bluezDeviceIdentifier("00:01:02:03:04:05", "A4:C1:38:00:B0:03", "public"));
}

TEST(BluezTranslationTest, aPairedAddressIsLowerCaseWithDashes) {
  EXPECT_EQ(pairedAddressText("A4:C1:38:00:B0:03"), "a4-c1-38-00-b0-03");
  EXPECT_EQ(pairedAddressText("a4:c1:38:00:b0:03"), "a4-c1-38-00-b0-03");
}

TEST(BluezObjectsTest, updatesKeepTheCacheAndSayWhatTheyChanged) {
  const std::string device = "/org/bluez/hci0/dev_A4_C1_38_00_B0_03";
  BluezObjectMap objects;
  BluezServiceStatus status = BluezServiceStatus::loading;

  // A change before anything is loaded is left to the load.
  BluezUpdate early = BluezPropertiesChanged{device, kBluezDeviceInterface, {}, {}};
  applyBluezUpdate(objects, status, early);
  EXPECT_TRUE(std::holds_alternative<BluezUnavailable>(early));

  BluezUpdate loaded = BluezLoaded{
      {{device, {{kBluezDeviceInterface, {{"Name", BluezValue{std::string("MI RC")}}}}}}}};
  applyBluezUpdate(objects, status, loaded);
  EXPECT_EQ(status, BluezServiceStatus::present);

  // A value sent again unchanged stays in the update; invalidating what is not there does not.
  BluezUpdate changed = BluezPropertiesChanged{
      device,
      kBluezDeviceInterface,
      {{"Name", BluezValue{std::string("MI RC")}}, {"RSSI", BluezValue{std::int64_t{-60}}}},
      {"Alias"}};
  applyBluezUpdate(objects, status, changed);
  const auto& change = std::get<BluezPropertiesChanged>(changed);
  EXPECT_EQ(change.changed.size(), 2u);
  EXPECT_TRUE(change.invalidated.empty());
  EXPECT_EQ(integerProperty(*interfaceOf(objects, device, kBluezDeviceInterface), "RSSI"), -60);

  // A change of an object that is not there changes nothing.
  BluezUpdate elsewhere = BluezPropertiesChanged{device + "/service000c",
                                                 kBluezServiceInterface,
                                                 {{"UUID", BluezValue{std::string("x")}}},
                                                 {}};
  applyBluezUpdate(objects, status, elsewhere);
  EXPECT_TRUE(std::get<BluezPropertiesChanged>(elsewhere).changed.empty());
  EXPECT_EQ(objects.size(), 1u);

  // Typed readings see only their type.
  const BluezProperties& properties = *interfaceOf(objects, device, kBluezDeviceInterface);
  EXPECT_EQ(textProperty(properties, "RSSI"), nullptr);
  EXPECT_EQ(bytesProperty(properties, "Name"), nullptr);

  BluezUpdate removed = BluezInterfacesRemoved{device, {kBluezDeviceInterface}};
  applyBluezUpdate(objects, status, removed);
  EXPECT_TRUE(objects.empty());

  BluezUpdate lost = BluezUnavailable{BluezServiceStatus::lost};
  applyBluezUpdate(objects, status, lost);
  EXPECT_EQ(status, BluezServiceStatus::lost);
}

}  // namespace
}  // namespace lumaro::platform
