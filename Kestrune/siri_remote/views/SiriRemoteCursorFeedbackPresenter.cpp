#include "Kestrune/siri_remote/views/SiriRemoteCursorFeedbackPresenter.h"

#include <algorithm>
#include <cstdint>

namespace kestrune {

namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::SystemColor;
using PageDirection = SiriRemoteCursorFeedbackState::PageDirection;

// The ring is 36 points across at scale 1.
constexpr double kFeedbackRingDiameter = 36;
// The open side of the scroll ring: the arc leaves out −38° to 38°.
constexpr double kFeedbackArcStartDegrees = 38;
constexpr double kFeedbackArcEndDegrees = 322;
constexpr double kFeedbackLargestChevron = 12;
constexpr double kFeedbackSmallestChevron = 8;
constexpr std::int64_t kFeedbackMostChevrons = 3;

ColorSpec feedbackAccent(double opacity) {
  return ColorSpec::system(SystemColor::accent, opacity);
}

CursorFeedbackOval feedbackRing(Point center, double radius) {
  return {Rect::centered(center, {2 * radius, 2 * radius})};
}

void appendPointer(std::vector<CursorFeedbackStroke>& strokes, Point center, double radius) {
  strokes.push_back({feedbackRing(center, radius), feedbackAccent(0.22), 7});
  strokes.push_back({feedbackRing(center, radius), feedbackAccent(0.9), 2});
}

void appendScroll(std::vector<CursorFeedbackStroke>& strokes, Point center, double radius,
                  const SiriRemoteCursorFeedbackState::Scroll& scroll) {
  strokes.push_back({feedbackRing(center, radius), feedbackAccent(0.12), 5});
  strokes.push_back({CursorFeedbackArc{center, radius, kFeedbackArcStartDegrees,
                                       kFeedbackArcEndDegrees - kFeedbackArcStartDegrees},
                     feedbackAccent(0.96), 3.2, CursorFeedbackLineCap::round});

  const double natural = radius * 0.48;
  const double size = natural >= kFeedbackLargestChevron
                          ? kFeedbackLargestChevron
                          : std::max(natural, kFeedbackSmallestChevron);
  const std::int64_t count = std::clamp<std::int64_t>(scroll.arrowCount, 1, kFeedbackMostChevrons);
  const double half = size * 0.55;
  const double step = half * 1.45;
  const double span = step * static_cast<double>(count - 1);
  const double x = center.x + radius * 0.92;
  const double sign = scroll.direction == PageDirection::up ? 1 : -1;
  const double dy = half * sign * 0.5;
  // Upwards from the lowest chevron in the overlay's own geometry; mirrored about the centre
  // on screen, where y grows downwards.
  for (std::int64_t i = 0; i < count; ++i) {
    const double v = center.y + span * 0.5 - step * static_cast<double>(i);
    const CursorFeedbackPolyline chevron{
        {{x - size * 0.5, v + dy}, {x, v - dy}, {x + size * 0.5, v + dy}}};
    strokes.push_back({chevron, ColorSpec::system(SystemColor::windowBackground, 0.92), 5,
                       CursorFeedbackLineCap::round, CursorFeedbackLineJoin::round});
    strokes.push_back({chevron, feedbackAccent(0.98), 2.4, CursorFeedbackLineCap::round,
                       CursorFeedbackLineJoin::round});
  }
}

}  // namespace

std::vector<CursorFeedbackStroke> cursorFeedbackStrokes(
    const SiriRemoteCursorFeedbackState::Presentation& presentation, const Rect& bounds) {
  const Point center = bounds.center();
  std::vector<CursorFeedbackStroke> strokes;
  if (const auto* scroll = std::get_if<SiriRemoteCursorFeedbackState::Scroll>(&presentation)) {
    appendScroll(strokes, center, scroll->scale * kFeedbackRingDiameter * 0.5, *scroll);
  } else {
    const auto& pointer = std::get<SiriRemoteCursorFeedbackState::Pointer>(presentation);
    appendPointer(strokes, center, pointer.scale * kFeedbackRingDiameter * 0.5);
  }
  return strokes;
}

}  // namespace kestrune
