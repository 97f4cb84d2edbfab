#include "ViewKit/Surface.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ViewKit/Hover.h"
#include "ViewKit/Style.h"

namespace lumaro::viewkit {

namespace {

// Three box blurs of the alpha channel approximate a Gaussian with the given deviation.
void blurAlpha(std::vector<float>& alpha, int width, int height, double sigma) {
  if (sigma <= 0.1) {
    return;
  }
  const int radius = std::max(1, static_cast<int>(std::lround(sigma * 0.87)));
  std::vector<float> scratch(alpha.size());
  auto pass = [&](bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    for (int line = 0; line < lines; ++line) {
      auto at = [&](int i) -> float& {
        return horizontal ? alpha[line * width + i] : alpha[i * width + line];
      };
      double sum = 0;
      std::vector<float> row(length);
      for (int i = 0; i < length; ++i) {
        row[i] = at(i);
      }
      for (int i = -radius; i <= radius; ++i) {
        sum += (i >= 0 && i < length) ? row[i] : 0;
      }
      for (int i = 0; i < length; ++i) {
        at(i) = static_cast<float>(sum / (2 * radius + 1));
        const int out = i - radius;
        const int in = i + radius + 1;
        sum -= (out >= 0 && out < length) ? row[out] : 0;
        sum += (in >= 0 && in < length) ? row[in] : 0;
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

// The soft shadow of a rounded rectangle, as an image padded on every side.
QImage shadowImage(QSizeF size, double cornerRadius, double radius, const QColor& color,
                   double ratio, double& padding) {
  padding = std::ceil(radius * 1.5 + 1);
  const int width = static_cast<int>(std::ceil((size.width() + 2 * padding) * ratio));
  const int height = static_cast<int>(std::ceil((size.height() + 2 * padding) * ratio));
  QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    painter.fillPath(continuousRoundedRect(QRectF(QPointF(padding, padding), size), cornerRadius),
                     Qt::white);
  }
  std::vector<float> alpha(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      alpha[y * width + x] = static_cast<float>(qAlpha(line[x])) / 255.0f;
    }
  }
  blurAlpha(alpha, width, height, radius * 0.5 * ratio);
  QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double a = alpha[y * width + x] * color.alphaF();
      line[x] = qRgba(static_cast<int>(std::lround(color.red() * a)),
                      static_cast<int>(std::lround(color.green() * a)),
                      static_cast<int>(std::lround(color.blue() * a)),
                      static_cast<int>(std::lround(255 * a)));
    }
  }
  shadow.setDevicePixelRatio(ratio);
  return shadow;
}

// Draws the surface's shadow outside its widget and applies the opacity of the whole card.
class SurfaceEffect final : public QGraphicsEffect {
 public:
  explicit SurfaceEffect(Surface* surface) : QGraphicsEffect(surface), surface_(surface) {}

  QRectF boundingRectFor(const QRectF& rect) const override {
    const auto look = surface_->currentLook();
    const double reach = std::ceil(look.shadowRadius * 1.5 + 2);
    return rect.adjusted(-reach, -reach, reach + std::abs(look.shadowOffset.x()),
                         reach + std::abs(look.shadowOffset.y()));
  }

