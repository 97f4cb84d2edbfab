// The HID reports of the Chromecast remote's two variants: which layout a device's strings name,
// what one report holds under each layout, what a device holds over several report IDs, and how
// the device collection keeps a recognised layout.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "Foundation/Bytes.h"
#include "Kestrune/chromecast_driver/K4T4THIDReport.h"
#include "Kestrune/chromecast_driver/K4T4THIDReportState.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using Layout = K4T4THIDLayout;
using Usages = K4T4THIDUsageSet;

constexpr K4T4THIDUsage key(std::uint32_t usage) {
  return {7, usage};
}
constexpr K4T4THIDUsage consumer(std::uint32_t usage) {
  return {12, usage};
}

const Bytes keyEWithIDByte = {0x01, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string layoutName(Layout layout) {
  return std::string(lumaro::toRaw(layout));
}

TEST(K4T4THIDReport, DecodesEachReportKindUnderEachLayout) {
  struct Case {
    const char* name;
    Layout layout;
    std::uint32_t reportID;
    Bytes data;
    std::optional<Usages> expected;
  };
  const std::optional<Usages> invalid;
  const std::vector<Case> cases = {
      // Report ID 0 with the boot keyboard's ID byte still in the data.
      {"boot keyboard with its ID byte", Layout::jieli, 0, keyEWithIDByte, Usages{key(0x1E)}},
      {"boot keyboard under a0", Layout::googleA0, 0, keyEWithIDByte, invalid},
      {"boot keyboard, automatic", Layout::automatic, 0, keyEWithIDByte, Usages{key(0x1E)}},
      {"modifiers and keys",
       Layout::jieli,
       1,
       {0x05, 0xFF, 0x04, 0x00, 0xEB, 0x00, 0x00, 0x00},
       Usages{key(0xE0), key(0xE2), key(0x04), key(0xEB)}},
      {"error code 02 spoils the report",
       Layout::jieli,
       1,
       {0x00, 0x00, 0x1E, 0x02, 0x00, 0x00, 0x00, 0x00},
       invalid},
      {"key byte 236", Layout::jieli, 1, {0x00, 0x00, 0xEC, 0, 0, 0, 0, 0}, invalid},
      {"consumer released", Layout::jieli, 2, {0x00, 0x00, 0x00}, Usages{}},
      {"consumer and button",
       Layout::automatic,
       2,
       {0x9C, 0x02, 0x0A},
       Usages{consumer(0x29C), {9, 10}}},
      {"consumer usage 0x29D", Layout::jieli, 2, {0x9D, 0x02, 0x00}, invalid},
      {"button 11", Layout::jieli, 2, {0x00, 0x00, 0x0B}, invalid},
      {"consumer with its ID byte",
       Layout::jieli,
       0,
       {0x02, 0xCD, 0x00, 0x00},
       Usages{consumer(0xCD)}},
      {"consumer under a0", Layout::googleA0, 2, {0x00, 0x00, 0x00}, invalid},
      {"consumer ID byte under a0", Layout::googleA0, 0, {0x02, 0xCD, 0x00, 0x00}, invalid},
      {"wrong leading byte", Layout::jieli, 2, {0x03, 0xCD, 0x00, 0x00}, invalid},
      {"a0 index 7", Layout::googleA0, 1, {0x07, 0x00}, Usages{consumer(0x41)}},
      {"a0 two indexes",
       Layout::googleA0,
       1,
       {0x01, 0x11},
       Usages{consumer(0x19E), consumer(0x89)}},
      {"a0 index 18", Layout::googleA0, 1, {0x12, 0x00}, invalid},
      {"a0 released", Layout::googleA0, 1, {0x00, 0x00}, Usages{}},
      {"a0 with its ID byte", Layout::googleA0, 0, {0x01, 0x02, 0x00}, Usages{consumer(0xCD)}},
      {"a0 shape, automatic", Layout::automatic, 1, {0x02, 0x00}, Usages{consumer(0xCD)}},
      {"a0 shape under jieli", Layout::jieli, 1, {0x07, 0x00}, invalid},
      {"a0 ID byte under jieli", Layout::jieli, 0, {0x01, 0x07, 0x00}, invalid},
      {"boot keyboard under a0", Layout::googleA0, 1, {0, 0, 0x1E, 0, 0, 0, 0, 0}, invalid},
      {"report 1 of 5 bytes", Layout::automatic, 1, {0x00, 0x00, 0x1E, 0x00, 0x00}, invalid},
      {"report ID 3", Layout::automatic, 3, {0x00, 0x00, 0x00}, invalid},
      {"report ID 0 of no known shape", Layout::automatic, 0, {0x00, 0x00, 0x00}, invalid},
      {"empty report", Layout::automatic, 1, {}, invalid},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(std::string(sample.name) + " / " + layoutName(sample.layout));
    EXPECT_EQ(K4T4THIDReport::usages(sample.layout, sample.reportID, sample.data), sample.expected);
  }
}

TEST(K4T4THIDReport, RecoversTheReportIDOnlyFromShapesTheLayoutSends) {
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::googleA0, 5, keyEWithIDByte), 5u);
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::jieli, 0, keyEWithIDByte), 1u);
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::googleA0, 0, keyEWithIDByte), 0u);
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::automatic, 0, Bytes{1, 7, 0}), 1u);
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::jieli, 0, Bytes{1, 7, 0}), 0u);
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::automatic, 0, Bytes{2, 0, 0, 0}), 2u);
  EXPECT_EQ(K4T4THIDReport::effectiveReportID(Layout::googleA0, 0, Bytes{2, 0, 0, 0}), 0u);
}

