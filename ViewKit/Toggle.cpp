#include "ViewKit/Toggle.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ViewKit/Style.h"

namespace lumaro::viewkit {

namespace {

// Adds the widget's own margins (the switch's room) to a layout's size.
QSize withMargins(QSize size, const QMargins& margins) {
  return size.grownBy(margins);
}

}  // namespace

Toggle::Toggle(ToggleStyle style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setFocusPolicy(Qt::TabFocus);
  if (style_ == ToggleStyle::switchStyle) {
    // The label is laid out beside the switch, which keeps the trailing edge to itself.
    setContentsMargins(0, 0, static_cast<int>(kSwitchWidth + kSwitchGap), 0);
    setMinimumHeight(static_cast<int>(kSwitchHeight));
  } else if (style_ == ToggleStyle::checkbox) {
    // The label is laid out after the box, which keeps the leading edge to itself.
    setContentsMargins(static_cast<int>(kCheckboxSide + kCheckboxGap), 0, 0, 0);
    setMinimumHeight(static_cast<int>(kCheckboxSide));
  }
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    if (isEnabled() && isOn_.get && isOn_.set) {
      auto isOn = isOn_;
      isOn.set(!isOn.get());
    }
  });
}

void Toggle::setIsOn(Binding<bool> isOn) {
  isOn_ = std::move(isOn);
  update();
}

bool Toggle::isOn() const {
  return isOn_.get && isOn_.get();
}

void Toggle::setContentShape(double cornerRadius) {
  cornerRadius_ = cornerRadius;
}

QSize Toggle::sizeHint() const {
  if (style_ == ToggleStyle::button) {
    return layout() != nullptr ? layout()->sizeHint() : QSize();
  }
  const QSize content = layout() != nullptr ? layout()->sizeHint() : QSize(0, 0);
  return withMargins(content, contentsMargins()).expandedTo(minimumSize());
}

QSize Toggle::minimumSizeHint() const {
  if (style_ == ToggleStyle::button) {
    return layout() != nullptr ? layout()->minimumSize() : QSize();
  }
  const QSize content = layout() != nullptr ? layout()->minimumSize() : QSize(0, 0);
  return withMargins(content, contentsMargins()).expandedTo(minimumSize());
}

bool Toggle::hitButton(const QPoint& position) const {
  return continuousRoundedRect(QRectF(rect()), cornerRadius_).contains(QPointF(position));
}

void Toggle::paintEvent(QPaintEvent*) {
  // The button style draws no chrome: the content shows the state.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (style_ == ToggleStyle::switchStyle) {
    paintSwitch(painter);
  } else if (style_ == ToggleStyle::checkbox) {
    paintCheckbox(painter);
  }
  if (hasFocus()) {
    const QPen ring(resolveColor(this, ColorSpec::system(SystemColor::accent, 0.5)), 2.5);
    painter.strokePath(
        continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), std::max(cornerRadius_, 5.0)),
        ring);
  }
}

QRectF Toggle::switchRect() const {
  return {width() - kSwitchWidth, (height() - kSwitchHeight) / 2, kSwitchWidth, kSwitchHeight};
}

void Toggle::paintSwitch(QPainter& painter) const {
  const double fade = isEnabled() ? 1.0 : 0.5;
  const QRectF track = switchRect();
  const double radius = kSwitchHeight / 2;
  const ColorSpec fill = isOn() ? ColorSpec::system(SystemColor::accent, fade)
                                : ColorSpec::system(SystemColor::primary, 0.12 * fade);
  painter.setPen(Qt::NoPen);
  painter.setBrush(resolveColor(this, fill));
  painter.drawRoundedRect(track, radius, radius);
  constexpr double kInset = 1.5;
  const double knob = kSwitchHeight - 2 * kInset;
  const double x = isOn() ? track.right() - kInset - knob : track.left() + kInset;
  const QRectF knobRect(x, track.top() + kInset, knob, knob);
  painter.setBrush(QColor(0, 0, 0, static_cast<int>(40 * fade)));
  painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
  QColor white(Qt::white);
  white.setAlphaF(isEnabled() ? 1.0 : 0.8);
  painter.setBrush(white);
  painter.drawEllipse(knobRect);
}

QRectF Toggle::checkboxRect() const {
  // Level with the first line of a label of up to 16 points; at the top of a taller one.
  const double top =
      std::max(0.0, (std::min(static_cast<double>(height()), 16.0) - kCheckboxSide) / 2);
  return {0.5, top + 0.5, kCheckboxSide - 1, kCheckboxSide - 1};
}

void Toggle::paintCheckbox(QPainter& painter) const {
  const double fade = isEnabled() ? 1.0 : 0.5;
  const QRectF box = checkboxRect();
  const QPainterPath shape = continuousRoundedRect(box, 3.5);
  if (isOn()) {
    painter.fillPath(shape, resolveColor(this, ColorSpec::system(SystemColor::accent, fade)));
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.3);
    QColor white(Qt::white);
    white.setAlphaF(fade);
    QPen pen(white, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(tick, pen);
    return;
  }
  painter.fillPath(shape, resolveColor(this, ColorSpec::system(SystemColor::textBackground, fade)));
  painter.strokePath(
      shape, QPen(resolveColor(this, ColorSpec::system(SystemColor::primary, 0.3 * fade)), 1));
}

}  // namespace lumaro::viewkit
