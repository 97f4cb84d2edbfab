// The glyphs of the settings window's sections, drawn on the symbol table's grid (SymbolGlyphs.h).

#include <utility>

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit::symbols {

namespace {

// A four-pointed sparkle centred at `c`, `radius` from its centre to each point.
QPainterPath sparkle(QPointF c, double radius) {
  const double waist = radius * 0.14;
  QPainterPath path(QPointF(c.x(), c.y() - radius));
  path.quadTo(c.x() + waist, c.y() - waist, c.x() + radius, c.y());
  path.quadTo(c.x() + waist, c.y() + waist, c.x(), c.y() + radius);
  path.quadTo(c.x() - waist, c.y() + waist, c.x() - radius, c.y());
  path.quadTo(c.x() - waist, c.y() - waist, c.x(), c.y() - radius);
  return path;
}

// A speech bubble's body with its tail at the lower left.
QPainterPath bubble() {
  QPainterPath body;
  body.addRoundedRect(QRectF(2, 3, 20, 14.5), 5, 5);
  QPainterPath tail(QPointF(5.5, 15));
  tail.lineTo(4, 21.5);
  tail.lineTo(11.5, 16.5);
  tail.closeSubpath();
  return body.united(tail);
}

// A filled keyboard in `board`: two rows of keys and the space bar cut out of it.
void filledKeyboard(GlyphPainter& g, const QRectF& board) {
  QPainterPath body;
  body.addRoundedRect(board, 2.6, 2.6);
  g.fillPath(body);
  const int keys = static_cast<int>((board.width() - 3) / 3.6);
  const double left = board.center().x() - (keys * 3.6 - 1.4) / 2;
  for (int row = 0; row < 2; ++row) {
    for (int key = 0; key < keys; ++key) {
      QPainterPath cap;
      cap.addRoundedRect(QRectF(left + key * 3.6, board.top() + 2.6 + row * 3.6, 2.2, 2.2), 0.5,
                         0.5);
      g.clear(cap);
    }
  }
  QPainterPath space;
  space.addRoundedRect(QRectF(board.center().x() - 5, board.bottom() - 4.2, 10, 2), 0.6, 0.6);
  g.clear(space);
}

}  // namespace

const std::vector<Glyph>& settingsGlyphs() {
  static const std::vector<Glyph> table = {
      {"square.grid.2x2", 24,
       [](GlyphPainter& g) {
         for (double x : {3.0, 13.0}) {
           for (double y : {3.0, 13.0}) {
             QPainterPath tile;
             tile.addRoundedRect(QRectF(x, y, 8, 8), 2, 2);
             g.strokePath(tile, 0.8);
           }
         }
       }},
      {"text.bubble.fill", 24,
       [](GlyphPainter& g) {
         g.fillPath(bubble());
         for (auto [y, right] : {std::pair{7.6, 17.5}, std::pair{12.0, 13.5}}) {
           QPainterPath line(QPointF(6.5, y));
           line.lineTo(right, y);
           g.cut(line, g.stroke * 0.8);
         }
       }},
      {"person.crop.circle", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 10, false);
         g.circle({12, 9.5}, 3.4, true);
         QPainterPath shoulders(QPointF(5.6, 18.6));
         shoulders.cubicTo(7, 14.8, 17, 14.8, 18.4, 18.6);
         g.strokePath(shoulders, 0.9);
       }},
      {"sparkles", 24,
       [](GlyphPainter& g) {
         g.fillPath(sparkle({10, 13}, 8.5));
         g.fillPath(sparkle({19, 5}, 4));
         g.fillPath(sparkle({19.5, 19}, 3));
       }},
      {"command.square", 24,
       [](GlyphPainter& g) {
         QPainterPath frame;
         frame.addRoundedRect(QRectF(2, 2, 20, 20), 4.5, 4.5);
         g.strokePath(frame, 0.8);
         // The command sign: a square whose corners are loops.
         QPainterPath sign;
         sign.addRect(QRectF(10, 10, 4, 4));
         for (auto [x, y] : {std::pair{8.0, 8.0}, std::pair{16.0, 8.0}, std::pair{8.0, 16.0},
                             std::pair{16.0, 16.0}}) {
           sign.addEllipse(QPointF(x, y), 2, 2);
         }
         g.strokePath(sign, 0.55);
       }},
      {"rectangle.3.group", 24,
       [](GlyphPainter& g) {
         for (QRectF box : {QRectF(2, 3, 9, 8), QRectF(13, 3, 9, 8), QRectF(2, 13, 20, 8)}) {
           QPainterPath path;
           path.addRoundedRect(box, 2, 2);
           g.strokePath(path, 0.8);
         }
       }},
      {"text.quote", 24,
       [](GlyphPainter& g) {
         // An opening quotation mark above three lines of text.
         for (double x : {4.0, 9.0}) {
           g.circle({x, 6.5}, 2, true);
           QPainterPath tail(QPointF(x + 1.8, 7));
           tail.quadTo(x + 1.5, 9.8, x - 1.2, 10.8);
           g.strokePath(tail, 0.6);
         }
         g.line({14, 6}, {21, 6});
         g.line({3, 14}, {21, 14});
         g.line({3, 20}, {15, 20});
       }},
      {"shield.lefthalf.filled", 24,
       [](GlyphPainter& g) {
         QPainterPath shield(QPointF(12, 2));
         shield.cubicTo(15, 3.8, 18, 4.5, 20.5, 4.8);
         shield.cubicTo(20.5, 13.5, 17.5, 19, 12, 22);
         shield.cubicTo(6.5, 19, 3.5, 13.5, 3.5, 4.8);
         shield.cubicTo(6, 4.5, 9, 3.8, 12, 2);
         shield.closeSubpath();
         g.strokePath(shield, 0.8);
         QPainterPath left;
         left.addRect(QRectF(0, 0, 12, 24));
         g.fillPath(shield.intersected(left));
       }},
      {"square", 24,
       [](GlyphPainter& g) {
         QPainterPath frame;
         frame.addRoundedRect(QRectF(2.5, 2.5, 19, 19), 4, 4);
         g.strokePath(frame, 0.8);
       }},
      // The shortcut editors' keyboards and the missing-permission lock.
      {"keyboard.fill", 28, [](GlyphPainter& g) { filledKeyboard(g, QRectF(1.5, 5, 25, 15)); }},
      {"keyboard.badge.checkmark", 30,
       [](GlyphPainter& g) {
         filledKeyboard(g, QRectF(1.5, 6, 21, 14));
         QPainterPath halo;
         halo.addEllipse(QPointF(23.5, 6.5), 6.6, 6.6);
         g.clear(halo);
         g.circle({23.5, 6.5}, 5.2, true);
         QPainterPath tick(QPointF(21, 6.7));
         tick.lineTo(22.9, 8.6);
         tick.lineTo(26.1, 4.6);
         g.cut(tick, g.stroke * 0.6);
       }},
      {"lock.trianglebadge.exclamationmark", 28,
       [](GlyphPainter& g) {
         // An open-faced lock, and over its lower right corner a warning triangle with a gap
         // around it.
         QPainterPath shackle(QPointF(5.8, 10.6));
         shackle.lineTo(5.8, 7.6);
         shackle.cubicTo(5.8, 4.4, 7.9, 2.4, 10.5, 2.4);
         shackle.cubicTo(13.1, 2.4, 15.2, 4.4, 15.2, 7.6);
         shackle.lineTo(15.2, 10.6);
         g.strokePath(shackle, 0.85);
         QPainterPath body;
         body.addRoundedRect(QRectF(3, 10.6, 15, 11.6), 2.4, 2.4);
         g.strokePath(body, 0.85);
         QPainterPath badge(QPointF(21, 11.2));
         badge.lineTo(27, 22.4);
         badge.lineTo(15, 22.4);
         badge.closeSubpath();
         g.cut(badge, g.stroke * 2.6);
         g.strokePath(badge, 0.75);
         g.line({21, 15.2}, {21, 18.2}, 0.7);
         g.circle({21, 20.4}, 0.55, true);
       }},
      // An application: a rounded tile with a smaller one inside it.
      {"app", 24,
       [](GlyphPainter& g) {
         QPainterPath tile;
         tile.addRoundedRect(QRectF(3, 3, 18, 18), 5.5, 5.5);
         g.strokePath(tile, 0.8);
         QPainterPath inner;
         inner.addRoundedRect(QRectF(8, 8, 8, 8), 2.2, 2.2);
         g.fillPath(inner);
       }},
      // The speech bubble outlined, with two lines of text inside.
      {"text.bubble", 24,
       [](GlyphPainter& g) {
         g.strokePath(bubble(), 0.85);
         g.line({6.8, 7.8}, {17.2, 7.8}, 0.8);
         g.line({6.8, 11.9}, {13.2, 11.9}, 0.8);
       }},
      // Four filled tiles.
      {"square.grid.2x2.fill", 24,
       [](GlyphPainter& g) {
         for (double x : {2.5, 13.0}) {
           for (double y : {2.5, 13.0}) {
             QPainterPath tile;
             tile.addRoundedRect(QRectF(x, y, 8.5, 8.5), 2.2, 2.2);
             g.fillPath(tile);
           }
         }
       }},
      // A recording waiting for its capture: a stopwatch's dial with its crown and one hand.
      {"timer", 24,
       [](GlyphPainter& g) {
         QPainterPath dial;
         dial.addEllipse(QPointF(12, 13.5), 8.5, 8.5);
         g.strokePath(dial, 0.8);
         g.line({10, 2.6}, {14, 2.6}, 0.8);
         g.line({12, 2.6}, {12, 5}, 0.8);
         g.line({12, 13.5}, {15.6, 9.9}, 0.8);
         g.circle({12, 13.5}, 1.2, true);
       }},
      // A stack of three layers seen from above: a flat square on top, the edges of two below.
      {"square.stack.3d.up", 24,
       [](GlyphPainter& g) {
         QPainterPath top(QPointF(12, 2.5));
         top.lineTo(21.5, 7.5);
         top.lineTo(12, 12.5);
         top.lineTo(2.5, 7.5);
         top.closeSubpath();
         g.strokePath(top, 0.85);
         g.polyline({{2.5, 12}, {12, 17}, {21.5, 12}}, 0.85);
         g.polyline({{2.5, 16.5}, {12, 21.5}, {21.5, 16.5}}, 0.85);
       }},
  };
  return table;
}

}  // namespace lumaro::viewkit::symbols
