#include "Kestrune/remote_profiles/views/RemoteDeviceCardBatteryLabel.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"

namespace kestrune {

using namespace lumaro::viewkit;

RemoteDeviceCardBatteryLabel::RemoteDeviceCardBatteryLabel(QWidget* parent) : QWidget(parent) {
  setFont(systemFont(12));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RemoteDeviceCardBatteryLabel::set(std::string_view symbol, ColorSpec color, bool badge,
                                       std::string_view text, std::function<void()> onTap) {
  symbol_ = std::string(symbol);
  color_ = color;
  badge_ = badge;
  text_ = toQString(text);
  onTap_ = std::move(onTap);
  updateGeometry();
  update();
}

QRectF RemoteDeviceCardBatteryLabel::symbolRect() const {
  const QSizeF size = symbolSize(symbol_, 13);
  return {kSymbolFrame - size.width(), (height() - size.height()) / 2, size.width(), size.height()};
}

QRectF RemoteDeviceCardBatteryLabel::textRect() const {
  return {kSymbolFrame + kSpacing, 0, QFontMetricsF(font()).horizontalAdvance(text_),
          static_cast<double>(height())};
}

QSize RemoteDeviceCardBatteryLabel::sizeHint() const {
  const double width = kSymbolFrame + kSpacing + QFontMetricsF(font()).horizontalAdvance(text_);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void RemoteDeviceCardBatteryLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = resolveColor(this, color_);
  const QRectF symbolBox = symbolRect();
  drawSymbol(painter, symbolBox, symbol_, 13, FontWeight::medium, color);
  if (badge_) {
    const QSizeF bolt = symbolSize(kChargingBadgeSymbol, 7);
    const QSizeF padded(bolt.width() + 4, bolt.height() + 4);
    const QPointF corner(kSymbolFrame + kBadgeOffset, symbolBox.bottom() + kBadgeOffset);
    QRectF frame(corner - QPointF(padded.width(), padded.height()), padded);
    // Kept inside the label so that nothing of it is cut.
    frame.moveBottom(std::min(frame.bottom(), static_cast<double>(height())));
    const double diameter = std::min(padded.width(), padded.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(resolveColor(this, ColorSpec::system(SystemColor::windowBackground)));
    painter.drawEllipse(frame.center(), diameter / 2, diameter / 2);
    drawSymbol(painter, QRectF(frame.center() - QPointF(bolt.width() / 2, bolt.height() / 2), bolt),
               kChargingBadgeSymbol, 7, FontWeight::bold,
               resolveColor(this, ColorSpec::system(SystemColor::green)));
  }
  painter.setPen(color);
  painter.setFont(font());
  drawTextLine(painter, textRect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

bool RemoteDeviceCardBatteryLabel::hits(QPointF point) const {
  return symbolRect().contains(point) || textRect().contains(point);
}

void RemoteDeviceCardBatteryLabel::mousePressEvent(QMouseEvent* event) {
  event->setAccepted(hits(event->position()));
}

void RemoteDeviceCardBatteryLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (hits(event->position()) && onTap_) {
    auto onTap = onTap_;
    onTap();
  }
}

}  // namespace kestrune
