#include "Kestrune/notices/views/NoticePlacement.h"

#include <algorithm>

namespace kestrune {

using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::Size;

namespace NoticePlacement {

Result resolve(const Rect& anchor, const Rect& container, Size bubbleSize) {
  const double w = bubbleSize.width;
  const double h = bubbleSize.height;
  const double right = container.maxX() - anchor.maxX();
  const double left = anchor.minX() - container.minX();
  const double below = container.maxY() - anchor.maxY();
  const double above = anchor.minY() - container.minY();
  const double sideways = w + kGap + kMargin;
  const double vertically = h + kGap + kMargin;
  const Point anchorCenter = anchor.center();

  Result result;
  if (right >= sideways) {
    result = {NoticeTail::Edge::leading, {anchor.maxX() + kGap, anchorCenter.y - h / 2}};
  } else if (left >= sideways) {
    result = {NoticeTail::Edge::trailing, {anchor.minX() - w - kGap, anchorCenter.y - h / 2}};
  } else if (below >= vertically || (above < vertically && above <= below)) {
    result = {NoticeTail::Edge::top, {anchorCenter.x - w / 2, anchor.maxY() + kGap}};
  } else {
    result = {NoticeTail::Edge::bottom, {anchorCenter.x - w / 2, anchor.minY() - h - kGap}};
  }
  result.origin.x = std::max(container.minX() + kMargin,
                             std::min(container.maxX() - w - kMargin, result.origin.x));
  result.origin.y = std::max(container.minY() + kMargin,
                             std::min(container.maxY() - h - kMargin, result.origin.y));
  return result;
}

Point centeredOrigin(NoticePosition position, const Rect& container, Size bubbleSize) {
  const double x =
      std::max(container.minX() + kMargin, (container.size.width - bubbleSize.width) * 0.5);
  double y = 0;
  switch (position) {
    case NoticePosition::top:
      y = container.minY() + kMargin;
      break;
    case NoticePosition::center:
      y = (container.size.height - bubbleSize.height) * 0.5;
      break;
    case NoticePosition::bottom:
      y = container.maxY() - bubbleSize.height - kMargin;
      break;
  }
  return {x, std::max(container.minY() + kMargin, y)};
}

}  // namespace NoticePlacement

NoticeHostLayout noticeHostLayout(const Notice& notice, const NoticeAnchors& anchors, Size hostSize,
                                  Size measured) {
  const Rect container{{0, 0}, hostSize};
  const bool unmeasured = measured.width == 0 && measured.height == 0;
  const Size bubbleSize = unmeasured ? NoticePlacement::kDefaultBubbleSize : measured;
  NoticeHostLayout layout;
  layout.visible = !unmeasured;
  if (notice.anchor) {
    if (auto found = anchors.find(*notice.anchor); found != anchors.end()) {
      const NoticePlacement::Result placed =
          NoticePlacement::resolve(found->second, container, bubbleSize);
      layout.origin = placed.origin;
      layout.tail = NoticeTail{placed.edge};
      return layout;
    }
  }
  layout.origin = NoticePlacement::centeredOrigin(notice.position, container, bubbleSize);
  return layout;
}

}  // namespace kestrune