TEST(K4T4THIDReport, LearningCandidatePrefersTheLowestNonModifier) {
  EXPECT_EQ(K4T4THIDReport::learningCandidate({key(0xE1), consumer(0xCD), key(0x28)}), key(0x28));
  EXPECT_EQ(K4T4THIDReport::learningCandidate({key(0xE1), key(0xE0)}), key(0xE0));
  EXPECT_EQ(K4T4THIDReport::learningCandidate({key(0xE7), consumer(0xCD)}), consumer(0xCD));
  EXPECT_EQ(K4T4THIDReport::learningCandidate({}), std::nullopt);
}

TEST(K4T4THIDUsage, TextFormAndHashing) {
  EXPECT_EQ(consumer(205).text(), "12:205");
  EXPECT_EQ((K4T4THIDUsage{7, 0}).text(), "7:0");
  const std::unordered_set<K4T4THIDUsage> held = {consumer(205), key(205), consumer(205)};
  EXPECT_EQ(held.size(), 2u);
  EXPECT_TRUE(held.contains(key(205)));
}

TEST(K4T4THIDLayout, IdentifiedFromTrimmedLowerCasedStrings) {
  using Text = std::optional<std::string_view>;
  const std::vector<std::tuple<Text, Text, Layout>> cases = {
      {" HID_MOUSE\n", std::nullopt, Layout::jieli},
      {"hid_mouse", "Google Inc.", Layout::jieli},
      {"remote", "ZhuHai_JieLi", Layout::jieli},
      {"remote", "Zhuhai JIELI Technology", Layout::jieli},
      {"a0", "JieLi", Layout::jieli},
      {"A0", "Acme", Layout::googleA0},
      {std::nullopt, "GooGle INC.", Layout::googleA0},
      {"remote", " google ", Layout::googleA0},
      {std::nullopt, "google llc", Layout::automatic},
      {"remote", std::nullopt, Layout::automatic},
      {std::nullopt, std::nullopt, Layout::automatic},
  };
  for (const auto& [product, manufacturer, expected] : cases) {
    SCOPED_TRACE(std::string(product.value_or("<none>")) + " / " +
                 std::string(manufacturer.value_or("<none>")));
    EXPECT_EQ(identifyK4T4THIDLayout(product, manufacturer), expected);
  }
  for (const Layout layout : lumaro::allCases<Layout>())
    EXPECT_EQ(lumaro::fromRaw<Layout>(lumaro::toRaw(layout)), layout);
  EXPECT_EQ(lumaro::toRaw(Layout::googleA0), "google_a0");
  EXPECT_EQ(lumaro::fromRaw<Layout>("googleA0"), std::nullopt);
}

