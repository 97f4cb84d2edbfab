#pragma once

// Small parts the settings pages' panels share: a text in a font, colour and line limit, the
// one-point hairline across a panel's width, and a one-point hairline of a fixed height standing
// between controls. Main thread only.

#include <QWidget>
#include <string>

#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {
class Text;
}

namespace kestrune {

// `lineLimit` 0 wraps onto as many lines as the text needs.
lumaro::viewkit::Text* panelText(const std::string& value, lumaro::viewkit::FontSpec font,
                                 lumaro::viewkit::ColorSpec color, int lineLimit,
                                 QWidget* parent = nullptr);

class PanelDivider final : public QWidget {
 public:
  explicit PanelDivider(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A vertical hairline of a fixed height.
class PanelVerticalDivider final : public QWidget {
 public:
  explicit PanelVerticalDivider(double height, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
