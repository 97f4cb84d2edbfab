#pragma once

// Turns the view kit's Qt-free colours and fonts into Qt's, and small drawing helpers shared
// by the widgets. Main thread only.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

class QPainter;
class QWidget;

namespace lumaro::viewkit {

QColor toQColor(const Rgba& color);
// The colour resolved against the widget's environment.
QColor resolveColor(const QWidget* widget, const ColorSpec& color);
// Linear mix: 0 gives `from`, 1 gives `to`.
QColor mix(const QColor& from, const QColor& to, double progress);

// The system font at a size in points (pixels at scale 1) and a weight. Its faces follow the
// language of Qt's default locale (QLocale()), which the application shell keeps in the language
// of the interface's texts; a font made before a change keeps its faces. In Chinese the CJK face
// comes first: its Latin letters and punctuation are drawn to sit among its ideographs. In any
// other language a Latin face comes first, since the CJK face draws typographic quotes and
// apostrophes at the full width of an ideograph, and the CJK face after it draws what the Latin
// one lacks (a Chinese name).
QFont systemFont(double size, FontWeight weight = FontWeight::regular);
// The same in the font's design.
QFont systemFont(const FontSpec& font);

// The height of one line of text in the font: 1.2 × its size, as the platform's interface font
// sets lines, whatever extra room the installed face reserves for other scripts.
double lineHeight(const QFont& font);

// How far below the top of its line a line of text in the font sits on its baseline, as the
// view kit's texts set their lines: for lining up texts of different sizes on one baseline.
double baselineInLine(const QFont& font);

// Draws `text` as one line in the painter's font, unclipped: a line of lineHeight placed in `box`
// by the vertical part of `alignment`, the text along it by the horizontal part. The line keeps
// the face's whole descent below the baseline and gives the rest to ascenders and ideographs
// (the CJK face reserves far more room above its letters than a line has; a face that fits the
// line is centred in it). Baselines sit on whole device pixels, so texts drawn this way side by
// side in a row share theirs.
void drawTextLine(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                  const QString& text);

// A rounded rectangle with the platform's continuous (squircle-like) corners.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

}  // namespace lumaro::viewkit
