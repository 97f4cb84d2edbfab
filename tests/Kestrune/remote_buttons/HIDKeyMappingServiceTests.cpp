#include "Kestrune/remote_buttons/HIDKeyMappingService.h"

#include <gtest/gtest.h>

#include <string>

#include "Foundation/json/JsonText.h"
#include "Platform/defaults/PropertyList.h"
#include "tests/Kestrune/remote_buttons/HIDKeyMappingFixtures.h"

namespace kestrune::test {
namespace {

using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListArray;
using lumaro::platform::PropertyListDictionary;

constexpr std::uint64_t kF5 = usage(0x3E);
constexpr std::uint64_t kFn = hidUsageCode(0xFF, 0x03);

PropertyList entry(PropertyListDictionary members) {
  return PropertyList(std::move(members));
}

PropertyListDictionary srcDst(PropertyList source, PropertyList destination) {
  PropertyListDictionary members;
  members.emplace("HIDKeyboardModifierMappingSrc", std::move(source));
  members.emplace("HIDKeyboardModifierMappingDst", std::move(destination));
  return members;
}

TEST(HIDKeyMappingServiceTest, UsageCodesPutThePageAboveTheUsage) {
  EXPECT_EQ(hidUsageCode(0x07, 0x3E), 0x7'0000'003EULL);
  EXPECT_EQ(kFn, 0xFF'0000'0003ULL);
}

TEST(HIDKeyMappingServiceTest, EnumerationKeepsTheModelsServicesInTheSystemsOrder) {
  SimRemote remote;
  remote.addXiaomiService(0x1001, 0x3A000001);
  remote.hid.addKeyboardService(0x2001, 0x2717, 0x0001);  // another product of the vendor
  remote.hid.addKeyboardService(0x2002, 0x004C, 0x32B8);  // another vendor
  PropertyListDictionary textProduct{{"VendorID", 0x2717}, {"ProductID", "12984"}};
  remote.hid.addService(0x2003, textProduct);
  remote.hid.addService(0x2004, {{"VendorID", 0x2717}});  // no product
  remote.addXiaomiService(0x1002, 0x3A000001);
  remote.addXiaomiService(std::nullopt, std::nullopt);
  // A location wider than 32 bits is read as its low 32 bits.
  remote.addXiaomiService(0x1003, 0x1'0000'0007);
  // A real-valued identifier is still a number.
  remote.hid.addService(0x1004, {{"VendorID", 10007.0}, {"ProductID", 0x32B8}});

  auto services = systemServices(remote.hid, 0x2717, {0x32B8});
  ASSERT_EQ(services.size(), 5u);
  EXPECT_EQ(services[0].registryID, 0x1001u);
  EXPECT_EQ(services[1].registryID, 0x1002u);
  EXPECT_EQ(services[0].locationID, 0x3A000001u);
  EXPECT_EQ(services[1].locationID, 0x3A000001u);
  EXPECT_EQ(services[2].registryID, std::nullopt);
  EXPECT_EQ(services[2].locationID, std::nullopt);
  EXPECT_EQ(services[3].locationID, 7u);
  EXPECT_EQ(services[4].registryID, 0x1004u);
}

TEST(HIDKeyMappingServiceTest, EmptyProductSetOrMissingListMatchesNothing) {
  SimRemote remote;
  remote.hid.addKeyboardService(0x3001, 0x004C, 0x0266);  // an Apple remote is connected
  EXPECT_TRUE(systemServiceProvider(remote.hid, siriRemoteServices())().empty());

  remote.addXiaomiService(0x1001);
  remote.hid.failServiceList(true);
  EXPECT_TRUE(systemServiceProvider(remote.hid, xiaomiRemoteServices())().empty());
}

TEST(HIDKeyMappingServiceTest, ProviderSeesTheServicesPresentAtEachCall) {
  SimRemote remote;
  auto provider = systemServiceProvider(remote.hid, xiaomiRemoteServices());
  EXPECT_TRUE(provider().empty());
  Service service = remote.addXiaomiService(0x1001);
  EXPECT_EQ(provider().size(), 1u);
  remote.hid.removeService(service);
  EXPECT_TRUE(provider().empty());
}

TEST(HIDKeyMappingServiceTest, RecordsKeepTheirClientAliveAndCopiesShareTheService) {
  SimRemote remote;
  Service handle = remote.addXiaomiService(0x1001);
  {
    auto services = systemServices(remote.hid, 0x2717, {0x32B8});
    EXPECT_EQ(remote.hid.liveClientCount(), 1u);
    RemoteVoiceMappingService copy = services.front();
    services.clear();
    EXPECT_EQ(remote.hid.liveClientCount(), 1u);
    ASSERT_TRUE(copy.setMappings({{kF5, kFn}}));
    EXPECT_EQ(remote.held(handle), (Mappings{{kF5, kFn}}));
  }
  EXPECT_EQ(remote.hid.liveClientCount(), 0u);
  // Nothing matched: the client is not kept.
  systemServices(remote.hid, 0x18D1, {0x9450});
  EXPECT_EQ(remote.hid.liveClientCount(), 0u);
}

TEST(HIDKeyMappingServiceTest, ReadingRawValues) {
  const PropertyListDictionary withExtraKey = [] {
    auto members = srcDst(PropertyList(kF5), PropertyList(kFn));
    members.emplace("HIDKeyboardModifierMappingNote", 1);
    return members;
  }();
  struct Case {
    const char* name;
    std::optional<PropertyList> value;
    Mappings expected;
  };
  const Case cases[] = {
      {"absent property", std::nullopt, {}},
      {"not an array", PropertyList(entry(srcDst(PropertyList(kF5), PropertyList(kFn)))), {}},
      {"two entries in order",
       PropertyList(PropertyListArray{entry(srcDst(PropertyList(usage(4)), PropertyList(usage(5)))),
                                      entry(srcDst(PropertyList(kF5), PropertyList(kFn)))}),
       {{usage(4), usage(5)}, {kF5, kFn}}},
      {"one dictionary holds a text value: no entries at all",
       PropertyList(PropertyListArray{entry(srcDst(PropertyList(usage(4)), PropertyList(usage(5)))),
                                      entry(srcDst(PropertyList(kF5), PropertyList("Fn")))}),
       {}},
      {"a Boolean is not a number",
       PropertyList(PropertyListArray{entry(srcDst(PropertyList(kF5), PropertyList(true)))}),
       {}},
      {"an element that is no dictionary: no entries at all",
       PropertyList(
           PropertyListArray{entry(srcDst(PropertyList(kF5), PropertyList(kFn))), PropertyList(7)}),
       {}},
      {"a dictionary with only the source is skipped",
       PropertyList(
           PropertyListArray{entry({{"HIDKeyboardModifierMappingSrc", PropertyList(usage(4))}}),
                             entry(srcDst(PropertyList(kF5), PropertyList(0)))}),
       {{kF5, 0}}},
      {"other keys are ignored",
       PropertyList(PropertyListArray{entry(withExtraKey)}),
       {{kF5, kFn}}},
      {"the whole unsigned range",
       PropertyList(PropertyListArray{
           entry(srcDst(PropertyList(~std::uint64_t{0}), PropertyList(30064771134.0)))}),
       {{~std::uint64_t{0}, kF5}}},
      {"empty array", PropertyList(PropertyListArray{}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(usageMappings(c.value), c.expected);
  }
}

TEST(HIDKeyMappingServiceTest, WritingReplacesThePropertyWithExactlyTheEntries) {
  SimRemote remote;
  Service handle = remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{usage(4), usage(5)}});
  auto service = systemServices(remote.hid, 0x2717, {0x32B8}).front();
  EXPECT_EQ(service.readMappings(), (Mappings{{usage(4), usage(5)}}));

  ASSERT_TRUE(service.setMappings({{kF5, kFn}, {usage(0x66), usage(0x6F)}}));
  PropertyList expected(
      PropertyListArray{entry(srcDst(PropertyList(kF5), PropertyList(kFn))),
                        entry(srcDst(PropertyList(usage(0x66)), PropertyList(usage(0x6F))))});
  EXPECT_EQ(remote.hid.property(handle, "UserKeyMapping"), expected);

  ASSERT_TRUE(service.setMappings({}));
  EXPECT_EQ(remote.hid.property(handle, "UserKeyMapping"), PropertyList(PropertyListArray{}));
  EXPECT_TRUE(service.readMappings().empty());
}

TEST(HIDKeyMappingServiceTest, RefusedWritesAndVanishedServicesComeBackAsFalse) {
  SimRemote remote;
  Service refusing = remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{kF5, 0}});
  Service vanishing = remote.addXiaomiService(0x1002, 0x3A000001, Mappings{{kF5, 0}});
  auto services = systemServices(remote.hid, 0x2717, {0x32B8});
  remote.hid.refuseWrites(refusing);
  remote.hid.removeService(vanishing);

