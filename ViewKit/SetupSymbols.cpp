// The glyphs of the setup pages, drawn on the symbol table's grid (SymbolGlyphs.h).

#include <QLineF>
#include <QTransform>
#include <cmath>
#include <numbers>

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit::symbols {

namespace {

QPointF polar(QPointF centre, double radius, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  return {centre.x() + radius * std::cos(radians), centre.y() + radius * std::sin(radians)};
}

// A gear of eight teeth around a hole, as an outline.
void gear(GlyphPainter& g) {
  const QPointF centre(12, 12);
  constexpr double kRoot = 8.0;
  constexpr double kTip = 10.8;
  QPainterPath outline;
  for (int tooth = 0; tooth < 8; ++tooth) {
    const double angle = tooth * 45.0 - 90.0;
    const QPointF points[] = {polar(centre, kRoot, angle - 13), polar(centre, kTip, angle - 7.5),
                              polar(centre, kTip, angle + 7.5), polar(centre, kRoot, angle + 13),
                              polar(centre, kRoot, angle + 22.5)};
    for (const QPointF& point : points) {
      if (outline.elementCount() == 0) {
        outline.moveTo(point);
      } else {
        outline.lineTo(point);
      }
    }
  }
  outline.closeSubpath();
  g.strokePath(outline, 0.85);
  g.circle(centre, 3.4, false);
}

// A hand whose index finger points up and to the left, its tip at `tip`: the finger, the
// knuckles of the folded fingers and the palm, drawn upright and then turned.
QPainterPath pointingHand(QPointF tip) {
  QPainterPath hand;
  hand.addRoundedRect(QRectF(-1.7, 0, 3.4, 11), 1.7, 1.7);
  QPainterPath palm;
  palm.addRoundedRect(QRectF(-1.7, 7.4, 10.2, 8.4), 3.4, 3.4);
  hand = hand.united(palm);
  for (const QPointF& knuckle : {QPointF(3.4, 7.6), QPointF(6.6, 8.2)}) {
    QPainterPath bump;
    bump.addEllipse(knuckle, 1.7, 1.7);
    hand = hand.united(bump);
  }
  QTransform place;
  place.translate(tip.x(), tip.y());
  place.rotate(-32);
  return place.map(hand);
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  for (QPointF point : points) {
    if (path.elementCount() == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  path.closeSubpath();
  return path;
}

// The figure of a step's number, 1 to 5, as strokes about 10 high around the grid's centre.
QPainterPath digit(int number) {
  QPainterPath path;
  switch (number) {
    case 1:
      path.moveTo(9.8, 9.2);
      path.lineTo(12.4, 7);
      path.lineTo(12.4, 17);
      break;
    case 2:
      path.moveTo(9.2, 9.6);
      path.cubicTo(9.4, 7.8, 10.8, 6.9, 12.2, 6.9);
      path.cubicTo(13.8, 6.9, 15, 8, 15, 9.6);
      path.cubicTo(15, 11.2, 13.6, 12.2, 12.4, 13.4);
      path.lineTo(9.2, 17);
      path.lineTo(15.2, 17);
      break;
    case 3:
      path.moveTo(9.2, 8.6);
      path.cubicTo(9.8, 7.4, 11, 6.9, 12.2, 6.9);
      path.cubicTo(13.8, 6.9, 14.8, 7.9, 14.8, 9.3);
      path.cubicTo(14.8, 10.9, 13.6, 11.8, 11.6, 11.8);
      path.cubicTo(13.9, 11.8, 15.2, 12.9, 15.2, 14.5);
      path.cubicTo(15.2, 16.2, 13.9, 17.1, 12.2, 17.1);
      path.cubicTo(10.9, 17.1, 9.7, 16.5, 9, 15.3);
      break;
    case 4:
      path.moveTo(13.8, 17);
      path.lineTo(13.8, 7);
      path.lineTo(8.8, 14.2);
      path.lineTo(15.6, 14.2);
      break;
    case 5:
      path.moveTo(14.8, 7);
      path.lineTo(9.9, 7);
      path.lineTo(9.4, 11.6);
      path.cubicTo(10.2, 11, 11.2, 10.8, 12.1, 10.8);
      path.cubicTo(14, 10.8, 15.2, 12.1, 15.2, 13.9);
      path.cubicTo(15.2, 15.8, 13.9, 17.1, 12, 17.1);
      path.cubicTo(10.7, 17.1, 9.6, 16.5, 9, 15.5);
      break;
    default:
      break;
  }
  return path;
}

// A filled circle with the number cut out of it.
Draw numberedCircle(int number) {
  return [number](GlyphPainter& g) {
    g.circle({12, 12}, 11, true);
    g.cut(digit(number), g.stroke * 1.05);
  };
}

}  // namespace

const std::vector<Glyph>& setupGlyphs() {
  static const std::vector<Glyph> table = {
      {"1.circle.fill", 24, numberedCircle(1)},
      {"2.circle.fill", 24, numberedCircle(2)},
      {"3.circle.fill", 24, numberedCircle(3)},
      {"4.circle.fill", 24, numberedCircle(4)},
      {"5.circle.fill", 24, numberedCircle(5)},
      {"antenna.radiowaves.left.and.right", 28,
       [](GlyphPainter& g) {
         // A mast under a dot, and two waves on each side of it.
         const QPointF centre(14, 9.5);
         g.circle(centre, 2.1, true);
         g.line({14, 12}, {14, 22});
         for (const double radius : {5.2, 9.6}) {
           const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
           for (const double start : {-40.0, 140.0}) {
             QPainterPath wave;
             wave.arcMoveTo(box, start);
             wave.arcTo(box, start, 80);
             g.strokePath(wave, 0.9);
           }
         }
       }},
      {"appletvremote.gen4.fill", 10,
       [](GlyphPainter& g) {
         // The slim slab of the remote, its clickpad ring at the top and two rows of buttons.
         QPainterPath body;
         body.addRoundedRect(QRectF(1.4, 0.5, 7.2, 23), 3.3, 3.3);
         g.fillPath(body);
         QPainterPath pad;
         pad.addEllipse(QPointF(5, 5.4), 2.5, 2.5);
         g.cut(pad, g.stroke * 0.4);
         for (const QPointF& button : {QPointF(3.45, 11.2), QPointF(6.55, 11.2),
                                       QPointF(3.45, 14.3), QPointF(6.55, 14.3)}) {
           QPainterPath dot;
           dot.addEllipse(button, 0.95, 0.95);
           g.clear(dot);
         }
       }},
      {"arrow.left", 24,
       [](GlyphPainter& g) {
         g.line({20, 12}, {4.5, 12});
         g.polyline({{11, 5}, {4, 12}, {11, 19}});
       }},
      {"arrow.triangle.swap", 24,
       [](GlyphPainter& g) {
         // Two arrows passing each other: the upper one to the right, the lower one back.
         g.line({4, 8}, {19, 8});
         g.polyline({{15, 4}, {19.5, 8}, {15, 12}});
         g.line({20, 16}, {5, 16});
         g.polyline({{9, 12}, {4.5, 16}, {9, 20}});
       }},
      {"arrow.up.left.and.arrow.down.right", 24,
       [](GlyphPainter& g) {
         g.line({4.5, 4.5}, {10.5, 10.5});
         g.polyline({{4.5, 11}, {4.5, 4.5}, {11, 4.5}});
         g.line({13.5, 13.5}, {19.5, 19.5});
         g.polyline({{13, 19.5}, {19.5, 19.5}, {19.5, 13}});
       }},
      {"button.programmable", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 10, false);
         g.circle({12, 12}, 5.2, true);
       }},
      {"checkmark", 24,
       [](GlyphPainter& g) {
         g.polyline({{4.5, 12.8}, {9.6, 17.8}, {19.5, 6.2}});
       }},
      {"checkmark.shield", 22,
       [](GlyphPainter& g) {
         QPainterPath shield(QPointF(11, 1.8));
         shield.cubicTo(14.2, 3.9, 17.2, 4.8, 19.5, 4.8);
         shield.lineTo(19.5, 11);
         shield.cubicTo(19.5, 16.4, 16, 20.2, 11, 22.2);
         shield.cubicTo(6, 20.2, 2.5, 16.4, 2.5, 11);
         shield.lineTo(2.5, 4.8);
         shield.cubicTo(4.8, 4.8, 7.8, 3.9, 11, 1.8);
         shield.closeSubpath();
         g.strokePath(shield, 0.9);
         g.polyline({{7, 12}, {10, 15.2}, {15.4, 8.8}}, 0.9);
       }},
      {"doc.on.doc", 24,
       [](GlyphPainter& g) {
         // Two sheets, the front one over the lower right of the one behind.
         QPainterPath back(QPointF(15.5, 4));
         back.lineTo(15.5, 3.5);
         back.quadTo(15.5, 1.5, 13.5, 1.5);
         back.lineTo(5, 1.5);
         back.quadTo(3, 1.5, 3, 3.5);
         back.lineTo(3, 15.5);
         back.quadTo(3, 17.5, 5, 17.5);
         back.lineTo(5.5, 17.5);
         g.strokePath(back, 0.85);
         QPainterPath front;
         front.addRoundedRect(QRectF(8, 6, 12.5, 16), 2, 2);
         g.strokePath(front, 0.85);
       }},
      {"exclamationmark.triangle.fill", 26,
       [](GlyphPainter& g) {
         QPainterPath triangle(QPointF(13, 2.5));
         triangle.lineTo(24, 21.5);
         triangle.lineTo(2, 21.5);
         triangle.closeSubpath();
         g.fillPath(triangle);
         g.strokePath(triangle);  // rounds the corners
         QPainterPath bar(QPointF(13, 8.6));
         bar.lineTo(13, 14.2);
         g.cut(bar, g.stroke * 1.1);
         QPainterPath dot;
         dot.addEllipse(QPointF(13, 18.2), 0.6, 0.6);
         g.cut(dot, g.stroke * 1.1);
       }},
      {"gearshape", 24, [](GlyphPainter& g) { gear(g); }},
      {"hand.point.up.left", 20,
       [](GlyphPainter& g) {
         g.fillPath(pointingHand({5, 3.2}));
       }},
      {"iphone", 14,
       [](GlyphPainter& g) {
         QPainterPath body;
         body.addRoundedRect(QRectF(2.2, 1.2, 9.6, 21.6), 2.6, 2.6);
         g.strokePath(body, 0.85);
         g.line({5.8, 3.9}, {8.2, 3.9}, 0.6);
       }},
      {"iphone.and.arrow.forward", 26,
       [](GlyphPainter& g) {
         // The phone, and an arrow leaving it to the right.
         QPainterPath body;
         body.addRoundedRect(QRectF(1.6, 1.2, 9.6, 21.6), 2.6, 2.6);
         g.strokePath(body, 0.85);
         g.line({5.2, 3.9}, {7.6, 3.9}, 0.6);
         g.line({14.5, 12}, {24, 12}, 0.9);
         g.polyline({{20, 8}, {24, 12}, {20, 16}}, 0.9);
       }},
      {"keyboard", 28,
       [](GlyphPainter& g) {
         // The board, three rows of keys and the space bar.
         QPainterPath board;
         board.addRoundedRect(QRectF(1.5, 5, 25, 15), 2.6, 2.6);
         g.strokePath(board, 0.85);
         for (int row = 0; row < 2; ++row) {
           for (int key = 0; key < 6; ++key) {
             QPainterPath cap;
             cap.addRoundedRect(QRectF(5 + key * 3.6, 8.2 + row * 3.3, 2, 1.8), 0.5, 0.5);
             g.fillPath(cap);
           }
         }
         g.line({9, 16.3}, {19, 16.3}, 0.75);
       }},
      {"lock.trianglebadge.exclamationmark.fill", 28,
       [](GlyphPainter& g) {
         // A closed lock, and over its lower right corner a warning triangle with a gap around it.
         QPainterPath shackle(QPointF(5.8, 11));
         shackle.lineTo(5.8, 7.6);
         shackle.cubicTo(5.8, 4.4, 7.9, 2.4, 10.5, 2.4);
         shackle.cubicTo(13.1, 2.4, 15.2, 4.4, 15.2, 7.6);
         shackle.lineTo(15.2, 11);
         g.strokePath(shackle, 1.0);
         QPainterPath body;
         body.addRoundedRect(QRectF(2.5, 10.2, 16, 12.3), 2.4, 2.4);
         g.fillPath(body);
         const QPainterPath badge = polygon({{21, 11.6}, {27.2, 22.6}, {14.8, 22.6}});
         g.cut(badge, g.stroke * 2.6);
         g.fillPath(badge);
         g.strokePath(badge, 0.8);  // rounds the corners
         QPainterPath bar(QPointF(21, 15.2));
         bar.lineTo(21, 18.4);
         g.cut(bar, g.stroke * 0.85);
         QPainterPath dot;
         dot.addEllipse(QPointF(21, 20.6), 0.45, 0.45);
         g.cut(dot, g.stroke * 0.85);
       }},
      {"qrcode.viewfinder", 24,
       [](GlyphPainter& g) {
         // The viewfinder's four corners around a small code.
         g.polyline({{2, 7.5}, {2, 2}, {7.5, 2}}, 0.85);
         g.polyline({{16.5, 2}, {22, 2}, {22, 7.5}}, 0.85);
         g.polyline({{2, 16.5}, {2, 22}, {7.5, 22}}, 0.85);
         g.polyline({{16.5, 22}, {22, 22}, {22, 16.5}}, 0.85);
         for (const QPointF& corner : {QPointF(6, 6), QPointF(13.6, 6), QPointF(6, 13.6)}) {
           QPainterPath finder;
           finder.addRect(QRectF(corner, QSizeF(4.4, 4.4)));
           g.strokePath(finder, 0.55);
         }
         for (const QPointF& cell :
              {QPointF(13.6, 13.6), QPointF(16.4, 16.4), QPointF(16.4, 13.6)}) {
           QPainterPath square;
           square.addRect(QRectF(cell, QSizeF(2, 2)));
           g.fillPath(square);
         }
       }},
      {"rectangle.and.hand.point.up.left", 28,
       [](GlyphPainter& g) {
         QPainterPath screen;
         screen.addRoundedRect(QRectF(1.5, 2, 19, 14), 2.5, 2.5);
         g.strokePath(screen, 0.85);
         const QPainterPath hand = pointingHand({12.6, 8.4});
         g.cut(hand, g.stroke * 2.2);  // a gap between the screen's edge and the hand
         g.fillPath(hand);
       }},
      {"safari.fill", 24,
       [](GlyphPainter& g) {
         // A compass: the disc with its needle cut out, the needle's north half filled again
         // inside the cut, the south half left hollow.
         g.circle({12, 12}, 11, true);
         const QPointF centre(12, 12);
         const QPointF north(18.4, 5.6);
         const QPointF south(5.6, 18.4);
         const QPointF east(15, 15);
         const QPointF west(9, 9);
         g.clear(polygon({north, east, south, west}));
         const auto inward = [&](QPointF point, double share) {
           return centre + (point - centre) * share;
         };
         g.fillPath(polygon({inward(north, 0.72), inward(east, 0.55), inward(west, 0.55)}));
       }},
      {"speaker.wave.2", 28,
       [](GlyphPainter& g) {
         // The speaker, and two waves spreading from its cone.
         g.strokePath(polygon({{2.5, 9}, {6.5, 9}, {12, 4}, {12, 20}, {6.5, 15}, {2.5, 15}}), 0.85);
         const QPointF centre(12, 12);
         for (const double radius : {5.5, 10.0}) {
           const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
           QPainterPath wave;
           wave.arcMoveTo(box, -50);
           wave.arcTo(box, -50, 100);
           g.strokePath(wave, 0.85);
         }
       }},
      {"speaker.wave.2.fill", 28,
       [](GlyphPainter& g) {
         // The speaker filled, and two waves spreading from its cone.
         g.fillPath(
             polygon({{2, 8.5}, {6.5, 8.5}, {12.5, 3.5}, {12.5, 20.5}, {6.5, 15.5}, {2, 15.5}}));
         const QPointF centre(12, 12);
         for (const double radius : {5.5, 10.0}) {
           const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
           QPainterPath wave;
           wave.arcMoveTo(box, -50);
           wave.arcTo(box, -50, 100);
           g.strokePath(wave, 0.85);
         }
       }},
      {"tv.and.hifispeaker.fill", 32,
       [](GlyphPainter& g) {
         // A screen on its stand, and a speaker beside it with its cone cut out.
         QPainterPath screen;
         screen.addRoundedRect(QRectF(1, 3.5, 19, 13), 2.2, 2.2);
         g.fillPath(screen);
         g.line({7, 20.5}, {14, 20.5}, 0.9);
         QPainterPath speaker;
         speaker.addRoundedRect(QRectF(22.5, 2.5, 8.5, 19), 2.2, 2.2);
         g.fillPath(speaker);
         QPainterPath cone;
         cone.addEllipse(QPointF(26.75, 15.2), 2.4, 2.4);
         g.clear(cone);
         QPainterPath tweeter;
         tweeter.addEllipse(QPointF(26.75, 7.4), 1.2, 1.2);
         g.clear(tweeter);
       }},
      {"waveform", 24,
       [](GlyphPainter& g) {
         constexpr double kHalfHeights[] = {2.5, 6.5, 9.5, 5, 8, 3.5};
         for (int bar = 0; bar < 6; ++bar) {
           const double x = 3 + bar * 3.6;
           g.line({x, 12 - kHalfHeights[bar]}, {x, 12 + kHalfHeights[bar]}, 0.85);
         }
       }},
      {"waveform.badge.magnifyingglass", 28,
       [](GlyphPainter& g) {
         // The waveform's bars, and a magnifying glass over their lower right.
         constexpr double kHalfHeights[] = {2.5, 6.5, 9.5, 5, 8};
         for (int bar = 0; bar < 5; ++bar) {
           const double x = 3 + bar * 3.6;
           g.line({x, 12 - kHalfHeights[bar]}, {x, 12 + kHalfHeights[bar]}, 0.85);
         }
         QPainterPath glass;
         glass.addEllipse(QPointF(19, 16), 4.6, 4.6);
         glass.moveTo(22.4, 19.4);
         glass.lineTo(26, 23);
         g.cut(glass, g.stroke * 3.2);
         g.strokePath(glass);
       }},
      {"waveform.circle.fill", 24,
       [](GlyphPainter& g) {
         // The disc with the waveform's bars cut out of it.
         g.circle({12, 12}, 11, true);
         constexpr double kHalfHeights[] = {2, 4.5, 6.5, 3.5, 5.5};
         for (int bar = 0; bar < 5; ++bar) {
           const double x = 6.8 + bar * 2.6;
           QPainterPath line(QPointF(x, 12 - kHalfHeights[bar]));
           line.lineTo(x, 12 + kHalfHeights[bar]);
           g.cut(line, g.stroke * 0.8);
         }
       }},
      {"waveform.path.ecg", 26,
       [](GlyphPainter& g) {
         // A heartbeat's trace: flat, a small rise, the tall spike down and up, flat again.
         g.polyline({{1.5, 12},
                     {6, 12},
                     {8, 8.5},
                     {10, 12},
                     {12, 3.5},
                     {15, 20.5},
                     {17.5, 12},
                     {24.5, 12}},
                    0.85);
       }},
      {"wifi.exclamationmark", 28,
       [](GlyphPainter& g) {
         // Three waves over a dot, and the exclamation mark beside them.
         const QPointF centre(11, 19.5);
         for (const double radius : {5.0, 9.5, 14.0}) {
           const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
           QPainterPath wave;
           wave.arcMoveTo(box, 45);
           wave.arcTo(box, 45, 90);
           g.strokePath(wave, 0.9);
         }
         g.circle(centre, 1.9, true);
         g.line({25, 6}, {25, 14.5});
         g.circle({25, 19.5}, g.stroke * 0.65, true);
       }},
      {"wrench.and.screwdriver.fill", 24,
       [](GlyphPainter& g) {
         // A screwdriver from the top left to the bottom right, and a wrench crossing it from the
         // bottom left, its open jaw at the top right, with a gap where they cross.
         const auto diagonalBar = [](QPointF from, QPointF to, double width) {
           const QLineF axis(from, to);
           QPainterPath bar;
           bar.addRoundedRect(QRectF(0, -width / 2, axis.length(), width), width / 2, width / 2);
           QTransform place;
           place.translate(from.x(), from.y());
           place.rotate(-axis.angle());
           return place.map(bar);
         };
         g.fillPath(diagonalBar({3, 3}, {14, 14}, 1.8));
         g.fillPath(diagonalBar({13, 13}, {21.5, 21.5}, 5.2));
         QPainterPath head;
         head.addEllipse(QPointF(17.2, 6.8), 5, 5);
         const QPainterPath wrench = diagonalBar({4, 20}, {15, 9}, 3.6)
                                         .united(head)
                                         .subtracted(diagonalBar({17.2, 6.8}, {23, 1}, 3.2));
         g.cut(wrench, g.stroke * 1.4);
         g.fillPath(wrench);
       }},
  };
  return table;
}

}  // namespace lumaro::viewkit::symbols
