#pragma once

// The pure rules of scroll regions. Any thread.

#include "Kestrune/keyboard/NormalizedAccessibilityFrame.h"

namespace kestrune::ScrollRegionRule {

// Whether a learned frame can be mapped back into a window: all four values finite, a positive
// width and height, its origin inside the window, and its right and bottom edges at most
// 0.0001 past the window's.
bool isValid(const NormalizedAccessibilityFrame& normalizedFrame);

}  // namespace kestrune::ScrollRegionRule