  void invalidate() {
    cacheKey_.clear();
    updateBoundingRect();
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    const auto look = surface_->currentLook();
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const double opacity = surface_->contentOpacity();
    painter->save();
    painter->setOpacity(opacity);
    if (opacity < 1) {
      // The surface fades with its shadow as one: under its own shape only the surface shows,
      // never the shadow it casts (drawn faded, the shadow would darken what it covers).
      QPainterPath outside;
      outside.addRect(boundingRectFor(bounds));
      painter->setClipPath(
          outside.subtracted(continuousRoundedRect(bounds, surface_->surfaceStyle().cornerRadius)),
          Qt::IntersectClip);
    }
    if (look.shadow.alpha() > 0 && look.shadowRadius > 0) {
      const double ratio = std::max(1.0, painter->device()->devicePixelRatioF());
      const QString key = QStringLiteral("%1x%2 r%3 c%4 %5 @%6")
                              .arg(bounds.width())
                              .arg(bounds.height())
                              .arg(look.shadowRadius)
                              .arg(surface_->surfaceStyle().cornerRadius)
                              .arg(look.shadow.name(QColor::HexArgb))
                              .arg(ratio);
      if (key != cacheKey_) {
        cache_ = shadowImage(bounds.size(), surface_->surfaceStyle().cornerRadius,
                             look.shadowRadius, look.shadow, ratio, padding_);
        cacheKey_ = key;
      }
      painter->drawImage(bounds.topLeft() + look.shadowOffset - QPointF(padding_, padding_),
                         cache_);
    }
    painter->restore();
    // The source goes through a pixmap in device coordinates: drawing it straight into the
    // painter misplaces it when the widget is rendered into an image.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(opacity);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  Surface* surface_;
  QString cacheKey_;
  QImage cache_;
  double padding_ = 0;
};

QColor resolvedOrClear(const QWidget* widget, const std::optional<ColorSpec>& color) {
  return color ? resolveColor(widget, *color) : QColor(Qt::transparent);
}

}  // namespace

Surface::Surface(QWidget* parent) : QWidget(parent) {
  setGraphicsEffect(new SurfaceEffect(this));
}

Surface::~Surface() = default;

void Surface::setSurfaceStyle(const SurfaceStyle& style) {
  if (style == style_) {
    return;
  }
  style_ = style;
  refreshEffect();
}

void Surface::setHoverStyle(std::optional<SurfaceStyle> style) {
  hoverStyle_ = std::move(style);
  if (hoverStyle_ && !hover_) {
    hover_ = std::make_unique<HoverAnimator>(
        this, [this] { refreshEffect(); },
        [this](bool hovered) {
          if (onHoverChange_) {
            onHoverChange_(hovered);
          }
        });
    if (hoverDuration_) {
      hover_->setDuration(*hoverDuration_);
    }
  }
  refreshEffect();
}

std::chrono::milliseconds Surface::hoverDuration() const {
  return hoverDuration_.value_or(HoverAnimator::kDefaultDuration);
}

void Surface::setHoverDuration(std::chrono::milliseconds duration) {
  hoverDuration_ = duration;
  if (hover_) {
    hover_->setDuration(duration);
  }
}

void Surface::setContentOpacity(double opacity) {
  if (opacity == opacity_) {
    return;
  }
  opacity_ = opacity;
  refreshEffect();
}

void Surface::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
}

void Surface::setOnHoverChange(std::function<void(bool)> onHoverChange) {
  onHoverChange_ = std::move(onHoverChange);
}

bool Surface::isHovered() const {
  return hover_ && hover_->isHovered();
}

double Surface::hoverProgress() const {
  return hover_ ? hover_->progress() : 0.0;
}

Surface::ResolvedLook Surface::currentLook() const {
  const double t = hoverStyle_ ? hoverProgress() : 0.0;
  const SurfaceStyle& hovered = hoverStyle_ ? *hoverStyle_ : style_;
  ResolvedLook look;
  const std::size_t layers = std::max(style_.fills.size(), hovered.fills.size());
  for (std::size_t i = 0; i < layers; ++i) {
    QColor from = i < style_.fills.size() ? resolveColor(this, style_.fills[i]) : Qt::transparent;
    QColor to = i < hovered.fills.size() ? resolveColor(this, hovered.fills[i]) : Qt::transparent;
    look.fills.push_back(mix(from, to, t));
  }
  look.border = mix(resolvedOrClear(this, style_.border), resolvedOrClear(this, hovered.border), t);
  look.borderWidth = style_.borderWidth + (hovered.borderWidth - style_.borderWidth) * t;
  look.shadow =
      mix(resolvedOrClear(this, style_.shadowColor), resolvedOrClear(this, hovered.shadowColor), t);
  look.shadowRadius = style_.shadowRadius + (hovered.shadowRadius - style_.shadowRadius) * t;
  look.shadowOffset =
      QPointF(style_.shadowOffset.x + (hovered.shadowOffset.x - style_.shadowOffset.x) * t,
              style_.shadowOffset.y + (hovered.shadowOffset.y - style_.shadowOffset.y) * t);
  return look;
}

void Surface::refreshEffect() {
  static_cast<SurfaceEffect*>(graphicsEffect())->invalidate();
  update();
}

void Surface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto look = currentLook();
  const QRectF bounds(rect());
  const QPainterPath shape = continuousRoundedRect(bounds, style_.cornerRadius);
  for (const QColor& fill : look.fills) {
    painter.fillPath(shape, fill);
  }
  if (look.border.alpha() > 0 && look.borderWidth > 0) {
    // Stroked inside the shape: the path is inset by half the line width.
    const double half = look.borderWidth / 2;
    const QPainterPath inset = continuousRoundedRect(bounds.adjusted(half, half, -half, -half),
                                                     std::max(0.0, style_.cornerRadius - half));
    QPen pen(look.border, look.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(inset, pen);
  }
}

bool Surface::insideShape(QPointF point) const {
  return continuousRoundedRect(QRectF(rect()), style_.cornerRadius).contains(point);
}

void Surface::mousePressEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton && insideShape(event->position())) {
    pressed_ = true;
    event->accept();
    return;
  }
  event->ignore();
}

void Surface::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  pressed_ = false;
  event->accept();
  if (onTap_ && insideShape(event->position())) {
    auto onTap = onTap_;
    onTap();
  }
}

}  // namespace lumaro::viewkit
