#include "ViewKit/Button.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <cmath>

#include "ViewKit/Annotations.h"
#include "ViewKit/Style.h"

namespace lumaro::viewkit {

Button::Button(ButtonStyle style, QWidget* parent) : QAbstractButton(parent), style_(style) {
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFont(systemFont(fontSize()));
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_ && isEnabled()) {
      auto action = action_;
      action();
    }
  });
}

void Button::setButtonStyle(ButtonStyle style) {
  style_ = style;
  updateGeometry();
  update();
}

void Button::setControlSize(ControlSize size) {
  size_ = size;
  setFont(systemFont(fontSize()));
  updateGeometry();
  update();
}

void Button::setTitle(std::string_view title) {
  setText(toQString(title));
  updateGeometry();
}

void Button::setTint(ColorSpec tint) {
  tint_ = tint;
  update();
}

void Button::setAction(std::function<void()> action) {
  action_ = std::move(action);
}

void Button::setBackground(std::optional<ColorSpec> fill, std::optional<double> cornerRadius) {
  background_ = fill;
  backgroundRadius_ = cornerRadius;
  update();
}

void Button::setFocusEffectEnabled(bool enabled) {
  focusEffect_ = enabled;
  update();
}

double Button::fontSize() const {
  switch (size_) {
    case ControlSize::large:
    case ControlSize::regular:
      return 13;
    case ControlSize::small:
      return 11;
    case ControlSize::mini:
      return 9;
  }
  return 13;
}

double Button::bezelHeight() const {
  switch (size_) {
    case ControlSize::large:
      return 28;
    case ControlSize::regular:
      return 22;
    case ControlSize::small:
      return 18;
    case ControlSize::mini:
      return 15;
  }
  return 22;
}

QSize Button::sizeHint() const {
  if (layout() != nullptr) {
    return layout()->sizeHint();
  }
  const QFontMetricsF metrics(font());
  const double textWidth = std::ceil(metrics.horizontalAdvance(text()));
  switch (style_) {
    case ButtonStyle::plain:
    case ButtonStyle::borderless:
      return {static_cast<int>(textWidth), static_cast<int>(lineHeight(font()))};
    case ButtonStyle::bordered:
    case ButtonStyle::borderedProminent: {
      const double horizontal = size_ == ControlSize::large     ? 16
                                : size_ == ControlSize::regular ? 12
                                                                : 8;
      return {static_cast<int>(textWidth + 2 * horizontal), static_cast<int>(bezelHeight())};
    }
  }
  return {};
}

bool Button::hitButton(const QPoint& position) const {
  return rect().contains(position);
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) {
    painter.setOpacity(0.4);
  }
  const QRectF bounds(rect());
  const bool pressed = isDown();
  QColor textColor = resolveColor(this, ColorSpec::system(SystemColor::primary));
  switch (style_) {
    case ButtonStyle::plain:
      if (background_) {
        const double radius = backgroundRadius_.value_or(bounds.height() / 2);
        painter.fillPath(continuousRoundedRect(bounds, radius), resolveColor(this, *background_));
      }
      if (pressed) {
        painter.setOpacity(painter.opacity() * 0.7);
      }
      break;
    case ButtonStyle::borderless:
      textColor = resolveColor(this, tint_.withOpacity(pressed ? 0.7 : 1.0));
      break;
    case ButtonStyle::bordered:
    case ButtonStyle::borderedProminent: {
      const double height = std::min(bounds.height(), bezelHeight());
      const QRectF bezel(bounds.left() + 0.5, bounds.center().y() - height / 2 + 0.5,
                         bounds.width() - 1, height - 1);
      const double radius = size_ == ControlSize::large     ? 7
                            : size_ == ControlSize::regular ? 5.5
                                                            : 4.5;
      const QPainterPath shape = continuousRoundedRect(bezel, radius);
      if (style_ == ButtonStyle::borderedProminent) {
        painter.fillPath(shape, resolveColor(this, tint_.withOpacity(pressed ? 0.8 : 1.0)));
        textColor = Qt::white;
      } else {
        painter.fillPath(shape, resolveColor(this, ColorSpec::system(SystemColor::quaternaryFill,
                                                                     pressed ? 2.4 : 1.6)));
        painter.strokePath(
            shape, QPen(resolveColor(this, ColorSpec::system(SystemColor::secondary, 0.35)), 0.75));
      }
      break;
    }
  }
  if (hasFocus() && focusEffect_) {
    QPen ring(resolveColor(this, ColorSpec::system(SystemColor::accent, 0.5)), 2.5);
    painter.strokePath(continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 5), ring);
  }
  if (layout() == nullptr && !text().isEmpty()) {
    painter.setPen(textColor);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    drawTextLine(painter, bounds, Qt::AlignCenter,
                 metrics.elidedText(text(), Qt::ElideRight, bounds.width()));
  }
}

}  // namespace lumaro::viewkit
