#include "ViewKit/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit {

namespace {

using symbols::Glyph;
using symbols::GlyphPainter;

void battery(GlyphPainter& g, double fraction) {
  QPainterPath body;
  body.addRoundedRect(QRectF(1.5, 6, 29, 12), 3.8, 3.8);
  g.strokePath(body, 0.8);
  QPainterPath nub;
  nub.addRoundedRect(QRectF(31.7, 9.8, 2.4, 4.4), 1.1, 1.1);
  g.fillPath(nub);
  if (fraction > 0) {
    QPainterPath level;
    level.addRoundedRect(QRectF(3.9, 8.4, 24.2 * fraction, 7.2), 1.8, 1.8);
    g.fillPath(level);
  }
}

// A speaker's body: the box from `left` with its cone widening to `right`.
QPainterPath speakerPath(double left, double right) {
  QPainterPath speaker;
  speaker.moveTo(left, 9);
  speaker.lineTo(left + 4, 9);
  speaker.lineTo(right, 4);
  speaker.lineTo(right, 20);
  speaker.lineTo(left + 4, 15);
  speaker.lineTo(left, 15);
  speaker.closeSubpath();
  return speaker;
}

void questionMark(GlyphPainter& g, QPointF origin, double scale) {
  auto p = [&](double x, double y) {
    return QPointF(origin.x() + x * scale, origin.y() + y * scale);
  };
  QPainterPath hook(p(0, 4.5));
  hook.cubicTo(p(0, 0), p(9, -0.5), p(9, 4.5));
  hook.cubicTo(p(9, 8), p(4.5, 8), p(4.5, 11.5));
  g.strokePath(hook, scale < 1 ? 0.9 : 1.0);
  g.circle(p(4.5, 16.2), 1.55 * std::max(scale, 0.8), true);
}

const std::vector<Glyph>& glyphs() {
  static const std::vector<Glyph> table = {
      {"arrow.uturn.backward", 24,
       [](GlyphPainter& g) {
         g.polyline({{8.5, 2.5}, {3.5, 7.5}, {8.5, 12.5}});
         QPainterPath turn(QPointF(3.5, 7.5));
         turn.lineTo(14, 7.5);
         turn.cubicTo(18, 7.5, 20.5, 10.3, 20.5, 13.75);
         turn.cubicTo(20.5, 17.2, 18, 20, 14, 20);
         turn.lineTo(9, 20);
         g.strokePath(turn);
       }},
      {"battery.0percent", 35, [](GlyphPainter& g) { battery(g, 0); }},
      {"battery.25percent", 35, [](GlyphPainter& g) { battery(g, 0.25); }},
      {"battery.50percent", 35, [](GlyphPainter& g) { battery(g, 0.5); }},
      {"battery.75percent", 35, [](GlyphPainter& g) { battery(g, 0.75); }},
      {"battery.100percent", 35, [](GlyphPainter& g) { battery(g, 1.0); }},
      {"bolt.fill", 16,
       [](GlyphPainter& g) {
         QPainterPath bolt;
         bolt.moveTo(10.5, 0.5);
         bolt.lineTo(1.5, 13.5);
         bolt.lineTo(7.5, 13.5);
         bolt.lineTo(5.5, 23.5);
         bolt.lineTo(14.5, 10);
         bolt.lineTo(8.5, 10);
         bolt.closeSubpath();
         g.fillPath(bolt);
       }},
      {"checkmark.circle.fill", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 11, true);
         QPainterPath check(QPointF(6.8, 12.4));
         check.lineTo(10.4, 16);
         check.lineTo(17.2, 8.4);
         g.cut(check, g.stroke * 1.15);
       }},
      {"chevron.down", 24,
       [](GlyphPainter& g) {
         g.polyline({{4.5, 8.5}, {12, 16}, {19.5, 8.5}});
       }},
      {"chevron.left", 16,
       [](GlyphPainter& g) {
         g.polyline({{11.5, 4.5}, {4, 12}, {11.5, 19.5}});
       }},
      {"chevron.right", 16,
       [](GlyphPainter& g) {
         g.polyline({{4.5, 4.5}, {12, 12}, {4.5, 19.5}});
       }},
      {"chevron.up", 24,
       [](GlyphPainter& g) {
         g.polyline({{4.5, 16}, {12, 8.5}, {19.5, 16}});
       }},
      {"circle", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 10, false);
       }},
      {"circle.circle", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 10, false);
         g.circle({12, 12}, 4.5, false);
       }},
      {"dot.radiowaves.left.and.right", 28,
       [](GlyphPainter& g) {
         QPainterPath dot;
         dot.addEllipse(QPointF(14, 12), 2.4, 2.4);
         g.fillPath(dot);
         // Two waves on each side of the dot.
         for (const double radius : {6.0, 10.5}) {
           const QRectF box(14 - radius, 12 - radius, radius * 2, radius * 2);
           for (const double start : {-40.0, 140.0}) {
             QPainterPath wave;
             wave.arcMoveTo(box, start);
             wave.arcTo(box, start, 80);
             g.strokePath(wave);
           }
         }
       }},
      {"dpad", 24,
       [](GlyphPainter& g) {
         QPainterPath cross;
         cross.moveTo(8.5, 2);
         cross.lineTo(15.5, 2);
         cross.lineTo(15.5, 8.5);
         cross.lineTo(22, 8.5);
         cross.lineTo(22, 15.5);
         cross.lineTo(15.5, 15.5);
         cross.lineTo(15.5, 22);
         cross.lineTo(8.5, 22);
         cross.lineTo(8.5, 15.5);
         cross.lineTo(2, 15.5);
         cross.lineTo(2, 8.5);
         cross.lineTo(8.5, 8.5);
         cross.closeSubpath();
         g.strokePath(cross, 0.8);
         g.circle({12, 12}, 1.8, true);
       }},
      {"exclamationmark", 8,
       [](GlyphPainter& g) {
         g.line({4, 3}, {4, 15.5}, 1.1);
         g.circle({4, 20.5}, g.stroke * 0.7, true);
       }},
      {"exclamationmark.circle.fill", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 11, true);
         QPainterPath bar(QPointF(12, 6.4));
         bar.lineTo(12, 13.2);
         g.cut(bar, g.stroke * 1.15);
         QPainterPath dot;
         dot.addEllipse(QPointF(12, 17.4), g.stroke * 0.7, g.stroke * 0.7);
         g.cut(dot, g.stroke * 0.6);
       }},
      {"house", 26,
       [](GlyphPainter& g) {
         g.polyline({{2, 12.5}, {13, 2.5}, {24, 12.5}});
         g.polyline({{5.5, 9.5}, {5.5, 21.5}, {20.5, 21.5}, {20.5, 9.5}});
         g.polyline({{10.5, 21.5}, {10.5, 15}, {15.5, 15}, {15.5, 21.5}}, 0.8);
       }},
      {"iphone.slash", 24,
       [](GlyphPainter& g) {
         QPainterPath phone;
         phone.addRoundedRect(QRectF(6, 1.5, 12, 21), 3, 3);
         g.strokePath(phone, 0.85);
         g.line({10.5, 4.6}, {13.5, 4.6}, 0.7);
         QPainterPath slash(QPointF(3, 2));
         slash.lineTo(21, 22);
         g.cut(slash, g.stroke * 2.4);
         g.strokePath(slash);
       }},
      {"line.3.horizontal", 24,
       [](GlyphPainter& g) {
         for (double y : {6.0, 12.0, 18.0}) {
           g.line({3.5, y}, {20.5, y});
         }
       }},
      {"link", 24,
       [](GlyphPainter& g) {
         for (QPointF centre : {QPointF(8.6, 15.4), QPointF(15.4, 8.6)}) {
           QPainterPath capsule;
           capsule.addRoundedRect(QRectF(-6.5, -3.6, 13, 7.2), 3.6, 3.6);
           QTransform transform;
           transform.translate(centre.x(), centre.y());
           transform.rotate(-45);
           g.strokePath(transform.map(capsule), 0.9);
         }
       }},
      {"mic.fill", 18,
       [](GlyphPainter& g) {
         QPainterPath capsule;
         capsule.addRoundedRect(QRectF(5.2, 1, 7.6, 14), 3.8, 3.8);
         g.fillPath(capsule);
         QPainterPath cradle;
         cradle.arcMoveTo(QRectF(2.5, 3.5, 13, 14.5), 180);
         cradle.arcTo(QRectF(2.5, 3.5, 13, 14.5), 180, 180);
         g.strokePath(cradle, 0.85);
         g.line({9, 18}, {9, 22}, 0.85);
         g.line({5.5, 22.2}, {12.5, 22.2}, 0.85);
       }},
      {"playpause.fill", 30,
       [](GlyphPainter& g) {
         QPainterPath play;
         play.moveTo(2, 5);
         play.lineTo(13.5, 12);
         play.lineTo(2, 19);
         play.closeSubpath();
         g.fillPath(play);
         QPainterPath bars;
         bars.addRoundedRect(QRectF(17, 5, 3.8, 14), 1, 1);
         bars.addRoundedRect(QRectF(23.5, 5, 3.8, 14), 1, 1);
         g.fillPath(bars);
       }},
      {"plus", 24,
       [](GlyphPainter& g) {
         g.line({12, 4.5}, {12, 19.5});
         g.line({4.5, 12}, {19.5, 12});
       }},
      {"power", 24,
       [](GlyphPainter& g) {
         QPainterPath ring;
         const QRectF box(3, 4, 18, 18);
         ring.arcMoveTo(box, 125);
         ring.arcTo(box, 125, 290);
         g.strokePath(ring);
         g.line({12, 1.8}, {12, 11.5});
       }},
      {"questionmark", 16,
       [](GlyphPainter& g) {
         questionMark(g, {3.5, 3}, 1.0);
       }},
      {"questionmark.circle", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 10.5, false);
         questionMark(g, {8.4, 5.6}, 0.72);
       }},
      {"speaker.minus", 30,
       [](GlyphPainter& g) {
         g.strokePath(speakerPath(2.5, 12.5), 0.85);
         g.line({18, 12}, {27, 12});
       }},
      {"speaker.plus", 30,
       [](GlyphPainter& g) {
         g.strokePath(speakerPath(2.5, 12.5), 0.85);
         g.line({18, 12}, {27, 12});
         g.line({22.5, 7.5}, {22.5, 16.5});
       }},
      {"speaker.slash", 24,
       [](GlyphPainter& g) {
         g.strokePath(speakerPath(3.5, 14), 0.85);
         QPainterPath slash(QPointF(3, 2.5));
         slash.lineTo(21, 21.5);
         g.cut(slash, g.stroke * 2.4);
         g.strokePath(slash);
       }},
      {"tv", 28,
       [](GlyphPainter& g) {
         QPainterPath screen;
         screen.addRoundedRect(QRectF(2, 3, 24, 15), 2.5, 2.5);
         g.strokePath(screen, 0.85);
         g.line({9, 21.5}, {19, 21.5});
       }},
      {"xmark", 24,
       [](GlyphPainter& g) {
         g.line({5.5, 5.5}, {18.5, 18.5});
         g.line({18.5, 5.5}, {5.5, 18.5});
       }},
      {"xmark.circle.fill", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 11, true);
         QPainterPath cross(QPointF(8, 8));
         cross.lineTo(16, 16);
         cross.moveTo(16, 8);
         cross.lineTo(8, 16);
         g.cut(cross, g.stroke * 1.15);
       }},
  };
  return table;
}

