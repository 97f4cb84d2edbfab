#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;
using Settings = RemoteButtonInteractionSettings;
using Timing = RemoteButtonGestureTiming;

TEST(RemoteButtonInteractionSettings, EmptyObjectReadsAsDefaultsAndWritesThreeKeys) {
  for (const char* text : {"{}", R"({"doubleClickMilliseconds":null,"longPressMilliseconds":null,)"
                                 R"("modes":null,"migratedRepeatButtons":null})"}) {
    SCOPED_TRACE(text);
    auto settings = lumaro::json::decodeText<Settings>(text);
    ASSERT_TRUE(settings) << settings.error().description();
    EXPECT_EQ(*settings, Settings{});
    EXPECT_EQ(settings->migratedRepeatButtons, std::nullopt);
    EXPECT_EQ(*lumaro::json::encodeText(*settings),
              R"({"doubleClickMilliseconds":300,"longPressMilliseconds":550,"modes":{}})");
  }
}

TEST(RemoteButtonInteractionSettings, RoundTripKeepsTimesModesAndMigratedList) {
  const Settings settings{250,
                          700,
                          {{"left", "longHold"}, {"up", "repeatSingle"}},
                          std::vector<std::string>{"up", "volume_up"}};
  auto text = lumaro::json::encodeText(settings);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"doubleClickMilliseconds":250,"longPressMilliseconds":700,)"
                   R"("modes":{"left":"longHold","up":"repeatSingle"},)"
                   R"("migratedRepeatButtons":["up","volume_up"]})");
  EXPECT_EQ(*lumaro::json::decodeText<Settings>(*text), settings);
  // An empty migrated list is present, not absent.
  Settings emptyList;
  emptyList.migratedRepeatButtons = std::vector<std::string>{};
  EXPECT_NE(emptyList, Settings{});
  EXPECT_EQ(*lumaro::json::decodeText<Settings>(*lumaro::json::encodeText(emptyList)), emptyList);
}

TEST(RemoteButtonInteractionSettings, ReadingMigratesStoredModes) {
  auto settings = lumaro::json::decodeText<Settings>(
      R"({"modes":{"up":"singleHold","left":"longHold","right":"singleHold","ok":"holdSingle",)"
      R"("knob":"longHold","down":"sideways","back":"repeatLong"}})");
  ASSERT_TRUE(settings) << settings.error().description();
  const std::map<std::string, std::string> expected{
      {"up", "once"},   {"left", "longHold"}, {"right", "singleHold"},
      {"knob", "once"}, {"down", "sideways"}, {"back", "repeatLong"},
  };
  EXPECT_EQ(settings->modes, expected);
  EXPECT_EQ(settings->doubleClickMilliseconds, 300);
  // The non-button key and the value of "down" survive reading but fail the import check.
  EXPECT_FALSE(settings->isWellFormed());
  settings->modes.erase("knob");
  EXPECT_FALSE(settings->isWellFormed());
  settings->modes.erase("down");
  EXPECT_TRUE(settings->isWellFormed());
  // Writing does not migrate.
  Settings unmigrated;
  unmigrated.modes = {{"ok", "holdSingle"}, {"up", "singleHold"}};
  EXPECT_EQ(*lumaro::json::encodeText(unmigrated),
            R"({"doubleClickMilliseconds":300,"longPressMilliseconds":550,)"
            R"("modes":{"ok":"holdSingle","up":"singleHold"}})");
}

TEST(RemoteButtonInteractionSettings, WronglyTypedValuesFailTheRead) {
  struct Case {
    const char* text;
    DecodeErrorKind kind;
  };
  const Case cases[] = {
      {R"({"doubleClickMilliseconds":"300"})", DecodeErrorKind::typeMismatch},
      {R"({"longPressMilliseconds":5.5})", DecodeErrorKind::dataCorrupted},
      {R"({"modes":["up"]})", DecodeErrorKind::typeMismatch},
      {R"({"modes":{"up":1}})", DecodeErrorKind::typeMismatch},
      {R"({"migratedRepeatButtons":"up"})", DecodeErrorKind::typeMismatch},
      {R"({"migratedRepeatButtons":[1]})", DecodeErrorKind::typeMismatch},
      {R"([])", DecodeErrorKind::typeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto settings = lumaro::json::decodeText<Settings>(c.text);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().kind, c.kind);
  }
  // Times are not range-checked on reading.
  auto outOfRange = lumaro::json::decodeText<Settings>(R"({"doubleClickMilliseconds":45})");
  ASSERT_TRUE(outOfRange);
  EXPECT_EQ(outOfRange->doubleClickMilliseconds, 45);
  EXPECT_FALSE(outOfRange->isWellFormed());
}

