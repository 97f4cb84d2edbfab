#include "ViewKit/Slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ViewKit/Style.h"

namespace lumaro::viewkit {

namespace {

constexpr double kKnobDiameter = 20;
constexpr double kTrackHeight = 4;
constexpr int kHeight = 22;

// The knob: white in the light appearance, a light grey in the dark one.
constexpr DynamicColor kKnobColor{"sliderKnob", {1, 1, 1, 1}, {0.84, 0.84, 0.85, 1}};

}  // namespace

Slider::Slider(double minimum, double maximum, double step, QWidget* parent)
    : QAbstractSlider(parent), minimum_(minimum), step_(step) {
  setOrientation(Qt::Horizontal);
  setRange(0, static_cast<int>(std::lround((maximum - minimum) / step)));
  setSingleStep(1);
  // Page keys move a tenth of the range.
  setPageStep(std::max(1, QAbstractSlider::maximum() / 10));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QObject::connect(this, &QAbstractSlider::valueChanged, this, [this](int steps) {
    if (!taking_ && value_.set) {
      auto value = value_;
      value.set(minimum_ + steps * step_);
    }
    update();
  });
  const auto tell = [this](bool editing) {
    if (onEditingChanged_) {
      auto told = onEditingChanged_;
      told(editing);
    }
  };
  QObject::connect(this, &QAbstractSlider::sliderPressed, this, [tell] { tell(true); });
  QObject::connect(this, &QAbstractSlider::sliderReleased, this, [tell] { tell(false); });
}

void Slider::bind(Binding<double> value) {
  value_ = std::move(value);
  takeBoundValue();
  update();
}

void Slider::setOnEditingChanged(std::function<void(bool)> onEditingChanged) {
  onEditingChanged_ = std::move(onEditingChanged);
}

double Slider::shownValue() const {
  const double value = value_.get ? value_.get() : minimum_;
  const double maximum = minimum_ + QAbstractSlider::maximum() * step_;
  return std::isfinite(value) ? std::clamp(value, minimum_, maximum) : minimum_;
}

QPointF Slider::knobCentre(double value) const {
  const double span = QAbstractSlider::maximum() * step_;
  const double fraction = span > 0 ? std::clamp((value - minimum_) / span, 0.0, 1.0) : 0.0;
  const double radius = kKnobDiameter / 2;
  return {radius + fraction * std::max(0.0, width() - kKnobDiameter), height() / 2.0};
}

int Slider::stepFor(double value) const {
  return std::clamp(static_cast<int>(std::lround((value - minimum_) / step_)), 0,
                    QAbstractSlider::maximum());
}

int Slider::stepAt(double x) const {
  const double travel = width() - kKnobDiameter;
  const double fraction = travel > 0 ? std::clamp((x - kKnobDiameter / 2) / travel, 0.0, 1.0) : 0;
  return static_cast<int>(std::lround(fraction * QAbstractSlider::maximum()));
}

void Slider::takeBoundValue() {
  // The stored value may have changed elsewhere since the last move.
  taking_ = true;
  setValue(stepFor(shownValue()));
  taking_ = false;
}

QSize Slider::sizeHint() const {
  return {160, kHeight};
}

QSize Slider::minimumSizeHint() const {
  return {static_cast<int>(kKnobDiameter) * 2, kHeight};
}

void Slider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    event->ignore();
    return;
  }
  event->accept();
  takeBoundValue();
  setSliderDown(true);
  setSliderPosition(stepAt(event->position().x()));
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) {
    event->ignore();
    return;
  }
  event->accept();
  setSliderPosition(stepAt(event->position().x()));
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isSliderDown()) {
    event->ignore();
    return;
  }
  event->accept();
  setSliderPosition(stepAt(event->position().x()));
  setSliderDown(false);
}

void Slider::keyPressEvent(QKeyEvent* event) {
  takeBoundValue();
  QAbstractSlider::keyPressEvent(event);
}

void Slider::wheelEvent(QWheelEvent* event) {
  takeBoundValue();
  QAbstractSlider::wheelEvent(event);
}

void Slider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) {
    painter.setOpacity(0.5);
  }
  const QPointF knob = knobCentre(shownValue());
  const double radius = kKnobDiameter / 2;
  const QRectF track(radius, (height() - kTrackHeight) / 2, width() - kKnobDiameter, kTrackHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(resolveColor(this, ColorSpec::system(SystemColor::primary, 0.14)));
  painter.drawRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
  painter.setBrush(resolveColor(this, ColorSpec::system(SystemColor::accent)));
  painter.drawRoundedRect(QRectF(track.left(), track.top(), knob.x() - track.left(), kTrackHeight),
                          kTrackHeight / 2, kTrackHeight / 2);

  // A soft shadow under the knob, its rim, then the knob.
  painter.setBrush(QColor(0, 0, 0, 30));
  painter.drawEllipse(knob + QPointF(0, 0.75), radius, radius);
  painter.setBrush(resolveColor(this, ColorSpec::system(SystemColor::primary, 0.16)));
  painter.drawEllipse(knob, radius, radius);
  painter.setBrush(resolveColor(this, ColorSpec::dynamic(kKnobColor)));
  painter.drawEllipse(knob, radius - 0.5, radius - 0.5);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(resolveColor(this, ColorSpec::system(SystemColor::accent, 0.5)), 2.5));
    painter.drawEllipse(knob, radius + 1.5, radius + 1.5);
  }
}

}  // namespace lumaro::viewkit
