#include "ViewKit/Style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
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

namespace {

// Whether the interface's texts are in Chinese: the language of Qt's default locale.
bool interfaceIsChinese() {
  return QLocale().language() == QLocale::Chinese;
}

// The faces of a design in the order the interface's language draws with, the system's stand-in
// last. In Chinese the CJK face comes first. In any other language a Latin face does: Liberation
// Sans, whose letters are as wide as the platform's interface font's (the layouts' fixed columns
// are sized for those), else DejaVu Sans; the CJK face then draws what they lack.
QStringList interfaceFaces(FontDesign design, const QString& system) {
  const bool chinese = interfaceIsChinese();
  switch (design) {
    case FontDesign::standard:
      break;
    case FontDesign::monospaced:
      return chinese ? QStringList{QStringLiteral("Noto Sans Mono CJK SC"),
                                   QStringLiteral("DejaVu Sans Mono"), system}
                     : QStringList{QStringLiteral("DejaVu Sans Mono"),
                                   QStringLiteral("Noto Sans Mono CJK SC"), system};
    case FontDesign::monospacedDigits:
      // Outside Chinese the standard faces already draw their digits at one width.
      if (chinese) {
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans"), system};
      }
      break;
  }
  return chinese ? QStringList{QStringLiteral("Noto Sans CJK SC"), system}
                 : QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                               QStringLiteral("Noto Sans CJK SC"), system};
}

}  // namespace

QFont systemFont(double size, FontWeight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Sans faces with metrics close to the platform's interface font (the CJK face has Latin and
  // Chinese in one design); the general system font stands in where none is installed.
  font.setFamilies(interfaceFaces(FontDesign::standard, font.family()));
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
    // The monospaced faces of the same families, then any fixed-pitch face installed.
    font.setFamilies(interfaceFaces(requested.design,
                                    QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    font.setFixedPitch(true);
  } else if (requested.design == FontDesign::monospacedDigits) {
    // These faces draw their digits at one width by default; Qt offers no switch of the font's
    // figure style, so the faces are chosen for it, the system font's last.
    font.setFamilies(interfaceFaces(
        requested.design, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));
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
