// The notice host's placement without Qt: the unanchored rule, the anchored order with its tie
// and clamping, and the layer's layout before and after the bubble is measured.

#include "Kestrune/notices/views/NoticePlacement.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::Size;
using Edge = NoticeTail::Edge;

TEST(NoticePlacementTests, UnanchoredBubblesSitCentredInsideTheMargins) {
  struct Case {
    const char* name;
    NoticePosition position;
    Rect container;
    Size bubble;
    Point origin;
  };
  const Case cases[] = {
      {"top", NoticePosition::top, {{0, 0}, {1067, 700}}, {340, 90}, {363.5, 12}},
      {"bottom", NoticePosition::bottom, {{0, 0}, {900, 760}}, {340, 90}, {280, 658}},
      {"center", NoticePosition::center, {{0, 0}, {900, 600}}, {300, 100}, {300, 250}},
      // Wider or taller than the host: the left and top margins win, nothing on the right.
      {"too wide", NoticePosition::center, {{0, 0}, {300, 80}}, {340, 90}, {12, 12}},
      {"bottom too tall", NoticePosition::bottom, {{0, 0}, {300, 80}}, {200, 90}, {50, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NoticePlacement::centeredOrigin(c.position, c.container, c.bubble), c.origin);
  }
}

TEST(NoticePlacementTests, AnchoredBubblesTakeTheFirstSideWithRoom) {
  const Rect container{{0, 0}, {800, 600}};
  const Size bubble{200, 60};
  struct Case {
    const char* name;
    Rect anchor;
    NoticePlacement::Result result;
  };
  const Case cases[] = {
      // Right wins with room, even when the left has more.
      {"right", {{500, 100}, {40, 40}}, {Edge::leading, {548, 90}}},
      {"left", {{600, 100}, {40, 40}}, {Edge::trailing, {392, 90}}},
      {"below", {{200, 100}, {400, 40}}, {Edge::top, {300, 148}}},
      {"above", {{200, 500}, {400, 40}}, {Edge::bottom, {300, 432}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NoticePlacement::resolve(c.anchor, container, bubble), c.result);
  }

  // Below an anchor near the right edge, moved left to end 12 from it: the tail in the middle of
  // the top side no longer meets the anchor's middle.
  EXPECT_EQ(NoticePlacement::resolve({{190, 100}, {200, 40}}, {{0, 0}, {400, 600}}, bubble),
            (NoticePlacement::Result{Edge::top, {188, 148}}));

  // No side fits and there is as much room above as below: below, clamped to the margins.
  const Rect tight{{0, 0}, {220, 140}};
  EXPECT_EQ(NoticePlacement::resolve({{10, 60}, {200, 20}}, tight, bubble),
            (NoticePlacement::Result{Edge::top, {12, 68}}));
  // Less room above than below, though neither fits: below as well.
  EXPECT_EQ(NoticePlacement::resolve({{10, 50}, {200, 20}}, tight, bubble).edge, Edge::top);
  // More room above than below, and neither fits: above.
  EXPECT_EQ(NoticePlacement::resolve({{10, 70}, {200, 20}}, tight, bubble).edge, Edge::bottom);
}

TEST(NoticePlacementTests, TheLayerPlacesTheFirstBubbleInvisiblyAtTheDefaultSize) {
  Notice notice;
  notice.position = NoticePosition::top;
  notice.anchor = NoticeAnchorID{"saveButton"};

  // The anchor is not published: placed by position, no tail; 320 × 84 until measured.
  const NoticeHostLayout first = noticeHostLayout(notice, {}, {1000, 700}, {0, 0});
  EXPECT_EQ(first, (NoticeHostLayout{{340, 12}, std::nullopt, false}));
  const NoticeHostLayout measured = noticeHostLayout(notice, {}, {1000, 700}, {340, 90});
  EXPECT_EQ(measured, (NoticeHostLayout{{330, 12}, std::nullopt, true}));

  // Published: beside it with a tail.
  const NoticeAnchors anchors{{NoticeAnchorID{"saveButton"}, Rect{{100, 300}, {80, 30}}},
                              {NoticeAnchorID{"other"}, Rect{{700, 20}, {10, 10}}}};
  EXPECT_EQ(noticeHostLayout(notice, anchors, {1000, 700}, {340, 90}),
            (NoticeHostLayout{{188, 270}, NoticeTail{Edge::leading}, true}));
}

}  // namespace
}  // namespace kestrune
