// The glyphs of the settings window's about page, drawn on the symbol table's grid
// (SymbolGlyphs.h).

#include <cmath>
#include <numbers>

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit::symbols {

namespace {

// An arrow head whose tip is at `tip`, pointing along the angle (in degrees, 0 = right, 90 =
// down), its arms `length` long.
QPainterPath arrowHead(QPointF tip, double angleDegrees, double length) {
  const double angle = angleDegrees * std::numbers::pi / 180;
  const auto arm = [&](double side) {
    const double a = angle + std::numbers::pi + side * std::numbers::pi / 4;
    return QPointF(tip.x() + length * std::cos(a), tip.y() + length * std::sin(a));
  };
  QPainterPath path(arm(-1));
  path.lineTo(tip);
  path.lineTo(arm(1));
  return path;
}

// An open arc of a circle from one angle over a span (degrees, counter-clockwise as Qt counts
// them, 0 = right).
QPainterPath arc(QPointF centre, double radius, double startDegrees, double spanDegrees) {
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath path;
  path.arcMoveTo(box, startDegrees);
  path.arcTo(box, startDegrees, spanDegrees);
  return path;
}

// A point of that circle at an angle (degrees as Qt counts them).
QPointF onCircle(QPointF centre, double radius, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// A rounded screen frame with a band along its top or bottom edge.
void screenWithBand(GlyphPainter& g, bool bandAtTop) {
  QPainterPath frame;
  frame.addRoundedRect(QRectF(2, 4, 20, 16), 3, 3);
  g.strokePath(frame, 0.8);
  if (bandAtTop) {
    QPainterPath band;
    band.addRoundedRect(QRectF(2, 4, 20, 4.5), 3, 3);
    band.addRect(QRectF(2, 6.5, 20, 2));
    g.fillPath(band.simplified());
  } else {
    // The Dock: a short rounded bar above the bottom edge.
    QPainterPath dock;
    dock.addRoundedRect(QRectF(6, 15, 12, 2.6), 1.3, 1.3);
    g.fillPath(dock);
  }
}

}  // namespace

const std::vector<Glyph>& aboutGlyphs() {
  static const std::vector<Glyph> table = {
      {"accessibility", 24,
       [](GlyphPainter& g) {
         // A figure with open arms in a circle.
         g.circle({12, 12}, 10, false);
         g.circle({12, 6.8}, 1.7, true);
         g.polyline({{6.5, 9.6}, {12, 10.6}, {17.5, 9.6}}, 0.9);
         g.polyline({{12, 10.6}, {12, 14}}, 0.9);
         g.polyline({{9, 18.5}, {12, 14}, {15, 18.5}}, 0.9);
       }},
      {"arrow.triangle.2.circlepath", 24,
       [](GlyphPainter& g) {
         // Two arrows chasing each other round a circle.
         const QPointF centre(12, 12);
         g.strokePath(arc(centre, 8, 20, 140), 0.9);
         g.strokePath(arc(centre, 8, 200, 140), 0.9);
         g.strokePath(arrowHead(onCircle(centre, 8, 160), 110, 3.2), 0.9);
         g.strokePath(arrowHead(onCircle(centre, 8, 340), 290, 3.2), 0.9);
       }},
      {"doc.text", 24,
       [](GlyphPainter& g) {
         // A page with a folded corner and three lines of text.
         QPainterPath page(QPointF(5, 2.5));
         page.lineTo(14, 2.5);
         page.lineTo(19, 7.5);
         page.lineTo(19, 21.5);
         page.lineTo(5, 21.5);
         page.closeSubpath();
         g.strokePath(page, 0.8);
         g.polyline({{14, 2.5}, {14, 7.5}, {19, 7.5}}, 0.8);
         for (double y : {11.5, 14.5, 17.5}) {
           g.line({8, y}, {16, y}, 0.7);
         }
       }},
      {"curlybraces", 24,
       [](GlyphPainter& g) {
         // An opening brace and its mirror image.
         for (const double mirror : {0.0, 24.0}) {
           const auto x = [mirror](double value) { return mirror == 0 ? value : mirror - value; };
           QPainterPath brace(QPointF(x(10), 3));
           brace.cubicTo(x(8), 3, x(7.5), 4, x(7.5), 6);
           brace.lineTo(x(7.5), 9.5);
           brace.cubicTo(x(7.5), 11, x(6.5), 12, x(5), 12);
           brace.cubicTo(x(6.5), 12, x(7.5), 13, x(7.5), 14.5);
           brace.lineTo(x(7.5), 18);
           brace.cubicTo(x(7.5), 20, x(8), 21, x(10), 21);
           g.strokePath(brace, 0.85);
         }
       }},
      {"arrow.up.arrow.down", 24,
       [](GlyphPainter& g) {
         g.line({8, 20}, {8, 4}, 0.9);
         g.strokePath(arrowHead({8, 4}, -90, 4.2), 0.9);
         g.line({16, 4}, {16, 20}, 0.9);
         g.strokePath(arrowHead({16, 20}, 90, 4.2), 0.9);
       }},
      {"menubar.rectangle", 24, [](GlyphPainter& g) { screenWithBand(g, true); }},
      {"dock.rectangle", 24, [](GlyphPainter& g) { screenWithBand(g, false); }},
      {"arrow.counterclockwise.circle", 24,
       [](GlyphPainter& g) {
         // A circle, and inside it an arrow turning counter-clockwise.
         const QPointF centre(12, 12);
         g.circle(centre, 10, false);
         g.strokePath(arc(centre, 5.2, 120, 270), 0.85);
         g.strokePath(arrowHead(onCircle(centre, 5.2, 120), 210, 2.8), 0.85);
       }},
  };
  return table;
}

}  // namespace lumaro::viewkit::symbols
