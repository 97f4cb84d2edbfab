#include "ViewKit/Layout.h"

#include <QWidget>
#include <cmath>

namespace lumaro::viewkit {

int points(double length) {
  return static_cast<int>(std::lround(length));
}

namespace {

QBoxLayout* makeLayout(QBoxLayout::Direction direction, QWidget* host, double spacing,
                       Insets padding) {
  auto* layout = new QBoxLayout(direction, host);
  layout->setSpacing(points(spacing));
  layout->setContentsMargins(points(padding.leading), points(padding.top), points(padding.trailing),
                             points(padding.bottom));
  return layout;
}

}  // namespace

Stack Stack::vertical(QWidget* host, double spacing, Qt::Alignment alignment, Insets padding) {
  return Stack(makeLayout(QBoxLayout::TopToBottom, host, spacing, padding),
               alignment & Qt::AlignHorizontal_Mask);
}

Stack Stack::horizontal(QWidget* host, double spacing, Qt::Alignment alignment, Insets padding) {
  return Stack(makeLayout(QBoxLayout::LeftToRight, host, spacing, padding),
               alignment & Qt::AlignVertical_Mask);
}

Stack& Stack::add(QWidget* widget, int stretch) {
  layout_->addWidget(widget, stretch, alignment_);
  return *this;
}

Stack& Stack::add(Stack nested, int stretch) {
  layout_->addLayout(nested.layout_, stretch);
  return *this;
}

Stack& Stack::spacer(double minLength) {
  layout_->addSpacing(points(minLength));
  layout_->addStretch(1);
  return *this;
}

Stack& Stack::gap(double length) {
  layout_->addSpacing(points(length));
  return *this;
}

void setFixedFrame(QWidget* widget, double width, double height) {
  widget->setFixedSize(points(width), points(height));
}

}  // namespace lumaro::viewkit