const Glyph* findGlyph(std::string_view name) {
  for (const auto* table :
       {&glyphs(), &symbols::setupGlyphs(), &symbols::voiceToolGlyphs(), &symbols::settingsGlyphs(),
        &symbols::aboutGlyphs(), &symbols::transcriptGlyphs(), &symbols::statisticsGlyphs()}) {
    auto found = std::find_if(table->begin(), table->end(),
                              [name](const Glyph& glyph) { return glyph.name == name; });
    if (found != table->end()) {
      return &*found;
    }
  }
  return nullptr;
}

// The unknown-name placeholder: a dashed square with a cross, impossible to mistake for a
// real symbol.
void drawPlaceholder(GlyphPainter& g) {
  QPainterPath box;
  box.addRoundedRect(QRectF(2.5, 2.5, 19, 19), 3, 3);
  QPen pen = g.pen(0.7);
  pen.setDashPattern({2.0, 1.6});
  g.painter.setPen(pen);
  g.painter.setBrush(Qt::NoBrush);
  g.painter.drawPath(box);
  g.line({7, 7}, {17, 17}, 0.7);
  g.line({17, 7}, {7, 17}, 0.7);
}

double strokeWidth(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular:
      return 2.0;
    case FontWeight::medium:
      return 2.25;
    case FontWeight::semibold:
      return 2.55;
    case FontWeight::bold:
      return 2.9;
  }
  return 2.0;
}

