#include "Kestrune/siri_remote/views/SiriRemoteCursorFeedbackView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

#include "Kestrune/siri_remote/views/SiriRemoteCursorFeedbackPresenter.h"
#include "ViewKit/Style.h"

namespace kestrune {

namespace {

QPainterPath feedbackPath(const CursorFeedbackPath& path) {
  QPainterPath drawn;
  if (const auto* oval = std::get_if<CursorFeedbackOval>(&path)) {
    drawn.addEllipse(QRectF(oval->bounds.minX(), oval->bounds.minY(), oval->bounds.size.width,
                            oval->bounds.size.height));
  } else if (const auto* arc = std::get_if<CursorFeedbackArc>(&path)) {
    const QRectF square(arc->center.x - arc->radius, arc->center.y - arc->radius, 2 * arc->radius,
                        2 * arc->radius);
    // Qt's angles also grow counter-clockwise on screen from 3 o'clock.
    drawn.arcMoveTo(square, arc->startDegrees);
    drawn.arcTo(square, arc->startDegrees, arc->sweepDegrees);
  } else {
    const auto& points = std::get<CursorFeedbackPolyline>(path).points;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const QPointF point(points[i].x, points[i].y);
      if (i == 0) {
        drawn.moveTo(point);
      } else {
        drawn.lineTo(point);
      }
    }
  }
  return drawn;
}

}  // namespace

SiriRemoteCursorFeedbackView::SiriRemoteCursorFeedbackView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

SiriRemoteCursorFeedbackView::SiriRemoteCursorFeedbackView(
    const SiriRemoteCursorFeedbackViewState& state, QWidget* parent)
    : SiriRemoteCursorFeedbackView(parent) {
  presentation_ = state.presentation;
  resize(static_cast<int>(std::lround(state.frame.width)),
         static_cast<int>(std::lround(state.frame.height)));
}

void SiriRemoteCursorFeedbackView::setPresentation(
    const SiriRemoteCursorFeedbackState::Presentation& presentation) {
  if (presentation_ == presentation) {
    return;
  }
  presentation_ = presentation;
  update();
}

void SiriRemoteCursorFeedbackView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const lumaro::viewkit::Rect bounds{{0, 0}, {double(width()), double(height())}};
  for (const CursorFeedbackStroke& stroke : cursorFeedbackStrokes(presentation_, bounds)) {
    QPen pen(lumaro::viewkit::resolveColor(this, stroke.color), stroke.width);
    pen.setCapStyle(stroke.cap == CursorFeedbackLineCap::round ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(stroke.join == CursorFeedbackLineJoin::round ? Qt::RoundJoin : Qt::MiterJoin);
    painter.strokePath(feedbackPath(stroke.path), pen);
  }
}

}  // namespace kestrune
