#include "ViewKit/Toggle.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

#include "ViewKit/Style.h"

namespace lumaro::viewkit {

Toggle::Toggle(ToggleStyle style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setFocusPolicy(Qt::TabFocus);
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
  return layout() != nullptr ? layout()->sizeHint() : QSize();
}

QSize Toggle::minimumSizeHint() const {
  return layout() != nullptr ? layout()->minimumSize() : QSize();
}

bool Toggle::hitButton(const QPoint& position) const {
  return continuousRoundedRect(QRectF(rect()), cornerRadius_).contains(QPointF(position));
}

void Toggle::paintEvent(QPaintEvent*) {
  // The button style draws no chrome: the content shows the state.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hasFocus()) {
    const QPen ring(resolveColor(this, ColorSpec::system(SystemColor::accent, 0.5)), 2.5);
    painter.strokePath(
        continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), std::max(cornerRadius_, 5.0)),
        ring);
  }
}

}  // namespace lumaro::viewkit
