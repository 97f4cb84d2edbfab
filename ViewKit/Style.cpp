#include "ViewKit/Style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "ViewKit/Environment.h"

namespace lumaro::viewkit {

QColor toQColor(const Rgba& color) {
  return QColor::fromRgbF(static_cast<float>(std::clamp(color.red, 0.0, 1.0)),
                          static_cast<float>(std::clamp(color.green, 0.0, 1.0)),
                          static_cast<float>(std::clamp(color.blue, 0.0, 1.0)),
                          static_cast<float>(std::clamp(color.alpha, 0.0, 1.0)));
}

QColor resolveColor(const QWidget* widget, const ColorSpec& color) {
  const Environment values = environment(widget);
  return toQColor(resolve(color, values.appearance, values.accent));
}

QColor mix(const QColor& from, const QColor& to, double progress) {
  const double t = std::clamp(progress, 0.0, 1.0);
  auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                          lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QFont systemFont(double size, FontWeight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // A sans face with Latin and Chinese in one design and metrics close to the platform's
  // interface font; the general system font stands in where it is not installed.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  switch (weight) {
    case FontWeight::regular:
      font.setWeight(QFont::Normal);
      break;
    case FontWeight::medium:
      font.setWeight(QFont::Medium);
      break;
    case FontWeight::semibold:
      font.setWeight(QFont::DemiBold);
      break;
    case FontWeight::bold:
      font.setWeight(QFont::Bold);
      break;
  }
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont systemFont(const FontSpec& requested) {
  QFont font = systemFont(requested.size, requested.weight);
  if (requested.design == FontDesign::monospaced) {
    // The monospaced face of the same family, then any fixed-pitch face installed.
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("DejaVu Sans Mono"),
                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setFixedPitch(true);
  } else if (requested.design == FontDesign::monospacedDigits) {
    // Both faces draw their digits at one width by default; Qt offers no switch of the font's
    // figure style, so the faces are chosen for it, the system font's last.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  }
  return font;
}

double lineHeight(const QFont& font) {
  return std::ceil(font.pixelSize() * 1.2);
}

double baselineInLine(const QFont& font) {
  const QFontMetricsF metrics(font);
  const double line = lineHeight(font);
  const double room = line - metrics.ascent() - metrics.descent();
  return line - metrics.descent() - std::max(0.0, room) / 2;
}

namespace {

// Qt draws glyphs from the nearest whole device pixel: a baseline moved up to one instead never
// goes down into the room left for the descenders.
double baselineOnDevicePixel(const QPainter& painter, double baseline) {
  const QTransform& transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxScale || transform.m22() <= 0) {
    return baseline;
  }
  const double device = std::floor(baseline * transform.m22() + transform.dy() + 1e-6);
  return (device - transform.dy()) / transform.m22();
}

}  // namespace

void drawTextLine(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                  const QString& text) {
  const QFont font = painter.font();
  const double line = lineHeight(font);
  double top = box.top();
  if (alignment & Qt::AlignVCenter) {
    top += (box.height() - line) / 2;
  } else if (alignment & Qt::AlignBottom) {
    top = box.bottom() - line;
  }
  const double free = box.width() - QFontMetricsF(font).horizontalAdvance(text);
  double x = box.left();
  const Qt::Alignment horizontal = QStyle::visualAlignment(painter.layoutDirection(), alignment);
  if (horizontal & Qt::AlignRight) {
    x += free;
  } else if (horizontal & Qt::AlignHCenter) {
    x += free / 2;
  }
  painter.drawText(QPointF(x, baselineOnDevicePixel(painter, top + baselineInLine(font))), text);
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  // A continuous corner starts bending earlier than a circular one: each corner is a cubic
  // whose handles reach 1.28 × radius along the edges, which blends the curvature smoothly.
  const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
  QPainterPath path;
  if (r <= 0) {
    path.addRect(rect);
    return path;
  }
  const double e = std::min({r * 1.28, rect.width() / 2, rect.height() / 2});
  const double k = 0.64;  // how far the handles reach towards the corner
  const double l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
  path.moveTo(l + e, t);
  path.lineTo(rr - e, t);
  path.cubicTo(rr - e + e * k, t, rr, t + e - e * k, rr, t + e);
  path.lineTo(rr, b - e);
  path.cubicTo(rr, b - e + e * k, rr - e + e * k, b, rr - e, b);
  path.lineTo(l + e, b);
  path.cubicTo(l + e - e * k, b, l, b - e + e * k, l, b - e);
  path.lineTo(l, t + e);
  path.cubicTo(l, t + e - e * k, l + e - e * k, t, l + e, t);
  path.closeSubpath();
  return path;
}

}  // namespace lumaro::viewkit
