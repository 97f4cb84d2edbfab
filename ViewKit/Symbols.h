#pragma once

// Symbol images by name. Views name the platform's symbols ("battery.25percent",
// "checkmark.circle.fill", "bolt.fill" …); every name resolves through one table to a small
// drawing of our own, rendered as a mask and tinted with the colour the view asks for. A name
// the table lacks draws a visible placeholder (a dashed box with a cross) so that it shows up
// in review. Main thread only.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <string_view>
#include <vector>

#include "ViewKit/Font.h"

class QPainter;

namespace lumaro::viewkit {

// True when the table draws the name (false: the placeholder is drawn).
bool hasSymbol(std::string_view name);
// Every name of the table, sorted.
std::vector<std::string_view> symbolNames();

// The box a symbol takes at a point size: as high as the size, as wide as its drawing needs.
QSizeF symbolSize(std::string_view name, double pointSize);

// The symbol tinted with `color`, `pointSize` high, at the device pixel ratio.
QImage symbolImage(std::string_view name, double pointSize, FontWeight weight, const QColor& color,
                   double devicePixelRatio);

// Draws the symbol centred in `box`, scaled to fit it.
void drawSymbol(QPainter& painter, const QRectF& box, std::string_view name, double pointSize,
                FontWeight weight, const QColor& color);

}  // namespace lumaro::viewkit
