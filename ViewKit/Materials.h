#pragma once

// The platform's regular material, drawn as a translucent fill of its tone: nothing behind a
// widget is blurred, so what lies beneath shows through faintly. Plain values; any thread.

#include "ViewKit/Color.h"

namespace lumaro::viewkit {

inline constexpr DynamicColor kRegularMaterial{
    "regularMaterial", {0.965, 0.965, 0.97, 0.78}, {0.165, 0.165, 0.175, 0.78}};

inline ColorSpec regularMaterial() {
  return ColorSpec::dynamic(kRegularMaterial);
}

}  // namespace lumaro::viewkit
