// The glyphs of the voice tools and their guides, drawn on the symbol table's grid
// (SymbolGlyphs.h).

#include <QPainterPath>

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit::symbols {

namespace {

// A filled speech bubble over `box`, its tail at the bottom left.
QPainterPath bubble(QRectF box) {
  QPainterPath shape;
  shape.addRoundedRect(box, box.height() * 0.42, box.height() * 0.42);
  QPainterPath tail(QPointF(box.left() + box.width() * 0.2, box.bottom() - 2));
  tail.lineTo(box.left() + box.width() * 0.08, box.bottom() + 3.5);
  tail.lineTo(box.left() + box.width() * 0.42, box.bottom() - 1);
  tail.closeSubpath();
  return shape.united(tail);
}

// A small microphone centred on `centre`, cut clear of what lies under it.
void microphoneBadge(GlyphPainter& g, QPointF centre) {
  QPainterPath gap;
  gap.addRoundedRect(QRectF(centre.x() - 5.2, centre.y() - 8.2, 10.4, 16.4), 5.2, 5.2);
  g.clear(gap);
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(centre.x() - 2.4, centre.y() - 6.6, 4.8, 8.6), 2.4, 2.4);
  g.fillPath(capsule);
  QPainterPath cradle;
  const QRectF arc(centre.x() - 4, centre.y() - 4, 8, 8.4);
  cradle.arcMoveTo(arc, 180);
  cradle.arcTo(arc, 180, 180);
  g.strokePath(cradle, 0.6);
  g.line({centre.x(), centre.y() + 4.4}, {centre.x(), centre.y() + 6.6}, 0.6);
}

}  // namespace