  EXPECT_FALSE(services[0].setMappings({}));
  EXPECT_EQ(remote.held(refusing), (Mappings{{kF5, 0}}));
  EXPECT_TRUE(services[1].readMappings().empty());
  EXPECT_FALSE(services[1].setMappings({}));
  EXPECT_EQ(remote.writes(),
            (std::vector<MappingWrite>{{refusing, {}, false}, {vanishing, {}, false}}));
}

TEST(HIDKeyMappingServiceTest, MappingEntriesAsJson) {
  auto silencedF5 =
      lumaro::json::decodeText<HIDUsageMapping>(R"({"source": 30064771134, "destination": 0})");
  ASSERT_TRUE(silencedF5);
  EXPECT_EQ(*silencedF5, (HIDUsageMapping{kF5, 0}));
  EXPECT_TRUE(lumaro::json::decodeText<HIDUsageMapping>(
      R"({"source": 30064771134, "destination": 0, "note": "x"})"));
  EXPECT_FALSE(lumaro::json::decodeText<HIDUsageMapping>(R"({"source": 30064771134})"));
  EXPECT_EQ(lumaro::json::encodeText(HIDUsageMapping{kF5, kFn}).value(),
            R"({"source":30064771134,"destination":1095216660483})");
}

}  // namespace
}  // namespace kestrune::test
