#include "Kestrune/settings_window/views/PanelParts.h"

#include <QPainter>

#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"

namespace kestrune {

lumaro::viewkit::Text* panelText(const std::string& value, lumaro::viewkit::FontSpec font,
                                 lumaro::viewkit::ColorSpec color, int lineLimit, QWidget* parent) {
  auto* label = new lumaro::viewkit::Text(value, font, parent);
  label->setColor(color);
  label->setLineLimit(lineLimit);
  return label;
}

PanelDivider::PanelDivider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
}

void PanelDivider::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(
      rect(), lumaro::viewkit::resolveColor(
                  this, lumaro::viewkit::ColorSpec::dynamic(K4T4TTheme::hairlineBorder)));
}

PanelVerticalDivider::PanelVerticalDivider(double height, QWidget* parent) : QWidget(parent) {
  setFixedSize(1, lumaro::viewkit::points(height));
}

void PanelVerticalDivider::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(
      rect(), lumaro::viewkit::resolveColor(
                  this, lumaro::viewkit::ColorSpec::dynamic(K4T4TTheme::hairlineBorder)));
}

}  // namespace kestrune
