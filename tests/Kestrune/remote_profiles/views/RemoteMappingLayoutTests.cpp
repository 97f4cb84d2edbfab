#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Point;
using lumaro::viewkit::SystemColor;

// The expected figures are written to three decimals.
constexpr double kTolerance = 5e-4;

void expectPoint(Point actual, Point expected, double tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

RemoteMappingPlacement placementOf(RemoteButton button) {
  return RemoteMappingLayout::placement(button).value();
}

TEST(RemoteMappingLayoutTests, CardWidthFollowsTheOfferedWidthWithinItsBounds) {
  const std::pair<double, double> cases[] = {
      {700, 270}, {800, 270}, {830, 285}, {860, 300}, {1000, 300}};
  for (auto [width, cardWidth] : cases) {
    SCOPED_TRACE(width);
    const auto metrics = RemoteMappingCanvasMetrics::forWidth(width);
    EXPECT_DOUBLE_EQ(metrics.cardWidth, cardWidth);
    EXPECT_DOUBLE_EQ(metrics.cardHeight, 72);
  }
}

TEST(RemoteMappingLayoutTests, TwelveButtonsHavePlacementsAndTheOthersNone) {
  EXPECT_EQ(RemoteMappingLayout::buttonPlacements().size(), 12u);
  EXPECT_EQ(RemoteMappingLayout::buttonPlacements().front().button, RemoteButton::power);
  EXPECT_EQ(RemoteMappingLayout::buttonPlacements().back().button, RemoteButton::tv);
  for (RemoteButton button : {RemoteButton::playPause, RemoteButton::mute, RemoteButton::youtube,
                              RemoteButton::netflix, RemoteButton::input}) {
    EXPECT_FALSE(RemoteMappingLayout::placement(button).has_value());
  }
}

TEST(RemoteMappingLayoutTests, PhotoBoxIsCentredOnTheCanvas) {
  const auto box = photoBox(RemoteMappingCanvasMetrics::forWidth(860));
  EXPECT_DOUBLE_EQ(box.minX(), 304.5);
  EXPECT_DOUBLE_EQ(box.maxX(), 555.5);
  EXPECT_DOUBLE_EQ(box.minY(), 30);
  EXPECT_DOUBLE_EQ(box.maxY(), 540);
}

TEST(RemoteMappingLayoutTests, PowerConnectorAtWidth860) {
  const auto metrics = RemoteMappingCanvasMetrics::forWidth(860);
  const auto power = connector(metrics, placementOf(RemoteButton::power));
  expectPoint(power.start, {401.386, 80.49});
  expectPoint(power.end, {307, 45.6});
  EXPECT_NEAR(power.distance, 54.744, kTolerance);
  EXPECT_NEAR(power.c1, 54.744, kTolerance);
  EXPECT_NEAR(power.c2, 32.846, kTolerance);
  expectPoint(power.control1, {346.642, 80.49});
  expectPoint(power.control2, {339.846, 45.6});
  expectPoint(power.arrowhead[0], {307, 45.6});
  expectPoint(power.arrowhead[1], {313, 41.6});
  expectPoint(power.arrowhead[2], {313, 49.6});
}

TEST(RemoteMappingLayoutTests, LongConnectorsClampTheirControlOffsets) {
  const auto metrics = RemoteMappingCanvasMetrics::forWidth(860);
  const auto up = connector(metrics, placementOf(RemoteButton::up));
  EXPECT_NEAR(up.distance, 71.631, kTolerance);
  EXPECT_DOUBLE_EQ(up.c1, 70);
  EXPECT_DOUBLE_EQ(up.c2, 42);

  const auto ok = connector(metrics, placementOf(RemoteButton::ok));
  expectPoint(ok.start, {430.502, 155.46});
  expectPoint(ok.end, {553, 205.2});
  EXPECT_NEAR(ok.distance, 71.049, kTolerance);
  EXPECT_DOUBLE_EQ(ok.c1, 70);
  EXPECT_DOUBLE_EQ(ok.c2, 42);
  expectPoint(ok.control1, {500.502, 155.46});
  expectPoint(ok.control2, {511, 205.2});
  expectPoint(ok.arrowhead[1], {547, 201.2});
}

TEST(RemoteMappingLayoutTests, VoiceConnectorRunsToTheVoiceCardSlot) {
  const auto metrics = RemoteMappingCanvasMetrics::forWidth(860);
  const auto voice = voiceConnector(metrics);
  expectPoint(voice.start, {462.63, 80.49});
  expectPoint(voice.end, {553, 39.9});
  EXPECT_NEAR(voice.distance, 52.415, kTolerance);
  EXPECT_NEAR(voice.c1, 52.415, kTolerance);
  EXPECT_NEAR(voice.c2, 31.449, kTolerance);
  const auto frame = voiceCardFrame(metrics);
  expectPoint(frame.center(), {710, 39.9});
}

TEST(RemoteMappingLayoutTests, ShortConnectorsTakeTheLowerBounds) {
  const auto narrow = RemoteMappingCanvasMetrics::forWidth(700);
  const auto power = connector(narrow, placementOf(RemoteButton::power));
  expectPoint(power.start, {321.386, 80.49});
  expectPoint(power.end, {277, 45.6});
  EXPECT_NEAR(power.distance, 25.744, kTolerance);
  EXPECT_DOUBLE_EQ(power.c1, 34);
  EXPECT_DOUBLE_EQ(power.c2, 24);

  // 34 ≤ D < 40: c1 follows D while 0.6 × D is still below 24.
  const auto metrics = RemoteMappingCanvasMetrics::forWidth(860);
  const auto middle =
      connector(metrics, Point{307 + 36 / 0.58, 100}, 45.6, RemoteMappingSide::left);
  EXPECT_NEAR(middle.c1, 36, kTolerance);
  EXPECT_DOUBLE_EQ(middle.c2, 24);
}

TEST(RemoteMappingLayoutTests, CardsStandInTheirColumns) {
  const auto metrics = RemoteMappingCanvasMetrics::forWidth(860);
  const auto tv = cardFrame(metrics, placementOf(RemoteButton::tv));
  EXPECT_NEAR(tv.center().y, 535.8, kTolerance);
  EXPECT_NEAR(tv.maxY(), 571.8, kTolerance);  // reaches past the 570-point canvas
  EXPECT_DOUBLE_EQ(tv.maxX(), 860);
  const auto menu = cardFrame(metrics, placementOf(RemoteButton::menu));
  EXPECT_DOUBLE_EQ(menu.minX(), 0);
  EXPECT_DOUBLE_EQ(menu.maxX(), 300);
  EXPECT_NEAR(menu.center().y, 473.1, kTolerance);
}

TEST(RemoteMappingLayoutTests, ConnectorStyleFollowsHighlightAndPress) {
  EXPECT_EQ(connectorStyle(true, false),
            (RemoteMappingConnectorStyle{ColorSpec::system(SystemColor::accent), 1.6, false}));
  // Pressed but not selected: the live dot on a secondary connector.
  EXPECT_EQ(
      connectorStyle(false, true),
      (RemoteMappingConnectorStyle{ColorSpec::system(SystemColor::secondary, 0.42), 1.0, true}));
}

}  // namespace
}  // namespace kestrune
