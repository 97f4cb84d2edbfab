#pragma once

// The platform's regular and thick materials, drawn as translucent fills of their tone: nothing
// behind a widget is blurred, so what lies beneath shows through faintly (barely, through the
// thick one). Plain values; any thread.

#include "ViewKit/Color.h"

namespace lumaro::viewkit {

inline constexpr DynamicColor kRegularMaterial{
    "regularMaterial", {0.965, 0.965, 0.97, 0.78}, {0.165, 0.165, 0.175, 0.78}};

inline ColorSpec regularMaterial() {
  return ColorSpec::dynamic(kRegularMaterial);
}

inline constexpr DynamicColor kThickMaterial{
    "thickMaterial", {0.965, 0.965, 0.97, 0.92}, {0.165, 0.165, 0.175, 0.92}};

inline ColorSpec thickMaterial() {
  return ColorSpec::dynamic(kThickMaterial);
}

}  // namespace lumaro::viewkit
