// The overlay's strokes: their order, colours, widths and line styles, the ring and chevron
// geometry at the scales where the chevron size is capped or raised, the chevron count's limits,
// and which way the chevrons point on screen.

#include "Kestrune/siri_remote/views/SiriRemoteCursorFeedbackPresenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::SystemColor;
using PageDirection = SiriRemoteCursorFeedbackState::PageDirection;
using State = SiriRemoteCursorFeedbackState;

// The overlay's own frame: 104 points square, centre (52, 52).
constexpr Rect kOverlayBounds{{0, 0}, {104, 104}};
constexpr double kGeometryTolerance = 1e-9;

std::vector<CursorFeedbackPolyline> chevrons(const std::vector<CursorFeedbackStroke>& strokes) {
  std::vector<CursorFeedbackPolyline> found;
  for (const CursorFeedbackStroke& stroke : strokes) {
    const auto* line = std::get_if<CursorFeedbackPolyline>(&stroke.path);
    if (line && stroke.color.base == ColorSpec::system(SystemColor::accent).base) {
      found.push_back(*line);
    }
  }
  return found;
}

TEST(SiriRemoteCursorFeedbackPresenter, PointerIsAWideFaintRingUnderAThinStrongOne) {
  const auto strokes = cursorFeedbackStrokes(State::pointer(1.0), kOverlayBounds);
  const CursorFeedbackOval ring{{{34, 34}, {36, 36}}};
  const std::vector<CursorFeedbackStroke> expected = {
      {ring, ColorSpec::system(SystemColor::accent, 0.22), 7},
      {ring, ColorSpec::system(SystemColor::accent, 0.9), 2},
  };
  EXPECT_EQ(strokes, expected);
}

TEST(SiriRemoteCursorFeedbackPresenter, ScrollStrokesComeInOrderWithTheirStyles) {
  const auto strokes =
      cursorFeedbackStrokes(State::scroll(PageDirection::up, 2, 1.0), kOverlayBounds);
  ASSERT_EQ(strokes.size(), 2U + 2 * 2);
  EXPECT_EQ(strokes[0].path, CursorFeedbackPath(CursorFeedbackOval{{{34, 34}, {36, 36}}}));
  EXPECT_EQ(strokes[0].color, ColorSpec::system(SystemColor::accent, 0.12));
  EXPECT_EQ(strokes[0].width, 5);
  EXPECT_EQ(strokes[0].cap, CursorFeedbackLineCap::butt);
  // The arc leaves the ring open on the right, from −38° to 38°.
  EXPECT_EQ(strokes[1].path, CursorFeedbackPath(CursorFeedbackArc{{52, 52}, 18, 38, 284}));
  EXPECT_EQ(strokes[1].color, ColorSpec::system(SystemColor::accent, 0.96));
  EXPECT_EQ(strokes[1].width, 3.2);
  EXPECT_EQ(strokes[1].cap, CursorFeedbackLineCap::round);
  for (std::size_t i = 2; i < strokes.size(); i += 2) {
    SCOPED_TRACE(i);
    const CursorFeedbackStroke& halo = strokes[i];
    const CursorFeedbackStroke& line = strokes[i + 1];
    EXPECT_TRUE(std::holds_alternative<CursorFeedbackPolyline>(halo.path));
    EXPECT_EQ(line.path, halo.path);
    EXPECT_EQ(halo.color, ColorSpec::system(SystemColor::windowBackground, 0.92));
    EXPECT_EQ(halo.width, 5);
    EXPECT_EQ(line.color, ColorSpec::system(SystemColor::accent, 0.98));
    EXPECT_EQ(line.width, 2.4);
    for (const CursorFeedbackStroke* stroke : {&halo, &line}) {
      EXPECT_EQ(stroke->cap, CursorFeedbackLineCap::round);
      EXPECT_EQ(stroke->join, CursorFeedbackLineJoin::round);
    }
  }
}

