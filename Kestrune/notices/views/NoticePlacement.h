#pragma once

// Where the notice host puts the bubble: beside an anchor view with a tail pointing at it, or at
// the top, middle or bottom of the host, kept inside its margins; and the whole layout of the
// host's layer for the current notice. Pure functions of rectangles and sizes in the host's
// coordinates (origin at its top-left corner, y downwards); any thread.

#include <optional>
#include <unordered_map>

#include "Kestrune/notices/Notice.h"
#include "Kestrune/notices/views/NoticePresenter.h"
#include "ViewKit/Geometry.h"

namespace kestrune {

namespace NoticePlacement {

inline constexpr double kGap = 8;
inline constexpr double kMargin = 12;
// The size assumed before the bubble was first measured.
inline constexpr lumaro::viewkit::Size kDefaultBubbleSize{320, 84};

struct Result {
  // The side of the bubble that carries the tail.
  NoticeTail::Edge edge = NoticeTail::Edge::leading;
  // The bubble's top-left corner.
  lumaro::viewkit::Point origin;
  friend bool operator==(const Result&, const Result&) = default;
};

// Beside the anchor: right of it when that side has room, else left, else below or above,
// then clamped into the container's margins (the left and top margins win).
Result resolve(const lumaro::viewkit::Rect& anchor, const lumaro::viewkit::Rect& container,
               lumaro::viewkit::Size bubbleSize);

// Centred across the container at the top, middle or bottom, kept off its left and top margins
// only.
lumaro::viewkit::Point centeredOrigin(NoticePosition position,
                                      const lumaro::viewkit::Rect& container,
                                      lumaro::viewkit::Size bubbleSize);

}  // namespace NoticePlacement

// The anchors published inside a host, as rectangles in the host's coordinates.
using NoticeAnchors = std::unordered_map<NoticeAnchorID, lumaro::viewkit::Rect>;

// The host's layer for a notice: where the bubble goes, its tail, and whether it is visible yet.
struct NoticeHostLayout {
  lumaro::viewkit::Point origin;
  std::optional<NoticeTail> tail;
  // The first bubble stays invisible until it has been measured once.
  bool visible = false;
  friend bool operator==(const NoticeHostLayout&, const NoticeHostLayout&) = default;
};

// `measured` is the last measured bubble size, zero before the first measurement.
NoticeHostLayout noticeHostLayout(const Notice& notice, const NoticeAnchors& anchors,
                                  lumaro::viewkit::Size hostSize, lumaro::viewkit::Size measured);

}  // namespace kestrune
