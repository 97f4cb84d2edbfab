#pragma once

// The platform's tertiary foreground style, fainter than the secondary one: for marks that guide
// the eye without being read, such as the chevron between two steps or a row's disclosure
// arrow. Plain values; any thread.

#include "ViewKit/Color.h"

namespace lumaro::viewkit {

inline constexpr DynamicColor kTertiaryStyle{"tertiary", {0, 0, 0, 0.26}, {1, 1, 1, 0.25}};

inline ColorSpec tertiaryStyle(double opacity = 1.0) {
  return ColorSpec::dynamic(kTertiaryStyle, opacity);
}

}  // namespace lumaro::viewkit