TEST(SiriRemoteCursorFeedbackPresenter, ChevronGeometryAtScaleOne) {
  const auto strokes =
      cursorFeedbackStrokes(State::scroll(PageDirection::up, 3, 1.0), kOverlayBounds);
  const auto lines = chevrons(strokes);
  ASSERT_EQ(lines.size(), 3U);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& p = lines[i].points;
    ASSERT_EQ(p.size(), 3U);
    EXPECT_NEAR(p[2].x - p[0].x, 8.64, kGeometryTolerance);   // size
    EXPECT_NEAR(p[1].x - 52, 16.56, kGeometryTolerance);      // right of the centre
    EXPECT_NEAR(p[0].y - p[1].y, 4.752, kGeometryTolerance);  // height, tip on top
    EXPECT_DOUBLE_EQ(p[0].y, p[2].y);
    if (i > 0) {  // stacked upwards on screen from the lowest
      EXPECT_NEAR(lines[i - 1].points[1].y - p[1].y, 6.8904, kGeometryTolerance);
    }
  }
  // The lowest is centred 6.8904 below the centre, the middle one on it.
  const auto middleY = [](const CursorFeedbackPolyline& line) {
    return (line.points[0].y + line.points[1].y) / 2;
  };
  EXPECT_NEAR(middleY(lines[0]) - 52, 6.8904, kGeometryTolerance);
  EXPECT_NEAR(middleY(lines[1]), 52, kGeometryTolerance);
}

TEST(SiriRemoteCursorFeedbackPresenter, ChevronSizeIsCappedAndRaisedAndCountLimited) {
  struct Case {
    double scale;
    std::int64_t arrowCount;
    double ringRadius;
    double size;
    std::size_t drawn;
  };
  const Case cases[] = {
      {1.0, 1, 18, 8.64, 1},  {2.0, 1, 36, 12, 1},   {0.5, 1, 9, 8, 1},     {1.0, 0, 18, 8.64, 1},
      {1.0, -3, 18, 8.64, 1}, {1.0, 7, 18, 8.64, 3}, {1.0, 2, 18, 8.64, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " arrows " << c.arrowCount);
    const auto strokes = cursorFeedbackStrokes(
        State::scroll(PageDirection::down, c.arrowCount, c.scale), kOverlayBounds);
    const auto& ring = std::get<CursorFeedbackOval>(strokes[0].path);
    EXPECT_DOUBLE_EQ(ring.bounds.size.width, 2 * c.ringRadius);
    EXPECT_EQ(ring.bounds.center(), (Point{52, 52}));
    const auto lines = chevrons(strokes);
    ASSERT_EQ(lines.size(), c.drawn);
    EXPECT_NEAR(lines[0].points[2].x - lines[0].points[0].x, c.size, kGeometryTolerance);
    EXPECT_NEAR(lines[0].points[1].x - 52, c.ringRadius * 0.92, kGeometryTolerance);
  }
}

TEST(SiriRemoteCursorFeedbackPresenter, DownChevronsHaveTheirMiddleBelowTheirEnds) {
  for (std::int64_t count : {1, 2, 3}) {
    SCOPED_TRACE(count);
    const auto down = chevrons(
        cursorFeedbackStrokes(State::scroll(PageDirection::down, count, 1.0), kOverlayBounds));
    const auto up = chevrons(
        cursorFeedbackStrokes(State::scroll(PageDirection::up, count, 1.0), kOverlayBounds));
    ASSERT_EQ(down.size(), up.size());
    for (std::size_t i = 0; i < down.size(); ++i) {
      const auto& p = down[i].points;
      // Below on screen: a larger y.
      EXPECT_GT(p[1].y, p[0].y);
      EXPECT_GT(p[1].y, p[2].y);
      EXPECT_LT(up[i].points[1].y, up[i].points[0].y);
      // Either way the chevron is centred at the same height.
      EXPECT_NEAR(p[0].y + p[1].y, up[i].points[0].y + up[i].points[1].y, kGeometryTolerance);
    }
  }
}

TEST(SiriRemoteCursorFeedbackPresenter, DrawsAboutTheCentreOfItsBounds) {
  const Rect shifted{{10, 20}, {200, 60}};
  const auto strokes = cursorFeedbackStrokes(State::scroll(PageDirection::up, 1, 1.0), shifted);
  EXPECT_EQ(std::get<CursorFeedbackArc>(strokes[1].path).center, (Point{110, 50}));
  const auto lines = chevrons(strokes);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NEAR((lines[0].points[0].y + lines[0].points[1].y) / 2, 50, kGeometryTolerance);
}

}  // namespace
}  // namespace kestrune
