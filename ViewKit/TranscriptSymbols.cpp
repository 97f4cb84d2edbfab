// The glyphs of the transcript history's rows, drawn on the symbol table's grid
// (SymbolGlyphs.h).

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit::symbols {

const std::vector<Glyph>& transcriptGlyphs() {
  static const std::vector<Glyph> table = {
      {"play.fill", 24,
       [](GlyphPainter& g) {
         // A triangle pointing right, its corners softened.
         QPainterPath path;
         path.moveTo(7, 4.5);
         path.lineTo(19.5, 12);
         path.lineTo(7, 19.5);
         path.closeSubpath();
         g.fillPath(path);
         g.strokePath(path, 0.6);
       }},
      {"pause.fill", 24,
       [](GlyphPainter& g) {
         // Two upright bars.
         QPainterPath path;
         path.addRoundedRect(QRectF(6.5, 4.5, 4, 15), 1.2, 1.2);
         path.addRoundedRect(QRectF(13.5, 4.5, 4, 15), 1.2, 1.2);
         g.fillPath(path);
       }},
      {"stop.fill", 24,
       [](GlyphPainter& g) {
         // A square with rounded corners.
         QPainterPath path;
         path.addRoundedRect(QRectF(5.5, 5.5, 13, 13), 2.2, 2.2);
         g.fillPath(path);
       }},
      {"square.and.arrow.up", 24,
       [](GlyphPainter& g) {
         // An open tray with an arrow rising out of it.
         g.polyline({{9, 9.5}, {6, 9.5}, {6, 21}, {18, 21}, {18, 9.5}, {15, 9.5}}, 0.9);
         g.line({12, 14.5}, {12, 2.5}, 0.9);
         g.polyline({{8.5, 6}, {12, 2.5}, {15.5, 6}}, 0.9);
       }},
      {"trash", 24,
       [](GlyphPainter& g) {
         // A bin with its lid and handle, three ribs down its side.
         g.line({4, 6}, {20, 6}, 0.9);
         g.polyline({{9.5, 6}, {9.5, 3.5}, {14.5, 3.5}, {14.5, 6}}, 0.9);
         QPainterPath bin;
         bin.moveTo(6, 6);
         bin.lineTo(7, 20);
         bin.quadTo(7.1, 21, 8.2, 21);
         bin.lineTo(15.8, 21);
         bin.quadTo(16.9, 21, 17, 20);
         bin.lineTo(18, 6);
         g.strokePath(bin, 0.9);
         g.line({10, 9.5}, {10.3, 17.5}, 0.8);
         g.line({14, 9.5}, {13.7, 17.5}, 0.8);
       }},
      {"app.fill", 24,
       [](GlyphPainter& g) {
         // An application's rounded square.
         QPainterPath path;
         path.addRoundedRect(QRectF(3, 3, 18, 18), 4.5, 4.5);
         g.fillPath(path);
       }},
  };
  return table;
}

}  // namespace lumaro::viewkit::symbols
