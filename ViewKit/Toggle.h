#pragma once

// A toggle: a control that flips a bound Boolean when clicked. In the button style it is one
// click target drawn as a plain button: no chrome of its own but a focus ring while it has
// keyboard focus, the content laid out inside it showing the state. In the switch style the
// content is its label, and a switch at the trailing edge shows the state: a capsule in the
// accent colour when on and a muted one when off, its knob at the matching end, all faded while
// disabled. In the checkbox style the content is its label too, and a small box at the leading
// edge, level with the label's first line, shows the state: filled with the accent colour and
// ticked when on, an outlined empty box when off, faded while disabled. Clicks count inside its
// content shape, a rounded rectangle of its bounds. Main thread only.

#include <QAbstractButton>
#include <QRectF>

#include "ViewKit/Binding.h"

class QPainter;

namespace lumaro::viewkit {

enum class ToggleStyle { button, switchStyle, checkbox };

class Toggle final : public QAbstractButton {
 public:
  explicit Toggle(ToggleStyle style = ToggleStyle::button, QWidget* parent = nullptr);

  ToggleStyle toggleStyle() const { return style_; }
  // Read when drawn and at each click, which writes its negation.
  void setIsOn(Binding<bool> isOn);
  bool isOn() const;
  // The corner radius of the shape that takes clicks (0: the whole rectangle).
  void setContentShape(double cornerRadius);

  // The switch's size, and the gap between the label and it.
  static constexpr double kSwitchWidth = 32;
  static constexpr double kSwitchHeight = 18;
  static constexpr double kSwitchGap = 8;
  // The checkbox's side, and the gap between it and the label.
  static constexpr double kCheckboxSide = 14;
  static constexpr double kCheckboxGap = 6;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  QRectF switchRect() const;
  void paintSwitch(QPainter& painter) const;
  QRectF checkboxRect() const;
  void paintCheckbox(QPainter& painter) const;

  ToggleStyle style_;
  Binding<bool> isOn_;
  double cornerRadius_ = 0;
};

}  // namespace lumaro::viewkit
