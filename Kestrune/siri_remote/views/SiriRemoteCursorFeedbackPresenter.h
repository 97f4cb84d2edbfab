#pragma once

// The drawing of the touch feedback overlay as strokes in painting order: the ring, the open ring
// and the chevrons of each presentation, in the view kit's points (y downwards). The overlay's
// geometry is defined with y upwards, so every point is mirrored about the centre of the bounds:
// an `up` chevron has its tip on top on screen. Qt-free; any thread.

#include <variant>
#include <vector>

#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackState.h"
#include "ViewKit/Color.h"
#include "ViewKit/Geometry.h"

namespace kestrune {

// The oval inscribed in a rectangle.
struct CursorFeedbackOval {
  lumaro::viewkit::Rect bounds;
  friend bool operator==(const CursorFeedbackOval&, const CursorFeedbackOval&) = default;
};

// An arc of a circle. Angles are in degrees from the 3 o'clock direction, growing
// counter-clockwise as seen on screen; the arc runs from `startDegrees` through `sweepDegrees`.
struct CursorFeedbackArc {
  lumaro::viewkit::Point center;
  double radius = 0;
  double startDegrees = 0;
  double sweepDegrees = 0;
  friend bool operator==(const CursorFeedbackArc&, const CursorFeedbackArc&) = default;
};

// Straight segments through the points in order.
struct CursorFeedbackPolyline {
  std::vector<lumaro::viewkit::Point> points;
  friend bool operator==(const CursorFeedbackPolyline&, const CursorFeedbackPolyline&) = default;
};

using CursorFeedbackPath =
    std::variant<CursorFeedbackOval, CursorFeedbackArc, CursorFeedbackPolyline>;

enum class CursorFeedbackLineCap { butt, round };
enum class CursorFeedbackLineJoin { miter, round };

struct CursorFeedbackStroke {
  CursorFeedbackPath path;
  lumaro::viewkit::ColorSpec color;
  double width = 1;
  CursorFeedbackLineCap cap = CursorFeedbackLineCap::butt;
  CursorFeedbackLineJoin join = CursorFeedbackLineJoin::miter;
  friend bool operator==(const CursorFeedbackStroke&, const CursorFeedbackStroke&) = default;
};

// The strokes of `presentation` drawn in `bounds`, first to last.
std::vector<CursorFeedbackStroke> cursorFeedbackStrokes(
    const SiriRemoteCursorFeedbackState::Presentation& presentation,
    const lumaro::viewkit::Rect& bounds);

}  // namespace kestrune
