#include "ViewKit/SymbolImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"

namespace lumaro::viewkit {

SymbolImage::SymbolImage(std::string_view name, FontSpec font, ColorSpec color, QWidget* parent)
    : QWidget(parent), name_(name), font_(font), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolImage::setName(std::string_view name) {
  if (name_ == name) {
    return;
  }
  name_ = std::string(name);
  updateGeometry();
  update();
}

void SymbolImage::setColor(ColorSpec color) {
  color_ = color;
  update();
}

void SymbolImage::setFontSpec(FontSpec font) {
  font_ = font;
  updateGeometry();
  update();
}

void SymbolImage::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setAttribute(Qt::WA_TransparentForMouseEvents, !onTap_);
}

QSize SymbolImage::sizeHint() const {
  const QSizeF size = symbolSize(name_, font_.size);
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void SymbolImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawSymbol(painter, QRectF(rect()), name_, font_.size, font_.weight, resolveColor(this, color_));
}

void SymbolImage::mousePressEvent(QMouseEvent* event) {
  if (onTap_) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void SymbolImage::mouseReleaseEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    auto onTap = onTap_;
    onTap();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace lumaro::viewkit
