// The notice cards' decisions without Qt: tier colours, icons, insets, the width limit, the
// tail's frame and triangle, and the accessibility texts.

#include "Kestrune/notices/views/NoticePresenter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::Rgba;
using lumaro::viewkit::Size;
using TailEdge = NoticeTail::Edge;

unsigned hex(const Rgba& color) {
  const auto byte = [](double component) {
    return static_cast<unsigned>(std::lround(component * 255));
  };
  EXPECT_EQ(color.alpha, 1);
  return byte(color.red) << 16 | byte(color.green) << 8 | byte(color.blue);
}

TEST(NoticePresenterTests, TierColoursFollowTheAppearance) {
  struct Case {
    NoticeTier tier;
    unsigned dark, lightBase, lightDeep, lightSurface, lightBorder;
  };
  const Case cases[] = {
      {NoticeTier::tip, 0x1A7A52, 0x12704A, 0x0E5E3E, 0xEAF7F0, 0xCFE8DB},
      {NoticeTier::warning, 0x9E5611, 0x8A4B0F, 0x783F0B, 0xFFFAF0, 0xF0E2C6},
      {NoticeTier::error, 0xC04239, 0xA5342C, 0x96291F, 0xFFF7F6, 0xF2DBD8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.tier)));
    const NoticeFill dark = fill(c.tier, Appearance::dark);
    EXPECT_EQ(hex(dark.base), c.dark);
    EXPECT_EQ(hex(dark.deep), c.dark);
    const NoticeFill light = fill(c.tier, Appearance::light);
    EXPECT_EQ(hex(light.base), c.lightBase);
    EXPECT_EQ(hex(light.deep), c.lightDeep);

    // The inline card's accent is the bubble's base; the dark surface and border are shared.
    const InlineNoticeColors inlineDark = inlineNoticeColors(c.tier, Appearance::dark);
    EXPECT_EQ(inlineDark.accent, dark.base);
    EXPECT_EQ(hex(inlineDark.surface), 0x2C2C2Eu);
    EXPECT_EQ(hex(inlineDark.border), 0x3A3A3Cu);
    const InlineNoticeColors inlineLight = inlineNoticeColors(c.tier, Appearance::light);
    EXPECT_EQ(inlineLight.accent, light.base);
    EXPECT_EQ(hex(inlineLight.surface), c.lightSurface);
    EXPECT_EQ(hex(inlineLight.border), c.lightBorder);
  }
  EXPECT_EQ(bubbleShadows(Appearance::dark)[0], (NoticeShadow{0.5, 20, {0, 12}}));
  EXPECT_EQ(bubbleShadows(Appearance::light)[1], (NoticeShadow{0.06, 3, {0, 2}}));
}

TEST(NoticePresenterTests, IconsInsetsAndWidth) {
  EXPECT_EQ(bubbleTitleSymbol(NoticeTier::error), "exclamationmark");
  EXPECT_FALSE(bubbleTitleSymbol(NoticeTier::tip));
  EXPECT_FALSE(bubbleTitleSymbol(NoticeTier::warning));
  EXPECT_EQ(inlineNoticeSymbol(NoticeTier::tip), "checkmark.circle.fill");
  EXPECT_EQ(inlineNoticeSymbol(NoticeTier::warning), "exclamationmark.circle.fill");
  EXPECT_EQ(inlineNoticeSymbol(NoticeTier::error), "xmark.circle.fill");

  EXPECT_EQ(bubbleInsets(false), (NoticeInsets{18, 16, 18, 16}));
  EXPECT_EQ(bubbleInsets(true), (NoticeInsets{18, 16, 31, 16}));

  const NoticeBubbleWidthLayout layout;
  EXPECT_EQ(layout.childWidth(std::nullopt), 360);
  EXPECT_EQ(layout.childWidth(1000), 360);
  EXPECT_EQ(layout.childWidth(250), 250);
}

TEST(NoticePresenterTests, TailsStickOutOfTheMiddleOfTheirSide) {
  const Size card{300, 100};
  struct Case {
    TailEdge edge;
    Rect frame;
    std::array<Point, 3> triangle;
  };
  const Case cases[] = {
      {TailEdge::leading, {{-17, 45}, {18, 10}}, {Point{1, 45}, Point{1, 55}, Point{-17, 50}}},
      {TailEdge::trailing, {{299, 45}, {18, 10}}, {Point{299, 45}, Point{299, 55}, Point{317, 50}}},
      {TailEdge::top, {{142, -8}, {16, 9}}, {Point{142, 1}, Point{158, 1}, Point{150, -8}}},
      {TailEdge::bottom, {{142, 99}, {16, 9}}, {Point{142, 99}, Point{158, 99}, Point{150, 108}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.edge));
    const Rect frame = tailFrame(c.edge, card);
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(NoticeTailShape{c.edge}.path(frame), c.triangle);
  }
}

TEST(NoticePresenterTests, AccessibilityTextsJoinPrefixTitleAndText) {
  const test::TestTextTable texts{{"notice.accessibility.warning_prefix", "Warning: "},
                                  {"notice.accessibility.error_prefix", "错误："},
                                  {"onboarding.tip_prefix", "Tip: "}};
  struct Case {
    const char* name;
    NoticeTier tier;
    std::string title;
    std::optional<std::string> text;
    std::optional<std::string> tipPrefix;
    std::string spoken;
  };
  const Case cases[] = {
      {"tip, title only", NoticeTier::tip, "Saved", std::nullopt, std::nullopt, "Saved"},
      {"tip with text", NoticeTier::tip, "Saved", "As Work", std::nullopt, "Saved。As Work"},
      {"tip with a prefix", NoticeTier::tip, "Saved", std::nullopt, "onboarding.tip_prefix",
       "Tip: Saved"},
      {"warning", NoticeTier::warning, "Not sent", "", std::nullopt, "Warning: Not sent"},
      {"error", NoticeTier::error, "Failed", "Try again", std::nullopt, "错误：Failed。Try again"},
      {"empty title", NoticeTier::warning, "", "Details", std::nullopt, "Warning: Details"},
      {"nothing but the prefix", NoticeTier::error, "", "", std::nullopt, "错误："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(noticeAccessibilityText(c.tier, c.title, c.text, c.tipPrefix, texts), c.spoken);
  }
  // A missing entry reads its key, as the lookup answers.
  EXPECT_EQ(noticeAccessibilityText(NoticeTier::warning, "A", std::nullopt, std::nullopt,
                                    test::TestTextTable{}),
            "notice.accessibility.warning_prefixA");
}

}  // namespace
}  // namespace kestrune
