#pragma once

// A slider over a bound value between a minimum and a maximum that moves in fixed steps: a
// slim track filled in the accent colour up to a round knob. A press on the track moves the knob
// there and starts a drag that follows the pointer until release; the arrow, page, Home and End
// keys and the wheel move it by steps. Whatever moves it, the value written is the minimum plus a
// whole number of steps, never outside the range. The knob shows the bound value as it stands
// (between steps too), read when drawn and before each move. The start and end of a drag are
// told to an editing callback. Main thread only.

#include <QAbstractSlider>
#include <functional>

#include "ViewKit/Binding.h"

namespace lumaro::viewkit {

class Slider final : public QAbstractSlider {
 public:
  // `step` > 0; the range holds a whole number of steps.
  Slider(double minimum, double maximum, double step, QWidget* parent = nullptr);

  // Written with each new value the user gives it.
  void bind(Binding<double> value);
  // Told true when a drag begins and false when it ends.
  void setOnEditingChanged(std::function<void(bool)> onEditingChanged);

  // The bound value within the range, as the knob shows it.
  double shownValue() const;
  // Where the knob's centre lies for `value`, in the slider's coordinates.
  QPointF knobCentre(double value) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The step nearest to `value`, or to the pointer at `x`.
  int stepFor(double value) const;
  int stepAt(double x) const;
  // Puts the position of the bound value under the knob without writing it back.
  void takeBoundValue();

  double minimum_;
  double step_;
  Binding<double> value_;
  std::function<void(bool)> onEditingChanged_;
  bool taking_ = false;
};

}  // namespace lumaro::viewkit
