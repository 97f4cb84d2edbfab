#pragma once

// Small status indicators: a filled dot, and the platform's indeterminate progress spinner.
// Main thread only.

#include <QTimer>
#include <QWidget>

#include "ViewKit/Color.h"

namespace lumaro::viewkit {

// A circle filled with a colour, centred in the widget, `diameter` across.
class Dot final : public QWidget {
 public:
  Dot(double diameter, ColorSpec color, QWidget* parent = nullptr);
  void setColor(ColorSpec color);
  const ColorSpec& color() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double diameter_;
  ColorSpec color_;
};

// An indeterminate spinner of twelve spokes whose highlight turns once a second while it is
// visible. Drawn at its mini size (16 points) times `scale`, centred in the widget.
class Spinner final : public QWidget {
 public:
  static constexpr double kMiniSize = 16;

  explicit Spinner(double scale = 1.0, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool isSpinning() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  double scale_;
  int phase_ = 0;
  QTimer timer_;
};

}  // namespace lumaro::viewkit