constexpr double kGrid = 24.0;

}  // namespace

bool hasSymbol(std::string_view name) {
  return findGlyph(name) != nullptr;
}

std::vector<std::string_view> symbolNames() {
  std::vector<std::string_view> names;
  for (const auto* table :
       {&glyphs(), &symbols::setupGlyphs(), &symbols::voiceToolGlyphs(), &symbols::settingsGlyphs(),
        &symbols::aboutGlyphs(), &symbols::transcriptGlyphs(), &symbols::statisticsGlyphs()}) {
    for (const Glyph& glyph : *table) {
      names.push_back(glyph.name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

QSizeF symbolSize(std::string_view name, double pointSize) {
  const Glyph* glyph = findGlyph(name);
  const double width = glyph ? glyph->width : kGrid;
  return {pointSize * width / kGrid, pointSize};
}

QImage symbolImage(std::string_view name, double pointSize, FontWeight weight, const QColor& color,
                   double devicePixelRatio) {
  const QSizeF size = symbolSize(name, pointSize);
  QImage image(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
               static_cast<int>(std::ceil(size.height() * devicePixelRatio)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = pointSize * devicePixelRatio / kGrid;
    painter.scale(scale, scale);
    GlyphPainter glyphPainter{painter, strokeWidth(weight)};
    if (const Glyph* glyph = findGlyph(name)) {
      glyph->draw(glyphPainter);
    } else {
      drawPlaceholder(glyphPainter);
    }
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

void drawSymbol(QPainter& painter, const QRectF& box, std::string_view name, double pointSize,
                FontWeight weight, const QColor& color) {
  const QSizeF natural = symbolSize(name, pointSize);
  const double fit =
      std::min({1.0, box.width() / natural.width(), box.height() / natural.height()});
  const QSizeF size = natural * fit;
  const double ratio = std::max(1.0, painter.device()->devicePixelRatioF());
  const QImage image = symbolImage(name, pointSize * fit, weight, color, ratio * 2);
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                      size.width(), size.height());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace lumaro::viewkit