TEST(RemoteButtonInteractionSettings, IsWellFormed) {
  struct Case {
    const char* name;
    Settings settings;
    bool wellFormed;
  };
  const Case cases[] = {
      {"defaults", Settings{}, true},
      {"bounds of the timing", Settings{500, 1000, {}, std::nullopt}, true},
      {"lowest timing", Settings{50, 300, {}, std::nullopt}, true},
      {"double not a multiple of 50", Settings{275, 550, {}, std::nullopt}, false},
      {"long above range", Settings{300, 1050, {}, std::nullopt}, false},
      {"every mode name",
       Settings{300,
                550,
                {{"up", "once"},
                 {"down", "repeatLong"},
                 {"back", "repeatSingle"},
                 {"left", "singleHold"},
                 {"right", "longHold"}},
                std::nullopt},
       true},
      {"key that is no button", Settings{300, 550, {{"volumeUp", "once"}}, std::nullopt}, false},
      {"value that is no mode", Settings{300, 550, {{"up", "holdSingle"}}, std::nullopt}, false},
      {"hold-down mode on ok", Settings{300, 550, {{"ok", "longHold"}}, std::nullopt}, false},
      {"migrated buttons", Settings{300, 550, {}, std::vector<std::string>{"up", "volume_down"}},
       true},
      {"migrated list with a non-button", Settings{300, 550, {}, std::vector<std::string>{"Up"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.settings.isWellFormed(), c.wellFormed);
  }
}

TEST(RemoteButtonGestureTiming, IsValid) {
  struct Case {
    Timing timing;
    bool valid;
  };
  const Case cases[] = {
      {{500, 1000, std::nullopt}, true},
      {{550, 1000, std::nullopt}, false},
      {{500, 1050, std::nullopt}, false},
      {{45, 300, std::nullopt}, false},
      {{100, 275, std::nullopt}, false},
      {{50, 300, std::nullopt}, true},
      {{0, 550, std::nullopt}, false},
      {{300, 550, 0}, false},
      {{300, 550, 25}, false},
      {{300, 550, -50}, false},
      {{300, 550, 50}, true},
      {{300, 550, 2000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.timing.doubleClickMilliseconds) + "/" +
                 testing::PrintToString(c.timing.longPressMilliseconds) + "/" +
                 testing::PrintToString(c.timing.repeatSingleStartMilliseconds));
    EXPECT_EQ(c.timing.isValid(), c.valid);
  }
}

TEST(RemoteButtonGestureTiming, JsonRequiresBothTimes) {
  auto timing = lumaro::json::decodeText<Timing>(
      R"({"doubleClickMilliseconds":250,"longPressMilliseconds":600,"repeatSingleStartMilliseconds":450})");
  ASSERT_TRUE(timing);
  EXPECT_EQ(*timing, (Timing{250, 600, 450}));
  EXPECT_EQ(*lumaro::json::encodeText(Timing{250, 600, std::nullopt}),
            R"({"doubleClickMilliseconds":250,"longPressMilliseconds":600})");
  auto unchecked = lumaro::json::decodeText<Timing>(
      R"({"doubleClickMilliseconds":5,"longPressMilliseconds":5000})");
  ASSERT_TRUE(unchecked);
  EXPECT_FALSE(unchecked->isValid());

  struct Case {
    const char* text;
    DecodeErrorKind kind;
  };
  const Case failures[] = {
      {R"({"longPressMilliseconds":600})", DecodeErrorKind::keyNotFound},
      {R"({"doubleClickMilliseconds":250})", DecodeErrorKind::keyNotFound},
      {R"({"doubleClickMilliseconds":null,"longPressMilliseconds":600})",
       DecodeErrorKind::valueNotFound},
      {R"({"doubleClickMilliseconds":"250","longPressMilliseconds":600})",
       DecodeErrorKind::typeMismatch},
      {R"({"doubleClickMilliseconds":250,"longPressMilliseconds":600,"repeatSingleStartMilliseconds":"x"})",
       DecodeErrorKind::typeMismatch},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    auto failed = lumaro::json::decodeText<Timing>(c.text);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, c.kind);
  }
}

TEST(RemoteButtonHoldMode, RawValuesHoldDownAndLocalizationKeys) {
  using M = RemoteButtonHoldMode;
  EXPECT_EQ(lumaro::fromRaw<M>("repeatSingle"), M::repeatSingle);
  EXPECT_EQ(lumaro::fromRaw<M>("holdSingle"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<M>("RepeatSingle"), std::nullopt);
  EXPECT_EQ(lumaro::allCases<M>(),
            (std::array{M::once, M::repeatLong, M::repeatSingle, M::singleHold, M::longHold}));
  EXPECT_EQ(localizationKey(M::longHold), "button_mapping.hold_mode.longhold");
  EXPECT_EQ(localizationKey(M::repeatSingle), "button_mapping.hold_mode.repeatsingle");
  for (M mode : lumaro::allCases<M>()) {
    EXPECT_EQ(isHoldDown(mode), mode == M::singleHold || mode == M::longHold);
  }
}

}  // namespace
}  // namespace kestrune
