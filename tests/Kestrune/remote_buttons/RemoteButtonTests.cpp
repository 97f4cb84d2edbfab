#include "Kestrune/remote_buttons/RemoteButton.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/json/JsonText.h"
#include "Kestrune/remote_buttons/RemoteHIDReportParser.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using B = RemoteButton;
using K = KeyboardNativeEvent;
using Sys = SystemKeyNativeEvent;

TEST(RemoteButton, SeventeenButtonsWithTheirFacts) {
  struct Case {
    B button;
    const char* raw;
    const char* image;
    std::optional<std::uint16_t> usage;
    std::set<RemoteNativeEvent> events;
  };
  const Case cases[] = {
      {B::power, "power", "power", 0x66, {K{90}}},
      {B::up, "up", "chevron.up", 0x52, {K{126}}},
      {B::left, "left", "chevron.left", 0x50, {K{123}}},
      {B::ok, "ok", "circle.circle", 0x28, {K{36}}},
      {B::right, "right", "chevron.right", 0x4F, {K{124}}},
      {B::down, "down", "chevron.down", 0x51, {K{125}}},
      {B::back, "back", "arrow.uturn.backward", 0xF1, {}},
      {B::volumeUp, "volume_up", "speaker.plus", 0x80, {Sys{0}}},
      {B::home, "home", "house", 0x4A, {K{115}}},
      {B::volumeDown, "volume_down", "speaker.minus", 0x81, {Sys{1}}},
      {B::menu, "menu", "line.3.horizontal", 0x65, {K{110}}},
      {B::tv, "tv", "tv", 0x35, {K{10}, K{50}}},
      {B::playPause, "play_pause", "playpause.fill", std::nullopt, {Sys{16}}},
      {B::mute, "mute", "speaker.slash", std::nullopt, {Sys{7}}},
      {B::youtube, "youtube", "questionmark", std::nullopt, {}},
      {B::netflix, "netflix", "questionmark", std::nullopt, {}},
      {B::input, "input", "questionmark", std::nullopt, {}},
  };
  const auto all = lumaro::allCases<B>();
  ASSERT_EQ(all.size(), std::size(cases));
  const test::TestTextTable texts({{"remote.button.full.volume_up", "Volume Up"}});
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(all[i], c.button);
    EXPECT_EQ(lumaro::toRaw(c.button), c.raw);
    EXPECT_EQ(lumaro::fromRaw<B>(c.raw), c.button);
    EXPECT_EQ(systemImage(c.button), c.image);
    EXPECT_EQ(hidUsage(c.button), c.usage);
    EXPECT_EQ(nativeEvents(c.button), c.events);
    EXPECT_EQ(localizationKey(c.button), std::string("remote.button.full.") + c.raw);
  }
  EXPECT_EQ(nativeEvent(B::tv), RemoteNativeEvent(K{10}));
  EXPECT_EQ(nativeEvent(B::back), std::nullopt);
  EXPECT_EQ(displayName(B::volumeUp, texts), "Volume Up");
  EXPECT_EQ(displayName(B::mute, texts), "remote.button.full.mute");
  // A keyboard event and a system key event with the same number are different events.
  EXPECT_NE(RemoteNativeEvent(K{7}), RemoteNativeEvent(Sys{7}));
  EXPECT_NE(std::hash<RemoteNativeEvent>()(K{7}), std::hash<RemoteNativeEvent>()(Sys{7}));
}

TEST(RemoteButton, RawValuesAreExactAndDecodingOtherTextFails) {
  EXPECT_EQ(lumaro::fromRaw<B>("volumeUp"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<B>("Power"), std::nullopt);
  EXPECT_EQ(*lumaro::json::decodeText<B>(R"("volume_up")"), B::volumeUp);
  EXPECT_EQ(*lumaro::json::encodeText(B::playPause), R"("play_pause")");
  auto unknown = lumaro::json::decodeText<B>(R"("volumeUp")");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, lumaro::json::DecodeErrorKind::dataCorrupted);
}

TEST(RemoteButton, DirectionalButtons) {
  for (B button : lumaro::allCases<B>()) {
    SCOPED_TRACE(lumaro::toRaw(button));
    EXPECT_EQ(isDirectional(button),
              button == B::up || button == B::down || button == B::left || button == B::right);
  }
}

