#pragma once

// The drawings behind the symbol names of Symbols.h, shared by the files that hold the symbol
// table. A glyph is drawn on a grid 24 units high as a white mask, which the table then tints;
// `width` is the glyph's width on that grid. Main thread only.

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lumaro::viewkit::symbols {

// Paints the mask in white at the glyph's stroke width; `cut` clears pixels (cut-outs in filled
// glyphs).
struct GlyphPainter {
  QPainter& painter;
  double stroke;

  QPen pen(double widthFactor = 1.0) const {
    QPen pen(Qt::white, stroke * widthFactor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
  }
  void strokePath(const QPainterPath& path, double widthFactor = 1.0) {
    painter.setPen(pen(widthFactor));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }
  void fillPath(const QPainterPath& path) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
  }
  // Clears the inside of `path` out of what is drawn so far.
  void clear(const QPainterPath& path) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    painter.restore();
  }
  void cut(const QPainterPath& path, double width) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
  }
  void line(QPointF from, QPointF to, double widthFactor = 1.0) {
    QPainterPath path(from);
    path.lineTo(to);
    strokePath(path, widthFactor);
  }
  void polyline(std::initializer_list<QPointF> points, double widthFactor = 1.0) {
    QPainterPath path;
    bool first = true;
    for (QPointF point : points) {
      if (first) {
        path.moveTo(point);
        first = false;
      } else {
        path.lineTo(point);
      }
    }
    strokePath(path, widthFactor);
  }
  void circle(QPointF centre, double radius, bool filled) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    filled ? fillPath(path) : strokePath(path);
  }
};

using Draw = std::function<void(GlyphPainter&)>;

struct Glyph {
  std::string_view name;
  double width;
  Draw draw;
};

// The glyphs of the setup pages: numbered circles, arrows, warning and confirmation marks, a
// pointing hand, a gear, a phone, a voice waveform, a remote, a compass, a code viewfinder, a
// lock with a warning badge, a broken network, an antenna, a keyboard, a phone handing over and a
// screen with a speaker (SetupSymbols.cpp).
const std::vector<Glyph>& setupGlyphs();

// The glyphs of the voice tools and their guides: speech bubbles, a stack of cards with a
// sparkle, a keyboard, a microphone with a badge, a tapping hand and a globe
// (VoiceToolSymbols.cpp).
const std::vector<Glyph>& voiceToolGlyphs();

// The glyphs of the settings window's sections: a grid of tiles, a filled speech bubble, a person
// in a circle, sparkles, a command sign, grouped rectangles, a quotation, a half-filled shield, a
// plain square, a filled keyboard (alone and with a tick badge), a lock with a warning badge, an
// application's tile and a stack of three layers (SettingsSymbols.cpp).
const std::vector<Glyph>& settingsGlyphs();

// The glyphs of the about page: a figure with open arms, two chasing arrows, a page of text,
// braces, two opposed arrows, a screen with a menu bar and one with a Dock, and a circle with a
// turning arrow (AboutSymbols.cpp).
const std::vector<Glyph>& aboutGlyphs();

// The glyphs of the transcript history's rows: play, pause and stop, a tray with a rising
// arrow, a bin and an application's square (TranscriptSymbols.cpp).
const std::vector<Glyph>& transcriptGlyphs();

// The glyphs of the statistics page: a clock, a rising line over axes, two stacked rectangles and
// an arrow pointing up and out (StatisticsSymbols.cpp).
const std::vector<Glyph>& statisticsGlyphs();

}  // namespace lumaro::viewkit::symbols
