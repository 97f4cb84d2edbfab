#pragma once

// The values a view inherits from the views around it: light or dark appearance, the accent
// colour and the reduced-motion setting. Set on a widget, they hold for all its descendants
// that do not set their own. Main thread only.

#include "ViewKit/Color.h"

class QWidget;

namespace lumaro::viewkit {

struct Environment {
  Appearance appearance = Appearance::light;
  DynamicColor accent = kDefaultAccent;
  bool reduceMotion = false;

  friend bool operator==(const Environment&, const Environment&) = default;
};

// Sets the environment of the widget and its descendants and redraws them.
void setEnvironment(QWidget* widget, const Environment& environment);
// The environment set on the widget or its nearest ancestor; the default when none is.
Environment environment(const QWidget* widget);

}  // namespace lumaro::viewkit
