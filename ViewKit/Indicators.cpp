#include "ViewKit/Indicators.h"

#include <QPainter>
#include <cmath>

#include "ViewKit/Style.h"

namespace lumaro::viewkit {

Dot::Dot(double diameter, ColorSpec color, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Dot::setColor(ColorSpec color) {
  color_ = color;
  update();
}

QSize Dot::sizeHint() const {
  const int side = static_cast<int>(std::ceil(diameter_));
  return {side, side};
}

void Dot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(resolveColor(this, color_));
  const QPointF centre = QRectF(rect()).center();
  painter.drawEllipse(centre, diameter_ / 2, diameter_ / 2);
}

Spinner::Spinner(double scale, QWidget* parent) : QWidget(parent), scale_(scale) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  timer_.setInterval(1000 / 12);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % 12;
    update();
  });
}

QSize Spinner::sizeHint() const {
  const int side = static_cast<int>(std::ceil(kMiniSize * scale_));
  return {side, side};
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  const double outer = kMiniSize * scale_ / 2;
  const double inner = outer * 0.45;
  const QColor base = resolveColor(this, ColorSpec::system(SystemColor::primary));
  for (int spoke = 0; spoke < 12; ++spoke) {
    const int age = (phase_ - spoke + 12) % 12;
    QColor color = base;
    color.setAlphaF(static_cast<float>(base.alphaF() * (1.0 - age / 14.0) * 0.9));
    painter.setPen(QPen(color, outer * 0.26, Qt::SolidLine, Qt::RoundCap));
    const double angle = spoke * M_PI / 6 - M_PI / 2;
    painter.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * inner,
                     centre + QPointF(std::cos(angle), std::sin(angle)) * outer * 0.92);
  }
}

void Spinner::showEvent(QShowEvent* event) {
  timer_.start();
  QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace lumaro::viewkit
