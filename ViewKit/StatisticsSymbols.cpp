// The glyphs of the settings window's statistics page, drawn on the symbol table's grid
// (SymbolGlyphs.h).

#include "ViewKit/SymbolGlyphs.h"

namespace lumaro::viewkit::symbols {

const std::vector<Glyph>& statisticsGlyphs() {
  static const std::vector<Glyph> table = {
      {"arrow.up.right", 24,
       [](GlyphPainter& g) {
         // A diagonal shaft with its head at the top right.
         g.line({6, 18}, {17.5, 6.5});
         g.polyline({{8.5, 6}, {18, 6}, {18, 15.5}});
       }},
      {"chart.line.uptrend.xyaxis", 24,
       [](GlyphPainter& g) {
         // Two axes and a line that rises to the right across them.
         g.polyline({{3, 3.5}, {3, 20.5}, {21, 20.5}}, 0.9);
         g.polyline({{6.5, 16.5}, {10.5, 11.5}, {14, 14}, {20, 6}});
       }},
      {"clock", 24,
       [](GlyphPainter& g) {
         // A dial with its hands at ten past twelve.
         g.circle({12, 12}, 9.5, false);
         g.polyline({{12, 6.5}, {12, 12}, {15.5, 14}});
       }},
      {"rectangle.grid.1x2", 24,
       [](GlyphPainter& g) {
         // Two rounded rectangles stacked one over the other.
         QPainterPath path;
         path.addRoundedRect(QRectF(3, 3.5, 18, 7.5), 2, 2);
         path.addRoundedRect(QRectF(3, 13, 18, 7.5), 2, 2);
         g.strokePath(path);
       }},
  };
  return table;
}

}  // namespace lumaro::viewkit::symbols
