#pragma once

// Declarative layout over Qt's box layouts: vertical and horizontal stacks with spacing, one
// alignment for their items and padding; flexible spacers with a minimum length; fixed frames.
// Lengths are points (device-independent pixels). Main thread only.

#include <QBoxLayout>

class QWidget;

namespace lumaro::viewkit {

struct Insets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;

  static constexpr Insets all(double value) { return {value, value, value, value}; }
  static constexpr Insets symmetric(double horizontal, double vertical) {
    return {vertical, horizontal, vertical, horizontal};
  }
};

// A stack: a box layout whose items all take the same cross-axis alignment.
class Stack {
 public:
  // Installs the stack as the layout of `host` (which may be null for a nested stack).
  static Stack vertical(QWidget* host, double spacing, Qt::Alignment alignment,
                        Insets padding = {});
  static Stack horizontal(QWidget* host, double spacing, Qt::Alignment alignment,
                          Insets padding = {});

  Stack& add(QWidget* widget, int stretch = 0);
  Stack& add(Stack nested, int stretch = 0);
  // A flexible space that takes what is left, never shorter than `minLength`.
  Stack& spacer(double minLength = 0);
  // A fixed gap.
  Stack& gap(double length);

  QBoxLayout* layout() const { return layout_; }

 private:
  Stack(QBoxLayout* layout, Qt::Alignment alignment) : layout_(layout), alignment_(alignment) {}

  QBoxLayout* layout_;
  Qt::Alignment alignment_;
};

int points(double length);
void setFixedFrame(QWidget* widget, double width, double height);

}  // namespace lumaro::viewkit
