#include "Platform/hid_event_system/linux/EvdevHidEventSystem.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "Platform/hid_event_system/linux/EvdevKeyCodes.h"
#include "tests/support/umockdev/HidTestbed.h"

namespace lumaro::platform {
namespace {

constexpr std::uint64_t kF5 = 0x7'0000'003EULL;
constexpr std::uint64_t kFn = 0xFF'0000'0003ULL;
constexpr std::uint64_t kReturn = 0x7'0000'0028ULL;
constexpr std::uint64_t kConsumerBack = 0xC'0000'0224ULL;

PropertyList mappings(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> entries) {
  PropertyListArray array;
  for (const auto& [source, destination] : entries) {
    PropertyListDictionary entry;
    entry.emplace("HIDKeyboardModifierMappingSrc", source);
    entry.emplace("HIDKeyboardModifierMappingDst", destination);
    array.emplace_back(std::move(entry));
  }
  return PropertyList(std::move(array));
}

class EvdevHidEventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMARO_REQUIRE_UMOCKDEV();
    testbed = std::make_unique<test::HidTestbed>();
    remote = testbed->addXiaomiRemote();
    system = std::move(*EvdevHidEventSystem::make());
  }

  // The remote's services by registry identifier, from a new client as the key mappers make.
  std::map<std::uint64_t, std::shared_ptr<HidServiceClient>> services() {
    std::map<std::uint64_t, std::shared_ptr<HidServiceClient>> byID;
    auto listed = system->createSimpleClient()->copyServices();
    for (auto& service : *listed) {
      byID[*service->registryID()] = service;
    }
    return byID;
  }

  std::unique_ptr<test::HidTestbed> testbed;
  test::RemoteNodes remote;
  std::unique_ptr<EvdevHidEventSystem> system;
};

TEST_F(EvdevHidEventSystemTest, OffersAServicePerKeyNodeWithTheRemotesIdentity) {
  auto byID = services();
  ASSERT_EQ(byID.size(), 2U);
  for (const auto id : {remote.keyboardInputNumber, remote.consumerInputNumber}) {
    const auto& service = byID.at(id);
    EXPECT_EQ(service->copyProperty(kHidVendorIdKey), PropertyList(0x2717));
    EXPECT_EQ(service->copyProperty(kHidProductIdKey), PropertyList(0x32B8));
    EXPECT_EQ(service->copyProperty(kHidLocationIdKey), PropertyList(0x3800B003))
        << "shared with the remote's HID device";
    EXPECT_EQ(service->copyProperty(kHidUserKeyMappingKey), mappings({}));
  }
}

TEST_F(EvdevHidEventSystemTest, WritesTheVoiceKeyIntoTheKeymapAndRestoresTheOriginal) {
  auto keyboard = services().at(remote.keyboardInputNumber);
  ASSERT_TRUE(keyboard->setProperty(kHidUserKeyMappingKey, mappings({{kF5, kFn}, {kReturn, 0}})));
  EXPECT_EQ(testbed->keyCode(remote.keyboardEvent, test::keyboardScancode(0x3E)), KEY_FN);
  EXPECT_EQ(testbed->keyCode(remote.keyboardEvent, test::keyboardScancode(0x28)), KEY_RESERVED);
  // A later client reads back what the kernel still holds.
  keyboard = services().at(remote.keyboardInputNumber);
  EXPECT_EQ(keyboard->copyProperty(kHidUserKeyMappingKey), mappings({{kF5, kFn}, {kReturn, 0}}));

  // Dropping Return gives its key back; another program's change shows as a missing entry.
  ASSERT_TRUE(keyboard->setProperty(kHidUserKeyMappingKey, mappings({{kF5, kFn}})));
  EXPECT_EQ(testbed->keyCode(remote.keyboardEvent, test::keyboardScancode(0x28)), KEY_ENTER);
  ASSERT_TRUE(keyboard->setProperty(kHidUserKeyMappingKey, mappings({})));
  EXPECT_EQ(testbed->keyCode(remote.keyboardEvent, test::keyboardScancode(0x3E)), KEY_F5);
  EXPECT_EQ(keyboard->copyProperty(kHidUserKeyMappingKey), mappings({}));
}

TEST_F(EvdevHidEventSystemTest, RefusesWhatItCannotWriteAndKeepsEntriesTheNodeNeverSends) {
  auto consumer = services().at(remote.consumerInputNumber);
  // The consumer node carries no keyboard scancodes: those entries hold by themselves.
  ASSERT_TRUE(
      consumer->setProperty(kHidUserKeyMappingKey, mappings({{kF5, kFn}, {kConsumerBack, 0}})));
  EXPECT_EQ(testbed->keyCode(remote.consumerEvent, test::consumerScancode(0x224)), KEY_RESERVED);
  EXPECT_EQ(consumer->copyProperty(kHidUserKeyMappingKey),
            mappings({{kF5, kFn}, {kConsumerBack, 0}}));

  const struct {
    const char* name;
    PropertyList value;
  } refused[] = {
      {"a destination the table lacks", mappings({{kF5, 0x7'0000'00F0ULL}})},
      {"a source beyond 16 bits", mappings({{0x7'0001'0000ULL, 0}})},
      {"not a list of entries", PropertyList("F5")},
  };
  for (const auto& entry : refused) {
    SCOPED_TRACE(entry.name);
    EXPECT_FALSE(consumer->setProperty(kHidUserKeyMappingKey, entry.value));
    EXPECT_EQ(testbed->keyCode(remote.consumerEvent, test::consumerScancode(0x224)), KEY_RESERVED)
        << "a refused write changes nothing";
  }
  EXPECT_FALSE(consumer->setProperty(kHidVendorIdKey, PropertyList(1)));
}

TEST(EvdevKeyCodesTest, TheTableIsOneToOnePerUsageAndSilencesWithZero) {
  const auto& table = linuxKeyCodeTable();
  for (std::size_t i = 1; i < table.size(); ++i) {
    EXPECT_LT(table[i - 1].first, table[i].first) << "each usage once";
    EXPECT_NE(table[i].second, KEY_RESERVED) << std::hex << table[i].first;
  }
  EXPECT_EQ(linuxKeyCode(0), KEY_RESERVED);
  EXPECT_EQ(linuxKeyCode(kF5), KEY_F5);
  EXPECT_EQ(linuxKeyCode(kFn), KEY_FN);
  EXPECT_EQ(linuxKeyCode(0x7'0000'006FULL), KEY_F20);
  EXPECT_EQ(linuxKeyCode(0x7'0000'00F0ULL), std::nullopt);
}

}  // namespace
}  // namespace lumaro::platform
