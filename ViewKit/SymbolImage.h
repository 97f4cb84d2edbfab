#pragma once

// A symbol image as a widget: a named symbol (see Symbols.h) at a point size and weight,
// tinted with a colour resolved against the environment, centred in its frame. A click can
// call a callback; without one, clicks pass to the view beneath. Main thread only.

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace lumaro::viewkit {

class SymbolImage final : public QWidget {
 public:
  SymbolImage(std::string_view name, FontSpec font, ColorSpec color, QWidget* parent = nullptr);

  void setName(std::string_view name);
  void setColor(ColorSpec color);
  void setFontSpec(FontSpec font);
  void setOnTap(std::function<void()> onTap);

  const std::string& name() const { return name_; }
  const ColorSpec& color() const { return color_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::string name_;
  FontSpec font_;
  ColorSpec color_;
  std::function<void()> onTap_;
};

}  // namespace lumaro::viewkit