const std::vector<Glyph>& voiceToolGlyphs() {
  static const std::vector<Glyph> table = {
      {"ellipsis.circle.fill", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 11, true);
         for (const double x : {7.0, 12.0, 17.0}) {
           QPainterPath dot;
           dot.addEllipse(QPointF(x, 12), 1.6, 1.6);
           g.clear(dot);
         }
       }},
      {"globe", 24,
       [](GlyphPainter& g) {
         g.circle({12, 12}, 10, false);
         QPainterPath meridian;
         meridian.addEllipse(QPointF(12, 12), 4.4, 10);
         g.strokePath(meridian, 0.8);
         g.line({2.2, 12}, {21.8, 12}, 0.8);
         g.line({4, 6.8}, {20, 6.8}, 0.7);
         g.line({4, 17.2}, {20, 17.2}, 0.7);
       }},
      {"hand.tap.fill", 22,
       [](GlyphPainter& g) {
         // A finger pointing up from a closed hand, two short rays around its tip.
         QPainterPath hand;
         hand.addRoundedRect(QRectF(8.6, 5.5, 4.2, 12), 2.1, 2.1);
         QPainterPath palm;
         palm.addRoundedRect(QRectF(6.4, 12.5, 12, 10.5), 4, 4);
         hand = hand.united(palm);
         g.fillPath(hand);
         g.line({5.2, 5.6}, {3.4, 4}, 0.75);
         g.line({10.7, 1.2}, {10.7, 2.4}, 0.75);
         g.line({16.2, 5.6}, {18, 4}, 0.75);
       }},
      {"keyboard.badge.ellipsis", 28,
       [](GlyphPainter& g) {
         // A keyboard with rows of keys and, at its upper right, a badge of three dots.
         QPainterPath body;
         body.addRoundedRect(QRectF(1.5, 6, 21, 14), 2.6, 2.6);
         g.fillPath(body);
         for (int row = 0; row < 2; ++row) {
           for (int key = 0; key < 5; ++key) {
             QPainterPath cap;
             cap.addRoundedRect(QRectF(3.8 + key * 3.6, 8.6 + row * 3.6, 2.2, 2.2), 0.5, 0.5);
             g.clear(cap);
           }
         }
         QPainterPath space;
         space.addRoundedRect(QRectF(7, 15.8, 10, 2), 0.6, 0.6);
         g.clear(space);
         QPainterPath halo;
         halo.addEllipse(QPointF(22, 6), 6.4, 6.4);
         g.clear(halo);
         g.circle({22, 6}, 5, true);
         for (const double x : {19.6, 22.0, 24.4}) {
           QPainterPath dot;
           dot.addEllipse(QPointF(x, 6), 0.85, 0.85);
           g.clear(dot);
         }
       }},
      {"message.fill", 24, [](GlyphPainter& g) { g.fillPath(bubble(QRectF(1.5, 2.5, 21, 16))); }},
      {"mic.badge.xmark", 26,
       [](GlyphPainter& g) {
         // The microphone, and a cross in a badge at its upper right.
         QPainterPath capsule;
         capsule.addRoundedRect(QRectF(5.2, 2, 7.6, 13), 3.8, 3.8);
         g.fillPath(capsule);
         QPainterPath cradle;
         cradle.arcMoveTo(QRectF(2.5, 4.5, 13, 13.5), 180);
         cradle.arcTo(QRectF(2.5, 4.5, 13, 13.5), 180, 180);
         g.strokePath(cradle, 0.85);
         g.line({9, 18}, {9, 22}, 0.85);
         g.line({5.5, 22.2}, {12.5, 22.2}, 0.85);
         QPainterPath halo;
         halo.addEllipse(QPointF(19.5, 6), 6.2, 6.2);
         g.clear(halo);
         g.circle({19.5, 6}, 4.9, true);
         QPainterPath cross(QPointF(17.6, 4.1));
         cross.lineTo(21.4, 7.9);
         cross.moveTo(21.4, 4.1);
         cross.lineTo(17.6, 7.9);
         g.cut(cross, g.stroke * 0.7);
       }},
      {"quote.bubble.fill", 24,
       [](GlyphPainter& g) {
         // A speech bubble holding two quotation marks.
         g.fillPath(bubble(QRectF(1.5, 2.5, 21, 16)));
         for (const double x : {8.2, 14.2}) {
           QPainterPath mark;
           mark.addEllipse(QPointF(x, 9.6), 1.9, 1.9);
           mark.moveTo(x + 1.9, 9.6);
           mark.quadTo(x + 1.9, 13.2, x - 0.9, 14.2);
           mark.lineTo(x - 0.4, 12.6);
           mark.closeSubpath();
           g.clear(mark);
         }
       }},
      {"sparkles.rectangle.stack.fill", 26,
       [](GlyphPainter& g) {
         // Two cards stacked behind a front card with a four-pointed sparkle cut out of it.
         g.line({6, 2.5}, {20, 2.5}, 0.8);
         g.line({4, 5.5}, {22, 5.5}, 0.8);
         QPainterPath front;
         front.addRoundedRect(QRectF(1.5, 8, 23, 14.5), 2.8, 2.8);
         g.fillPath(front);
         const QPointF c(13, 15.2);
         QPainterPath sparkle(QPointF(c.x(), c.y() - 5));
         sparkle.quadTo(c.x() + 0.6, c.y() - 0.6, c.x() + 5, c.y());
         sparkle.quadTo(c.x() + 0.6, c.y() + 0.6, c.x(), c.y() + 5);
         sparkle.quadTo(c.x() - 0.6, c.y() + 0.6, c.x() - 5, c.y());
         sparkle.quadTo(c.x() - 0.6, c.y() - 0.6, c.x(), c.y() - 5);
         g.clear(sparkle);
       }},
      {"waveform.badge.mic", 28,
       [](GlyphPainter& g) {
         // The voice waveform, and a microphone badge at its lower right.
         constexpr double kHalfHeights[] = {2.5, 6.5, 9.5, 5, 8, 3.5};
         for (int bar = 0; bar < 6; ++bar) {
           const double x = 3 + bar * 3.6;
           g.line({x, 12 - kHalfHeights[bar]}, {x, 12 + kHalfHeights[bar]}, 0.85);
         }
         microphoneBadge(g, {23, 15.5});
       }},
  };
  return table;
}

}  // namespace lumaro::viewkit::symbols