TEST(K4T4THIDReportState, HoldsEveryReportIDAndReportsWhatIsNewlyPressed) {
  K4T4THIDReportState state;
  const auto keyA = state.consume(Layout::jieli, 1, Bytes{0, 0, 0x04, 0, 0, 0, 0, 0});
  ASSERT_TRUE(keyA);
  EXPECT_EQ(keyA->pressed, Usages{key(0x04)});
  EXPECT_EQ(keyA->newlyPressed, Usages{key(0x04)});

  const auto consumerB = state.consume(Layout::jieli, 2, Bytes{0xCD, 0x00, 0x00});
  ASSERT_TRUE(consumerB);
  EXPECT_EQ(consumerB->pressed, (Usages{key(0x04), consumer(0xCD)}));
  EXPECT_EQ(consumerB->newlyPressed, Usages{consumer(0xCD)});

  // An invalid report changes nothing.
  const K4T4THIDReportState before = state;
  EXPECT_EQ(state.consume(Layout::jieli, 1, Bytes{0, 0, 0x04, 0x02, 0, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(state.consume(Layout::jieli, 2, Bytes{0x00, 0x00, 0x0B}), std::nullopt);
  EXPECT_EQ(state, before);

  const auto keyboardReleased = state.consume(Layout::jieli, 1, Bytes(8, 0x00));
  ASSERT_TRUE(keyboardReleased);
  EXPECT_EQ(keyboardReleased->pressed, Usages{consumer(0xCD)});
  EXPECT_TRUE(keyboardReleased->newlyPressed.empty());

  const auto twoKeys = state.consume(Layout::jieli, 1, Bytes{0, 0, 0x04, 0x05, 0, 0, 0, 0});
  const auto oneMore = state.consume(Layout::jieli, 1, Bytes{0, 0, 0x04, 0x05, 0x06, 0, 0, 0});
  ASSERT_TRUE(twoKeys && oneMore);
  EXPECT_EQ(oneMore->newlyPressed, Usages{key(0x06)});
}

TEST(K4T4THIDDeviceCollection, ConnectKeepsARecognisedLayoutAndResetsForAnother) {
  K4T4THIDDeviceCollection devices;
  devices.connect("a0-device", Layout::googleA0);
  ASSERT_TRUE(devices.consume("a0-device", 1, Bytes{0x07, 0x00}));
  devices.connect("jieli-device", Layout::jieli);
  ASSERT_TRUE(devices.consume("jieli-device", 2, Bytes{0xE9, 0x00, 0x00}));
  EXPECT_EQ(devices.aggregatePressed(), (Usages{consumer(0x41), consumer(0xE9)}));

  devices.connect("a0-device", Layout::automatic);
  devices.connect("a0-device", Layout::googleA0);
  EXPECT_EQ(devices.layout("a0-device"), Layout::googleA0);
  EXPECT_EQ(devices.pressed("a0-device"), Usages{consumer(0x41)});

  devices.connect("a0-device", Layout::jieli);
  EXPECT_EQ(devices.layout("a0-device"), Layout::jieli);
  EXPECT_EQ(devices.pressed("a0-device"), Usages{});
  // Now under its new layout: the a0 shape no longer decodes.
  EXPECT_EQ(devices.consume("a0-device", 1, Bytes{0x07, 0x00}), std::nullopt);
  EXPECT_EQ(devices.aggregatePressed(), Usages{consumer(0xE9)});
}

TEST(K4T4THIDDeviceCollection, InvalidReportsResetsAndRemovals) {
  K4T4THIDDeviceCollection devices;
  EXPECT_EQ(devices.consume("unknown", 2, Bytes{0xE9, 0x00, 0x00}), std::nullopt);
  EXPECT_TRUE(devices.empty());

  devices.connect("remote", Layout::automatic);
  ASSERT_TRUE(devices.consume("remote", 2, Bytes{0xE9, 0x00, 0x00}));
  EXPECT_EQ(devices.consume("remote", 2, Bytes{0x9D, 0x02, 0x00}), std::nullopt);
  EXPECT_EQ(devices.pressed("remote"), Usages{consumer(0xE9)});

  devices.reset("remote");
  EXPECT_EQ(devices.layout("remote"), Layout::automatic);
  EXPECT_EQ(devices.pressed("remote"), Usages{});
  const auto again = devices.consume("remote", 2, Bytes{0xE9, 0x00, 0x00});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->newlyPressed, Usages{consumer(0xE9)}) << "a reset forgets the held reports";

  devices.connect("other", Layout::jieli);
  devices.remove("remote");
  EXPECT_EQ(devices.layout("remote"), std::nullopt);
  EXPECT_EQ(devices.size(), 1u);
  devices.removeAll();
  EXPECT_TRUE(devices.empty());
  EXPECT_TRUE(devices.aggregatePressed().empty());
}

}  // namespace
}  // namespace kestrune
