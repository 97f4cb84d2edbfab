#include "Kestrune/remote_profiles/RemoteDeviceNameReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Platform/bluetooth_pairing/sim/SimPairedBluetoothDevices.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "tests/Kestrune/remote_profiles/KnownSha256.h"

namespace kestrune {
namespace {

namespace Reader = RemoteDeviceNameReader;
using lumaro::platform::HidDeviceProperties;
using lumaro::platform::HidPropertyValue;
using test::knownSha256Hex;

HidDeviceProperties device(std::map<std::string, HidPropertyValue, std::less<>> properties) {
  return HidDeviceProperties{std::move(properties)};
}

TEST(HIDRemoteFingerprint, FirstNonEmptyIdentityTextThenLocation) {
  struct Case {
    const char* why;
    HidDeviceProperties device;
    std::optional<std::string> hashed;
  };
  const Case cases[] = {
      {"unique identifier first",
       device({{"PhysicalDeviceUniqueID", "U-1"},
               {"SerialNumber", "S-1"},
               {"DeviceAddress", "aa-bb"},
               {"LocationID", std::int64_t{7}}}),
       "U-1"},
      {"an empty identifier is skipped",
       device({{"PhysicalDeviceUniqueID", ""}, {"SerialNumber", "S-1"}}), "S-1"},
      {"a number where text belongs is skipped",
       device({{"SerialNumber", std::int64_t{42}}, {"DeviceAddress", "AA:BB:CC:DD:EE:FF"}}),
       "AA:BB:CC:DD:EE:FF"},
      {"raw data is skipped",
       device({{"DeviceAddress", lumaro::Bytes{0x01}}, {"LocationID", std::int64_t{305419896}}}),
       "location:305419896"},
      {"white space is text", device({{"SerialNumber", " "}}), " "},
      {"location as text does not count", device({{"LocationID", "12"}}), std::nullopt},
      {"nothing to go by", device({{"Product", "Remote"}}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto fingerprint = hidRemoteFingerprint(c.device);
    ASSERT_EQ(fingerprint.has_value(), c.hashed.has_value());
    if (fingerprint) {
      EXPECT_EQ(*fingerprint, knownSha256Hex(*c.hashed));
    }
  }
}

TEST(RemoteDeviceNameReader, JoinsAddressesNamesAndSerials) {
  using Paired = Reader::PairedDevice;
  using Name = Reader::HIDName;
  struct Case {
    const char* why;
    std::vector<Reader::HIDIdentity> identities;
    std::vector<Paired> paired;
    std::map<std::string, Name> names;
  };
  const Case cases[] = {
      {"one address in two spellings",
       {{"f1", "AA:BB:CC:DD:EE:0F", "SN1"}, {"f1", "aa-bb-cc-dd-ee-0f", std::nullopt}},
       {{"AABBCCDDEE0F", "Den"}},
       {{"f1", {"Den", "SN1"}}}},
      {"eleven digits give no address",
       {{"f1", "AA:BB:CC:DD:EE:F", "SN1"}},
       {{"AA:BB:CC:DD:EE:F", "Den"}},
       {}},
      {"a letter beyond f gives no address",
       {{"f1", "AA:BB:CC:DD:EE:FG", "SN1"}},
       {{"AA:BB:CC:DD:EE:FG", "Den"}},
       {}},
      {"an invalid address beside a valid one is ignored",
       {{"f1", "zz", std::nullopt}, {"f1", "001122334455", std::nullopt}},
       {{"00:11:22:33:44:55", "Den"}},
       {{"f1", {"Den", std::nullopt}}}},
      {"two addresses",
       {{"f1", "001122334455", {}}, {"f1", "001122334466", {}}},
       {{"001122334455", "Den"}, {"001122334466", "Den"}},
       {}},
      {"no address at all", {{"f1", std::nullopt, "SN1"}}, {{"001122334455", "Den"}}, {}},
      {"same name twice",
       {{"f1", "001122334455", {}}},
       {{"00:11:22:33:44:55", "Den"}, {"00-11-22-33-44-55", "Den"}},
       {{"f1", {"Den", std::nullopt}}}},
      {"two names",
       {{"f1", "001122334455", {}}},
       {{"001122334455", "Den"}, {"001122334455", "Hall"}},
       {}},
      {"an unnamed pairing beside a named one",
       {{"f1", "001122334455", {}}},
       {{"001122334455", std::nullopt}, {"001122334455", " Den "}},
       {{"f1", {" Den ", std::nullopt}}}},
      {"no pairing with the address", {{"f1", "001122334455", {}}}, {{"001122334456", "Den"}}, {}},
      {"two serials",
       {{"f1", "001122334455", "SN1"}, {"f1", "001122334455", "SN2"}},
       {{"001122334455", "Den"}},
       {{"f1", {"Den", std::nullopt}}}},
      {"blank serials only",
       {{"f1", "001122334455", " "}, {"f1", "001122334455", "\n"}},
       {{"001122334455", "Den"}},
       {{"f1", {"Den", std::nullopt}}}},
      {"a serial is returned untrimmed",
       {{"f1", "001122334455", "  SN1 "}, {"f1", "001122334455", ""}},
       {{"001122334455", "Den"}},
       {{"f1", {"Den", "  SN1 "}}}},
      {"fingerprints are joined separately",
       {{"f1", "001122334455", "SN1"}, {"f2", "66:77:88:99:AA:BB", "SN2"}},
       {{"001122334455", "Den"}, {"66:77:88:99:aa:bb", "Hall"}},
       {{"f1", {"Den", "SN1"}}, {"f2", {"Hall", "SN2"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Reader::namesByFingerprint(c.identities, c.paired), c.names);
  }
}

TEST(RemoteDeviceNameReader, ReadsBothListsThroughThePlatform) {
  lumaro::platform::SimHidDeviceLister hid;
  lumaro::platform::SimPairedBluetoothDevices paired;
  hid.attachDevice(device({{"SerialNumber", "SN1"}, {"DeviceAddress", "00:11:22:33:44:55"}}));
  // No fingerprint: skipped, although its address matches.
  hid.attachDevice(device({{"DeviceAddress", lumaro::Bytes{1, 2}}}));
  // An address that is not text reads as absent; the location gives the fingerprint.
  hid.attachDevice(device({{"DeviceAddress", std::int64_t{1}}, {"LocationID", std::int64_t{99}}}));
  paired.pairDevice({"00-11-22-33-44-55", "Den <i>remote</i>"});
  paired.pairDevice({std::nullopt, "No address"});

  const auto names = Reader::readHIDNames(hid, paired);
  EXPECT_EQ(names, (std::map<std::string, Reader::HIDName>{
                       {knownSha256Hex("SN1"), {"Den <i>remote</i>", "SN1"}}}));
  EXPECT_EQ(hid.copyCount(), 1u);

  hid.simulateMissingDeviceSet(true);
  EXPECT_TRUE(Reader::readHIDNames(hid, paired).empty());
  hid.simulateMissingDeviceSet(false);
  paired.simulateMissingList(true);
  EXPECT_TRUE(Reader::readHIDNames(hid, paired).empty());
}

}  // namespace
}  // namespace kestrune
