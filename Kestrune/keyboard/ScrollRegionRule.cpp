#include "Kestrune/keyboard/ScrollRegionRule.h"

#include <cmath>

namespace kestrune::ScrollRegionRule {

bool isValid(const NormalizedAccessibilityFrame& frame) {
  // Frames measured at the window's edge come out a hair past 1.
  constexpr double kEdgeTolerance = 1.0001;
  if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width) ||
      !std::isfinite(frame.height)) {
    return false;
  }
  return frame.width > 0 && frame.height > 0 && frame.x >= 0 && frame.x <= 1 && frame.y >= 0 &&
         frame.y <= 1 && frame.x + frame.width <= kEdgeTolerance &&
         frame.y + frame.height <= kEdgeTolerance;
}

}  // namespace kestrune::ScrollRegionRule