TEST(RemoteButton, UsageMapHoldsTheTwelveXiaomiButtons) {
  const std::map<std::uint16_t, B> expected{
      {0x66, B::power}, {0x52, B::up},         {0x50, B::left}, {0x28, B::ok},
      {0x4F, B::right}, {0x51, B::down},       {0xF1, B::back}, {0x80, B::volumeUp},
      {0x4A, B::home},  {0x81, B::volumeDown}, {0x65, B::menu}, {0x35, B::tv},
  };
  EXPECT_EQ(usageMap(), expected);
  EXPECT_EQ(buttons({0x52, 0x50, 0x1234}), (std::set<B>{B::up, B::left}));
  EXPECT_EQ(buttons({}), std::set<B>{});
  EXPECT_EQ(buttons({0x1000}), std::set<B>{});
}

TEST(RemoteHIDReportParser, ReportsOfAnyShape) {
  using Bytes = std::vector<std::uint8_t>;
  using Usages = std::optional<std::set<std::uint16_t>>;
  struct Case {
    const char* name;
    std::uint32_t reportID;
    Bytes data;
    Usages usages;
  };
  const Case cases[] = {
      {"another report", 2, {0x52, 0x00}, std::nullopt},
      {"empty report", 1, {}, std::nullopt},
      {"odd length", 1, {0x52, 0x00, 0x50, 0x00, 0x00}, std::nullopt},
      {"one byte", 1, {0x52}, std::nullopt},
      {"seven bytes with the report id",
       1,
       {0x01, 0x52, 0x00, 0x50, 0x00, 0x00, 0x00},
       std::set<std::uint16_t>{0x52, 0x50}},
      {"seven bytes without it", 1, {0x02, 0x52, 0x00, 0x50, 0x00, 0x00, 0x00}, std::nullopt},
      {"no key down", 1, Bytes(6, 0), std::set<std::uint16_t>{}},
      {"repeated usage", 1, {0x52, 0x00, 0x52, 0x00}, std::set<std::uint16_t>{0x52}},
      {"high byte", 1, {0x00, 0x10}, std::set<std::uint16_t>{0x1000}},
      {"zero slots between keys",
       1,
       {0x00, 0x00, 0xF1, 0x00, 0x00, 0x00, 0x80, 0x00},
       std::set<std::uint16_t>{0xF1, 0x80}},
      {"seven bytes of the id and zeros", 1, {0x01, 0, 0, 0, 0, 0, 0}, std::set<std::uint16_t>{}},
      {"long even report", 1, Bytes(64, 0xFF), std::set<std::uint16_t>{0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteHIDReportParser::usages(c.reportID, c.data), c.usages);
  }
}

TEST(RemoteHIDReportParser, AReportBecomesTheButtonsThatAreDown) {
  const std::vector<std::uint8_t> report{0x01, 0x66, 0x00, 0x35, 0x00, 0x34, 0x12};
  auto usages = RemoteHIDReportParser::usages(1, report);
  ASSERT_TRUE(usages);
  EXPECT_EQ(buttons(*usages), (std::set<B>{B::power, B::tv}));
}

TEST(ButtonProfileScopeItem, RowsForTheButtonsOfAProfile) {
  using Item = ButtonProfileScopeItem;
  struct Case {
    const char* name;
    std::vector<B> buttons;
    std::vector<Item> rows;
  };
  const Case cases[] = {
      {"all four arrows fold into one row",
       {B::ok, B::right, B::left, B::down, B::up},
       {Item::directions(), Item::button(B::ok)}},
      {"display order first",
       {B::menu, B::right, B::power},
       {Item::button(B::power), Item::button(B::right), Item::button(B::menu)}},
      {"others in input order", {B::tv, B::menu}, {Item::button(B::tv), Item::button(B::menu)}},
      {"three arrows stay apart",
       {B::up, B::down, B::left},
       {Item::button(B::up), Item::button(B::down), Item::button(B::left)}},
      {"a displayed button once, another twice",
       {B::mute, B::ok, B::mute, B::ok},
       {Item::button(B::ok), Item::button(B::mute), Item::button(B::mute)}},
      {"arrows after power",
       {B::right, B::down, B::left, B::up, B::volumeDown, B::power},
       {Item::button(B::power), Item::directions(), Item::button(B::volumeDown)}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(profileScopeItems(c.buttons), c.rows);
  }
  EXPECT_EQ(Item::directions().systemImage(), "dpad");
  EXPECT_EQ(Item::button(B::home).systemImage(), "house");
}

}  // namespace
}  // namespace kestrune
